// BIFF8 record building blocks (see biff8_records.h).
#include "platform/xls/biff8_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tabulon::xls::biff8 {

// Builds BIFF8 data: little-endian numbers, strings, compact RK numbers and the shared string
// table. A record's data is gathered in one TBytes, and Record then appends it to another behind a
// type and a length. Strings carry a width flag, chosen by NeedsWide from the same cut text that
// Chars writes. TSharedStrings gives out indexes through Add, and Write puts out the table, so it
// belongs after the last Add.
void TBytes::F64(double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  U32(static_cast<uint32_t>(bits));
  U32(static_cast<uint32_t>(bits >> 32));
}

// Writes neither length nor width flag; the caller does that first. Narrow form is only for text
// where NeedsWide is false.
void TBytes::Chars(QStringView text, bool wide) {
  for (const QChar c : text) {
    if (wide) U16(c.unicode());
    else U8(c.unicode());
  }
}

// The length field has 16 bits and nothing is split here, so the caller must keep data within the
// record limit.
void TBytes::Record(uint16_t type, const TBytes& data) {
  U16(type);
  U16(static_cast<uint32_t>(data.Size()));
  bytes_.append(data.bytes_);
}

// Overwrites four bytes that must already exist, lowest byte first.
void TBytes::PatchU32(qsizetype at, uint32_t v) {
  for (int k = 0; k < 4; ++k) bytes_[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

bool NeedsWide(QStringView text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
}

void ShortString(TBytes& out, QStringView text) {
  // The length field is one byte. Cutting before the width test keeps a dropped character from
  // widening the rest.
  const QStringView cut = text.left(255);
  const bool wide = NeedsWide(cut);
  out.U8(static_cast<uint32_t>(cut.size()));
  out.U8(wide ? 1 : 0);
  out.Chars(cut, wide);
}

void LongString(TBytes& out, QStringView text) {
  const QStringView cut = text.left(0xFFFF);
  const bool wide = NeedsWide(cut);
  out.U16(static_cast<uint32_t>(cut.size()));
  out.U8(wide ? 1 : 0);
  out.Chars(cut, wide);
}

// An RK value has 30 bits of payload and two flags: 2 marks an integer, 1 a value to divide by
// 100. So 5 gives 22, and 0.25 is stored as 25 and gives 103. An empty result means the number
// needs its full eight bytes.
std::optional<uint32_t> ToRk(double value) {
  constexpr double kLimit = 536870912.0;  // 2^29: the 30-bit signed range
  const auto whole = [&](double v) { return std::floor(v) == v && v >= -kLimit && v < kLimit; };
  if (whole(value)) return (static_cast<uint32_t>(static_cast<int32_t>(value)) << 2) | 2u;
  const double hundreds = value * 100;
  // Multiplying by 100 can round to a whole number, so the division must give back exactly the
  // same value.
  if (whole(hundreds) && static_cast<double>(static_cast<int32_t>(hundreds)) / 100 == value)
    return (static_cast<uint32_t>(static_cast<int32_t>(hundreds)) << 2) | 3u;
  const auto high = [](double v) -> std::optional<uint32_t> {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    // With the low 34 bits zero, the upper word's last two bits are free for the flags.
    if ((bits & 0x3FFFFFFFFull) != 0) return std::nullopt;
    return static_cast<uint32_t>(bits >> 32);
  };
  if (const auto rk = high(value)) return *rk;
  // For 0.005 the hundredfold is 0.5, whose upper word 0x3FE00000 becomes 0x3FE00001.
  if (const auto rk = high(hundreds)) {
    uint64_t bits = uint64_t{*rk} << 32;
    double back = 0;
    std::memcpy(&back, &bits, sizeof back);
    if (back / 100 == value) return *rk | 1u;
  }
  return std::nullopt;
}

uint32_t TSharedStrings::Add(const QString& text) {
  ++total_;
  const auto next = static_cast<uint32_t>(strings_.size());
  // Stored indexes are below next, so getting next back means the text is new. Adding A, B, A
  // gives 0, 1, 0, with a total of 3 and 2 unique.
  const uint32_t index = index_.value(text, next);
  if (index == next) {
    index_.insert(text, next);
    strings_.push_back(text);
  }
  return index;
}

void TSharedStrings::Write(TBytes& stream) const {
  const auto unique = static_cast<uint32_t>(strings_.size());
  // EXTSST points at every dsst-th string, in at most 128 buckets.
  const uint32_t per_bucket = std::max<uint32_t>(8, (unique + 127) / 128);
  TBytes ext;
  ext.U16(per_bucket);

  TBytes data;
  uint16_t type = kSst;
  data.U32(total_);
  data.U32(unique);
  const auto flush = [&] {
    stream.Record(type, data);
    data.Clear();
    type = kContinue;
  };
  for (uint32_t i = 0; i < unique; ++i) {
    const QStringView text = QStringView(strings_[i]).left(0xFFFF);
    const bool wide = NeedsWide(text);
    const int char_size = wide ? 2 : 1;
    // A string's header and its first character stay in one record.
    if (data.Size() + 3 + (text.isEmpty() ? 0 : char_size) > kMaxRecordData) flush();
    if (i % per_bucket == 0) {
      // The pending record is not in the stream yet, so its 4-byte header is added. This must
      // follow the flush check, or the position could point into the wrong record.
      ext.U32(static_cast<uint32_t>(stream.Size() + 4 + data.Size()));
      ext.U16(static_cast<uint32_t>(4 + data.Size()));
      ext.U16(0);
    }
    data.U16(static_cast<uint32_t>(text.size()));
    data.U8(wide ? 1 : 0);
    qsizetype done = 0;
    while (done < text.size()) {
      // The division rounds down, so a two-byte character is not split between records.
      qsizetype room = (kMaxRecordData - data.Size()) / char_size;
      if (room == 0) {
        // The rest goes on in a CONTINUE record that restates the width.
        flush();
        data.U8(wide ? 1 : 0);
        room = (kMaxRecordData - 1) / char_size;
      }
      const qsizetype n = std::min(room, text.size() - done);
      data.Chars(text.mid(done, n), wide);
      done += n;
    }
  }
  // Writes the last pending record, and for an empty table the one holding just the two counts.
  flush();
  stream.Record(kExtSst, ext);
}

}  // namespace tabulon::xls::biff8
