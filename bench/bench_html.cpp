// Markup text on long texts: 128 KB to 1 MB of styled paragraphs drawn
// through boxes that continue each other (one box a page), and the growth
// of the time from 1x to 8x (linear work reads about 8). Each box hands
// the rest of the text, with its state block, to the next one.
#include <chrono>
#include <cstdio>
#include <string>

#include "frame/API.h"

using namespace kestrel;

namespace {

std::string Markup(std::size_t bytes) {
  static const char* words[] = {"lorem", "<b>ipsum</b>", "dolor", "<i>sit</i>", "amet",
                                "<u>consectetur</u>", "adipiscing", "<font color=red>elit</font>",
                                "sed", "do", "eiusmod", "<sup>2</sup>", "&lt;tempor&gt;"};
  std::string text;
  unsigned seed = 7;
  while (text.size() < bytes) {
    seed = seed * 1103515245 + 12345;
    text += words[(seed >> 16) % (sizeof(words) / sizeof(words[0]))];
    text += ((seed >> 8) % 60 == 0) ? "</p><p align=justified>" : " ";
  }
  return text;
}

}  // namespace

int main() {
  std::printf("%10s %8s %10s %8s\n", "bytes", "boxes", "seconds", "growth");
  double first = 0;
  for (std::size_t scale : {1, 2, 4, 8}) {
    const std::string text = Markup(scale * 128 * 1024);
    TKestrel0712 api;
    api.BeginPageUpdate();
    const auto start = std::chrono::steady_clock::now();
    std::string rest = text;
    int boxes = 0;
    while (!rest.empty() && rest.size() > 200) {
      if (boxes++ > 0) api.NewPage();
      rest = api.DrawHTMLTextBox(72, 720, 468, 648, rest);
    }
    api.EndPageUpdate();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (scale == 1) first = s;
    std::printf("%10zu %8d %10.3f %8.2f\n", text.size(), boxes, s, s / first);
  }
  return 0;
}
