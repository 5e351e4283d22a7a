/* The Linux host: loads the shared library by file name with dlopen, finds
 * its functions by name and runs the shared host checks. */
#include <dlfcn.h>

#include "host_checks.h"

static void* library;

static void* find(const char* name) {
  return dlsym(library, name);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: c_host LIBRARY\n");
    return 2;
  }
  library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 2;
  }
  host_load_exports(find);
  host_run_checks();
  /* The library stays loaded: its process-wide tables live as long as the
   * process does. */
  return host_report();
}
