// Outlines made, changed and saved by the library, judged by outside
// readers: pdfcheck passes the file and `mutool show FILE outline` lists the
// items the library reports, with their pages, open states and positions.
// (These start Linux programs and are left out of the Windows run.)
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "frame/API.h"
#include "support/PdfText.h"

using namespace kestrel;
using kestrel::testing::PdfText;

namespace {

std::string RunCommand(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return {};
  }
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
  status = pclose(pipe);
  return output;
}

std::filesystem::path TempFile(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / "kestrel-outlines";
  std::filesystem::create_directories(dir);
  return dir / name;
}

// UTF-8 of Latin-1 characters back to single bytes (the titles here use no
// others), so that mutool's titles compare with host text.
std::string Latin1(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0xC0 && i + 1 < utf8.size()) {
      out += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

struct Listed {
  int depth;
  char mark;  // '-' open with children (it can be folded), '+' closed, '|' leaf
  std::string title, target;
};

std::vector<Listed> MutoolOutline(const std::string& path) {
  int status = 0;
  const std::string out = RunCommand("mutool show '" + path + "' outline 2>/dev/null", status);
  EXPECT_EQ(0, status);
  std::vector<Listed> items;
  const std::regex line(R"(^([+|-])(\t+)\"(.*)\"\t(.*)$)");
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    const std::string text = out.substr(start, end - start);
    start = end == std::string::npos ? out.size() : end + 1;
    std::smatch m;
    if (!std::regex_match(text, m, line)) {
      ADD_FAILURE() << "unexpected mutool line: " << text;
      continue;
    }
    items.push_back({static_cast<int>(m[2].length()) - 1, m[1].str()[0], Latin1(m[3].str()),
                     m[4].str()});
  }
  return items;
}

// Pages 1, 2 and 3 of 600 x 800, 400 x 300 and 500 x 500 points.
std::string ThreePages() {
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R 4 0 R 5 0 R ] /Count 3 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 600 800 ] >>")
      .Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 400 300 ] >>")
      .Object(5, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 500 500 ] >>")
      .XRefTable()
      .Trailer("/Size 6 /Root 1 0 R")
      .StartXRef();
  return pdf.Text();
}

TEST(OutlinesJudged, ChangedOutlinesSaveAsOutsideReadersListThem) {
  TKestrel0712 api;
  ASSERT_EQ(1, api.LoadFromString(ThreePages()));
  // Positions from the top-left corner, on pages of three sizes, with the
  // first page selected throughout.
  api.SetOrigin(1);
  ASSERT_EQ(1, api.SelectPage(1));
  const int32_t intro = api.NewOutline(0, "Introduction", 1, 50);
  const int32_t part = api.NewOutline(0, "Part one", 2, 100);
  const int32_t fit = api.NewOutline(part, "Fit page 3", 3, 0);
  ASSERT_EQ(1, api.SetOutlineDestinationZoom(fit, 3, 0, -1));
  const int32_t width = api.NewOutline(part, "Fit width", 2, 20);
  ASSERT_EQ(1, api.SetOutlineDestinationZoom(width, 2, 20, -2));
  const int32_t zoom = api.NewOutline(width, "Zoom 150", 3, 40);
  ASSERT_EQ(1, api.SetOutlineDestinationZoom(zoom, 3, 40, 150));
  const int32_t gone = api.NewOutline(part, "Removed", 1, 0);
  api.NewOutline(gone, "Removed child", 1, 0);
  const int32_t web = api.NewStaticOutline(0, "Web");
  ASSERT_EQ(1, api.SetOutlineWebLink(web, "https://example.org/a"));
  const int32_t script = api.NewOutline(web, "Script", 2, 0);
  ASSERT_EQ(1, api.SetJavaScriptMode(2));
  ASSERT_EQ(1, api.SetOutlineJavaScript(script, "app.alert(1);"));
  const int32_t launch = api.NewStaticOutline(web, "Launch");
  ASSERT_EQ(1, api.SetOutlineOpenFile(launch, "C:\\docs\\other.pdf"));
  const int32_t last = api.NewOutline(0, "Old title", 2, 10);
  // Changes: re-titled, moved into another level and before its old
  // neighbour, removed, closed, coloured.
  ASSERT_EQ(1, api.SetOutlineTitle(last, "Caf\xE9"));
  ASSERT_EQ(1, api.MoveOutlineBefore(last, part));
  ASSERT_EQ(1, api.MoveOutlineAfter(intro, fit));
  ASSERT_EQ(1, api.RemoveOutline(gone));
  ASSERT_EQ(1, api.CloseOutline(width));
  ASSERT_EQ(1, api.SetOutlineColor(part, 1, 0, 0));
  ASSERT_EQ(1, api.SetOutlineStyle(part, 1, 1));

  const std::string path = TempFile("changed.pdf").string();
  ASSERT_EQ(1, api.SaveToFile(path));
  int status = 0;
  const std::string judged = RunCommand(std::string(KESTREL_SHARED_DIR) + "/tools/pdfcheck '" + path + "' 2>&1", status);
  EXPECT_EQ(0, status) << judged;

  // mutool's list against the library's own walk of the saved file.
  TKestrel0712 reader;
  ASSERT_EQ(1, reader.LoadFromFile(path));
  const std::vector<Listed> listed = MutoolOutline(path);
  std::vector<Listed> walked;
  std::function<void(int32_t, int)> walk = [&](int32_t id, int depth) {
    for (; id; id = reader.GetNextOutline(id)) {
      const int page = reader.GetOutlinePage(id);
      walked.push_back({depth, 0, reader.OutlineTitle(id), page ? "#page=" + std::to_string(page) : ""});
      walk(reader.GetFirstChildOutline(id), depth + 1);
    }
  };
  walk(reader.GetFirstOutline(), 0);
  ASSERT_EQ(walked.size(), listed.size());
  const std::vector<std::string> expectedOrder = {"Caf\xE9", "Part one", "Fit page 3", "Introduction",
                                                  "Fit width", "Zoom 150", "Web", "Script", "Launch"};
  for (std::size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(listed[i].title);
    EXPECT_EQ(expectedOrder[i], listed[i].title);
    EXPECT_EQ(walked[i].title, listed[i].title);
    EXPECT_EQ(walked[i].depth, listed[i].depth);
    // mutool adds the view to the page; the page itself must agree.
    if (walked[i].target.empty())
      EXPECT_EQ(std::string::npos, listed[i].target.find("#page=")) << listed[i].target;
    else
      EXPECT_EQ(0u, listed[i].target.rfind(walked[i].target + "&", 0)) << listed[i].target;
  }
  // Targets and positions as mutool reads them: its y runs down from the
  // top of the target page, as the positions were given (zoom 0, "keep
  // the zoom", it shows as 100).
  EXPECT_EQ("#page=2&zoom=100,0,10", listed[0].target);
  EXPECT_EQ("#page=2&zoom=100,0,100", listed[1].target);
  EXPECT_EQ("#page=3&view=Fit", listed[2].target);
  EXPECT_EQ("#page=1&zoom=100,0,50", listed[3].target);
  EXPECT_EQ("#page=2&view=FitH,20", listed[4].target);
  EXPECT_EQ("#page=3&zoom=150,0,40", listed[5].target);
  EXPECT_EQ("https://example.org/a", listed[6].target);
  // Open and closed items.
  EXPECT_EQ('-', listed[1].mark);
  EXPECT_EQ('+', listed[4].mark);
  EXPECT_EQ('|', listed[5].mark);
  EXPECT_EQ("/C/docs/other.pdf", reader.GetOutlineOpenFile(reader.GetOutlineID(9)));
}

}  // namespace
