/* page_driver: the page-tree work the page benchmark times, through the
 * library's C interface.
 *
 *   page_driver select IN       load IN and select every page in order;
 *                               prints the page count
 *   page_driver blank N OUT     write a document of N blank pages
 *   page_driver thin IN OUT     load IN, delete every other page (keeping
 *                               1, 3, 5, ...) one call at a time and save the
 *                               rest; prints the page count left
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kestrel/kestrel.h"

static int select_pages(int32_t lib, const char* in) {
  int32_t pages, p;
  if (KestrelLoadFromFile(lib, in) != 1) return 0;
  pages = KestrelPageCount(lib);
  for (p = 1; p <= pages; ++p)
    if (KestrelSelectPage(lib, p) != 1) return 0;
  printf("%d\n", (int)pages);
  return 1;
}

static int blank(int32_t lib, const char* count, const char* out) {
  long wanted = strtol(count, NULL, 10), made = 1;
  while (made < wanted) {
    long step = wanted - made > 99999 ? 99999 : wanted - made;
    if (KestrelNewPages(lib, (int32_t)step) != made + step) return 0;
    made += step;
  }
  return KestrelSaveToFile(lib, out) == 1;
}

static int thin(int32_t lib, const char* in, const char* out) {
  int32_t p;
  if (KestrelLoadFromFile(lib, in) != 1) return 0;
  for (p = 2; p <= KestrelPageCount(lib); ++p) KestrelDeletePages(lib, p, 1);
  if (KestrelSaveToFile(lib, out) != 1) return 0;
  printf("%d\n", (int)KestrelPageCount(lib));
  return 1;
}

int main(int argc, char** argv) {
  int32_t lib = KestrelCreateLibrary();
  int ok = 0;
  if (!lib) return 2;
  if (argc == 3 && strcmp(argv[1], "select") == 0)
    ok = select_pages(lib, argv[2]);
  else if (argc == 4 && strcmp(argv[1], "blank") == 0)
    ok = blank(lib, argv[2], argv[3]);
  else if (argc == 4 && strcmp(argv[1], "thin") == 0)
    ok = thin(lib, argv[2], argv[3]);
  else {
    fprintf(stderr, "usage: page_driver select IN | blank N OUT | thin IN OUT\n");
    KestrelReleaseLibrary(lib);
    return 2;
  }
  if (!ok) fprintf(stderr, "page_driver: %s failed\n", argv[1]);
  KestrelReleaseLibrary(lib);
  return ok ? 0 : 1;
}
