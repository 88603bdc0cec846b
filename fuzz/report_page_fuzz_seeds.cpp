// Writes seed inputs of the packed-page fuzzer into the folder given: an
// empty page and pages with fonts, colours and every item kind (Cyrillic
// text, empty strings, coordinates on and off the 1/64 grid), each as a
// whole packed page (first byte 0) and as its body alone (first byte 1).
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/report/qr_page_codec.h"

namespace {

using namespace tabulon::report::page_codec;

void WriteSeed(const std::string& folder, const std::string& name, char form, const std::string& bytes) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.put(form);
  out << bytes;
}

Page FullPage() {
  Page page;
  page.width = 793.7007874015749;
  page.height = 1122.5;
  page.fonts.push_back(Font{u"DejaVu Sans", 10, 400, false, false, false});
  page.fonts.push_back(Font{u"Шрифт", 8.5, 700, true, true, true});
  page.items.push_back(TextRun{{10, 20, 300, 18}, u"Итого: 1 250,00", 0, 0, 1, true, false, 0x00FFFFFF});
  page.items.push_back(TextRun{{10.3, 40.125, 0, 0}, u"", 1, 0xFF, 2, false, true, 0});
  page.items.push_back(Line{0, 0, 793.5, -1.1, Pen{0x0000FF, 1, 4, 2}});
  page.items.push_back(Shape{2, {5, 5, 100, 50}, Pen{0, 0, 14, 1}, Brush{0x00C0C0C0, 6}, 0.25});
  page.items.push_back(Image{{1, 2, 3, 4}, std::string("\x89PNG\r\n\x1a\n", 8)});
  page.items.push_back(Image{{0, 0, 0, 0}, std::string()});
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const Page pages[] = {Page{}, FullPage()};
  for (size_t i = 0; i < std::size(pages); ++i) {
    WriteSeed(folder, "packed_" + std::to_string(i), 0, Encode(pages[i], 6));
    WriteSeed(folder, "body_" + std::to_string(i), 1, EncodeBody(pages[i]));
  }
  return 0;
}
