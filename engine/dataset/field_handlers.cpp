// Key handlers by field type, the whole-value equality test and BCD
// rescaling.
#include "engine/dataset/field_handlers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/text/bcd.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "platform/nls/code_page.h"
#include "platform/nls/collation.h"

namespace tabulon::engine {
namespace {

// Reads through memcpy, so a value may sit at any byte offset in a record slot without alignment
// or aliasing trouble. The caller picks T and with it the number of bytes read.
template <class T>
T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Uses nothing but <, so signed and unsigned extremes order correctly. The result is exactly -1, 0
// or 1, which lets callers negate it for descending keys.
template <class T>
int Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Floats in a total order: numbers as numbers (-0 equals 0), NaN after
// every number and equal to another NaN.
template <class F>
int FloatOrder(F a, F b) {
  const bool na = std::isnan(a), nb = std::isnan(b);
  // With plain < a NaN would tie with every number, and a sorted index could not keep a consistent
  // order. NaN against 1.0 gives 1, and 1.0 against NaN gives -1.
  if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
  return Order(a, b);
}

// memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1. With n of 0 neither
// pointer is read and the values count as equal.
int Bytewise(const void* a, const void* b, size_t n) {
  const int r = n == 0 ? 0 : std::memcmp(a, b, n);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Compares and copies sizeof(T) bytes whatever width() says, so MakeKeyHandler must pair each
// field type with the T that matches its stored size and signedness.
template <class T>
class IntegerHandler final : public FLDObj {
 public:
  IntegerHandler(int32_t type, uint32_t width, bool descending) : FLDObj(type, width, descending) {}
  void Copy(void* to, const void* from) const override { std::memcpy(to, from, sizeof(T)); }

 protected:
  int CompareValues(const void* a, const void* b) const override { return Order(Load<T>(a), Load<T>(b)); }
};

template <class F>
class FloatHandler final : public FLDObj {
 public:
  FloatHandler(int32_t type, uint32_t width, bool descending) : FLDObj(type, width, descending) {}
  void Copy(void* to, const void* from) const override { std::memcpy(to, from, sizeof(F)); }

 protected:
  int CompareValues(const void* a, const void* b) const override { return FloatOrder(Load<F>(a), Load<F>(b)); }
};

// Orders by unsigned byte value over the whole slot width, padding included, and keeps the
// inherited Copy, which moves the same width() bytes.
class BytesHandler final : public FLDObj {
 public:
  BytesHandler(int32_t type, uint32_t width, bool descending) : FLDObj(type, width, descending) {}

 protected:
  int CompareValues(const void* a, const void* b) const override { return Bytewise(a, b, width()); }
};

// Varying bytes: a u16 length, then the bytes.
class VarBytesHandler final : public FLDObj {
 public:
  VarBytesHandler(int32_t type, uint32_t width, bool descending) : FLDObj(type, width, descending) {}
  // Copies only the prefix and the bytes in use; whatever the destination held after them stays.
  // The prefix is copied as stored, so readers must go through Length rather than use it directly.
  void Copy(void* to, const void* from) const override { std::memcpy(to, from, 2 + Length(from)); }

 protected:
  int CompareValues(const void* a, const void* b) const override {
    const size_t la = Length(a), lb = Length(b);
    // The common prefix decides first, and only on a tie does the shorter value come first: {1, 2}
    // sorts before {1, 2, 0}, while {3} sorts after both.
    const int r = Bytewise(static_cast<const uint8_t*>(a) + 2, static_cast<const uint8_t*>(b) + 2, std::min(la, lb));
    return r != 0 ? r : Order(la, lb);
  }

 private:
  // Caps the stored length at what the slot can hold, so a bad prefix cannot lead past it: with a
  // width of 12, a stored 40 is taken as 10.
  size_t Length(const void* v) const { return std::min<size_t>(Load<uint16_t>(v), width() >= 2 ? width() - 2 : 0); }
};

// SQL time stamps: year to second as unsigned 16-bit, the fraction as
// 32-bit; with an offset, its hours and minutes after them.
class TimeStampHandler final : public FLDObj {
 public:
  TimeStampHandler(int32_t type, uint32_t width, bool descending) : FLDObj(type, width, descending) {}

 protected:
  // Goes from the most significant field to the least and stops at the first difference. The
  // offset is not applied to the clock time; it only breaks ties between otherwise equal stamps.
  int CompareValues(const void* a, const void* b) const override {
    const auto* pa = static_cast<const uint8_t*>(a);
    const auto* pb = static_cast<const uint8_t*>(b);
    for (int i = 0; i < 6; ++i)
      if (const int r = Order(Load<uint16_t>(pa + 2 * i), Load<uint16_t>(pb + 2 * i)); r != 0) return r;
    if (const int r = Order(Load<uint32_t>(pa + 12), Load<uint32_t>(pb + 12)); r != 0) return r;
    // Values without an offset end after 16 bytes, so the reads at 16 and 18 must stay behind this
    // test.
    if (field_type() != kFldDateTimeOffset) return 0;
    if (const int r = Order(Load<int16_t>(pa + 16), Load<int16_t>(pb + 16)); r != 0) return r;
    return Order(Load<int16_t>(pa + 18), Load<int16_t>(pb + 18));
  }
};

// Looks at the digits alone, so a value with the negative flag and only zero digits is still zero.
// A precision of 0 also counts as zero.
bool BcdIsZero(const BcdValue& v) {
  const int precision = std::min<int>(v.precision, kBcdMaxPrecision);
  for (int i = 0; i < precision; ++i)
    if (v.digit(i) != 0) return false;
  return true;
}

// BCD values compare as numbers: sign first (a zero has none), then the
// significant integer digits, then the digits after the point.
class BcdHandler final : public FLDObj {
 public:
  BcdHandler(int32_t type, uint32_t width, bool descending) : FLDObj(type, width, descending) {}

 protected:
  int CompareValues(const void* a, const void* b) const override {
    // A shortcut for identical slots. Differing bytes prove nothing yet, since 1.5 and 1.50 are
    // stored differently but are the same number.
    if (std::memcmp(a, b, width()) == 0) return 0;
    BcdValue x{}, y{};
    // The slot may be narrower than BcdValue, so the copy is bounded by both sizes and the digits
    // not covered stay zero from the initializer.
    std::memcpy(&x, a, std::min<size_t>(width(), sizeof x));
    std::memcpy(&y, b, std::min<size_t>(width(), sizeof y));
    const bool zx = BcdIsZero(x), zy = BcdIsZero(y);
    if (zx && zy) return 0;
    // Dropping the sign of a zero makes it compare above every negative number and below every
    // positive one, whichever flag it was stored with.
    const bool nx = x.negative() && !zx, ny = y.negative() && !zy;
    if (nx != ny) return nx ? -1 : 1;
    const int r = CompareMagnitudes(x, y);
    // Of two negative numbers the one with the larger magnitude is smaller, hence the negation.
    return nx ? -r : r;
  }

 private:
  static int CompareMagnitudes(const BcdValue& x, const BcdValue& y) {
    const int px = std::min<int>(x.precision, kBcdMaxPrecision), py = std::min<int>(y.precision, kBcdMaxPrecision);
    // Capping the scale at the precision keeps the number of integer digits, px - sx, from going
    // negative.
    const int sx = std::min(x.scale(), px), sy = std::min(y.scale(), py);
    // Digit k places before (k > 0) or after (k <= 0) the point.
    auto digit = [](const BcdValue& v, int precision, int scale, int place) {
      // Places outside the stored digits read as 0, which pads the shorter number on either side
      // of the point.
      const int index = precision - scale - place;
      return index >= 0 && index < precision ? v.digit(index) : 0;
    };
    // The loop covers the wider integer part and the longer fraction of the two. For 12.5
    // (precision 3, scale 1) against 12.34 (4, 2) the places run from 2 down to -1; places 2 and 1
    // tie, and at place 0 the 5 beats the 3.
    const int high = std::max(px - sx, py - sy);
    const int low = -std::max(sx, sy) + 1;
    for (int place = high; place >= low; --place) {
      const int dx = digit(x, px, sx, place), dy = digit(y, py, sy, place);
      if (dx != dy) return dx < dy ? -1 : 1;
    }
    return 0;
  }
};

// Strings compare linguistically under the dataset's locale with string
// sort; ANSI strings are read in the code page (or as UTF-8).
class StringHandlerBase : public FLDObj {
 public:
  // A code page of 0 is resolved here, once, so a handler keeps the same code page for its whole
  // life.
  StringHandlerBase(int32_t type, uint32_t width, const KeyHandlerOptions& o)
      : FLDObj(type, width, o.descending),
        code_page_(o.code_page != 0 ? o.code_page : nls::SystemAnsiCodePage()),
        utf8_(o.utf8_texts),
        lcid_(o.lcid),
        flags_(nls::kSortStringSort | (o.case_insensitive ? nls::kNormIgnoreCase : 0)) {}

  bool has_sort_key() const override { return true; }
  // Must use the same locale and flags as CompareValues, or an index built on keys would disagree
  // with direct comparisons. The descending flag is not worked into the key; a caller has to apply
  // it.
  void AppendSortKey(const void* value, std::string* out) const override {
    nls::AppendSortKey(lcid_, flags_, Text(value), out);
  }
  // Cuts after conversion, so the limit counts UTF-16 units and not bytes of the stored ANSI or
  // UTF-8 text. A value shorter than the limit is compared whole.
  int ComparePrefix(const void* a, const void* b, uint32_t characters) const override {
    std::u16string x = Text(a), y = Text(b);
    if (x.size() > characters) x.resize(characters);
    if (y.size() > characters) y.resize(characters);
    return nls::CompareStringUtf16(lcid_, flags_, x, y);
  }

 protected:
  int CompareValues(const void* a, const void* b) const override {
    return nls::CompareStringUtf16(lcid_, flags_, Text(a), Text(b));
  }
  // Decodes a slot value to UTF-16. Each override must keep its reads within width(), because
  // every comparison and sort key of string handlers goes through it.
  virtual std::u16string Text(const void* value) const = 0;

  uint32_t code_page_;
  bool utf8_;

 private:
  uint32_t lcid_;
  uint32_t flags_;
};

class AnsiStringHandler final : public StringHandlerBase {
 public:
  using StringHandlerBase::StringHandlerBase;
  void Copy(void* to, const void* from) const override {
    const size_t n = strnlen(static_cast<const char*>(from), width());
    std::memcpy(to, from, n);
    // A string that fills the slot has no terminator, and writing one would run past the slot.
    // Text therefore also bounds its scan by width().
    if (n < width()) static_cast<char*>(to)[n] = '\0';
  }

 protected:
  std::u16string Text(const void* value) const override {
    const std::string_view bytes(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), width()));
    // The choice is made for each value: bytes that are not valid UTF-8 fall back to the code page
    // instead of failing.
    if (utf8_ && nls::IsValidUtf8(bytes)) return nls::Utf8ToUtf16(bytes);
    return nls::AnsiToUtf16(bytes, code_page_);
  }
};

// Holds a 16-bit length counted in bytes, then UTF-16 units with no terminator.
class WideStringHandler final : public StringHandlerBase {
 public:
  using StringHandlerBase::StringHandlerBase;
  void Copy(void* to, const void* from) const override { std::memcpy(to, from, 2 + Bytes(from)); }

 protected:
  std::u16string Text(const void* value) const override {
    std::u16string text(Bytes(value) / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), static_cast<const uint8_t*>(value) + 2, text.size() * 2);
    return text;
  }

 private:
  size_t Bytes(const void* value) const {
    // Clearing the low bit drops half a unit: a stored length of 7 becomes 6 bytes, or 3 units.
    // The cap is applied first, so an odd slot width is rounded down too.
    return std::min<size_t>(Load<uint16_t>(value), width() >= 2 ? width() - 2 : 0) & ~size_t{1};
  }
};

}  // namespace

// The character count is ignored here; unlike Compare, the result is not negated for a descending
// field.
int FLDObj::ComparePrefix(const void* a, const void* b, uint32_t) const { return CompareValues(a, b); }

void FLDObj::Copy(void* to, const void* from) const { std::memcpy(to, from, width_); }

// Never returns null, since unlisted types get the bytewise handler. Only the two string handlers
// receive all the options; the rest take just the descending flag.
std::unique_ptr<FLDObj> MakeKeyHandler(int32_t field_type, uint32_t width, const KeyHandlerOptions& o) {
  const bool d = o.descending;
  switch (field_type) {
    case kFldZString: return std::make_unique<AnsiStringHandler>(field_type, width, o);
    case kFldWideString: return std::make_unique<WideStringHandler>(field_type, width, o);
    case kFldDate:
    case kFldTime:
    case kFldUInt32:
    case kFldBool32: return std::make_unique<IntegerHandler<uint32_t>>(field_type, width, d);
    case kFldInt32: return std::make_unique<IntegerHandler<int32_t>>(field_type, width, d);
    case kFldBool:
    case kFldUInt16: return std::make_unique<IntegerHandler<uint16_t>>(field_type, width, d);
    case kFldInt16: return std::make_unique<IntegerHandler<int16_t>>(field_type, width, d);
    case kFldInt8: return std::make_unique<IntegerHandler<int8_t>>(field_type, width, d);
    case kFldUInt8:
    case kFldBool8: return std::make_unique<IntegerHandler<uint8_t>>(field_type, width, d);
    case kFldInt64: return std::make_unique<IntegerHandler<int64_t>>(field_type, width, d);
    case kFldUInt64: return std::make_unique<IntegerHandler<uint64_t>>(field_type, width, d);
    case kFldFloat:
    // A kFldTimeStamp value is a double here, unlike kFldDateTime, which is stored as separate
    // date and time fields.
    case kFldTimeStamp: return std::make_unique<FloatHandler<double>>(field_type, width, d);
    case kFldSingle: return std::make_unique<FloatHandler<float>>(field_type, width, d);
    case kFldBcd:
    case kFldFmtBcd: return std::make_unique<BcdHandler>(field_type, width, d);
    case kFldVarBytes: return std::make_unique<VarBytesHandler>(field_type, width, d);
    case kFldDateTime:
    case kFldDateTimeOffset: return std::make_unique<TimeStampHandler>(field_type, width, d);
    default: return std::make_unique<BytesHandler>(field_type, width, d);
  }
}

// Stricter than the key handlers: strings are compared by their bytes, without locale or case
// folding, so a change from "a" to "A" counts as a change even where an index treats them as
// equal.
int32_t CompareFieldValues(uint32_t field_type, const void* a, const void* b, uint32_t units1, uint32_t) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  switch (static_cast<int32_t>(field_type)) {
    case kFldZString: {
      const size_t la = strnlen(static_cast<const char*>(a), units1 + 1);
      const size_t lb = strnlen(static_cast<const char*>(b), units1 + 1);
      // Different lengths settle it before any content is compared, so "b" comes out below "aa".
      // The sign is not an alphabetical order.
      return la != lb ? Order(la, lb) : Bytewise(a, b, la);
    }
    case kFldDate:
    case kFldInt32:
    case kFldTime:
    case kFldUInt32:
    case kFldBool32: return Order(Load<int32_t>(a) - Load<int32_t>(b), 0);
    case kFldBool:
    case kFldUInt16: return Order(Load<uint16_t>(a), Load<uint16_t>(b));
    case kFldInt16: return Order(Load<int16_t>(a), Load<int16_t>(b));
    case kFldInt8: return Order(Load<int8_t>(a), Load<int8_t>(b));
    case kFldUInt8:
    case kFldBool8: return Order(Load<uint8_t>(a), Load<uint8_t>(b));
    case kFldFloat:
    case kFldTimeStamp: {
      // Identical bits are equal (a NaN kept as it was is no change).
      const double x = Load<double>(a), y = Load<double>(b);
      // The == test makes -0 equal to 0, and the byte test makes a NaN equal to its exact copy.
      // NaNs with different bits count as different, which FloatOrder would not say.
      return x == y || std::memcmp(a, b, 8) == 0 ? 0 : 1;
    }
    case kFldSingle: {
      const float x = Load<float>(a), y = Load<float>(b);
      return x == y || std::memcmp(a, b, 4) == 0 ? 0 : 1;
    }
    case kFldBcd:
    // Two header bytes plus two digits per byte: 5 digits take 3 + 2 = 5 bytes. The scale is part
    // of the header, so 1.5 and 1.50 differ here though BcdHandler ranks them equal.
    case kFldFmtBcd: return Bytewise(a, b, (units1 + 1) / 2 + 2);
    case kFldVarBytes: return Bytewise(a, b, units1 + 2);
    case kFldInt64:
    // Enough to detect a change, but the sign of a nonzero result does not follow numeric order.
    case kFldUInt64: return Bytewise(a, b, 8);
    case kFldDateTime:
    case kFldDateTimeOffset: {
      // Borrows the key comparison with descending off; the type passed in decides whether the
      // offset is compared.
      TimeStampHandler handler(static_cast<int32_t>(field_type), field_type == kFldDateTime ? 16 : 20, false);
      return handler.Compare(a, b);
    }
    case kFldWideString: {
      const uint16_t la = Load<uint16_t>(a), lb = Load<uint16_t>(b);
      if (la != lb) return Order(la, lb);
      return Bytewise(static_cast<const uint8_t*>(a) + 2, static_cast<const uint8_t*>(b) + 2,
                      std::min<size_t>(la, units1));
    }
    // A 10-byte float is compared whole; ADT and array fields carry no
    // bytes of their own (their children are compared one by one).
    case kFldFloatIeee: return Bytewise(a, b, 10);
    case kFldAdt:
    case kFldArray: return 0;
    default: return Bytewise(a, b, units1);
  }
}

uint32_t RescaleBcd(const void* source, void* dest, int precision, int scale) {
  BcdValue src{};
  // Only the two header bytes are read at first. They give the digit count, which must pass the
  // range check before that many digits are copied from a source that may be shorter than
  // BcdValue.
  std::memcpy(&src, source, 2);
  const int src_precision = src.precision;
  const int src_scale = src.scale();
  if (src_precision > kBcdMaxPrecision || src_scale > src_precision) return kOutOfRange;
  std::memcpy(src.digits, static_cast<const uint8_t*>(source) + 2, static_cast<size_t>((src_precision + 1) / 2));
  precision = std::clamp(precision, 1, kBcdMaxPrecision);
  scale = std::clamp(scale, 0, std::min(precision, kBcdMaxScale));
  // The result is built here and copied out at the end, so a failure halfway leaves dest as it
  // was. The zero fill supplies the padding digits.
  uint8_t out[2 + kBcdMaxPrecision / 2] = {};
  const size_t out_size = 2 + static_cast<size_t>((precision + 1) / 2);
  if (src_precision == precision && src_scale == scale) {
    std::memcpy(out, source, out_size);
  } else {
    // Digit positions relative to the decimal point: source digit i stands
    // at (src_precision - src_scale - 1 - i) places before it.
    const int src_int = src_precision - src_scale;
    const int dst_int = precision - scale;
    for (int i = 0; i < src_precision; ++i) {
      const int digit = src.digit(i);
      // Lines up the decimal points. Taking 123.45 (precision 5, scale 2) to precision 6, scale 1
      // shifts by 5 - 3 = 2: digits 1 to 4 land at 2 to 5, the final 5 falls off, and the result
      // is 00123.4.
      const int j = i + (dst_int - src_int);  // its place among the destination digits
      if (j < 0) {
        // Leading zeros may be cut off, but a nonzero integer digit may not: 0123 fits three
        // digits with scale 0, 1234 does not.
        if (digit != 0) return kOutOfRange;
        continue;
      }
      if (j >= precision) break;  // decimals beyond the scale are dropped
      // Even positions go in the high half of a byte and odd ones in the low half. The OR relies
      // on out starting as zeros.
      out[2 + j / 2] |= static_cast<uint8_t>(j % 2 == 0 ? digit << 4 : digit);
    }
    out[0] = static_cast<uint8_t>(precision);
    // The flags come from the source and only the scale is replaced. Cutting -0.04 to one decimal
    // thus leaves a zero flagged negative, which BcdHandler still treats as equal to 0.
    out[1] = static_cast<uint8_t>((src.sign_scale & (kBcdNegative | kBcdSpecial)) | scale);
  }
  std::memcpy(dest, out, out_size);
  return kOk;
}

}  // namespace tabulon::engine
