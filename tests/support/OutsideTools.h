// The outside programs that judge what the library writes: pdfcheck (qpdf,
// poppler, MuPDF and Ghostscript) and pdftoppm, whose rendered pixels show
// whether a drawing looks the way it was meant to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrel::testing {

// A file under the system's temporary folder, in a folder of the test
// program's own (made when missing).
std::filesystem::path OutputPath(const std::string& folder, const std::string& name);

// Runs the shared pdfcheck on `path`: empty when every reader accepts the
// file, otherwise what it printed.
std::string RunPdfCheck(const std::string& path);

// What a command prints on its standard output; `status` gets its exit
// status.
std::string CommandOutput(const std::string& command, int& status);

// What a command prints on its standard output, reported as a test failure
// when its exit status is not 0.
std::string CheckedOutput(const std::string& command);

// `text` without spaces, tabs, line and page breaks (for comparing what
// text extractors print, whose spacing differs).
std::string WithoutSpace(const std::string& text);

// One rendered page: 1 (grey) or 3 (RGB) bytes a pixel, rows top down.
struct Raster {
  int Width = 0;
  int Height = 0;
  int Channels = 0;
  std::vector<uint8_t> Pixels;
  bool Empty() const { return Pixels.empty(); }
  // Component `c` of the pixel at (x, y); 0 outside the picture.
  int At(int x, int y, int c = 0) const;
};

// Renders page `page` of the file with pdftoppm at `dpi` dots per inch, in
// grey or colour; an empty raster when pdftoppm fails.
Raster RenderPage(const std::string& path, int page, int dpi, bool color);

}  // namespace kestrel::testing
