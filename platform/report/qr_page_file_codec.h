// The byte layout of page files in plain C++ (no Qt), so the reader can be
// built and fuzzed on its own: the header (paper, orientation, title), one
// record per packed page and an end record with the page count. The writer
// streams (header, then each page as it comes, then the end); the reader
// takes the whole file, checks every length against the bytes there and
// decodes every page with page_codec. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tabulon::report::page_file_codec {

inline constexpr char kMagic[4] = {'Q', 'R', 'P', 'F'};
inline constexpr uint8_t kVersion = 1;
// Paper size codes are the ordinals of the engine's paper sizes.
inline constexpr uint8_t kMaxPaperSize = 27;
// Paper sides in millimetres are kept within 0 and this (100 m).
inline constexpr double kMaxPaperMM = 100000;

struct Header {
  uint8_t paper_size = 0;
  double paper_width_mm = 0;  // portrait
  double paper_length_mm = 0;
  uint8_t orientation = 0;  // 0 portrait, 1 landscape
  std::u16string title;
  bool operator==(const Header&) const = default;
};

// The header's bytes. A paper side that is not finite is stored as 0 and
// others are clamped to 0..kMaxPaperMM; codes out of range are stored as 0.
[[nodiscard]] std::string EncodeHeader(const Header& header);
// One page's record: its length and the packed page as it is (never empty:
// a length of 0 marks the end).
[[nodiscard]] std::string EncodePage(std::string_view packed);
// The end record after `page_count` pages.
[[nodiscard]] std::string EncodeEnd(uint32_t page_count);

// Where and why a file was refused. `page` is the 1-based page whose record
// is damaged, 0 for the header and the end.
struct Error {
  uint64_t offset = 0;
  uint32_t page = 0;
  std::string what;
};

// A file read: the header and each page's packed bytes (views into the
// bytes given, valid while they are).
struct File {
  Header header;
  std::vector<std::string_view> pages;
};

// A whole file's bytes: the header, each page's record and the end.
[[nodiscard]] std::string Encode(const File& file);

// Reads a whole page file; false with `error` filled when it is damaged in
// any way: a wrong magic or version, a code or number out of range, a
// length beyond the bytes there, a page page_codec refuses, an end record
// whose count differs from the pages read, or bytes after the end.
[[nodiscard]] bool Read(std::string_view bytes, File* file, Error* error);

}  // namespace tabulon::report::page_file_codec
