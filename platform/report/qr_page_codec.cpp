// Encoder and checking reader of the packed page form: little-endian
// numbers, LEB128 counts, coordinates in 1/64 pixel steps when they fall on
// one (else the raw double), texts in UTF-16, fonts and colours in small
// per-page tables, the body deflated with zlib.
#include "platform/report/qr_page_codec.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace tabulon::report::page_codec {

namespace {

// A coordinate that is a whole number of 1/64 steps below this size is
// stored as that number.
constexpr double kStepsPerUnit = 64.0;
// A double holds every whole number of this size exactly, so the step count loses nothing. The two
// left shifts in Coord (sign, then tag) turn 2^52 into at most 2^54, which still fits in 64 bits.
constexpr double kMaxSteps = 4503599627370496.0;  // 2^52
// A step count is shifted left by one before it is written, so its low bit is 0. An odd number
// therefore marks the raw form, and the eight bytes of the double follow it.
constexpr uint64_t kRawDoubleTag = 1;

constexpr uint8_t kFontItalic = 1;
constexpr uint8_t kFontUnderline = 2;
constexpr uint8_t kFontStrikeOut = 4;
constexpr uint8_t kFontFlagsMask = 7;
constexpr uint8_t kTextAlignmentMask = 3;
constexpr uint8_t kTextWordWrap = 4;
constexpr uint8_t kTextTransparent = 8;
constexpr uint8_t kTextFlagsMask = 15;

class Writer {
 public:
  void Byte(uint8_t b) { out_.push_back(static_cast<char>(b)); }
  // Seven bits per byte, lowest first, with the high bit set while more bytes follow: 300 becomes
  // 0xAC 0x02, and a value below 128 takes one byte.
  void Varint(uint64_t v) {
    while (v >= 0x80) {
      Byte(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    Byte(static_cast<uint8_t>(v));
  }
  // Moves the sign into the low bit so that small negative numbers stay short: 0, -1, 1, -2 become
  // 0, 1, 2, 3. The right shift by 63 gives all ones for a negative number and zero otherwise.
  void Signed(int64_t v) { Varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Coord(double v) {
    // The reader refuses a NaN or infinity, so a single one written here would make the whole page
    // unreadable.
    if (!std::isfinite(v)) v = 0;
    const double steps = v * kStepsPerUnit;
    // The size check also keeps the cast below in range. 10.5 is 672 whole steps, doubled for the
    // sign to 1344 and for the tag to 2688, which takes two bytes; 0.1 is 6.4 steps and goes out
    // raw in nine.
    if (std::floor(steps) == steps && std::fabs(steps) <= kMaxSteps) {
      const auto n = static_cast<int64_t>(steps);
      Varint(((static_cast<uint64_t>(n) << 1) ^ static_cast<uint64_t>(n >> 63)) << 1);
      return;
    }
    Varint(kRawDoubleTag);
    const auto bits = std::bit_cast<uint64_t>(v);
    char raw[8];
    for (int i = 0; i < 8; ++i) raw[i] = static_cast<char>(bits >> (8 * i));
    out_.append(raw, 8);
  }
  // The count is in UTF-16 units, not bytes; Reader::Text16 checks it against two bytes per unit.
  // Surrogates are copied as they stand.
  void Text16(const std::u16string& s) {
    Varint(s.size());
    const size_t at = out_.size();
    out_.resize(at + 2 * s.size());
    char* p = out_.data() + at;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(p, s.data(), 2 * s.size());
    } else {
      for (char16_t c : s) {
        *p++ = static_cast<char>(c & 0xFF);
        *p++ = static_cast<char>(c >> 8);
      }
    }
  }
  void Bytes(const std::string& s) {
    Varint(s.size());
    out_.append(s);
  }
  void Rectangle(const Rect& r) {
    Coord(r.x);
    Coord(r.y);
    Coord(r.width);
    Coord(r.height);
  }
  std::string& Out() { return out_; }

 private:
  std::string out_;
};

// Colours interned as the items are written; the table goes before them.
class ColorTable {
 public:
  // The table's size before the insertion is the index a new colour gets, so map and table must
  // grow together. Colours A, B, A give 0, 1, 0.
  uint32_t Index(int32_t color) {
    const auto [it, added] = index_.try_emplace(color, static_cast<uint32_t>(colors_.size()));
    if (added) colors_.push_back(color);
    return it->second;
  }
  const std::vector<int32_t>& Colors() const { return colors_; }

 private:
  std::unordered_map<int32_t, uint32_t> index_;
  std::vector<int32_t> colors_;
};

void WritePen(Writer& w, ColorTable& colors, const Pen& pen) {
  w.Varint(colors.Index(pen.color));
  w.Byte(pen.style);
  w.Byte(pen.mode);
  w.Signed(pen.width);
}

// Writes the kind byte, then the fields in exactly the order ReadItem takes them. Nothing in the
// stream names or delimits a field, so a change here needs the same change there.
void WriteItem(Writer& w, ColorTable& colors, const Item& item) {
  if (const auto* run = std::get_if<TextRun>(&item)) {
    w.Byte(static_cast<uint8_t>(ItemKind::Text));
    w.Rectangle(run->rect);
    w.Text16(run->text);
    w.Varint(run->font);
    w.Varint(colors.Index(run->color));
    // Alignment takes the two low bits and the switches the next two: alignment 2 with wrapping
    // and transparency gives 2 + 4 + 8 = 14.
    w.Byte(static_cast<uint8_t>((run->alignment & kTextAlignmentMask) | (run->word_wrap ? kTextWordWrap : 0) |
                                (run->transparent ? kTextTransparent : 0)));
    w.Varint(colors.Index(run->background));
  } else if (const auto* line = std::get_if<Line>(&item)) {
    w.Byte(static_cast<uint8_t>(ItemKind::Line));
    w.Coord(line->x1);
    w.Coord(line->y1);
    w.Coord(line->x2);
    w.Coord(line->y2);
    WritePen(w, colors, line->pen);
  } else if (const auto* shape = std::get_if<Shape>(&item)) {
    w.Byte(static_cast<uint8_t>(ItemKind::Shape));
    w.Byte(shape->kind);
    w.Rectangle(shape->rect);
    WritePen(w, colors, shape->pen);
    w.Varint(colors.Index(shape->brush.color));
    w.Byte(shape->brush.style);
    w.Coord(shape->round_factor);
  } else if (const auto* image = std::get_if<Image>(&item)) {
    w.Byte(static_cast<uint8_t>(ItemKind::Image));
    w.Rectangle(image->rect);
    w.Bytes(image->png);
  }
}

// zlib streams kept per thread and reset between pages: a fresh stream per
// page would allocate and clear its tables each time, which costs more
// than packing a page.
class Deflater {
 public:
  ~Deflater() {
    if (level_ != kNone) deflateEnd(&z_);
  }
  z_stream* Start(int level) {
    // A reset keeps the level the stream was set up with, so a different level needs a new stream.
    if (level_ == level && deflateReset(&z_) == Z_OK) return &z_;
    if (level_ != kNone) deflateEnd(&z_);
    // Cleared before the new setup: if that fails, neither the destructor nor the next Start ends
    // a stream that does not exist.
    level_ = kNone;
    z_ = z_stream{};
    if (deflateInit(&z_, level) != Z_OK) return nullptr;
    level_ = level;
    return &z_;
  }

 private:
  // Must stay outside the levels Deflate passes, which run from -1 (zlib's default) to 9.
  static constexpr int kNone = -100;
  z_stream z_{};
  int level_ = kNone;
};

class Inflater {
 public:
  ~Inflater() {
    if (ready_) inflateEnd(&z_);
  }
  z_stream* Start() {
    if (ready_ && inflateReset(&z_) == Z_OK) return &z_;
    if (ready_) inflateEnd(&z_);
    z_ = z_stream{};
    ready_ = inflateInit(&z_) == Z_OK;
    return ready_ ? &z_ : nullptr;
  }

 private:
  z_stream z_{};
  bool ready_ = false;
};

// Packs the body in a single deflate call and returns the header and stream together, or an empty
// string when zlib fails. A level outside 0 to 9 selects zlib's default.
std::string Deflate(const std::string& body, int level) {
  thread_local Deflater deflater;
  z_stream* z = deflater.Start(level < 0 || level > 9 ? Z_DEFAULT_COMPRESSION : level);
  if (z == nullptr) return {};
  // deflateBound gives the worst case for this body, so one call with Z_FINISH has room to end the
  // stream. The header's space is left in front, and zlib writes straight behind it without a
  // later copy.
  std::string out(kHeaderSize + deflateBound(z, static_cast<uLong>(body.size())), '\0');
  z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  z->avail_in = static_cast<uInt>(body.size());
  z->next_out = reinterpret_cast<Bytef*>(out.data() + kHeaderSize);
  z->avail_out = static_cast<uInt>(out.size() - kHeaderSize);
  if (deflate(z, Z_FINISH) != Z_STREAM_END) return {};
  // total_out counts the compressed bytes alone, so the header's size is added back.
  out.resize(kHeaderSize + z->total_out);
  std::memcpy(out.data(), kMagic, 4);
  out[4] = static_cast<char>(kVersion);
  const auto size = static_cast<uint32_t>(body.size());
  // The size of the unpacked body goes in bytes 5 to 8, lowest first, after the four magic bytes
  // and the version. Decode needs it to bound the inflating.
  for (int i = 0; i < 4; ++i) out[5 + i] = static_cast<char>(size >> (8 * i));
  return out;
}

// Inflates the stream into exactly `size` bytes; the output grows only as
// the stream yields bytes, so a false size costs no memory.
bool Inflate(std::string_view stream, uint32_t size, std::string* body) {
  thread_local Inflater inflater;
  z_stream* z = inflater.Start();
  if (z == nullptr) return false;
  z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z->avail_in = static_cast<uInt>(stream.size());
  constexpr size_t kChunk = 65536;
  for (;;) {
    // Room for the next chunk, never past the stated size (plus one byte
    // to notice a stream that runs longer).
    const size_t at = body->size();
    // With a stated size of 100 the first round offers 101 bytes, and a stream that fills them is
    // refused below. That check also keeps `at` from passing `size`, so the subtraction cannot
    // wrap. The body has to be empty on entry.
    const size_t room = std::min<size_t>(kChunk, size_t{size} + 1 - at);
    body->resize(at + room);
    z->next_out = reinterpret_cast<Bytef*>(body->data() + at);
    z->avail_out = static_cast<uInt>(room);
    const int rc = inflate(z, Z_NO_FLUSH);
    // Cuts off the part of the chunk zlib did not fill, so the body's size is the number of bytes
    // really produced.
    body->resize(at + room - z->avail_out);
    if (body->size() > size) return false;
    // Bytes left behind the stream's end count as damage, as does a body shorter than stated.
    if (rc == Z_STREAM_END) return z->avail_in == 0 && body->size() == size;
    if (rc != Z_OK) return false;  // damaged, or the input ends before the stream does
    // Spare output with no input left means the stream was cut short. When the output is full
    // instead, zlib may still hold bytes back, so the loop goes round again.
    if (z->avail_out != 0 && z->avail_in == 0) return false;
  }
}

class Reader {
 public:
  // Keeps pointers into the caller's bytes without copying them; they must outlive the reader.
  explicit Reader(std::string_view bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  [[nodiscard]] size_t Left() const { return static_cast<size_t>(end_ - p_); }
  [[nodiscard]] bool AtEnd() const { return p_ == end_; }

  bool Byte(uint8_t* v) {
    if (p_ == end_) return false;
    *v = static_cast<uint8_t>(*p_++);
    return true;
  }
  // Takes at most ten bytes. Nine carry 63 bits, so the tenth may add just one, and a larger tenth
  // byte is refused. On failure `v` is left unchanged.
  bool Varint(uint64_t* v) {
    uint64_t result = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      uint8_t b = 0;
      if (!Byte(&b)) return false;
      if (shift == 63 && b > 1) return false;  // beyond 64 bits
      result |= static_cast<uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) {
        *v = result;
        return true;
      }
    }
    return false;
  }
  // A count of elements that take at least `min_bytes` each: no larger
  // than the bytes left allow.
  bool Count(size_t min_bytes, uint64_t* n) { return Varint(n) && *n <= Left() / min_bytes; }
  // The value must be below `limit`, so an empty table accepts no index at all.
  bool Index(uint64_t limit, uint32_t* v) {
    uint64_t n = 0;
    if (!Varint(&n) || n >= limit) return false;
    *v = static_cast<uint32_t>(n);
    return true;
  }
  bool Signed32(int32_t* v) {
    uint64_t u = 0;
    if (!Varint(&u)) return false;
    // Undoes the sign folding of Writer::Signed: adding one to the inverted low bit gives zero or
    // all ones without signed overflow. For 3, 1 xor all ones is -2.
    const auto n = static_cast<int64_t>((u >> 1) ^ (~(u & 1) + 1));
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) return false;
    *v = static_cast<int32_t>(n);
    return true;
  }
  bool U32(uint32_t* v) {
    if (Left() < 4) return false;
    uint32_t r = 0;
    for (int i = 0; i < 4; ++i) r |= static_cast<uint32_t>(static_cast<uint8_t>(p_[i])) << (8 * i);
    p_ += 4;
    *v = r;
    return true;
  }
  bool Coord(double* v) {
    uint64_t u = 0;
    if (!Varint(&u)) return false;
    if ((u & 1) == 0) {
      const uint64_t z = u >> 1;
      // After the tag bit is dropped the sign is unfolded as in Signed32: 2688 gives 1344, then
      // 672 steps, then 10.5.
      const auto n = static_cast<int64_t>((z >> 1) ^ (~(z & 1) + 1));
      *v = static_cast<double>(n) / kStepsPerUnit;
      return true;
    }
    // Of the odd numbers just the tag itself is accepted.
    if (u != kRawDoubleTag || Left() < 8) return false;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(static_cast<uint8_t>(p_[i])) << (8 * i);
    p_ += 8;
    *v = std::bit_cast<double>(bits);
    return std::isfinite(*v);
  }
  bool Text16(std::u16string* s) {
    uint64_t n = 0;
    // Count has checked that 2 * n bytes are left, so a false count can neither cause a huge
    // allocation nor make the copy run past the end.
    if (!Count(2, &n)) return false;
    s->resize(n);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(s->data(), p_, 2 * n);
    } else {
      for (size_t i = 0; i < n; ++i) {
        (*s)[i] = static_cast<char16_t>(static_cast<uint8_t>(p_[2 * i]) | (static_cast<uint8_t>(p_[2 * i + 1]) << 8));
      }
    }
    p_ += 2 * n;
    return true;
  }
  bool Bytes(std::string* s) {
    uint64_t n = 0;
    if (!Count(1, &n)) return false;
    s->assign(p_, n);
    p_ += n;
    return true;
  }
  bool Rectangle(Rect* r) { return Coord(&r->x) && Coord(&r->y) && Coord(&r->width) && Coord(&r->height); }
  bool Enum(uint8_t max, uint8_t* v) { return Byte(v) && *v <= max; }

 private:
  const char* p_;
  const char* end_;
};

bool ReadColor(Reader& r, const std::vector<int32_t>& colors, int32_t* color) {
  uint32_t i = 0;
  if (!r.Index(colors.size(), &i)) return false;
  *color = colors[i];
  return true;
}

bool ReadPen(Reader& r, const std::vector<int32_t>& colors, Pen* pen) {
  // The && chain reads the fields from left to right, so its order is the stored order of
  // WritePen.
  return ReadColor(r, colors, &pen->color) && r.Enum(kMaxPenStyle, &pen->style) && r.Enum(kMaxPenMode, &pen->mode) &&
         r.Signed32(&pen->width);
}

bool ReadFont(Reader& r, Font* font) {
  uint64_t weight = 0;
  uint8_t flags = 0;
  if (!r.Text16(&font->family) || !r.Coord(&font->point_size) || !r.Varint(&weight) || !r.Byte(&flags)) return false;
  // Flag bits without a meaning here are refused rather than ignored.
  if (weight < kMinWeight || weight > kMaxWeight || (flags & ~kFontFlagsMask) != 0) return false;
  if (font->point_size < 0) return false;
  font->weight = static_cast<uint16_t>(weight);
  font->italic = (flags & kFontItalic) != 0;
  font->underline = (flags & kFontUnderline) != 0;
  font->strike_out = (flags & kFontStrikeOut) != 0;
  return true;
}

bool ReadItem(Reader& r, const Page& page, const std::vector<int32_t>& colors, Item* item) {
  uint8_t kind = 0;
  if (!r.Byte(&kind)) return false;
  switch (static_cast<ItemKind>(kind)) {
    case ItemKind::Text: {
      TextRun run;
      uint8_t flags = 0;
      // The font index is checked against the fonts already read into the page, which is why the
      // font table has to precede the items.
      if (!r.Rectangle(&run.rect) || !r.Text16(&run.text) || !r.Index(page.fonts.size(), &run.font) ||
          !ReadColor(r, colors, &run.color) || !r.Byte(&flags) || !ReadColor(r, colors, &run.background)) {
        return false;
      }
      // Two bits can hold 3, so the alignment needs its own range check besides the mask.
      if ((flags & ~kTextFlagsMask) != 0 || (flags & kTextAlignmentMask) > kMaxAlignment) return false;
      run.alignment = flags & kTextAlignmentMask;
      run.word_wrap = (flags & kTextWordWrap) != 0;
      run.transparent = (flags & kTextTransparent) != 0;
      *item = std::move(run);
      return true;
    }
    case ItemKind::Line: {
      Line line;
      if (!r.Coord(&line.x1) || !r.Coord(&line.y1) || !r.Coord(&line.x2) || !r.Coord(&line.y2) ||
          !ReadPen(r, colors, &line.pen)) {
        return false;
      }
      *item = line;
      return true;
    }
    case ItemKind::Shape: {
      Shape shape;
      if (!r.Enum(kMaxShapeKind, &shape.kind) || !r.Rectangle(&shape.rect) || !ReadPen(r, colors, &shape.pen) ||
          !ReadColor(r, colors, &shape.brush.color) || !r.Enum(kMaxBrushStyle, &shape.brush.style) ||
          !r.Coord(&shape.round_factor)) {
        return false;
      }
      *item = shape;
      return true;
    }
    case ItemKind::Image: {
      Image image;
      if (!r.Rectangle(&image.rect) || !r.Bytes(&image.png)) return false;
      *item = std::move(image);
      return true;
    }
  }
  // A kind byte that matches no case ends here and fails the whole page, since the length of an
  // unknown item cannot be told.
  return false;
}

// The smallest stored font, colour and item, for the count checks.
constexpr size_t kMinFontBytes = 4;
constexpr size_t kMinColorBytes = 4;
// An image is the smallest: one byte for the kind, four for its coordinates and one for an empty
// picture's length. A smaller new kind of item must lower this, or valid pages would be refused.
constexpr size_t kMinItemBytes = 6;

}  // namespace

std::string EncodeBody(const Page& page) {
  // The items go to a writer of their own because the colour table, which precedes them in the
  // body, is complete only once all of them are written.
  Writer items;
  // Most items take a few dozen bytes.
  constexpr size_t kItemBytesGuess = 48;
  items.Out().reserve(page.items.size() * kItemBytesGuess + 16);
  ColorTable colors;
  items.Varint(page.items.size());
  for (const Item& item : page.items) WriteItem(items, colors, item);

  Writer body;
  body.Coord(page.width);
  body.Coord(page.height);
  body.Varint(page.fonts.size());
  for (const Font& font : page.fonts) {
    body.Text16(font.family);
    // ReadFont refuses a negative size, so it is stored as 0.
    body.Coord(font.point_size < 0 ? 0 : font.point_size);
    body.Varint(font.weight);
    body.Byte(static_cast<uint8_t>((font.italic ? kFontItalic : 0) | (font.underline ? kFontUnderline : 0) |
                                   (font.strike_out ? kFontStrikeOut : 0)));
  }
  body.Varint(colors.Colors().size());
  for (int32_t color : colors.Colors()) body.U32(static_cast<uint32_t>(color));
  body.Out().append(items.Out());
  // Out returns a reference, so without the move the whole body would be copied.
  return std::move(body.Out());
}

std::string Encode(const Page& page, int level) { return Deflate(EncodeBody(page), level); }

// Checks the header before any inflating. A failure before DecodeBody leaves `page` as it was.
bool Decode(std::string_view packed, Page* page) {
  if (packed.size() < kHeaderSize || std::memcmp(packed.data(), kMagic, 4) != 0 ||
      static_cast<uint8_t>(packed[4]) != kVersion) {
    return false;
  }
  uint32_t size = 0;
  for (int i = 0; i < 4; ++i) size |= static_cast<uint32_t>(static_cast<uint8_t>(packed[5 + i])) << (8 * i);
  // The stated size is the limit Inflate works to, so this check caps the memory a packed page can
  // take.
  if (size > kMaxBodySize) return false;
  std::string body;
  return Inflate(packed.substr(kHeaderSize), size, &body) && DecodeBody(body, page);
}

// Clears the page first and fills it as it reads, so after a failure it holds whatever was read up
// to then and should not be used.
bool DecodeBody(std::string_view body, Page* page) {
  Reader r(body);
  *page = Page{};
  uint64_t n = 0;
  if (!r.Coord(&page->width) || !r.Coord(&page->height) || !r.Count(kMinFontBytes, &n)) return false;
  for (uint64_t i = 0; i < n; ++i) {
    Font font;
    if (!ReadFont(r, &font)) return false;
    page->fonts.push_back(std::move(font));
  }
  if (!r.Count(kMinColorBytes, &n)) return false;
  std::vector<int32_t> colors;
  for (uint64_t i = 0; i < n; ++i) {
    uint32_t color = 0;
    if (!r.U32(&color)) return false;
    colors.push_back(static_cast<int32_t>(color));
  }
  if (!r.Count(kMinItemBytes, &n)) return false;
  for (uint64_t i = 0; i < n; ++i) {
    Item item;
    if (!ReadItem(r, *page, colors, &item)) return false;
    page->items.push_back(std::move(item));
  }
  // Bytes after the last item make the body invalid.
  return r.AtEnd();
}

}  // namespace tabulon::report::page_codec
