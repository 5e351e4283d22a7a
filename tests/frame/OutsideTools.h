// Running the outside judges (qpdf, poppler, MuPDF, Ghostscript) on files
// the tests write, and small file helpers for those tests.
#pragma once

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kestrel::testing {

struct ToolResult {
  int Status = -1;     // the exit status, -1 when the command did not run
  std::string Output;  // standard output (standard error too when asked)
};

// Runs `command` through the shell and collects what it prints.
inline ToolResult RunTool(const std::string& command) {
  ToolResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buf[1 << 16];
  std::size_t got;
  while ((got = fread(buf, 1, sizeof buf, pipe)) > 0) result.Output.append(buf, got);
  const int status = pclose(pipe);
  result.Status = (status >= 0 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  return result;
}

// The path quoted for the shell.
inline std::string Quoted(const std::filesystem::path& path) {
  std::string out = "'";
  for (char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Empty when every reader of the shared pdfcheck accepts the file, else
// what it reported.
inline std::string PdfCheck(const std::filesystem::path& path) {
  const ToolResult r =
      RunTool(std::string(KESTREL_SHARED_DIR) + "/tools/pdfcheck " + Quoted(path) + " 2>&1");
  return r.Status == 0 ? std::string() : r.Output;
}

// A fresh, empty folder for one test.
inline std::filesystem::path FreshFolder(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / ("kestrel-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A page rendered by pdftoppm in gray, one byte a pixel, rows top down.
struct GrayImage {
  int Width = 0;
  int Height = 0;
  std::string Pixels;
  int At(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return -1;
    return static_cast<unsigned char>(Pixels[static_cast<std::size_t>(y) * Width + x]);
  }
};

// Page `page` of `pdf` rendered at `dpi`; an empty image when pdftoppm
// gives nothing readable.
inline GrayImage RenderGray(const std::filesystem::path& pdf, int page, int dpi) {
  const std::filesystem::path prefix =
      pdf.parent_path() / (pdf.stem().string() + "-" + std::to_string(page) + "-" + std::to_string(dpi));
  RunTool("pdftoppm -q -gray -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
          std::to_string(page) + " -singlefile " + Quoted(pdf) + " " + Quoted(prefix));
  const std::string data = ReadFile(prefix.string() + ".pgm");
  GrayImage image;
  // "P5", width, height, maximum, each followed by white space.
  std::size_t at = 0;
  int fields[4] = {0, 0, 0, 0};
  for (int f = 0; f < 4; ++f) {
    while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    const std::size_t start = at;
    while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    if (f > 0) fields[f] = std::atoi(data.substr(start, at - start).c_str());
  }
  ++at;
  if (fields[1] <= 0 || fields[2] <= 0 ||
      data.size() < at + static_cast<std::size_t>(fields[1]) * fields[2])
    return image;
  image.Width = fields[1];
  image.Height = fields[2];
  image.Pixels = data.substr(at, static_cast<std::size_t>(fields[1]) * fields[2]);
  return image;
}

}  // namespace kestrel::testing
