/* image_finder FILE OUTDIR: loads FILE through the C interface, finds its
 * images with KestrelFindImages and saves each one's file (BMP, or TIFF for
 * fax data) into OUTDIR. Prints the seconds from loading to the last file
 * written and the number of images. */
#include <stdio.h>
#include <time.h>

#include "kestrel/kestrel.h"

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: image_finder FILE OUTDIR\n");
    return 2;
  }
  int id = KestrelCreateLibrary();
  double start = now();
  if (KestrelLoadFromFile(id, argv[1]) != 1) return 1;
  int found = KestrelFindImages(id);
  char path[4096];
  for (int i = 1; i <= KestrelImageCount(id); ++i) {
    KestrelSelectImage(id, KestrelGetImageID(id, i));
    snprintf(path, sizeof path, "%s/img-%04d.%s", argv[2], i,
             KestrelImageType(id) == 3 ? "tif" : "bmp");
    if (KestrelSaveImageToFile(id, path) != 1) return 1;
  }
  printf("%.6f %d\n", now() - start, found);
  KestrelReleaseLibrary(id);
  return 0;
}
