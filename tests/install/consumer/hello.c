/* A program built against an installed copy of the library: makes a
 * document, sets its title, saves it and reads the title back. */
#include <stdio.h>
#include <string.h>

#include <kestrel/kestrel.h>

int main(int argc, char** argv) {
  int32_t lib = KestrelCreateLibrary();
  int ok;
  if (argc != 2 || !lib) return 2;
  ok = KestrelSetInformation(lib, 2, "Installed") == 1 && KestrelSaveToFile(lib, argv[1]) == 1 &&
       KestrelLoadFromFile(lib, argv[1]) == 1 &&
       strcmp(KestrelGetInformation(lib, 2), "Installed") == 0;
  KestrelReleaseLibrary(lib);
  puts(ok ? "ok" : "failed");
  return ok ? 0 : 1;
}
