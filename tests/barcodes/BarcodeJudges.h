// Pages of symbols judged by outside decoders: the document is saved and
// checked by pdfcheck, every page rendered with pdftoppm, and each picture
// read by zbarimg (linear barcodes) or dmtxread (DataMatrix).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/API.h"
#include "support/OutsideTools.h"

namespace kestrel::testing {

// What the decoder printed for each page (empty when it read nothing).
// `decoder` is a command that takes the picture's path last.
inline std::vector<std::string> DecodePages(TKestrel0712& api, const std::string& name, int pages,
                                            int dpi, const std::string& decoder) {
  const auto path = OutputPath("kestrel-barcodes", name + ".pdf");
  EXPECT_EQ(1, api.SaveToFile(path.string()));
  EXPECT_EQ("", RunPdfCheck(path.string())) << name;
  const std::string prefix = OutputPath("kestrel-barcodes", name).string();
  CheckedOutput("pdftoppm -r " + std::to_string(dpi) + " -gray -png -sep _ '" + path.string() +
                "' '" + prefix + "'");
  std::vector<std::string> out;
  const int digits = static_cast<int>(std::to_string(pages).size());
  for (int p = 1; p <= pages; ++p) {
    std::string number = std::to_string(p);
    number.insert(0, static_cast<std::size_t>(digits) - number.size(), '0');
    int status = 0;
    std::string text =
        CommandOutput(decoder + " '" + prefix + "_" + number + ".png' 2>/dev/null", status);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    out.push_back(text);
  }
  return out;
}

}  // namespace kestrel::testing
