// Writes seed inputs of the rich-text reader fuzzer into the folder given: a
// Cyrillic document with both tables, styles, sizes and alignments, one with
// \uN and skip counts, skipped destinations, hostile sizes and nesting, and
// plain text in windows-1251 and UTF-8.
#include <cstdio>
#include <fstream>
#include <string>

namespace {

void WriteSeed(const std::string& folder, const std::string& name, const std::string& bytes) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  WriteSeed(folder, "styled",
            "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}{\\f1\\fcharset0 "
            "Times;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\pard\\qc\\f0\\fs40\\b\\cf1 "
            "\\'c7\\'e0\\'e3\\b0\\cf0\\par\\pard\\qj\\fs24 a {\\i b} {\\ul c}{\\ulnone d} {\\strike e}\\line "
            "f\\tab g\\par\\pard\\qr\\f1\\fs32\\cf2\\highlight1 caf\\'e9\\par}");
  WriteSeed(folder, "unicode", "{\\rtf1\\uc1\\u1025?\\uc2\\u1046\\'c6\\'c6{\\uc0\\u-10179\\u-8704}\\u8364?}");
  WriteSeed(folder, "destinations",
            "{\\rtf1{\\*\\generator x;}{\\info{\\title t}}{\\stylesheet{\\s0 n;}}{\\pict\\bin4 {}{}}x\\~y\\emdash}");
  WriteSeed(folder, "hostile", "{\\rtf1\\fs999999999 a\\u99999999999?\\uc99999999 \\u65 bcd\\'zz\\'4}}}{{");
  WriteSeed(folder, "nested", "{\\rtf1 " + std::string(5000, '{') + "x" + std::string(5000, '}') + "}");
  WriteSeed(folder, "plain_1251", "\xcf\xf0\xe8\xe2\xe5\xf2\r\nline two\r\n");
  WriteSeed(folder, "plain_utf8", "\xef\xbb\xbf\xd0\x81\xd0\x96\n\\rtf {x}");
  return 0;
}
