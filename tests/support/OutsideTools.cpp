/*
 * Runs outside programs through popen: Run collects standard output and the exit status, which
 * CommandOutput, CheckedOutput and RunPdfCheck turn into results. RenderPage has pdftoppm write
 * one page as a PGM or PPM file beside the PDF, then ReadNetpbm loads it into a Raster that At
 * reads.
 */
#include "support/OutsideTools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kestrel::testing {

namespace {

// status gets pclose's result, or -1 when the pipe cannot be opened, in which case the text names
// the command.
std::string Run(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return "could not run: " + command;
  }
  char buf[512];
  while (fgets(buf, sizeof buf, pipe)) output += buf;
  status = pclose(pipe);
  return output;
}

// Reads a binary PGM (P5) or PPM (P6) file with a maximum value of 255.
Raster ReadNetpbm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  // Skips the one whitespace byte after the maximum value so the pixel bytes start next.
  in.get();
  Raster raster;
  if (!in || (magic != "P5" && magic != "P6") || maxValue != 255 || width <= 0 || height <= 0)
    return raster;
  raster.Width = width;
  raster.Height = height;
  raster.Channels = magic == "P5" ? 1 : 3;
  raster.Pixels.resize(static_cast<std::size_t>(width) * height * raster.Channels);
  in.read(reinterpret_cast<char*>(raster.Pixels.data()),
          static_cast<std::streamsize>(raster.Pixels.size()));
  // A short file leaves no pixels, so Empty reports it even though Width and Height are set.
  if (!in) raster.Pixels.clear();
  return raster;
}

}  // namespace

std::string CommandOutput(const std::string& command, int& status) {
  return Run(command, status);
}

std::filesystem::path OutputPath(const std::string& folder, const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / folder;
  std::filesystem::create_directories(dir);
  return dir / name;
}

std::string RunPdfCheck(const std::string& path) {
  int status = 0;
  const std::string output =
      Run(std::string(KESTREL_SHARED_DIR) + "/tools/pdfcheck '" + path + "' 2>&1", status);
  return status == 0 ? std::string() : output;
}

int Raster::At(int x, int y, int c) const {
  if (x < 0 || y < 0 || x >= Width || y >= Height || c < 0 || c >= Channels) return 0;
  // Rows, then interleaved channels: in a 10-pixel-wide RGB raster, (2, 1, 1) is byte (1 × 10 + 2)
  // × 3 + 1 = 37.
  return Pixels[(static_cast<std::size_t>(y) * Width + x) * Channels + c];
}

Raster RenderPage(const std::string& path, int page, int dpi, bool color) {
  // With -singlefile, pdftoppm adds only the extension, so grey page 2 of a.pdf lands in
  // a.pdf.page2.pgm.
  const std::string prefix = path + ".page" + std::to_string(page);
  const std::string command = "pdftoppm -q -r " + std::to_string(dpi) + (color ? "" : " -gray") +
                              " -f " + std::to_string(page) + " -l " + std::to_string(page) +
                              " -singlefile '" + path + "' '" + prefix + "' 2>&1";
  int status = 0;
  Run(command, status);
  if (status != 0) return {};
  return ReadNetpbm(prefix + (color ? ".ppm" : ".pgm"));
}

std::string CheckedOutput(const std::string& command) {
  int status = 0;
  std::string out = CommandOutput(command, status);
  EXPECT_EQ(0, status) << command << "\n" << out;
  return out;
}

std::string WithoutSpace(const std::string& text) {
  std::string out;
  for (const char c : text)
    if (c != ' ' && c != '\n' && c != '\r' && c != '\f' && c != '\t') out += c;
  return out;
}

}  // namespace kestrel::testing
