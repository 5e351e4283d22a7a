/* kestrel-cli: a small host program over the library's C interface.
 *
 *   kestrel-cli copy IN OUT   load IN, select every page, save it as OUT;
 *                             prints the page count
 *   kestrel-cli pages IN      load IN and select every page; prints the
 *                             page count
 *   kestrel-cli blank N OUT   write a document of N empty pages as OUT
 *   kestrel-cli thin IN OUT   delete every other page of IN (pages 2, 4,
 *                             ...) and save the rest as OUT; prints the
 *                             page count left
 *   kestrel-cli demo OUTDIR   write the showcase document into OUTDIR and
 *                             print its path
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kestrel/kestrel.h"

/* Loads `in` into a new library instance and selects every page; the
 * instance, or 0 (with a message) when that fails. */
static int32_t load_pages(const char* in, int32_t* pages) {
  int32_t lib = KestrelCreateLibrary();
  int32_t p;
  if (!lib) return 0;
  if (KestrelLoadFromFile(lib, in) != 1) {
    fprintf(stderr, "kestrel-cli: cannot load %s\n", in);
    KestrelReleaseLibrary(lib);
    return 0;
  }
  *pages = KestrelPageCount(lib);
  for (p = 1; p <= *pages; ++p) {
    if (KestrelSelectPage(lib, p) != 1) {
      fprintf(stderr, "kestrel-cli: cannot select page %d of %s\n", (int)p, in);
      KestrelReleaseLibrary(lib);
      return 0;
    }
  }
  return lib;
}

static int select_pages(const char* in) {
  int32_t count = 0;
  int32_t lib = load_pages(in, &count);
  if (!lib) return 1;
  printf("%d\n", (int)count);
  KestrelReleaseLibrary(lib);
  return 0;
}

static int blank(const char* count, const char* out) {
  int32_t lib = KestrelCreateLibrary();
  long wanted = strtol(count, NULL, 10), made = 1;
  int ok = 1;
  if (!lib) return 2;
  while (ok && made < wanted) {
    long step = wanted - made > 99999 ? 99999 : wanted - made;
    ok = KestrelNewPages(lib, (int32_t)step) == made + step;
    made += step;
  }
  ok = ok && KestrelSaveToFile(lib, out) == 1;
  KestrelReleaseLibrary(lib);
  if (!ok) fprintf(stderr, "kestrel-cli: cannot write %ld pages to %s\n", wanted, out);
  return ok ? 0 : 1;
}

static int thin(const char* in, const char* out) {
  int32_t lib = KestrelCreateLibrary();
  int32_t p;
  if (!lib) return 2;
  if (KestrelLoadFromFile(lib, in) != 1) {
    fprintf(stderr, "kestrel-cli: cannot load %s\n", in);
    KestrelReleaseLibrary(lib);
    return 1;
  }
  for (p = 2; p <= KestrelPageCount(lib); ++p) KestrelDeletePages(lib, p, 1);
  if (KestrelSaveToFile(lib, out) != 1) {
    fprintf(stderr, "kestrel-cli: cannot save %s\n", out);
    KestrelReleaseLibrary(lib);
    return 1;
  }
  printf("%d\n", (int)KestrelPageCount(lib));
  KestrelReleaseLibrary(lib);
  return 0;
}

static int copy(const char* in, const char* out) {
  int32_t pages = 0;
  int32_t lib = load_pages(in, &pages);
  if (!lib) return 1;
  if (KestrelSaveToFile(lib, out) != 1) {
    fprintf(stderr, "kestrel-cli: cannot save %s\n", out);
    KestrelReleaseLibrary(lib);
    return 1;
  }
  printf("%d\n", (int)pages);
  KestrelReleaseLibrary(lib);
  return 0;
}

static int demo(const char* folder) {
  char path[4096];
  int32_t lib = KestrelCreateLibrary();
  int ok = 1;
  if (!lib) return 2;
  ok &= KestrelSetInformation(lib, 1, "Kestrel developers") == 1;
  ok &= KestrelSetInformation(lib, 2, "Kestrel showcase") == 1;
  ok &= KestrelSetInformation(lib, 3, "What the library can do so far") == 1;
  ok &= KestrelSetInformation(lib, 4, "PDF, library, showcase") == 1;
  ok &= KestrelSetCustomInformation(lib, "Edition", "First light") == 1;
  ok &= KestrelNewPages(lib, 2) == 3;
  ok &= KestrelSetPageMode(lib, 1) == 1;
  ok &= KestrelSetViewerPreferences(lib, 6, 1) == 1;
  ok &= KestrelSetOpenActionDestination(lib, 1, -1) == 1;
  ok &= KestrelCompressContent(lib) == 1;
  snprintf(path, sizeof path, "%s/showcase.pdf", folder);
  ok &= KestrelSaveToFile(lib, path) == 1;
  KestrelReleaseLibrary(lib);
  if (!ok) {
    fprintf(stderr, "kestrel-cli: the showcase could not be made\n");
    return 1;
  }
  printf("%s\n", path);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "copy") == 0) return copy(argv[2], argv[3]);
  if (argc == 3 && strcmp(argv[1], "pages") == 0) return select_pages(argv[2]);
  if (argc == 4 && strcmp(argv[1], "blank") == 0) return blank(argv[2], argv[3]);
  if (argc == 4 && strcmp(argv[1], "thin") == 0) return thin(argv[2], argv[3]);
  if (argc == 3 && strcmp(argv[1], "demo") == 0) return demo(argv[2]);
  fprintf(stderr,
          "usage: kestrel-cli copy IN OUT | pages IN | blank N OUT | thin IN OUT | demo OUTDIR\n");
  return 2;
}
