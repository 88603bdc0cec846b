// Page files in plain C++: the header, page and end records written and
// read with every length and value checked; each page is decoded by the
// packed-page reader before it is taken.
#include "platform/report/qr_page_file_codec.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/report/qr_page_codec.h"

namespace tabulon::report::page_file_codec {
namespace {

// Writes and reads the page-file layout: a header, length-prefixed page records, then a zero
// length followed by the page count. The encoders append numbers byte by byte, lowest first, so
// the result does not depend on the machine's byte order. Read walks the same layout with a
// Cursor, which checks the remaining bytes before each step. The first problem goes through Fail,
// which records the offset, page and reason and ends the read.
void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutU64(std::string* out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Finiteness is tested first because clamp would pass NaN through. So -5 becomes 0, 250000 becomes
// 100000, and infinity becomes 0, not the maximum.
double StoredMM(double mm) { return std::isfinite(mm) ? std::clamp(mm, 0.0, kMaxPaperMM) : 0.0; }

// A cursor over the file's bytes that refuses to step past their end.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

  [[nodiscard]] uint64_t Offset() const { return pos_; }
  // Cannot wrap below zero, as Take keeps `pos_` at or below the size.
  [[nodiscard]] size_t Left() const { return bytes_.size() - pos_; }

  bool Take(size_t n, std::string_view* out) {
    // Comparing with what is left avoids the overflow that `pos_ + n` could have. A refused Take
    // moves nothing, so Offset still names the start of the field that did not fit.
    if (n > Left()) return false;
    *out = bytes_.substr(pos_, n);
    pos_ += n;
    return true;
  }
  bool U8(uint8_t* v) {
    std::string_view b;
    if (!Take(1, &b)) return false;
    *v = static_cast<uint8_t>(b[0]);
    return true;
  }
  bool U32(uint32_t* v) {
    std::string_view b;
    if (!Take(4, &b)) return false;
    *v = 0;
    // Starts from the last, highest byte: 2C 01 00 00 gives 0x12C, or 300. The cast to uint8_t
    // keeps bytes from 0x80 up from being sign-extended.
    for (int i = 3; i >= 0; --i) *v = (*v << 8) | static_cast<uint8_t>(b[static_cast<size_t>(i)]);
    return true;
  }
  bool Double(double* v) {
    std::string_view b;
    if (!Take(8, &b)) return false;
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<uint8_t>(b[static_cast<size_t>(i)]);
    *v = std::bit_cast<double>(bits);
    return true;
  }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

// Fills `error` and gives false, so a reader step reads `return Fail(...)`.
bool Fail(Error* error, uint64_t offset, uint32_t page, std::string what) {
  *error = Error{offset, page, std::move(what)};
  return false;
}

bool ReadHeader(Cursor& in, Header* header, Error* error) {
  std::string_view magic;
  if (!in.Take(sizeof kMagic, &magic)) return Fail(error, in.Offset(), 0, "the file is too short for a page file");
  if (magic != std::string_view(kMagic, sizeof kMagic)) return Fail(error, 0, 0, "it is not a page file");
  uint8_t version = 0;
  if (!in.U8(&version)) return Fail(error, in.Offset(), 0, "the header is cut short");
  // The version byte has been consumed, so one is subtracted to point back at it.
  if (version != kVersion) return Fail(error, in.Offset() - 1, 0, "unknown version " + std::to_string(version));
  const uint64_t paper_at = in.Offset();
  if (!in.U8(&header->paper_size) || !in.Double(&header->paper_width_mm) || !in.Double(&header->paper_length_mm) ||
      !in.U8(&header->orientation)) {
    return Fail(error, in.Offset(), 0, "the header is cut short");
  }
  if (header->paper_size > kMaxPaperSize) return Fail(error, paper_at, 0, "unknown paper size");
  const double sides[] = {header->paper_width_mm, header->paper_length_mm};
  for (size_t i = 0; i < 2; ++i) {
    const double mm = sides[i];
    // The sides follow the one-byte size code as 8-byte doubles. With `paper_at` at 5, the width
    // is reported at 6 and the length at 14.
    if (!std::isfinite(mm) || mm < 0 || mm > kMaxPaperMM) return Fail(error, paper_at + 1 + 8 * i, 0, "bad paper size");
  }
  if (header->orientation > 1) return Fail(error, in.Offset() - 1, 0, "unknown orientation");
  const uint64_t title_at = in.Offset();
  uint32_t units = 0;
  std::string_view title;
  // The count is checked before it is doubled, because with a 32-bit size_t 0x80000000 units would
  // wrap to 0 bytes. It also means the resize below never exceeds what the file holds.
  if (!in.U32(&units) || units > in.Left() / 2 || !in.Take(size_t{units} * 2, &title)) {
    return Fail(error, title_at, 0, "the title is cut short");
  }
  header->title.resize(units);
  for (size_t i = 0; i < units; ++i) {
    // Joins two bytes, low one first: 41 04 becomes 0x0441. Units are taken as they are, without
    // checking surrogate pairs.
    header->title[i] =
        static_cast<char16_t>(static_cast<uint8_t>(title[2 * i]) | (static_cast<uint8_t>(title[2 * i + 1]) << 8));
  }
  return true;
}

}  // namespace

std::string EncodeHeader(const Header& header) {
  std::string out(kMagic, sizeof kMagic);
  out.push_back(static_cast<char>(kVersion));
  // Substituting 0 here and for the orientation keeps the header within the ranges ReadHeader
  // accepts.
  out.push_back(static_cast<char>(header.paper_size <= kMaxPaperSize ? header.paper_size : 0));
  PutU64(&out, std::bit_cast<uint64_t>(StoredMM(header.paper_width_mm)));
  PutU64(&out, std::bit_cast<uint64_t>(StoredMM(header.paper_length_mm)));
  out.push_back(static_cast<char>(header.orientation <= 1 ? header.orientation : 0));
  PutU32(&out, static_cast<uint32_t>(header.title.size()));
  for (char16_t unit : header.title) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  return out;
}

std::string EncodePage(std::string_view packed) {
  std::string out;
  out.reserve(4 + packed.size());
  PutU32(&out, static_cast<uint32_t>(packed.size()));
  out.append(packed);
  return out;
}

std::string EncodeEnd(uint32_t page_count) {
  std::string out;
  // The zero stands where a page length would be. After two pages the record is 00 00 00 00 02 00
  // 00 00.
  PutU32(&out, 0);
  PutU32(&out, page_count);
  return out;
}

std::string Encode(const File& file) {
  std::string out = EncodeHeader(file.header);
  for (std::string_view page : file.pages) out += EncodePage(page);
  out += EncodeEnd(static_cast<uint32_t>(file.pages.size()));
  return out;
}

bool Read(std::string_view bytes, File* file, Error* error) {
  Cursor in(bytes);
  // Filled locally and moved to `file` at the very end, so a refused file leaves the caller's
  // object untouched.
  File result;
  if (!ReadHeader(in, &result.header, error)) return false;
  // Reused for every page. Its decoded content is dropped, since decoding here just proves the
  // page readable; the packed bytes are what is kept.
  page_codec::Page scratch;
  for (;;) {
    const uint64_t record_at = in.Offset();
    const auto page = static_cast<uint32_t>(result.pages.size() + 1);
    uint32_t length = 0;
    // Reported as page 0, because what is missing is the end record and not a page.
    if (!in.U32(&length)) return Fail(error, record_at, 0, "the file ends without its end record");
    if (length == 0) break;
    std::string_view packed;
    if (!in.Take(length, &packed)) {
      return Fail(error, record_at, page,
                  "the page is cut short (" + std::to_string(length) + " bytes stated, " + std::to_string(in.Left()) +
                      " there)");
    }
    if (!page_codec::Decode(packed, &scratch)) return Fail(error, record_at, page, "the page is damaged");
    result.pages.push_back(packed);
  }
  const uint64_t count_at = in.Offset();
  uint32_t count = 0;
  if (!in.U32(&count)) return Fail(error, count_at, 0, "the end record is cut short");
  // Catches whole records lost or added, which would otherwise look like a valid file.
  if (count != result.pages.size()) {
    return Fail(error, count_at, 0,
                "the end record counts " + std::to_string(count) + " pages, the file holds " +
                    std::to_string(result.pages.size()));
  }
  if (in.Left() != 0) return Fail(error, in.Offset(), 0, "bytes follow the end record");
  *file = std::move(result);
  return true;
}

}  // namespace tabulon::report::page_file_codec
