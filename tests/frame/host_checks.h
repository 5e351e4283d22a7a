/* Host-level checks shared by the C host programs (tests/frame/host.c on
 * Linux, tests/windows/host_win32.c on Windows): they drive instances,
 * buffers, string results, documents and error codes through exported
 * functions only, as an application embedding the library would. A host
 * includes this file once, finds the functions with host_load_exports and
 * its own loader, runs host_run_checks and ends with host_report. */
#ifndef KESTREL_TESTS_HOST_CHECKS_H
#define KESTREL_TESTS_HOST_CHECKS_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kestrel/kestrel.h"

static int failures = 0;
static int checks = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    ++checks;                                                                  \
    if (!(cond)) {                                                             \
      ++failures;                                                              \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
    }                                                                          \
  } while (0)

/* Every export the checks use. One function pointer per export, typed from
 * the public header, so calling conventions come from there too. */
/* clang-format off */
#define HOST_EXPORTS(X)                                                       \
  X(KestrelCreateLibrary) X(KestrelReleaseLibrary) X(KestrelCreateBuffer)     \
  X(KestrelAddToBuffer) X(KestrelReleaseBuffer) X(KestrelStringResultLength)  \
  X(KestrelLibraryVersion) X(KestrelDocumentCount) X(KestrelNewDocument)      \
  X(KestrelGetDocumentID) X(KestrelSelectedDocument) X(KestrelSelectDocument) \
  X(KestrelRemoveDocument) X(KestrelLastErrorCode) X(KestrelSetInformation)   \
  X(KestrelGetInformation) X(KestrelToPDFUnicode) X(KestrelPageCount)         \
  X(KestrelSelectedPage) X(KestrelPageWidth) X(KestrelPageHeight)             \
  X(KestrelSetCustomInformation) X(KestrelGetCustomInformation)             \
  X(KestrelAddStandardFont) X(KestrelFontName) X(KestrelDrawText)             \
  X(KestrelGetTextWidth) X(KestrelSetTextSize)                                \
  X(KestrelAddImageFromString) X(KestrelImageCount) X(KestrelSelectedImage)   \
  X(KestrelImageWidth) X(KestrelDrawImage) X(KestrelAddCJKFont)
/* clang-format on */
#define HOST_POINTER(name) static __typeof__(&name) p##name;
HOST_EXPORTS(HOST_POINTER)

/* Finds an exported function by name; null when the library lacks it. */
typedef void* (*host_finder)(const char* name);

static void host_load_exports(host_finder find) {
#define HOST_LOAD(name)                            \
  p##name = (__typeof__(&name))find(#name);        \
  if (!p##name) {                                  \
    fprintf(stderr, "missing export %s\n", #name); \
    exit(2);                                       \
  }
  HOST_EXPORTS(HOST_LOAD)
#undef HOST_LOAD
}

static int result_is(int32_t id, const char* result, const char* expected, int32_t length) {
  return result != NULL && pKestrelStringResultLength(id) == length &&
         memcmp(result, expected, (size_t)length) == 0;
}

static void host_run_checks(void) {
  int32_t a, b, c, dead;
  const char* buffer;
  const char* text;
  int32_t second;
  double width;
  static const char utf16[] = {'A', 0, 'B', 0};
  static const char expected_unicode[14] = {(char)0xFE, (char)0xFF, 0, 'A', 0, 'B'};
  /* A 2 x 2 grey PNG: zero bytes from its ninth byte on. */
  static const char png[71] =
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02"
      "\x00\x00\x00\x02\x08\x00\x00\x00\x00\x57\xdd\x52\xf8\x00\x00\x00\x0e\x49\x44\x41"
      "\x54\x78\x9c\x63\x60\xf8\xcf\xd0\xe0\x00\x00\x05\x42\x01\xc0\x70\x36\x36\xd6\x00"
      "\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
  int32_t image;

  /* Instances: a released one's identifier names nothing afterwards. */
  a = pKestrelCreateLibrary();
  b = pKestrelCreateLibrary();
  CHECK(a != 0 && b != 0 && a != b);
  CHECK(pKestrelReleaseLibrary(a) == 1);
  CHECK(pKestrelReleaseLibrary(a) == 0);
  c = pKestrelCreateLibrary();
  CHECK(c != 0 && c != a);
  dead = a;
  CHECK(pKestrelDocumentCount(dead) == 0);
  CHECK(pKestrelLibraryVersion(dead) == NULL);
  CHECK(pKestrelPageWidth(dead) == 0.0);
  CHECK(pKestrelStringResultLength(dead) == 0);
  CHECK(pKestrelDocumentCount(0) == 0);

  /* String results. */
  text = pKestrelLibraryVersion(b);
  CHECK(result_is(b, text, "7.12", 4));
  CHECK(text[4] == 0);

  /* A buffer delivers all its bytes, filled or not, zero bytes included. */
  buffer = pKestrelCreateBuffer(b, 12);
  CHECK(buffer != NULL);
  CHECK(pKestrelAddToBuffer(b, buffer, utf16, 4) == 8);
  text = pKestrelToPDFUnicode(b, buffer);
  CHECK(result_is(b, text, expected_unicode, 14));
  CHECK(pKestrelAddToBuffer(b, buffer, "0123456789", 10) == 0);
  CHECK(pKestrelAddToBuffer(b, buffer, "x", 1) == 0);
  /* Another instance reads the handle as a plain string, not as the buffer. */
  CHECK(pKestrelSetCustomInformation(c, "Edition", buffer) == 1);
  text = pKestrelGetCustomInformation(c, "Edition");
  CHECK(text != NULL && text[0] == 0 && pKestrelStringResultLength(c) == 0);
  CHECK(pKestrelReleaseBuffer(b, buffer) == 1);
  CHECK(pKestrelReleaseBuffer(b, buffer) == 0);
  CHECK(pKestrelCreateBuffer(b, 0) == NULL);
  CHECK(pKestrelCreateBuffer(b, -5) == NULL);
  CHECK(pKestrelCreateBuffer(dead, 10) == NULL);

  /* Documents and selections. */
  CHECK(pKestrelDocumentCount(b) == 1);
  CHECK(pKestrelSelectedPage(b) == 1);
  CHECK(pKestrelPageCount(b) == 1);
  CHECK(pKestrelPageWidth(b) == 612.0 && pKestrelPageHeight(b) == 792.0);
  second = pKestrelNewDocument(b);
  CHECK(second != 0);
  CHECK(pKestrelDocumentCount(b) == 2);
  CHECK(pKestrelSelectedDocument(b) == second);
  CHECK(pKestrelGetDocumentID(b, 2) == second);
  CHECK(pKestrelGetDocumentID(b, 0) == 0 && pKestrelGetDocumentID(b, 3) == 0);
  CHECK(pKestrelSelectDocument(b, pKestrelGetDocumentID(b, 1)) == 1);
  CHECK(pKestrelSelectDocument(b, 12345678) == 0);
  CHECK(pKestrelSelectDocument(c, second) == 0); /* a document of another instance */
  CHECK(pKestrelRemoveDocument(b, second) == 1);
  CHECK(pKestrelRemoveDocument(b, pKestrelGetDocumentID(b, 1)) == 0); /* the last one stays */

  /* Images: a file's bytes handed over in a buffer; as a plain string the
   * bytes end at the first zero byte, which leaves no image. */
  buffer = pKestrelCreateBuffer(b, (int32_t)sizeof png);
  CHECK(pKestrelAddToBuffer(b, buffer, png, (int32_t)sizeof png) == 0); /* no room left */
  CHECK(pKestrelAddImageFromString(b, png, 1) == 0);
  CHECK(pKestrelImageCount(b) == 0 && pKestrelSelectedImage(b) == 0);
  CHECK(pKestrelDrawImage(b, 10, 100, 20, 20) == 0);
  image = pKestrelAddImageFromString(b, buffer, 1);
  CHECK(image != 0 && pKestrelSelectedImage(b) == image && pKestrelImageWidth(b) == 2);
  CHECK(pKestrelDrawImage(b, 10, 100, 20, 20) == 1);
  CHECK(pKestrelAddImageFromString(dead, buffer, 1) == 0);
  CHECK(pKestrelReleaseBuffer(b, buffer) == 1);

  /* Information and error codes. */
  CHECK(pKestrelSetInformation(b, 2, "A title") == 1);
  text = pKestrelGetInformation(b, 2);
  CHECK(result_is(b, text, "A title", 7));
  CHECK(pKestrelSetInformation(b, 7, "x") == 0);
  CHECK(pKestrelLastErrorCode(b) == 202);
  CHECK(pKestrelPageCount(b) == 1);
  CHECK(pKestrelLastErrorCode(b) == 202); /* calls that report no codes leave it */
  pKestrelLibraryVersion(b);
  CHECK(pKestrelLastErrorCode(b) == 0);
  CHECK(pKestrelSetInformation(b, 3, NULL) == 1); /* null reads as empty */
  text = pKestrelGetInformation(b, 3);
  CHECK(text != NULL && text[0] == 0 && pKestrelStringResultLength(b) == 0);

  /* Text: a standard font, a measurement returned as a double, drawing. */
  CHECK(pKestrelAddStandardFont(b, 4) != 0);
  text = pKestrelFontName(b);
  CHECK(result_is(b, text, "Helvetica", 9));
  CHECK(pKestrelSetTextSize(b, 10) == 1);
  width = pKestrelGetTextWidth(b, "AV"); /* 10 * (667 + 667) / 1000 */
  CHECK(width > 13.3399 && width < 13.3401);
  CHECK(pKestrelDrawText(b, 100, 700, "AV") == 1);
  /* The Japanese font, made from the library's own tables. */
  CHECK(pKestrelAddCJKFont(b, 5) == 0);
  CHECK(pKestrelAddCJKFont(b, 2) != 0);
  text = pKestrelFontName(b);
  CHECK(result_is(b, text, "HeiseiKakuGo-W5", 15));

  CHECK(pKestrelReleaseLibrary(b) == 1);
  CHECK(pKestrelReleaseLibrary(c) == 1);
}

/* Prints the tally in the form test runners read; the program's exit code. */
static int host_report(void) {
  printf("%d passed, %d failed\n", checks - failures, failures);
  return failures ? 1 : 0;
}

#endif /* KESTREL_TESTS_HOST_CHECKS_H */
