// Random datasets: columns of every type with an XML name, rows with blank
// and unchanged fields and nested rows, a change log; the dataset's binary
// packet of them, and what an XML packet makes of them.
#include "tests/support/packets/random_dataset.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "tabulon/engine/type_words.h"

namespace tabulon::testing {

using namespace engine;

// Draws a number in 0..n-1; n must not be zero. With n = 5 one byte is taken, and 0x0C gives 12 %
// 5 = 2. Even n = 1 uses up a byte, so adding or removing a draw shifts what the later ones read.
uint32_t ByteChoices::Below(uint32_t n) {
  // As many bytes as the range needs.
  const size_t bytes = n <= 0x100 ? 1 : n <= 0x10000 ? 2 : 4;
  uint32_t value = 0;
  // The first byte taken is the most significant. Once the data runs out zeros are shifted in, so
  // short input still gives a full dataset instead of failing.
  for (size_t i = 0; i < bytes; ++i) value = value << 8 | (at_ < size_ ? data_[at_++] : 0u);
  return value % n;
}

namespace {

// The order matters: kNested must stay last, because Table draws from the kinds before it, and
// Name puts the numeric value into column names.
enum class Kind {
  kInt8,
  kInt16,
  kInt32,
  kInt64,
  kUInt8,
  kUInt16,
  kUInt32,
  kBool8,
  kBool16,
  kBool32,
  kFloat,
  kSingle,
  kBcd,
  kFmtBcd,
  kDate,
  kTime,
  kDateTime,
  kSqlStamp,
  kSqlStampOffset,
  kString,
  kWideString,
  kBytes,
  kVarBytes,
  kBlob,
  kNested,
};
// 25 kinds. Below(kKinds - 1) therefore yields 0 to 23, kInt8 to kBlob, and leaves nested tables
// to a separate choice that depends on depth.
constexpr uint32_t kKinds = static_cast<uint32_t>(Kind::kNested) + 1;

// The kinds of change log entries. They have the same values as the status bytes of deleted,
// inserted and modified rows below; the older version of a record has a status but no entry of its
// own.
constexpr uint32_t kChangeDelete = 2;
constexpr uint32_t kChangeInsert = 4;
constexpr uint32_t kChangeModify = 8;
constexpr uint8_t kStatusOlder = 1;
constexpr uint8_t kStatusDeleted = 2;
constexpr uint8_t kStatusInserted = 4;
constexpr uint8_t kStatusModified = 8;

// Counted with 1 January of year 1 as day 1.
constexpr uint32_t kLastDay = 3652059;  // 31 December 9999
constexpr uint32_t kDayMs = 86400000;

// Every sub-type a blob may carry, by the engine's names (the auto-increment
// one excepted: it makes an auto-increment field).
constexpr const char* kBlobSubTypes[] = {"",          "Text",     "Binary",      "Formatted", "Ole",
                                         "Graphics",  "dBASEOle", "TypedBinary", "Money",     "AccessOle",
                                         "FixedChar", "WideText", "HMemo",       "HBinary",   "ADTNestedTable",
                                         "BFile",     "ADTDate",  "Guid",        "Reference"};

// Characters of the code page 1251 (Cyrillic letters among them), and the
// ones that XML escapes.
const std::string& TextAlphabet() {
  // Built once, on first use: 165 characters, so picking one costs a single byte of the choices.
  // NUL and 0x7F are left out.
  static const std::string alphabet = [] {
    std::string a = "\t\n\r";
    for (int c = 0x20; c < 0x7F; ++c) a += static_cast<char>(c);
    for (int c = 0xC0; c <= 0xFF; ++c) a += static_cast<char>(c);
    a += "\xA8\xB8\xB9";
    return a;
  }();
  return alphabet;
}

// No surrogates here, so units picked independently still make well-formed UTF-16.
constexpr char16_t kWideAlphabet[] = {u'\t', u'\n', u'\r', u' ',   u'A',   u'z',   u'0', u'&',
                                      u'<',  u'>',  u'"',  u'\'',  u'\\',  u'#',   u';', 0x410,
                                      0x44F, 0x401, 0xE9,  0x20AC, 0x4E2D, 0xFFFD, 0x3A9};

// The width of the length prefix for a value that takes up to `slot` bytes, terminator included. A
// string of width 253 has slot 254 and a 1-byte prefix; at width 254 the slot is 255 and the
// prefix takes 2 bytes.
uint8_t VaryingPrefix(uint32_t slot) { return slot <= 254 ? 1 : 2; }

// The terminating NUL is part of the value and of its length: "Text" is carried with a prefix of
// 5.
std::vector<uint8_t> SubTypeValue(const std::string& name) { return Prefixed(name + std::string(1, '\0'), 2); }

// Builds a model top down: the columns first, then rows that follow those columns one value each.
// The choices are held by reference and must outlive the generator.
class Generator {
 public:
  Generator(Choices& choices, const ModelLimits& limits) : c_(choices), limits_(limits) {}

  DatasetModel Dataset() {
    DatasetModel model;
    model.table = Table(0);
    const bool with_log = c_.OneIn(2);
    // Counts row slots, not records: a modified record fills two of them.
    const uint32_t slots = c_.Below(limits_.max_rows + 1);
    while (model.rows.size() < slots) {
      // Records are numbered from 1 in row order, and this is the number of the row about to be
      // added.
      const auto record = static_cast<uint32_t>(model.rows.size() + 1);
      // With a log, 0 and 1 give plain rows, 2 an inserted one, 3 a deleted one and 4 a modified
      // pair. When only one slot is left, a 4 falls through to a plain row, which keeps the total
      // at `slots`.
      const uint32_t pick = with_log ? c_.Below(5) : 0;
      if (pick == 4 && model.rows.size() + 2 <= slots) {
        // A modified record: its older version, then the new one.
        model.rows.push_back(Row(model.table, kStatusOlder, 0));
        model.rows.push_back(Row(model.table, kStatusModified, 0));
        // The entry names the new version first, then the older one. With three rows present
        // record is 4, so the older version is row 4, the new one row 5, and the entry is {5, 4,
        // 8}.
        model.change_log.push_back({record + 1, record, kChangeModify});
      } else if (pick == 2) {
        model.rows.push_back(Row(model.table, kStatusInserted, 0));
        // An older record of 0 means there is none, for inserted and deleted rows alike.
        model.change_log.push_back({record, 0, kChangeInsert});
      } else if (pick == 3) {
        model.rows.push_back(Row(model.table, kStatusDeleted, 0));
        model.change_log.push_back({record, 0, kChangeDelete});
      } else {
        model.rows.push_back(Row(model.table, 0, 0));
      }
    }
    return model;
  }

 private:
  // Both ends are included, and low must not exceed high: the unsigned difference would wrap.
  uint32_t Between(uint32_t low, uint32_t high) { return low + c_.Below(high - low + 1); }

  std::string Name(Kind kind) {
    // The counter runs across all levels, so the number keeps names distinct in the whole dataset.
    // A column is named before the columns nested in it: a third column of kind kInt64 is usually
    // "C3_3".
    const std::string number = std::to_string(++columns_);
    switch (c_.Below(8)) {
      case 0: return "C" + number + " price";      // not an XML name
      case 1: return "\xD6\xE5\xED\xE0" + number;  // Cyrillic in the code page 1251
      default: return "C" + number + "_" + std::to_string(static_cast<int>(kind));
    }
  }

  // Makes at least one column. Nested tables appear only while depth is below max_depth, which is
  // what ends the recursion through Column.
  ModelTable Table(uint32_t depth) {
    ModelTable table;
    const uint32_t count = Between(1, limits_.max_columns);
    for (uint32_t i = 0; i < count; ++i) {
      Kind kind = static_cast<Kind>(c_.Below(kKinds - 1));
      if (depth < limits_.max_depth && c_.OneIn(4)) kind = Kind::kNested;
      table.columns.push_back(Column(kind, depth));
    }
    return table;
  }

  ModelColumn Column(Kind kind, uint32_t depth) {
    ModelColumn col;
    col.name = Name(kind);
    // The repeated zeros weight the draw: three columns in seven have no attributes.
    static constexpr uint16_t kAttributes[] = {
        0, 0, 0, kAttrHidden, kAttrReadOnly, kAttrRequired, kAttrHidden | kAttrReadOnly | kAttrRequired};
    col.attributes = kAttributes[c_.Below(std::size(kAttributes))];
    auto fixed = [&col](int32_t type, uint32_t type_word) {
      col.field_type = type;
      col.type_word = type_word;
    };
    switch (kind) {
      // The low half of these type words is the size of the value in bytes, which Value has to
      // match. For the varying types further down it is the width of the length prefix instead.
      case Kind::kInt8: fixed(kFldInt8, 0x10001); break;
      case Kind::kInt16: fixed(kFldInt16, 0x10002); break;
      case Kind::kInt32: fixed(kFldInt32, 0x10004); break;
      case Kind::kInt64: fixed(kFldInt64, 0x10008); break;
      case Kind::kUInt8: fixed(kFldUInt8, 0x20001); break;
      case Kind::kUInt16: fixed(kFldUInt16, 0x20002); break;
      case Kind::kUInt32: fixed(kFldUInt32, 0x20004); break;
      case Kind::kBool8: fixed(kFldBool8, 0x30001); break;
      case Kind::kBool16: fixed(kFldBool, 0x30002); break;
      case Kind::kBool32: fixed(kFldBool32, 0x30004); break;
      case Kind::kFloat:
        fixed(kFldFloat, 0x40008);
        if (c_.OneIn(3)) col.sub_type = "Money";
        break;
      case Kind::kSingle: fixed(kFldSingle, 0x1B0004); break;
      case Kind::kBcd:
      case Kind::kFmtBcd: {
        col.width = static_cast<uint16_t>(Between(1, 32));
        // Keeps at most 16 digits on each side of the decimal point, so the number fits precision
        // 32 and scale 16. Width 5 allows scales 0 to 5, width 20 allows 4 to 16, and width 32
        // only 16.
        col.scale =
            static_cast<uint16_t>(Between(col.width > 16 ? col.width - 16 : 0, std::min<uint32_t>(col.width, 16)));
        // Two header bytes and two digits to a byte, rounded up: width 5 takes 3 + 2 = 5 bytes.
        const uint32_t slot = (col.width + 1u) / 2 + 2;
        if (kind == Kind::kBcd) fixed(kFldBcd, 0x50000 | slot);
        else fixed(kFldFmtBcd, 0x120000 | slot);
        break;
      }
      case Kind::kDate: fixed(kFldDate, 0x60004); break;
      case Kind::kTime: fixed(kFldTime, 0x70004); break;
      case Kind::kDateTime: fixed(kFldTimeStamp, 0x80008); break;
      case Kind::kSqlStamp: fixed(kFldDateTime, 0x110010); break;
      case Kind::kSqlStampOffset: fixed(kFldDateTimeOffset, 0x240014); break;
      case Kind::kString:
        // One in eight is long enough to need the 2-byte prefix: 254 characters and the NUL make
        // 255.
        col.width = static_cast<uint16_t>(c_.OneIn(8) ? Between(254, 300) : Between(1, 40));
        fixed(kFldZString, 0x490000u + VaryingPrefix(col.width + 1u));
        if (c_.OneIn(6)) col.sub_type = "FixedChar";
        break;
      case Kind::kWideString:
        // The width is in bytes, two for each UTF-16 unit, and so always even. The long case
        // starts at 254 bytes, 256 with the terminator, past the limit of a 1-byte prefix.
        col.width = static_cast<uint16_t>(2 * (c_.OneIn(8) ? Between(127, 150) : Between(1, 30)));
        fixed(kFldWideString, 0x4A0000u + VaryingPrefix(col.width + 2u));
        break;
      case Kind::kBytes: fixed(kFldBytes, 0xB0000u | Between(1, 16)); break;
      case Kind::kVarBytes:
        col.width = static_cast<uint16_t>(c_.OneIn(8) ? Between(253, 300) : Between(1, 40));
        fixed(kFldVarBytes, 0x4B0000u + VaryingPrefix(col.width + 2u));
        break;
      case Kind::kBlob:
        fixed(kFldBlob, 0x4B0004);
        // The empty name stands for a blob without a sub-type; WriteColumns then writes no SUBTYPE
        // parameter.
        col.sub_type = kBlobSubTypes[c_.Below(std::size(kBlobSubTypes))];
        break;
      case Kind::kNested:
        col.nested = std::make_shared<ModelTable>(Table(depth + 1));
        // The type word stays 0 here, since WriteColumns makes it from the number of columns
        // below.
        fixed(kFldTable, 0);
        break;
    }
    // Fixed bytes have their size only in the type word; Value reads it from the width.
    if (col.field_type == kFldBytes) col.width = static_cast<uint16_t>(TypeWidth(col.type_word));
    return col;
  }

  std::string Text(size_t most) {
    const std::string& alphabet = TextAlphabet();
    std::string text(Between(0, static_cast<uint32_t>(most)), ' ');
    for (char& ch : text) ch = alphabet[c_.Below(static_cast<uint32_t>(alphabet.size()))];
    return text;
  }

  std::vector<uint8_t> WideText(size_t most_units) {
    std::u16string units(Between(0, static_cast<uint32_t>(most_units)), u' ');
    for (char16_t& u : units) u = kWideAlphabet[c_.Below(std::size(kWideAlphabet))];
    return Utf16(units);
  }

  std::vector<uint8_t> RandomBytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(c_.Below(256));
    return bytes;
  }

  // A decimal of at most `digits` significant digits, as text.
  std::string Decimal(uint32_t digits, int exponent_range) {
    // Zero is returned without a sign or exponent, so no negative zero arises. Otherwise the first
    // digit is 1 to 9.
    if (c_.OneIn(8)) return "0";
    std::string text = c_.OneIn(3) ? "-" : "";
    const uint32_t count = Between(1, digits);
    text += static_cast<char>('1' + c_.Below(9));
    for (uint32_t i = 1; i < count; ++i) text += static_cast<char>('0' + c_.Below(10));
    // Moves an unsigned draw to a range around zero: for a range of 30, Below(61) gives 0 to 60
    // and the exponent runs from -30 to 30.
    const int exponent = static_cast<int>(c_.Below(2 * static_cast<uint32_t>(exponent_range) + 1)) - exponent_range;
    return text + "e" + std::to_string(exponent);
  }

  // Layout: precision, then sign and scale, then packed digits with the high half of each byte
  // first. Digits 12345 with scale 2 become 05 02 12 34 50, or 05 82 12 34 50 when negative. An
  // odd width leaves the last half byte zero.
  std::vector<uint8_t> Bcd(const ModelColumn& col) {
    std::vector<uint8_t> bcd(2 + (col.width + 1u) / 2, 0);
    bool nonzero = false;
    for (uint32_t i = 0; i < col.width; ++i) {
      const auto digit = static_cast<uint8_t>(c_.OneIn(3) ? 0 : c_.Below(10));
      nonzero = nonzero || digit != 0;
      bcd[2 + i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? digit << 4 : digit);
    }
    bcd[0] = static_cast<uint8_t>(col.width);
    // Only a nonzero number may get the sign bit. The scale is at most 16 and cannot reach that
    // bit.
    bcd[1] = static_cast<uint8_t>((nonzero && c_.OneIn(3) ? 0x80 : 0) | col.scale);
    // 18 bytes hold the largest case, 2 + 32 / 2, whatever the column's own width.
    return Padded(bcd, 18);
  }

  std::vector<uint8_t> SqlStamp(bool with_offset) {
    std::vector<uint8_t> v =
        Cat(Bytes(static_cast<int16_t>(Between(1, 9999))), Bytes(static_cast<uint16_t>(Between(1, 12))));
    v = Cat(v, Bytes(static_cast<uint16_t>(Between(1, 31))));
    const bool midnight = c_.OneIn(4);
    uint32_t time = 0;
    for (uint32_t most : {23u, 59u, 59u}) {
      const uint32_t part = midnight ? 0 : Between(0, most);
      // The sum serves only to tell whether all parts are zero. Testing it, not `midnight`, also
      // catches a time whose parts were each drawn as 0.
      time += part;
      v = Cat(v, Bytes(static_cast<uint16_t>(part)));
    }
    const uint32_t fraction = midnight ? 0 : Between(0, 999);
    v = Cat(v, Bytes(fraction));
    if (with_offset) {
      // A stamp at midnight is written without its offset.
      const bool offset = time + fraction != 0;
      // Hours run from -12 to 14, and minutes are 0, 15, 30 or 45.
      const auto hours = static_cast<int16_t>(offset ? static_cast<int>(Between(0, 26)) - 12 : 0);
      const auto minutes = static_cast<int16_t>(offset ? 15 * Between(0, 3) : 0);
      v = Cat(Cat(v, Bytes(hours)), Bytes(minutes));
    }
    return v;
  }

  // Gives the bytes of one value in the size and layout of its column. Nested tables never get
  // here: Row fills them with rows.
  std::vector<uint8_t> Value(const ModelColumn& col) {
    switch (col.field_type) {
      case kFldInt8:
      case kFldUInt8: return RandomBytes(1);
      case kFldInt16:
      case kFldUInt16: return RandomBytes(2);
      case kFldInt32:
      case kFldUInt32: return RandomBytes(4);
      case kFldInt64: return RandomBytes(8);
      case kFldBool8: return {static_cast<uint8_t>(c_.Below(2))};
      case kFldBool: return Bytes(static_cast<uint16_t>(c_.Below(2)));
      case kFldBool32: return Bytes(static_cast<uint32_t>(c_.Below(2)));
      case kFldFloat: {
        // At most 15 digits and an exponent up to 30 stay well inside the range of a double, so
        // the conversion below cannot overflow. The 7 digits and exponent of 12 for a single do
        // the same for a float.
        const std::string text = Decimal(15, 30);
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return Bytes(value);
      }
      case kFldSingle: {
        const std::string text = Decimal(7, 12);
        float value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        // The value itself takes 4 bytes; the other 4 are zero padding.
        return Padded(Bytes(value), 8);
      }
      case kFldBcd:
      case kFldFmtBcd: return Bcd(col);
      case kFldDate: return Bytes(static_cast<int32_t>(Between(0, kLastDay)));
      case kFldTime: return Bytes(static_cast<int32_t>(Between(0, kDayMs - 1)));
      // Milliseconds, day times 86400000 plus the time of day. The cast comes before the product
      // because 32 bits would overflow from day 50 on; the largest result is about 3.2e14, which a
      // double holds exactly.
      case kFldTimeStamp: return Bytes(static_cast<double>(Between(0, kLastDay)) * kDayMs + Between(0, kDayMs - 1));
      case kFldDateTime: return SqlStamp(false);
      case kFldDateTimeOffset: return SqlStamp(true);
      case kFldZString: {
        const std::string text = Text(col.width);
        // An empty string travels as one NUL byte.
        return text.empty() ? std::vector<uint8_t>{0} : testing::Text(text);
      }
      case kFldWideString: return WideText(col.width / 2u);
      case kFldBytes: return RandomBytes(col.width);
      // Full width is favoured because XmlSavesAlike holds only for models whose varying bytes all
      // fill their columns.
      case kFldVarBytes: return RandomBytes(c_.OneIn(3) ? col.width : Between(0, col.width));
      case kFldBlob: {
        if (col.sub_type == "Text") return testing::Text(Text(200));
        if (col.sub_type == "WideText") return WideText(100);
        // Now and then past the 510 bytes that base64 takes at a time.
        return RandomBytes(c_.OneIn(8) ? Between(500, 1100) : Between(0, 300));
      }
      default: return {};
    }
  }

  // Makes one value for each column, in column order; WriteRows and XmlRows pair them by index.
  ModelRow Row(const ModelTable& table, uint8_t status, uint32_t depth) {
    ModelRow row;
    row.status = status;
    for (const ModelColumn& col : table.columns) {
      ModelValue value;
      const bool nested = col.field_type == kFldTable;
      // Nested rows of a modified record would be taken from its older
      // version when left out, and written as unchanged when the older
      // version's are; they are not, and no blob is unchanged.
      const bool may_blank = !(nested && status == kStatusModified);
      // So a blob may be blank but not unchanged, the nested rows of an older version likewise,
      // and those of a modified version are always written out, even with a count of 0.
      const bool may_keep = may_blank && col.field_type != kFldBlob && !(nested && status == kStatusOlder);
      if (may_blank && c_.OneIn(6)) {
        value.state = ValueState::kBlank;
      } else if (may_keep && c_.OneIn(10)) {
        value.state = ValueState::kUnchanged;
      } else if (nested) {
        const uint32_t count = c_.Below(limits_.max_nested_rows + 1);
        for (uint32_t i = 0; i < count; ++i)
          value.rows.push_back(Row(*col.nested, c_.OneIn(5) ? kStatusInserted : 0, depth + 1));
        // A deleted record without nested rows keeps them unchanged.
        if (count == 0 && status == kStatusDeleted) value.state = ValueState::kUnchanged;
      } else {
        value.bytes = Value(col);
      }
      row.values.push_back(std::move(value));
    }
    return row;
  }

  Choices& c_;
  ModelLimits limits_;
  uint32_t columns_ = 0;
};

// Columns of a level counted as a packet counts them: nested ones with all
// the columns below them.
uint32_t CountColumns(const ModelTable& table) {
  // A level with one plain column and a nested one holding three counts 1 + (1 + 3) = 5.
  uint32_t count = 0;
  for (const ModelColumn& col : table.columns) count += 1 + (col.nested ? CountColumns(*col.nested) : 0);
  return count;
}

void WriteColumns(const ModelTable& table, PacketScript* s) {
  for (const ModelColumn& col : table.columns) {
    // The low half holds the number of columns below: three give 0x50E0003. The count has to fit
    // those 16 bits, or it would alter the type itself.
    const uint32_t type_word = col.nested ? 0x50E0000u | CountColumns(*col.nested) : col.type_word;
    s->Column(col.name, type_word, col.attributes);
    // The field parameters a dataset writes, in its order.
    if (!col.sub_type.empty()) s->ColumnParam("SUBTYPE", 0x490002, SubTypeValue(col.sub_type));
    if (col.scale != 0) s->ColumnParam("DECIMALS", 0x20002, Bytes(col.scale));
    // The type words of these columns give a prefix or storage size, not the declared width, so
    // the width goes in a parameter.
    switch (col.field_type) {
      case kFldZString:
      case kFldVarBytes:
      case kFldWideString:
      case kFldBcd:
      case kFldFmtBcd: s->ColumnParam("WIDTH", 0x20002, Bytes(col.width)); break;
      default: break;
    }
    if (col.nested) {
      // Nested columns come straight after their parent's parameters and end with their own
      // CloseLevel. The top level is left open for BinaryScript, which may still add the change
      // log.
      WriteColumns(*col.nested, s);
      s->CloseLevel();
    }
  }
}

void WriteRows(const ModelTable& table, const std::vector<ModelRow>& rows, PacketScript* s) {
  for (const ModelRow& row : rows) {
    s->Row(row.status);
    for (size_t i = 0; i < row.values.size(); ++i) {
      const ModelValue& value = row.values[i];
      if (value.state == ValueState::kBlank) {
        s->Blank();
      } else if (value.state == ValueState::kUnchanged) {
        s->Unchanged();
      } else if (table.columns[i].nested) {
        const auto count = static_cast<int32_t>(value.rows.size());
        // The count comes first and the nested rows follow in place, before the next column of the
        // outer row.
        s->NestedCount(count, count);
        WriteRows(*table.columns[i].nested, value.rows, s);
      } else {
        s->Value(value.bytes);
      }
    }
  }
}

// XML columns: read from attributes; booleans "boolean" (2 bytes);
// varying bytes without sub-type fixed bytes.
void XmlColumns(ModelTable* table) {
  for (ModelColumn& col : table->columns) {
    col.attributes |= kAttrXmlAttribute;
    if (col.field_type == kFldBool8 || col.field_type == kFldBool32) {
      col.field_type = kFldBool;
      col.type_word = 0x30002;
    } else if (col.field_type == kFldVarBytes) {
      col.field_type = kFldBytes;
      // A fixed type carries its size in the type word, so the declared width moves there from the
      // WIDTH parameter.
      col.type_word = 0xB0000u | col.width;
    }
    if (col.nested) {
      // Copying a model copies only the pointer to a nested table. Without a copy of its own, the
      // changes would reach the source model, whose original types XmlRows still needs.
      col.nested = std::make_shared<ModelTable>(*col.nested);
      XmlColumns(col.nested.get());
    }
  }
}

// `before` is the table as it was before XmlColumns: afterwards booleans of 1 and 4 bytes, and
// varying bytes, could no longer be told apart from their replacements.
void XmlRows(const ModelTable& before, std::vector<ModelRow>* rows) {
  for (ModelRow& row : *rows) {
    for (size_t i = 0; i < row.values.size(); ++i) {
      ModelValue& value = row.values[i];
      const ModelColumn& col = before.columns[i];
      if (value.state == ValueState::kUnchanged) value.state = ValueState::kBlank;
      if (value.state != ValueState::kValue) continue;
      // The first byte is the low one and holds the 0 or 1, so 01 00 00 00 becomes 01 00.
      if (col.field_type == kFldBool8 || col.field_type == kFldBool32) value.bytes = Bytes<uint16_t>(value.bytes[0]);
      // Short values are filled with zeros: three bytes in a column of width 5 gain two.
      if (col.field_type == kFldVarBytes) value.bytes = Padded(value.bytes, col.width);
      if (col.nested) XmlRows(*col.nested, &value.rows);
    }
  }
}

}  // namespace

DatasetModel RandomDataset(Choices& choices, const ModelLimits& limits) { return Generator(choices, limits).Dataset(); }

// The order is fixed: columns, then dataset parameters, then the close of the top level, then
// rows.
PacketScript BinaryScript(const DatasetModel& model) {
  PacketScript s;
  WriteColumns(model.table, &s);
  if (!model.change_log.empty()) {
    // The array starts with its count of numbers, not of entries: two changes give 6.
    std::vector<uint8_t> log = Bytes(static_cast<uint32_t>(3 * model.change_log.size()));
    for (const ModelChange& e : model.change_log)
      log = Cat(Cat(Cat(log, Bytes(e.record)), Bytes(e.older)), Bytes(e.kind));
    s.DatasetParam("CHANGE_LOG", 0x820004, log);
  }
  s.CloseLevel();
  WriteRows(model.table, model.rows, &s);
  return s;
}

DatasetModel AfterXml(const DatasetModel& model) {
  DatasetModel after = model;
  XmlColumns(&after.table);
  // Must run before the loop below, which looks for blank blobs in the converted rows. It takes
  // the column types from `model`, not from the changed copy.
  XmlRows(model.table, &after.rows);
  // A blob left out of a modified record is its older version's: the same
  // blob, written as unchanged, unless that one is blank.
  for (const ModelChange& e : model.change_log) {
    // Other entries have 0 as their older record, and subtracting 1 from that would index far
    // outside the rows.
    if (e.kind != kChangeModify) continue;
    ModelRow& row = after.rows[e.record - 1];
    const ModelRow& older = model.rows[e.older - 1];
    for (size_t i = 0; i < row.values.size(); ++i)
      if (model.table.columns[i].field_type == kFldBlob && row.values[i].state == ValueState::kBlank)
        row.values[i].state = older.values[i].state == ValueState::kValue ? ValueState::kUnchanged : ValueState::kBlank;
  }
  return after;
}

namespace {

// Tells whether each varying-bytes value, at any depth, is as long as its column allows. Blank and
// unchanged fields do not count against it.
bool VaryingBytesFill(const ModelTable& table, const std::vector<ModelRow>& rows) {
  for (const ModelRow& row : rows) {
    for (size_t i = 0; i < row.values.size(); ++i) {
      const ModelColumn& col = table.columns[i];
      const ModelValue& value = row.values[i];
      if (value.state != ValueState::kValue) continue;
      if (col.field_type == kFldVarBytes && value.bytes.size() != col.width) return false;
      if (col.nested && !VaryingBytesFill(*col.nested, value.rows)) return false;
    }
  }
  return true;
}

}  // namespace

// XmlRows pads short varying bytes to the column width, so a model holding one would come back
// with different bytes.
bool XmlSavesAlike(const DatasetModel& model) { return VaryingBytesFill(model.table, model.rows); }

}  // namespace tabulon::testing
