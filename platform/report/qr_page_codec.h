// The packed form of a prepared page in plain C++ (no Qt), so the reader can
// be built and fuzzed on its own: a neutral page model, its encoder and a
// reader that checks every length, count, index and enumeration against the
// bytes there. TQRPrinter converts its pages to and from this model. Pure
// functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tabulon::report::page_codec {

// The header: magic, version, the body's unpacked length (32-bit little
// endian), then the body as one zlib stream.
inline constexpr char kMagic[4] = {'Q', 'R', 'P', 'G'};
inline constexpr uint8_t kVersion = 1;
inline constexpr size_t kHeaderSize = 9;
// A body that says it is longer is damaged (a page holds far less).
inline constexpr uint32_t kMaxBodySize = 256u << 20;

// Item kinds as the body stores them.
enum class ItemKind : uint8_t { Text = 1, Line = 2, Shape = 3, Image = 4 };

// Largest stored values of the enumerations (their ordinals).
inline constexpr uint8_t kMaxAlignment = 2;
inline constexpr uint8_t kMaxPenStyle = 6;
inline constexpr uint8_t kMaxPenMode = 15;
inline constexpr uint8_t kMaxBrushStyle = 7;
inline constexpr uint8_t kMaxShapeKind = 2;
inline constexpr uint16_t kMinWeight = 1;
inline constexpr uint16_t kMaxWeight = 1000;

struct Font {
  std::u16string family;
  double point_size = 0;  // 0: not given
  uint16_t weight = 400;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
  bool operator==(const Font&) const = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Rect&) const = default;
};

struct Pen {
  int32_t color = 0;
  uint8_t style = 0;
  uint8_t mode = 4;
  int32_t width = 1;
  bool operator==(const Pen&) const = default;
};

struct Brush {
  int32_t color = 0;
  uint8_t style = 0;
  bool operator==(const Brush&) const = default;
};

struct TextRun {
  Rect rect;
  std::u16string text;
  uint32_t font = 0;  // index into Page::fonts
  int32_t color = 0;
  uint8_t alignment = 0;
  bool word_wrap = false;
  bool transparent = true;
  int32_t background = 0;
  bool operator==(const TextRun&) const = default;
};

struct Line {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
  Pen pen;
  bool operator==(const Line&) const = default;
};

struct Shape {
  uint8_t kind = 0;
  Rect rect;
  Pen pen;
  Brush brush;
  double round_factor = 0;
  bool operator==(const Shape&) const = default;
};

struct Image {
  Rect rect;
  std::string png;  // PNG file bytes; empty for no picture
  bool operator==(const Image&) const = default;
};

using Item = std::variant<TextRun, Line, Shape, Image>;

struct Page {
  double width = 0;
  double height = 0;
  std::vector<Font> fonts;
  std::vector<Item> items;
  bool operator==(const Page&) const = default;
};

// The packed bytes of `page`, deflated at zlib `level` (0-9). Numbers that
// are not finite are stored as 0; a run's font index must be below the
// font count (the encoder does not check it).
[[nodiscard]] std::string Encode(const Page& page, int level);

// Reads packed bytes into `page`; false (and `page` unspecified) when the
// bytes are damaged in any way: a wrong magic or version, a body longer
// or shorter than its header says, bytes after the stream, a length or
// count beyond the bytes there, an index or enumeration out of range, a
// number that is not finite.
[[nodiscard]] bool Decode(std::string_view packed, Page* page);

// The body alone (what the zlib stream holds), for the fuzz target and its
// seeds.
[[nodiscard]] std::string EncodeBody(const Page& page);
[[nodiscard]] bool DecodeBody(std::string_view body, Page* page);

}  // namespace tabulon::report::page_codec
