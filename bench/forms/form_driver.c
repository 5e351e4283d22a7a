/* form_driver: the form work of bench/forms.sh, through the C interface.
 *
 *   form_driver fill IN OUT   loads IN, fills in every field (text:
 *                             "Filled N", check boxes and radio groups:
 *                             their last state, choices: their first
 *                             option), saves OUT; prints the fields filled
 *                             and the seconds from loading to saved
 *   form_driver lookup N      makes N text fields, then finds each by its
 *                             title; prints N and the seconds the finding
 *                             took (making them not counted)
 */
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

static int fill(const char* in, const char* out) {
  int32_t lib = KestrelCreateLibrary(), count, i, subs, filled = 0;
  char text[32];
  double start = now();
  if (!lib || KestrelLoadFromFile(lib, in) != 1) return 1;
  count = KestrelFormFieldCount(lib);
  for (i = 1; i <= count; ++i) {
    subs = KestrelGetFormFieldSubCount(lib, i);
    switch (KestrelGetFormFieldType(lib, i)) {
      case 1:
        snprintf(text, sizeof text, "Filled %d", i);
        filled += KestrelSetFormFieldValue(lib, i, text);
        break;
      case 3:
      case 4:
        if (subs > 0) {
          char state[256];
          snprintf(state, sizeof state, "%s", KestrelGetFormFieldSubName(lib, i, subs));
          filled += KestrelSetFormFieldValue(lib, i, state);
        }
        break;
      case 5:
        if (subs > 0) {
          char option[256];
          snprintf(option, sizeof option, "%s", KestrelGetFormFieldSubName(lib, i, 1));
          filled += KestrelSetFormFieldValue(lib, i, option);
        }
        break;
      default:
        break;
    }
  }
  if (KestrelSaveToFile(lib, out) != 1) return 1;
  printf("%d %.6f\n", filled, now() - start);
  KestrelReleaseLibrary(lib);
  return 0;
}

static int lookup(long n) {
  int32_t lib = KestrelCreateLibrary();
  long i, found = 0;
  char title[32];
  double start;
  if (!lib) return 1;
  for (i = 1; i <= n; ++i) {
    snprintf(title, sizeof title, "field%ld", i);
    if (KestrelNewFormField(lib, title, 1) != i) return 1;
  }
  start = now();
  for (i = 1; i <= n; ++i) {
    snprintf(title, sizeof title, "field%ld", i);
    found += KestrelFindFormFieldByTitle(lib, title) == i;
  }
  printf("%ld %.6f\n", found, now() - start);
  KestrelReleaseLibrary(lib);
  return found == n ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "fill") == 0) return fill(argv[2], argv[3]);
  if (argc == 3 && strcmp(argv[1], "lookup") == 0) return lookup(atol(argv[2]));
  fprintf(stderr, "usage: form_driver fill IN OUT | lookup N\n");
  return 2;
}
