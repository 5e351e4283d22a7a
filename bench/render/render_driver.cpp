// Renders pages of a file to PNG files in a folder, through the library's
// render functions: render_driver FILE DPI FIRST LAST OUTDIR.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/API.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: render_driver FILE DPI FIRST LAST OUTDIR\n");
    return 2;
  }
  kestrel::TKestrel0712 api;
  if (api.LoadFromFile(argv[1]) != 1) return 1;
  const std::string pattern = std::string(argv[5]) + "/page-%p.png";
  return api.RenderDocumentToFile(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), 5,
                                  pattern) == 1
             ? 0
             : 1;
}
