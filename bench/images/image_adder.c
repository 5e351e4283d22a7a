/* image_adder: times adding one image file to a document through the C
 * interface, for bench/images.sh.
 *
 *   image_adder [--compress] FILE OUT
 *
 * Prints three times in seconds on one line: reading the file into memory
 * that is kept, as the library keeps a file it passes through (the floor
 * for a pass-through); KestrelAddImageFromFile alone; and adding, fitting
 * the image on the page and saving the document as OUT. With --compress
 * the document compresses image samples (KestrelCompressImages).
 */
#define _POSIX_C_SOURCE 199309L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "kestrel/kestrel.h"

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static char* kept;

static double read_file(const char* path) {
  double start = now();
  FILE* f = fopen(path, "rb");
  long size;
  if (!f || fseek(f, 0, SEEK_END) != 0 || (size = ftell(f)) < 0 || fseek(f, 0, SEEK_SET) != 0)
    exit(1);
  kept = malloc((size_t)size + 1);
  if (!kept || fread(kept, 1, (size_t)size, f) != (size_t)size) exit(1);
  fclose(f);
  return now() - start;
}

int main(int argc, char** argv) {
  int32_t lib;
  double start, added, saved, read;
  const int compress = argc == 4 && strcmp(argv[1], "--compress") == 0;
  if (argc != 3 + compress) {
    fprintf(stderr, "usage: image_adder [--compress] FILE OUT\n");
    return 2;
  }
  argv += compress;
  read = read_file(argv[1]);
  lib = KestrelCreateLibrary();
  if (!lib || (compress && KestrelCompressImages(lib, 1) != 1)) return 1;
  start = now();
  if (!KestrelAddImageFromFile(lib, argv[1], 1)) {
    fprintf(stderr, "image_adder: %s was not added\n", argv[1]);
    return 1;
  }
  added = now();
  if (KestrelFitImage(lib, 0, KestrelPageHeight(lib), KestrelPageWidth(lib), KestrelPageHeight(lib),
                      1, 1, 0) != 1 ||
      KestrelSaveToFile(lib, argv[2]) != 1) {
    fprintf(stderr, "image_adder: %s could not be placed and saved\n", argv[2]);
    return 1;
  }
  saved = now();
  KestrelReleaseLibrary(lib);
  free(kept);
  printf("%.6f %.6f %.6f\n", read, added - start, saved - start);
  return 0;
}
