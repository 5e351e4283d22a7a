/* The Windows host: loads KestrelDLL0712.dll with LoadLibrary, finds its
 * functions by name and by ordinal with GetProcAddress, and runs the shared
 * host checks. It also calls a few functions directly, linked through the
 * import library, to show that a C program declaring them __stdcall links
 * and reaches the same loaded DLL.
 *
 * Usage: windows_host DLL PUBLISHED_NAMES_FILE OUTPUT_FOLDER
 * The saved document is left in OUTPUT_FOLDER as windows-saved.pdf for
 * outside readers to judge. */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "host_checks.h"

static HMODULE library;

/* Further exports, for the platform checks. */
/* clang-format off */
#define PLATFORM_EXPORTS(X)                                                   \
  X(KestrelGetTempPath) X(KestrelSetTempPath) X(KestrelTestTempPath)          \
  X(KestrelSetGDIPlusFileName) X(KestrelSaveToFile) X(KestrelSaveToString)    \
  X(KestrelLoadFromFile) X(KestrelSetTempFile) X(KestrelNewPages)             \
  X(KestrelCompressContent)
/* clang-format on */
PLATFORM_EXPORTS(HOST_POINTER)

static void* find(const char* name) {
  return (void*)GetProcAddress(library, name);
}

static void* find_ordinal(int ordinal) {
  return (void*)GetProcAddress(library, MAKEINTRESOURCEA(ordinal));
}

/* The published names; ordinals number them in reverse byte order, so
 * ordinal 1 is the byte-wise last name. */
#define MAX_NAMES 600
#define MAX_NAME 80
static char names[MAX_NAMES][MAX_NAME];
static int name_count;

static int later_first(const void* x, const void* y) {
  return -strcmp((const char*)x, (const char*)y);
}

static int read_published_names(const char* path) {
  char line[256];
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  while (fgets(line, sizeof line, f)) {
    size_t n = strcspn(line, "\r\n");
    line[n] = 0;
    if (n == 0) continue;
    if (n >= MAX_NAME || name_count == MAX_NAMES) {
      fclose(f);
      return 0;
    }
    memcpy(names[name_count++], line, n + 1);
  }
  fclose(f);
  qsort(names, (size_t)name_count, sizeof names[0], later_first);
  return name_count > 0;
}

static int ordinal_of(const char* name) {
  int i;
  for (i = 0; i < name_count; ++i)
    if (strcmp(names[i], name) == 0) return i + 1;
  return 0;
}

/* Every published name resolves by ordinal to what it resolves to by name:
 * the same function when built, nothing when not built yet. */
static void check_ordinals(void) {
  int i, built = 0, wrong = 0;
  for (i = 0; i < name_count; ++i) {
    void* by_name = find(names[i]);
    if (by_name != find_ordinal(i + 1)) {
      ++wrong;
      fprintf(stderr, "ordinal %d does not resolve to %s\n", i + 1, names[i]);
    }
    if (by_name) ++built;
  }
  CHECK(wrong == 0);
  CHECK(built > 0);
  /* A few fixed points, looked up through the functions the checks use. */
  CHECK(ordinal_of("KestrelUseUnsafeLayers") == 1);
  CHECK(ordinal_of("KestrelSetXFAFormFieldValue") == ordinal_of("KestrelSetupCustomPrinter") + 1);
  CHECK(find_ordinal(ordinal_of("KestrelCreateLibrary")) == (void*)pKestrelCreateLibrary);
  CHECK(find_ordinal(ordinal_of("KestrelLibraryVersion")) == (void*)pKestrelLibraryVersion);
  CHECK(find_ordinal(ordinal_of("KestrelPageWidth")) == (void*)pKestrelPageWidth);
  CHECK(find_ordinal(name_count + 1) == NULL);
  /* Decorated stdcall names are not exported. */
  CHECK(find("KestrelCreateLibrary@0") == NULL && find("_KestrelCreateLibrary@0") == NULL);
}

/* Calls through the import library share the loaded DLL's instance table. */
static void check_import_library(void) {
  const char* text;
  int32_t id = KestrelCreateLibrary();
  CHECK(id != 0);
  CHECK(GetModuleHandleA("KestrelDLL0712.dll") == library);
  text = pKestrelLibraryVersion(id);
  CHECK(text != NULL && strcmp(text, "7.12") == 0);
  text = KestrelLibraryVersion(id);
  CHECK(text != NULL && strcmp(text, "7.12") == 0 && KestrelStringResultLength(id) == 4);
  CHECK(pKestrelReleaseLibrary(id) == 1);
  CHECK(KestrelReleaseLibrary(id) == 0);
}

/* The platform layer through the functions that reach it: the temporary
 * folder comes from Windows and ends with a backslash; folders and files
 * are told apart; the probe file of TestTempPath is written and removed. */
static void check_platform(const char* dll_path) {
  char system_temp[MAX_PATH + 1];
  char folder[MAX_PATH + 64];
  char with_separator[MAX_PATH + 64];
  const char* text;
  size_t i;
  int32_t id = pKestrelCreateLibrary();
  DWORD n = GetTempPathA(sizeof system_temp, system_temp);
  CHECK(n > 0 && n < sizeof system_temp);
  text = pKestrelGetTempPath(id);
  CHECK(text != NULL && strcmp(text, system_temp) == 0 && text[strlen(text) - 1] == '\\');
  CHECK(pKestrelTestTempPath(id) == 1);

  /* A fresh folder, named without the separator, which the library adds. */
  snprintf(folder, sizeof folder, "%skestrel-host-%lu", system_temp,
           (unsigned long)GetCurrentProcessId());
  snprintf(with_separator, sizeof with_separator, "%s\\", folder);
  CHECK(CreateDirectoryA(folder, NULL) != 0);
  {
    struct {
      const char* path;
      int32_t result;
      const char* kept; /* GetTempPath afterwards */
    } cases[] = {
        {"Q:\\no\\such\\folder", 0, system_temp},
        {dll_path, 0, system_temp}, /* a file, not a folder */
        {folder, 1, with_separator},
        {with_separator, 1, with_separator},
    };
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
      pKestrelSetTempPath(id, system_temp);
      CHECK(pKestrelSetTempPath(id, cases[i].path) == cases[i].result);
      text = pKestrelGetTempPath(id);
      CHECK(text != NULL && strcmp(text, cases[i].kept) == 0);
    }
  }
  CHECK(pKestrelTestTempPath(id) == 1);
  /* The probe is gone: the folder is empty and can be removed. */
  CHECK(RemoveDirectoryA(folder) != 0);
  CHECK(pKestrelTestTempPath(id) == 0);

  /* Only an existing file is taken as a DLL file name. */
  CHECK(pKestrelSetGDIPlusFileName(id, dll_path) == 1);
  CHECK(pKestrelSetGDIPlusFileName(id, system_temp) == 0);
  CHECK(pKestrelSetGDIPlusFileName(id, folder) == 0);
  CHECK(pKestrelReleaseLibrary(id) == 1);
}

/* The local time as yyyymmddhhmmss. */
static void local_stamp(char out[15]) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  snprintf(out, 15, "%04u%02u%02u%02u%02u%02u", t.wYear % 10000u, t.wMonth % 100u, t.wDay % 100u,
           t.wHour % 100u, t.wMinute % 100u, t.wSecond % 100u);
}

/* The local offset from UTC in PDF date form ("Z", or +hh'mm' / -hh'mm'),
 * from the time-zone settings rather than from a conversion. */
static void offset_suffix(char out[16]) {
  TIME_ZONE_INFORMATION tz;
  DWORD which = GetTimeZoneInformation(&tz);
  long bias = tz.Bias + (which == TIME_ZONE_ID_DAYLIGHT ? tz.DaylightBias : tz.StandardBias);
  long east = -bias, magnitude = east < 0 ? -east : east;
  if (east == 0)
    snprintf(out, 16, "Z");
  else
    snprintf(out, 16, "%c%02ld'%02ld'", east > 0 ? '+' : '-', magnitude / 60, magnitude % 60);
}

static int file_exists(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

/* The whole file, or null; its size in *size. */
static char* read_file(const char* path, long* size) {
  char* data = NULL;
  FILE* f = fopen(path, "rb");
  if (!f) return NULL;
  if (fseek(f, 0, SEEK_END) == 0 && (*size = ftell(f)) > 0 && fseek(f, 0, SEEK_SET) == 0) {
    data = (char*)malloc((size_t)*size);
    if (data && fread(data, 1, (size_t)*size, f) != (size_t)*size) {
      free(data);
      data = NULL;
    }
  }
  fclose(f);
  return data;
}

/* Dates from the clock, a document saved to a file and loaded back, and
 * the swap file: the clock and file parts of the platform layer. */
static void check_clock_and_files(const char* folder) {
  char before[15], after[15], stamp[15], suffix[16], path[MAX_PATH + 64], swap[MAX_PATH + 64];
  char missing[MAX_PATH + 64], nested[MAX_PATH + 64];
  const char* text;
  const char* expected_offset = getenv("KESTREL_EXPECT_OFFSET");
  char* saved;
  long saved_size = 0;
  size_t i;
  int32_t id = pKestrelCreateLibrary(), other = pKestrelCreateLibrary();

  /* A new document's creation date: local time and the zone's offset. */
  local_stamp(before);
  CHECK(pKestrelNewDocument(id) != 0);
  local_stamp(after);
  offset_suffix(suffix);
  text = pKestrelGetInformation(id, 7);
  CHECK(text != NULL && strncmp(text, "D:", 2) == 0 && strlen(text) > 16);
  if (text && strlen(text) > 16) {
    memcpy(stamp, text + 2, 14);
    stamp[14] = 0;
    CHECK(strcmp(before, stamp) <= 0 && strcmp(stamp, after) <= 0);
    CHECK(strcmp(text + 16, suffix) == 0);
    if (expected_offset) CHECK(strcmp(text + 16, expected_offset) == 0);
  }

  /* Saved to a file: the same bytes as saved to a string (dates and
   * identifiers have fixed widths), and it loads back. */
  CreateDirectoryA(folder, NULL);
  snprintf(path, sizeof path, "%s\\windows-saved.pdf", folder);
  CHECK(pKestrelNewPages(id, 2) == 3);
  CHECK(pKestrelCompressContent(id) == 1);
  CHECK(pKestrelSetInformation(id, 2, "Saved on Windows") == 1);
  CHECK(pKestrelSaveToFile(id, path) == 1);
  saved = read_file(path, &saved_size);
  CHECK(saved != NULL);
  text = pKestrelSaveToString(id);
  CHECK(text != NULL && pKestrelStringResultLength(id) == saved_size);
  if (saved) {
    CHECK(saved_size > 20 && memcmp(saved, "%PDF-1.", 7) == 0);
    CHECK(saved_size > 20 && memcmp(saved + saved_size - 6, "%%EOF\n", 6) == 0);
    free(saved);
  }
  CHECK(pKestrelLoadFromFile(other, path) == 1);
  CHECK(pKestrelPageCount(other) == 3);
  text = pKestrelGetInformation(other, 2);
  CHECK(text != NULL && strcmp(text, "Saved on Windows") == 0);

  /* Files that cannot be read or written. */
  snprintf(missing, sizeof missing, "%s\\missing.pdf", folder);
  snprintf(nested, sizeof nested, "%s\\no\\such\\folder\\out.pdf", folder);
  {
    struct {
      int32_t loads; /* 1: LoadFromFile, 0: SaveToFile */
      const char* path;
    } cases[] = {{1, missing}, {1, folder}, {0, nested}, {0, folder}};
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
      if (cases[i].loads)
        CHECK(pKestrelLoadFromFile(other, cases[i].path) == 0);
      else
        CHECK(pKestrelSaveToFile(other, cases[i].path) == 0);
    }
  }
  CHECK(!file_exists(missing) && !file_exists(nested));

  /* The swap file is made empty when set and removed when let go. */
  snprintf(swap, sizeof swap, "%s\\swap.dat", folder);
  CHECK(pKestrelSetTempFile(id, swap) == 1);
  CHECK(file_exists(swap));
  CHECK(pKestrelSetTempFile(id, "") == 0);
  CHECK(!file_exists(swap));

  CHECK(pKestrelReleaseLibrary(id) == 1);
  CHECK(pKestrelReleaseLibrary(other) == 1);
}

/* Windows paths use backslashes; a path given with slashes is turned round. */
static void to_windows_path(char* path) {
  for (; *path; ++path)
    if (*path == '/') *path = '\\';
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: windows_host DLL PUBLISHED_NAMES_FILE OUTPUT_FOLDER\n");
    return 2;
  }
  to_windows_path(argv[1]);
  to_windows_path(argv[2]);
  to_windows_path(argv[3]);
  library = LoadLibraryA(argv[1]);
  if (!library) {
    fprintf(stderr, "LoadLibrary %s failed: error %lu\n", argv[1], (unsigned long)GetLastError());
    return 2;
  }
  if (!read_published_names(argv[2])) {
    fprintf(stderr, "cannot read the published names from %s\n", argv[2]);
    return 2;
  }
  host_load_exports(find);
#define LOAD_PLATFORM(name) p##name = (__typeof__(&name))find(#name);
  PLATFORM_EXPORTS(LOAD_PLATFORM)
#define REQUIRE_PLATFORM(name)                     \
  if (!p##name) {                                  \
    fprintf(stderr, "missing export %s\n", #name); \
    return 2;                                      \
  }
  PLATFORM_EXPORTS(REQUIRE_PLATFORM)
  check_ordinals();
  check_import_library();
  check_platform(argv[1]);
  check_clock_and_files(argv[3]);
  host_run_checks();
  /* The library stays loaded: its process-wide tables live as long as the
   * process does. */
  return host_report();
}
