/* kestrel: a small host program over the library's C interface.
 *
 *   kestrel copy IN OUT   load IN, select every page, save it as OUT;
 *                             prints the page count
 *   kestrel demo OUTDIR   write the showcase document into OUTDIR and
 *                             print its path
 *   kestrel outline IN    load IN and print its outline, walked item by
 *                             item: one line per item with its depth (0 for
 *                             top-level items), its target page (0 when
 *                             none) and its title as host text, separated
 *                             by tabs
 *   kestrel encrypt IN OUT USER OWNER
 *                         load IN, encrypt it with AES-128 (every
 *                         permission granted), save it as OUT
 *   kestrel decrypt IN OUT PASSWORD
 *                         load IN, open it with PASSWORD, remove its
 *                         encryption, save it as OUT
 *   kestrel merge OUT IN...   load every IN, merge them in memory in that
 *                             order and save the result as OUT; prints
 *                             the page count
 *   kestrel extract IN RANGES OUT
 *                         copy the pages of IN that the range list
 *                             RANGES names ("1,3-5") into a new document
 *                             saved as OUT; prints the page count
 *   kestrel pages IN      load IN and select every page; prints the page
 *                         count
 *   kestrel blank N OUT   write a document of N empty pages as OUT
 *   kestrel thin IN OUT   delete every other page of IN (pages 2, 4, ...)
 *                         and save the rest as OUT; prints the page count
 *                         left
 *   kestrel fonts IN      load IN and print the fonts found in it: one
 *                         line per font with its type number and its
 *                         name, separated by a tab
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kestrel/kestrel.h"

static int copy(const char* in, const char* out) {
  int32_t lib = KestrelCreateLibrary();
  int32_t pages, p;
  if (!lib) return 2;
  if (KestrelLoadFromFile(lib, in) != 1) {
    fprintf(stderr, "kestrel: cannot load %s\n", in);
    KestrelReleaseLibrary(lib);
    return 1;
  }
  pages = KestrelPageCount(lib);
  for (p = 1; p <= pages; ++p) {
    if (KestrelSelectPage(lib, p) != 1) {
      fprintf(stderr, "kestrel: cannot select page %d of %s\n", (int)p, in);
      KestrelReleaseLibrary(lib);
      return 1;
    }
  }
  if (KestrelSaveToFile(lib, out) != 1) {
    fprintf(stderr, "kestrel: cannot save %s\n", out);
    KestrelReleaseLibrary(lib);
    return 1;
  }
  printf("%d\n", (int)pages);
  KestrelReleaseLibrary(lib);
  return 0;
}

static int select_pages(const char* in) {
  int32_t lib = KestrelCreateLibrary();
  int32_t pages, p;
  if (!lib) return 2;
  if (KestrelLoadFromFile(lib, in) != 1) {
    fprintf(stderr, "kestrel: cannot load %s\n", in);
    KestrelReleaseLibrary(lib);
    return 1;
  }
  pages = KestrelPageCount(lib);
  for (p = 1; p <= pages; ++p) {
    if (KestrelSelectPage(lib, p) != 1) {
      fprintf(stderr, "kestrel: cannot select page %d of %s\n", (int)p, in);
      KestrelReleaseLibrary(lib);
      return 1;
    }
  }
  printf("%d\n", (int)pages);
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
  if (!ok) fprintf(stderr, "kestrel: cannot write %ld pages to %s\n", wanted, out);
  return ok ? 0 : 1;
}

static int thin(const char* in, const char* out) {
  int32_t lib = KestrelCreateLibrary();
  int32_t p;
  int ok;
  if (!lib) return 2;
  ok = KestrelLoadFromFile(lib, in) == 1;
  for (p = 2; ok && p <= KestrelPageCount(lib); ++p) KestrelDeletePages(lib, p, 1);
  ok = ok && KestrelSaveToFile(lib, out) == 1;
  if (ok) printf("%d\n", (int)KestrelPageCount(lib));
  else fprintf(stderr, "kestrel: cannot thin %s into %s\n", in, out);
  KestrelReleaseLibrary(lib);
  return ok ? 0 : 1;
}

static int encrypt(const char* in, const char* out, const char* user, const char* owner) {
  int32_t lib = KestrelCreateLibrary();
  int ok;
  if (!lib) return 2;
  ok = KestrelLoadFromFile(lib, in) == 1 &&
       KestrelEncrypt(lib, owner, user, 2, KestrelEncodePermissions(lib, 1, 1, 1, 1, 1, 1, 1, 1)) == 1 &&
       KestrelSaveToFile(lib, out) == 1;
  KestrelReleaseLibrary(lib);
  if (!ok) fprintf(stderr, "kestrel: cannot encrypt %s into %s\n", in, out);
  return ok ? 0 : 1;
}

static int decrypt(const char* in, const char* out, const char* password) {
  int32_t lib = KestrelCreateLibrary();
  int ok;
  if (!lib) return 2;
  ok = KestrelLoadFromFile(lib, in) == 1 && KestrelSetPassword(lib, password) != 0 &&
       KestrelDecrypt(lib) == 1 && KestrelSaveToFile(lib, out) == 1;
  KestrelReleaseLibrary(lib);
  if (!ok) fprintf(stderr, "kestrel: cannot decrypt %s into %s\n", in, out);
  return ok ? 0 : 1;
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
    fprintf(stderr, "kestrel: the showcase could not be made\n");
    return 1;
  }
  printf("%s\n", path);
  return 0;
}

static int outline(const char* in) {
  int32_t lib = KestrelCreateLibrary();
  int32_t item, next, depth = 0;
  if (!lib) return 2;
  if (KestrelLoadFromFile(lib, in) != 1) {
    fprintf(stderr, "kestrel: cannot load %s\n", in);
    KestrelReleaseLibrary(lib);
    return 1;
  }
  item = KestrelGetFirstOutline(lib);
  while (item) {
    int32_t page = KestrelGetOutlinePage(lib, item);
    const char* title = KestrelOutlineTitle(lib, item);
    printf("%d\t%d\t", (int)depth, (int)page);
    fwrite(title, 1, (size_t)KestrelStringResultLength(lib), stdout);
    putchar('\n');
    next = KestrelGetFirstChildOutline(lib, item);
    if (next) {
      ++depth;
      item = next;
      continue;
    }
    /* No children: the next sibling, or that of the nearest ancestor. */
    for (;;) {
      next = KestrelGetNextOutline(lib, item);
      if (next || depth == 0) break;
      item = KestrelGetParentOutline(lib, item);
      --depth;
    }
    item = next;
  }
  KestrelReleaseLibrary(lib);
  return 0;
}

static int merge(const char* out, int count, char** inputs) {
  int32_t lib = KestrelCreateLibrary();
  int32_t target, i;
  if (!lib) return 2;
  if (KestrelLoadFromFile(lib, inputs[0]) != 1) {
    fprintf(stderr, "kestrel: cannot load %s\n", inputs[0]);
    KestrelReleaseLibrary(lib);
    return 1;
  }
  target = KestrelSelectedDocument(lib);
  for (i = 1; i < count; ++i) {
    int32_t source;
    if (KestrelLoadFromFile(lib, inputs[i]) != 1) {
      fprintf(stderr, "kestrel: cannot load %s\n", inputs[i]);
      KestrelReleaseLibrary(lib);
      return 1;
    }
    source = KestrelSelectedDocument(lib);
    KestrelSelectDocument(lib, target);
    if (KestrelMergeDocument(lib, source) != 1) {
      fprintf(stderr, "kestrel: cannot merge %s\n", inputs[i]);
      KestrelReleaseLibrary(lib);
      return 1;
    }
  }
  if (KestrelSaveToFile(lib, out) != 1) {
    fprintf(stderr, "kestrel: cannot save %s\n", out);
    KestrelReleaseLibrary(lib);
    return 1;
  }
  printf("%d\n", (int)KestrelPageCount(lib));
  KestrelReleaseLibrary(lib);
  return 0;
}

static int extract(const char* in, const char* ranges, const char* out) {
  int32_t lib = KestrelCreateLibrary();
  if (!lib) return 2;
  if (KestrelLoadFromFile(lib, in) != 1) {
    fprintf(stderr, "kestrel: cannot load %s\n", in);
    KestrelReleaseLibrary(lib);
    return 1;
  }
  if (KestrelExtractPageRanges(lib, ranges) != 1) {
    fprintf(stderr, "kestrel: cannot extract %s from %s\n", ranges, in);
    KestrelReleaseLibrary(lib);
    return 1;
  }
  if (KestrelSaveToFile(lib, out) != 1) {
    fprintf(stderr, "kestrel: cannot save %s\n", out);
    KestrelReleaseLibrary(lib);
    return 1;
  }
  printf("%d\n", (int)KestrelPageCount(lib));
  KestrelReleaseLibrary(lib);
  return 0;
}

static int fonts(const char* in) {
  int32_t lib = KestrelCreateLibrary();
  int32_t count, i;
  if (!lib) return 2;
  if (KestrelLoadFromFile(lib, in) != 1) {
    fprintf(stderr, "kestrel: cannot load %s\n", in);
    KestrelReleaseLibrary(lib);
    return 1;
  }
  KestrelFindFonts(lib);
  count = KestrelFontCount(lib);
  for (i = 1; i <= count; ++i) {
    const char* name;
    KestrelSelectFont(lib, KestrelGetFontID(lib, i));
    printf("%d\t", (int)KestrelFontType(lib));
    name = KestrelFontName(lib);
    fwrite(name, 1, (size_t)KestrelStringResultLength(lib), stdout);
    putchar('\n');
  }
  KestrelReleaseLibrary(lib);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "copy") == 0) return copy(argv[2], argv[3]);
  if (argc == 3 && strcmp(argv[1], "demo") == 0) return demo(argv[2]);
  if (argc == 3 && strcmp(argv[1], "outline") == 0) return outline(argv[2]);
  if (argc == 6 && strcmp(argv[1], "encrypt") == 0)
    return encrypt(argv[2], argv[3], argv[4], argv[5]);
  if (argc == 5 && strcmp(argv[1], "decrypt") == 0) return decrypt(argv[2], argv[3], argv[4]);
  if (argc >= 4 && strcmp(argv[1], "merge") == 0) return merge(argv[2], argc - 3, argv + 3);
  if (argc == 5 && strcmp(argv[1], "extract") == 0) return extract(argv[2], argv[3], argv[4]);
  if (argc == 3 && strcmp(argv[1], "pages") == 0) return select_pages(argv[2]);
  if (argc == 4 && strcmp(argv[1], "blank") == 0) return blank(argv[2], argv[3]);
  if (argc == 4 && strcmp(argv[1], "thin") == 0) return thin(argv[2], argv[3]);
  if (argc == 3 && strcmp(argv[1], "fonts") == 0) return fonts(argv[2]);
  fprintf(stderr,
          "usage: kestrel copy IN OUT | kestrel demo OUTDIR | kestrel outline IN |\n"
          "       kestrel encrypt IN OUT USER OWNER | kestrel decrypt IN OUT PASSWORD |\n"
          "       kestrel merge OUT IN... | kestrel extract IN RANGES OUT |\n"
          "       kestrel pages IN | kestrel blank N OUT | kestrel thin IN OUT |\n"
          "       kestrel fonts IN\n");
  return 2;
}
