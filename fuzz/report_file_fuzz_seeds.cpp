// Writes seed inputs of the page-file fuzzer into the folder given, each
// made by the page-file writer: no pages, one empty page, and several
// pages of every item kind under Cyrillic and empty titles, both
// orientations and a custom paper.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/report/qr_page_codec.h"
#include "platform/report/qr_page_file_codec.h"

namespace {

namespace pc = tabulon::report::page_codec;
namespace pf = tabulon::report::page_file_codec;

pc::Page ItemsPage(int n) {
  pc::Page page;
  page.width = 1122.5;
  page.height = 793.75 + n;
  page.fonts.push_back(pc::Font{u"Liberation Serif", 12, 700, false, true, false});
  page.items.push_back(pc::TextRun{
      {20, 30.5, 400, 16}, u"Лист " + std::u16string(1, char16_t(u'0' + n)), 0, 0x000080, 2, false, true, 0});
  page.items.push_back(pc::Line{10, 10, 1100.25, 10, pc::Pen{0, 2, 4, 1}});
  page.items.push_back(pc::Shape{1, {50, 60, 70, 80.125}, pc::Pen{0xFF, 0, 4, 3}, pc::Brush{0x00FF00, 0}, 0});
  page.items.push_back(pc::Image{{5, 5, 16, 16}, std::string()});
  return page;
}

void WriteSeed(const std::string& path, const pf::Header& header, const std::vector<pc::Page>& pages) {
  std::vector<std::string> packed;
  for (const pc::Page& page : pages) packed.push_back(pc::Encode(page, 6));
  std::ofstream(path, std::ios::binary) << pf::Encode(pf::File{header, {packed.begin(), packed.end()}});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  WriteSeed(folder + "/no_pages", pf::Header{9, 210, 297, 0, u""}, {});
  WriteSeed(folder + "/empty_page", pf::Header{0, 0, 0, 0, u"Пустой"}, {pc::Page{}});
  WriteSeed(folder + "/three_pages", pf::Header{27, 123.5, 456.25, 1, u"Отчёт за март"},
            {ItemsPage(1), ItemsPage(2), ItemsPage(3)});
  return 0;
}
