/* outline_maker: makes a document of ten pages with N outline items, each
 * going to a page, and saves it; used by bench/outlines.sh to time the
 * library against libHaru on the same work.
 *
 *   outline_maker kestrel|haru flat|nested N OUT
 *
 * "flat": N top-level items. "nested": chains ten deep, each tenth item
 * starting a new chain at the top level.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kestrel/kestrel.h"
#ifdef KESTREL_WITH_HARU
#include <hpdf.h>
#endif

enum { kPages = 10, kDepth = 10 };

static int kestrel(int nested, long n, const char* out) {
  int32_t lib = KestrelCreateLibrary();
  int32_t parent = 0, item;
  long i;
  char title[32];
  if (!lib || KestrelNewPages(lib, kPages - 1) != kPages) return 1;
  for (i = 0; i < n; ++i) {
    snprintf(title, sizeof title, "Item %ld", i + 1);
    item = KestrelNewOutline(lib, nested && i % kDepth ? parent : 0, title,
                             (int32_t)(i % kPages) + 1, 100);
    if (!item) return 1;
    parent = item;
  }
  if (KestrelSaveToFile(lib, out) != 1) return 1;
  KestrelReleaseLibrary(lib);
  return 0;
}

#ifdef KESTREL_WITH_HARU
static void haru_error(HPDF_STATUS error, HPDF_STATUS detail, void* data) {
  (void)data;
  fprintf(stderr, "libHaru error %04X %u\n", (unsigned)error, (unsigned)detail);
  exit(1);
}

static int haru(int nested, long n, const char* out) {
  HPDF_Doc pdf = HPDF_New(haru_error, NULL);
  HPDF_Page pages[kPages];
  HPDF_Outline parent = NULL, item;
  long i;
  char title[32];
  if (!pdf) return 1;
  for (i = 0; i < kPages; ++i) pages[i] = HPDF_AddPage(pdf);
  for (i = 0; i < n; ++i) {
    HPDF_Destination dest = HPDF_Page_CreateDestination(pages[i % kPages]);
    /* libHaru takes no zoom 0 ("keep"); 1 costs it the same. */
    HPDF_Destination_SetXYZ(dest, 0, 100, 1);
    snprintf(title, sizeof title, "Item %ld", i + 1);
    item = HPDF_CreateOutline(pdf, nested && i % kDepth ? parent : NULL, title, NULL);
    HPDF_Outline_SetDestination(item, dest);
    parent = item;
  }
  if (HPDF_SaveToFile(pdf, out) != HPDF_OK) return 1;
  HPDF_Free(pdf);
  return 0;
}
#endif

int main(int argc, char** argv) {
  long n;
  int nested;
  if (argc != 5) {
    fprintf(stderr, "usage: outline_maker kestrel|haru flat|nested N OUT\n");
    return 2;
  }
  nested = strcmp(argv[2], "nested") == 0;
  n = strtol(argv[3], NULL, 10);
  if (strcmp(argv[1], "kestrel") == 0) return kestrel(nested, n, argv[4]);
#ifdef KESTREL_WITH_HARU
  if (strcmp(argv[1], "haru") == 0) return haru(nested, n, argv[4]);
#endif
  fprintf(stderr, "outline_maker: %s is not built in\n", argv[1]);
  return 2;
}
