/* barcode_maker: the drawing the barcode benchmark times, through the
 * library's C interface.
 *
 *   barcode_maker PAGES OUT   draws 100 barcodes (the five symbologies in
 *                             turn) and 10 DataMatrix symbols on each of
 *                             PAGES pages and saves OUT; prints the seconds
 *                             spent on barcodes and on DataMatrix symbols
 */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "kestrel/kestrel.h"

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  static const char* texts[5] = {"KESTREL-39", "4006381333931", "Kestrel 128 0712", "12345-6789",
                                 "1234567890"};
  char text[64];
  int32_t lib, pages, p, i;
  double bars = 0, matrices = 0, start;
  if (argc != 3) return 2;
  pages = atoi(argv[1]);
  lib = KestrelCreateLibrary();
  for (p = 0; p < pages; ++p) {
    if (p > 0) KestrelNewPage(lib);
    start = now();
    for (i = 0; i < 100; ++i) {
      const int kind = i % 5;
      if (KestrelDrawBarcode(lib, 20 + (i % 4) * 145, 780 - (i / 4) * 30, 140, 25,
                             texts[kind], kind + 1, 0) != 1)
        return 1;
    }
    bars += now() - start;
    start = now();
    for (i = 0; i < 10; ++i) {
      snprintf(text, sizeof text, "Kestrel DataMatrix page %d symbol %d", p, i);
      if (KestrelDrawDataMatrixSymbol(lib, 20 + i * 58, 30, 2, text, 1, 0, 0) != 1) return 1;
    }
    matrices += now() - start;
  }
  if (KestrelSaveToFile(lib, argv[2]) != 1) return 1;
  KestrelReleaseLibrary(lib);
  printf("%.4f %.4f\n", bars, matrices);
  return 0;
}
