/* The text document of bench/text.sh made with libHaru: PAGES pages of 60
 * lines, every tenth a Times-Bold heading at 12 points, the others
 * Helvetica at 10 (the font set where it changes), the same lines as
 * bench_text --document, pages
 * uncompressed as the library writes them. Prints the seconds taken.
 * usage: text_maker PAGES FILE
 */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <hpdf.h>

static void on_error(HPDF_STATUS error, HPDF_STATUS detail, void* data) {
  (void)data;
  fprintf(stderr, "libharu error %04X %u\n", (unsigned)error, (unsigned)detail);
  exit(1);
}

int main(int argc, char** argv) {
  struct timespec t0, t1;
  HPDF_Doc pdf;
  HPDF_Font body, heading;
  int pages, page, line;
  char text[200];
  if (argc != 3) return 2;
  pages = atoi(argv[1]);
  clock_gettime(CLOCK_MONOTONIC, &t0);
  pdf = HPDF_New(on_error, NULL);
  HPDF_SetCompressionMode(pdf, HPDF_COMP_NONE);
  body = HPDF_GetFont(pdf, "Helvetica", "WinAnsiEncoding");
  heading = HPDF_GetFont(pdf, "Times-Bold", "WinAnsiEncoding");
  for (page = 1; page <= pages; ++page) {
    HPDF_Page p = HPDF_AddPage(pdf);
    HPDF_Page_SetWidth(p, 612);
    HPDF_Page_SetHeight(p, 792);
    HPDF_Page_BeginText(p);
    for (line = 0; line < 60; ++line) {
      const int head = line % 10 == 0;
      snprintf(text, sizeof text,
               "Page %d, line %d: The quick brown fox jumps over the lazy dog; \xE9t\xE9 \x80 12.50.",
               page, line);
      if (head || line % 10 == 1) HPDF_Page_SetFontAndSize(p, head ? heading : body, head ? 12 : 10);
      HPDF_Page_TextOut(p, 50, (HPDF_REAL)(760 - line * 12), text);
    }
    HPDF_Page_EndText(p);
  }
  HPDF_SaveToFile(pdf, argv[2]);
  HPDF_Free(pdf);
  clock_gettime(CLOCK_MONOTONIC, &t1);
  printf("%.6f\n", (double)(t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9);
  return 0;
}
