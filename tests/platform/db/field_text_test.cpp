// Field objects per engine field type: class and framework type, texts of
// stored values and of blanks, setting text and the conversion errors, the
// typed accessors, the text-reading event.
#include <gtest/gtest.h>

#include "tests/support/qt/qt_print.h"

#include <cstdint>
#include <cstring>
#include <functional>

#include "tabulon/engine/type_words.h"
#include "platform/db/bcd_fields.h"
#include "platform/db/binary_fields.h"
#include "platform/db/blob_fields.h"
#include "platform/db/boolean_field.h"
#include "platform/db/date_time_fields.h"
#include "platform/db/float_fields.h"
#include "platform/db/integer_fields.h"
#include "platform/db/object_fields.h"
#include "platform/db/string_fields.h"
#include "tests/support/db/memory_data_set.h"

namespace tabulon::db {
namespace {

namespace e = tabulon::engine;
using testing::FieldDesc;
using testing::TMemoryDataSet;
using Put = std::function<void(TMemoryDataSet&)>;

// A dataset of one field whose first record holds what `put` writes and
// whose second record is blank.
std::unique_ptr<TMemoryDataSet> OneField(const DSFLDDesc& desc, const Put& put) {
  auto ds = std::make_unique<TMemoryDataSet>(std::vector<DSFLDDesc>{desc});
  ds->AddRow();
  ds->AddRow();
  // Values are written before Open, straight into the records. An empty Put leaves both records
  // blank, which the tests that write through the field start from.
  if (put) put(*ds);
  ds->Open();
  return ds;
}

// T sets how many bytes PutValue writes, so the caller must name the type the engine stores, such
// as uint16_t for kFldBool but uint8_t for kFldBool8.
template <typename T>
Put Value(T v) {
  return [v](TMemoryDataSet& ds) { ds.PutValue<T>(0, 1, v); };
}
// For raw slots such as BCD, time stamps and byte fields. Put receives a pointer without a length,
// so the bytes are extended with zeros to 64; otherwise a short list could be read past its end.
Put Bytes(std::vector<uint8_t> bytes) {
  return [bytes](TMemoryDataSet& ds) {
    std::vector<uint8_t> padded(bytes);
    padded.resize(64, 0);
    ds.Put(0, 1, padded.data());
  };
}
// Only the pointer is kept, so the text must outlive the Put; the tables pass string literals.
Put Text(const char* bytes) {
  return [bytes](TMemoryDataSet& ds) { ds.PutString(0, 1, bytes); };
}
Put Blob(QByteArray bytes) {
  return [bytes](TMemoryDataSet& ds) { ds.PutBlob(0, 1, bytes); };
}

// One engine type with its expected field. display and blank_display are DisplayText on the filled
// and the blank record, as_string is AsString on the filled one. They differ where a field shows a
// placeholder or a fixed form: a memo shows (MEMO) but reads as its content, and money shows 12,50
// but reads as 12,5.
struct TextCase {
  const char* label;
  DSFLDDesc desc;
  Put put;
  TFieldType type;
  std::function<bool(const TField*)> is_class;
  const char* display;  // UTF-8
  const char* as_string;
  const char* blank_display;
  vcl::TAlignment alignment;
};

// The cast also accepts classes derived from C, so a match alone does not pin the exact class; the
// DataType check beside it narrows the case.
template <typename C>
std::function<bool(const TField*)> Is() {
  return [](const TField* f) { return dynamic_cast<const C*>(f) != nullptr; };
}

constexpr auto kLeft = vcl::TAlignment::taLeftJustify;
constexpr auto kRight = vcl::TAlignment::taRightJustify;

// Builds the 20-byte slot: six 16-bit parts from year to second (12 bytes), a 32-bit fraction at
// 12, then the offset's hours and minutes as two 16-bit numbers at 16.
std::vector<uint8_t> SqlStamp(bool offset) {
  std::vector<uint8_t> b(20, 0);
  const uint16_t parts[] = {1999, 12, 31, 23, 59, 59};
  std::memcpy(b.data(), parts, sizeof parts);
  // A fraction that is not zero shows that the texts stop at whole seconds.
  const uint32_t fraction = 250;
  std::memcpy(b.data() + 12, &fraction, 4);
  // Without an offset the last four bytes stay zero. With {3, 0} the text ends in +03:00.
  if (offset) {
    const int16_t off[] = {3, 0};
    std::memcpy(b.data() + 16, off, 4);
  }
  return b;
}

const std::vector<TextCase>& TextCases() {
  // Built on the first call and then shared. The fifth FieldDesc argument selects the variant: 21
  // makes a float ftCurrency, and for kFldBlob 22 gives ftMemo, 23 ftBlob and 26 ftGraphic. Signed
  // and unsigned 64-bit columns both map to ftLargeint. A date-time is the day times 86400000 plus
  // the milliseconds of the day; the extra 789 ms do not show in 12:34:56.
  static const std::vector<TextCase> cases = {
      {"ansi string", FieldDesc("S", e::kFldZString, 10), Text("\xCF\xF0\xE8\xE2\xE5\xF2"), TFieldType::ftString,
       Is<TStringField>(), "Привет", "Привет", "", kLeft},
      {"fixed char", FieldDesc("S", e::kFldZString, 4, 0, 31), Text("AB"), TFieldType::ftFixedChar, Is<TStringField>(),
       "AB", "AB", "", kLeft},
      {"wide string", FieldDesc("W", e::kFldWideString, 20),
       [](TMemoryDataSet& ds) { ds.PutWide(0, 1, QStringLiteral("Заметка")); }, TFieldType::ftWideString,
       Is<TWideStringField>(), "Заметка", "Заметка", "", kLeft},
      {"i8", FieldDesc("N", e::kFldInt8), Value<int8_t>(-5), TFieldType::ftShortint, Is<TShortintField>(), "-5", "-5",
       "", kRight},
      {"u8", FieldDesc("N", e::kFldUInt8), Value<uint8_t>(200), TFieldType::ftByte, Is<TByteField>(), "200", "200", "",
       kRight},
      {"i16", FieldDesc("N", e::kFldInt16), Value<int16_t>(-32768), TFieldType::ftSmallint, Is<TSmallintField>(),
       "-32768", "-32768", "", kRight},
      {"u16", FieldDesc("N", e::kFldUInt16), Value<uint16_t>(65535), TFieldType::ftWord, Is<TWordField>(), "65535",
       "65535", "", kRight},
      {"autoinc", FieldDesc("N", e::kFldInt32, 0, 0, 29), Value<int32_t>(42), TFieldType::ftAutoInc,
       Is<TAutoIncField>(), "42", "42", "", kRight},
      {"u32", FieldDesc("N", e::kFldUInt32), Value<uint32_t>(4000000000u), TFieldType::ftLongWord, Is<TLongWordField>(),
       "4000000000", "4000000000", "", kRight},
      {"i64", FieldDesc("N", e::kFldInt64), Value<int64_t>(-9000000000LL), TFieldType::ftLargeint, Is<TLargeintField>(),
       "-9000000000", "-9000000000", "", kRight},
      {"u64", FieldDesc("N", e::kFldUInt64), Value<uint64_t>(18446744073709551615ULL), TFieldType::ftLargeint,
       Is<TLargeintField>(), "18446744073709551615", "18446744073709551615", "", kRight},
      {"float", FieldDesc("F", e::kFldFloat), Value<double>(1234.5), TFieldType::ftFloat, Is<TFloatField>(), "1234,5",
       "1234,5", "", kRight},
      {"float exponent", FieldDesc("F", e::kFldFloat), Value<double>(-1.5e-7), TFieldType::ftFloat, Is<TFloatField>(),
       "-1,5E-7", "-1,5E-7", "", kRight},
      {"money", FieldDesc("F", e::kFldFloat, 0, 0, 21), Value<double>(12.5), TFieldType::ftCurrency,
       Is<TCurrencyField>(), "12,50", "12,5", "", kRight},
      {"extended", FieldDesc("F", e::kFldFloatIeee),
       [](TMemoryDataSet& ds) {
         // Relies on a platform whose long double is the 80-bit format. Only its 10 value bytes
         // are copied; the rest of its storage is padding.
         const long double v = 0.1L;
         uint8_t b[16] = {};
         std::memcpy(b, &v, 10);
         ds.Put(0, 1, b);
       },
       TFieldType::ftExtended, Is<TExtendedField>(), "0,1", "0,1", "", kRight},
      {"single", FieldDesc("F", e::kFldSingle), Value<float>(0.1f), TFieldType::ftSingle, Is<TSingleField>(), "0,1",
       "0,1", "", kRight},
      {"bcd", FieldDesc("B", e::kFldBcd, 10, 2), Bytes({10, 0x82, 0x00, 0x00, 0x01, 0x23, 0x45}), TFieldType::ftBCD,
       Is<TBCDField>(), "-123,45", "-123,45", "", kRight},
      {"fmt bcd: the display shows every decimal of the scale", FieldDesc("B", e::kFldFmtBcd, 5, 3),
       Bytes({5, 3, 0x01, 0x50, 0x00}), TFieldType::ftFMTBcd, Is<TFMTBCDField>(), "1,500", "1,5", "", kRight},
      {"bcd money of scale 1: at least two decimals", FieldDesc("B", e::kFldBcd, 10, 1, 21),
       Bytes({10, 1, 0x00, 0x00, 0x00, 0x01, 0x25}), TFieldType::ftBCD, Is<TBCDField>(), "12,50", "12,5", "", kRight},
      {"bcd of scale 0", FieldDesc("B", e::kFldBcd, 4, 0), Bytes({4, 0, 0x00, 0x42}), TFieldType::ftBCD,
       Is<TBCDField>(), "42", "42", "", kRight},
      {"date", FieldDesc("D", e::kFldDate), Value<int32_t>(730120), TFieldType::ftDate, Is<TDateField>(), "01.01.2000",
       "01.01.2000", "", kLeft},
      {"time", FieldDesc("T", e::kFldTime), Value<int32_t>((9 * 3600 + 5 * 60) * 1000), TFieldType::ftTime,
       Is<TTimeField>(), "9:05:00", "9:05:00", "", kLeft},
      {"date-time", FieldDesc("T", e::kFldTimeStamp),
       Value<double>(730120.0 * 86400000.0 + (12 * 3600 + 34 * 60 + 56) * 1000.0 + 789), TFieldType::ftDateTime,
       Is<TDateTimeField>(), "01.01.2000 12:34:56", "01.01.2000 12:34:56", "", kLeft},
      {"date-time at midnight", FieldDesc("T", e::kFldTimeStamp), Value<double>(730120.0 * 86400000.0),
       TFieldType::ftDateTime, Is<TDateTimeField>(), "01.01.2000", "01.01.2000", "", kLeft},
      {"sql time stamp", FieldDesc("T", e::kFldDateTime), Bytes(SqlStamp(false)), TFieldType::ftTimeStamp,
       Is<TSQLTimeStampField>(), "31.12.1999 23:59:59", "31.12.1999 23:59:59", "", kLeft},
      {"sql time stamp with offset", FieldDesc("T", e::kFldDateTimeOffset), Bytes(SqlStamp(true)),
       TFieldType::ftTimeStampOffset, Is<TSQLTimeStampOffsetField>(), "31.12.1999 23:59:59 +03:00",
       "31.12.1999 23:59:59 +03:00", "", kLeft},
      {"boolean", FieldDesc("L", e::kFldBool), Value<uint16_t>(1), TFieldType::ftBoolean, Is<TBooleanField>(), "True",
       "True", "", kLeft},
      {"boolean 1 byte", FieldDesc("L", e::kFldBool8), Value<uint8_t>(0), TFieldType::ftBoolean, Is<TBooleanField>(),
       "False", "False", "", kLeft},
      {"boolean 4 bytes", FieldDesc("L", e::kFldBool32), Value<uint32_t>(7), TFieldType::ftBoolean, Is<TBooleanField>(),
       "True", "True", "", kLeft},
      {"bytes", FieldDesc("X", e::kFldBytes, 4), Bytes({0xDE, 0xAD, 0xBE, 0xEF}), TFieldType::ftBytes,
       Is<TBytesField>(), "DEADBEEF", "DEADBEEF", "", kLeft},
      {"varbytes", FieldDesc("X", e::kFldVarBytes, 8), Bytes({2, 0, 0x01, 0x02}), TFieldType::ftVarBytes,
       Is<TVarBytesField>(), "0102", "0102", "", kLeft},
      {"memo", FieldDesc("M", e::kFldBlob, 0, 0, 22), Blob("\xCC\xE8\xF0"), TFieldType::ftMemo, Is<TMemoField>(),
       "(MEMO)", "Мир", "(memo)", kLeft},
      {"formatted memo", FieldDesc("M", e::kFldBlob, 0, 0, 24), Blob("rtf"), TFieldType::ftFmtMemo, Is<TMemoField>(),
       "(MEMO)", "rtf", "(memo)", kLeft},
      {"wide memo", FieldDesc("M", e::kFldBlob, 0, 0, 32), Blob(QByteArray("A\0B\0", 4)), TFieldType::ftWideMemo,
       Is<TMemoField>(), "(WIDEMEMO)", "AB", "(widememo)", kLeft},
      {"graphic", FieldDesc("G", e::kFldBlob, 0, 0, 26), Blob("GIF"), TFieldType::ftGraphic, Is<TGraphicField>(),
       "(GRAPHIC)", "GIF", "(graphic)", kLeft},
      {"blob", FieldDesc("G", e::kFldBlob, 0, 0, 23), Blob("xy"), TFieldType::ftBlob, Is<TBlobField>(), "(BLOB)", "xy",
       "(blob)", kLeft},
      {"nested dataset", FieldDesc("N", e::kFldTable, 2), Value<int32_t>(1), TFieldType::ftDataSet, Is<TDataSetField>(),
       "(DATASET)", "(DATASET)", "(dataset)", kLeft},
  };
  return cases;
}

TEST(FieldTextTest, EachEngineTypeHasItsFieldClassAndTexts) {
  for (const TextCase& c : TextCases()) {
    SCOPED_TRACE(c.label);
    auto ds = OneField(c.desc, c.put);
    // Fatal, because the next line takes field 0 without a further check.
    ASSERT_EQ(ds->Fields().Count(), 1);
    TField* f = ds->Fields()[0];
    EXPECT_EQ(f->DataType(), c.type);
    EXPECT_TRUE(c.is_class(f));
    EXPECT_EQ(f->Alignment(), c.alignment);
    EXPECT_FALSE(f->IsNull());
    EXPECT_EQ(f->DisplayText(), QString::fromUtf8(c.display));
    EXPECT_EQ(f->AsString(), QString::fromUtf8(c.as_string));
    // The field object reads whatever record is current, so f needs no new lookup after the move
    // to the blank record.
    ds->Next();
    EXPECT_TRUE(f->IsNull());
    EXPECT_EQ(f->DisplayText(), QString::fromUtf8(c.blank_display));
  }
}

// DisplayWidth of a number field is the length of the widest text a value
// of its type has, so a column of that many characters shows any value.
TEST(FieldTextTest, NumberFieldsAreAsWideAsTheWidestValueOfTheirType) {
  // Each case stores a value whose text is as long as the type allows, usually the negative
  // extreme. For BCD(10, 2) that is a sign, eight digits, a comma and two decimals, 12 characters.
  // Money of scale 0 still shows two decimals, so four digits need 8.
  const struct {
    const char* label;
    DSFLDDesc desc;
    Put widest;
    const char* text;
  } cases[] = {
      {"i8", FieldDesc("N", e::kFldInt8), Value<int8_t>(-128), "-128"},
      {"u8", FieldDesc("N", e::kFldUInt8), Value<uint8_t>(255), "255"},
      {"i16", FieldDesc("N", e::kFldInt16), Value<int16_t>(-32768), "-32768"},
      {"u16", FieldDesc("N", e::kFldUInt16), Value<uint16_t>(65535), "65535"},
      {"i32", FieldDesc("N", e::kFldInt32), Value<int32_t>(INT32_MIN), "-2147483648"},
      {"autoinc", FieldDesc("N", e::kFldInt32, 0, 0, 29), Value<int32_t>(INT32_MIN), "-2147483648"},
      {"u32", FieldDesc("N", e::kFldUInt32), Value<uint32_t>(UINT32_MAX), "4294967295"},
      {"i64", FieldDesc("N", e::kFldInt64), Value<int64_t>(INT64_MIN), "-9223372036854775808"},
      {"u64", FieldDesc("N", e::kFldUInt64), Value<uint64_t>(UINT64_MAX), "18446744073709551615"},
      {"float", FieldDesc("F", e::kFldFloat), Value<double>(-1.23456789012345e-300), "-1,23456789012345E-300"},
      {"extended", FieldDesc("F", e::kFldFloatIeee),
       [](TMemoryDataSet& ds) {
         // Fifteen significant digits, a sign and a three-digit negative exponent make 22
         // characters, the same width as for a double.
         const long double v = -1.23456789012345e-300L;
         uint8_t b[16] = {};
         std::memcpy(b, &v, 10);
         ds.Put(0, 1, b);
       },
       "-1,23456789012345E-300"},
      {"single", FieldDesc("F", e::kFldSingle), Value<float>(-1.234567e-38f), "-1,234567E-38"},
      {"bcd", FieldDesc("B", e::kFldBcd, 10, 2), Bytes({10, 0x82, 0x99, 0x99, 0x99, 0x99, 0x99}), "-99999999,99"},
      {"bcd money of scale 0", FieldDesc("B", e::kFldBcd, 4, 0, 21), Bytes({4, 0x80, 0x99, 0x99}), "-9999,00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto ds = OneField(c.desc, c.widest);
    const TField* f = ds->Fields()[0];
    EXPECT_EQ(f->DisplayText(), QString::fromUtf8(c.text));
    // strlen counts bytes, which equals the number of characters only because these texts are
    // plain ASCII.
    EXPECT_EQ(f->DisplayWidth(), static_cast<int>(std::strlen(c.text)));
  }
}

TEST(FieldTextTest, AdtAndArrayFieldsArePlaceholdersBeforeTheirChildren) {
  // Children are listed as columns of their own right after the parent. They count in FieldNo too,
  // so STREET is 2.
  TMemoryDataSet ds({FieldDesc("ADDR", e::kFldAdt, 1, 1), FieldDesc("STREET", e::kFldZString, 10),
                     FieldDesc("TAGS", e::kFldArray, 1, 1), FieldDesc("TAGS[0]", e::kFldInt32)});
  ds.AddRow();
  // Without this call ADDR would be blank and show its lower-case placeholder, as TAGS does below.
  ds.Put(0, 1, "");  // the ADT itself is present
  ds.PutString(0, 2, "Main");
  ds.Open();
  ASSERT_EQ(ds.Fields().Count(), 4);
  EXPECT_NE(dynamic_cast<TADTField*>(ds.Fields()[0]), nullptr);
  EXPECT_EQ(ds.Fields()[0]->DisplayText(), "(ADT)");
  EXPECT_EQ(ds.Fields()[1]->AsString(), "Main");
  EXPECT_EQ(ds.Fields()[1]->FieldNo(), 2);
  EXPECT_EQ(ds.Fields()[2]->DisplayText(), "(array)");  // blank
  EXPECT_EQ(ds.Fields()[3]->FieldName(), "TAGS[0]");
}

// One text to set and one of three outcomes: null means SetAsString raises, an empty text means
// the field ends up null, and anything else is the text read back.
struct SetCase {
  const char* label;
  DSFLDDesc desc;
  const char* input;     // UTF-8
  const char* expected;  // AsString after the post; nullptr: raises EDatabaseError
};

TEST(FieldTextTest, SettingTextStoresTheValueOrRaises) {
  // Values that cannot be held raise, but some excess is cut: "12,345" at scale 2 gives 12,34
  // without rounding, while nine integer digits do not fit the eight that BCD(10, 2) leaves. Short
  // bytes are filled with zeros, 0a0B becoming 0A0B00. A wide string's size counts bytes, two per
  // character here, so size 6 keeps three letters. The two-digit year 49 reads as 2049.
  const SetCase cases[] = {
      {"integer with blanks", FieldDesc("N", e::kFldInt32), " 42 ", "42"},
      {"integer not a number", FieldDesc("N", e::kFldInt32), "4x", nullptr},
      {"smallint out of range", FieldDesc("N", e::kFldInt16), "40000", nullptr},
      {"byte below range", FieldDesc("N", e::kFldUInt8), "-1", nullptr},
      {"empty integer is blank", FieldDesc("N", e::kFldInt32), "", ""},
      {"float comma", FieldDesc("F", e::kFldFloat), "1,5", "1,5"},
      {"float point and exponent", FieldDesc("F", e::kFldFloat), "1.5e3", "1500"},
      {"float junk", FieldDesc("F", e::kFldFloat), "1,5,6", nullptr},
      {"bcd drops extra decimals", FieldDesc("B", e::kFldBcd, 10, 2), "12,345", "12,34"},
      {"bcd negative", FieldDesc("B", e::kFldBcd, 10, 2), "-0.5", "-0,5"},
      {"bcd integer part too long", FieldDesc("B", e::kFldBcd, 10, 2), "123456789", nullptr},
      {"date", FieldDesc("D", e::kFldDate), "5.3.2024", "05.03.2024"},
      {"date two-digit year", FieldDesc("D", e::kFldDate), "01/02/49", "01.02.2049"},
      {"date that does not exist", FieldDesc("D", e::kFldDate), "29.02.2023", nullptr},
      {"date with a time", FieldDesc("D", e::kFldDate), "01.01.2020 10:00", nullptr},
      {"time without seconds", FieldDesc("T", e::kFldTime), "7:08", "7:08:00"},
      {"time past midnight", FieldDesc("T", e::kFldTime), "24:00", nullptr},
      {"date-time", FieldDesc("T", e::kFldTimeStamp), "01.02.2003 4:05:06", "01.02.2003 4:05:06"},
      {"sql time stamp", FieldDesc("T", e::kFldDateTime), "01.02.2003 4:05:06.5", "01.02.2003 4:05:06"},
      {"sql time stamp with offset", FieldDesc("T", e::kFldDateTimeOffset), "01.01.2020 10:00:00 -05:30",
       "01.01.2020 10:00:00 -05:30"},
      {"boolean prefix", FieldDesc("L", e::kFldBool), "f", "False"},
      {"boolean junk", FieldDesc("L", e::kFldBool), "maybe", nullptr},
      {"bytes padded", FieldDesc("X", e::kFldBytes, 3), "0a0B", "0A0B00"},
      {"bytes not hex", FieldDesc("X", e::kFldBytes, 3), "0g", nullptr},
      {"varbytes cut to size", FieldDesc("X", e::kFldVarBytes, 2), "010203", "0102"},
      {"string cut to size", FieldDesc("S", e::kFldZString, 3), "Привет", "При"},
      {"wide string cut to size", FieldDesc("W", e::kFldWideString, 6), "Заметка", "Зам"},
      {"memo", FieldDesc("M", e::kFldBlob, 0, 0, 22), "Строка", "Строка"},
      {"wide memo", FieldDesc("M", e::kFldBlob, 0, 0, 32), "Ωμέγα", "Ωμέγα"},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.label);
    auto ds = OneField(c.desc, {});
    TField& f = *ds->Fields()[0];
    // Setting a field outside an edit state raises the same exception type, so without this the
    // failing cases would pass for the wrong reason.
    ds->Edit();
    if (c.expected == nullptr) {
      // The error must come from setting the text itself, not from a later Post.
      EXPECT_THROW(f.SetAsString(QString::fromUtf8(c.input)), EDatabaseError);
      continue;
    }
    f.SetAsString(QString::fromUtf8(c.input));
    ds->Post();
    EXPECT_EQ(f.AsString(), QString::fromUtf8(c.expected));
    // The empty text doubles as the mark for a blank: setting "" must store null.
    EXPECT_EQ(f.IsNull(), *c.expected == '\0');
    // Stored in the records, not only in the buffer.
    ds->Close();
    // Close destroys the default fields, so f is not used from here on and the field is looked up
    // anew. The reopened dataset stands on its first record, the one that was edited.
    ds->Open();
    EXPECT_EQ(ds->Fields()[0]->AsString(), QString::fromUtf8(c.expected));
  }
}

TEST(FieldTextTest, TypedAccessorsConvert) {
  TMemoryDataSet ds({FieldDesc("F", e::kFldFloat), FieldDesc("S", e::kFldZString, 20), FieldDesc("D", e::kFldDate),
                     FieldDesc("T", e::kFldTimeStamp), FieldDesc("B", e::kFldBcd, 10, 2),
                     FieldDesc("N", e::kFldInt64)});
  ds.AddRow();
  ds.PutValue<double>(0, 1, 2.5);
  ds.PutString(0, 2, "Yes");
  // Day 693594 is 30 December 1899, where date-times count from, so the next day reads as 1.0.
  ds.PutValue<int32_t>(0, 3, 693594 + 1);                            // 31 December 1899
  // One day before that date plus 6 hours, which reads as -1.25: -1 for the day and .25 for the
  // time.
  ds.PutValue<double>(0, 4, 693593.0 * 86400000.0 + 6 * 3600000.0);  // 29 December 1899 6:00
  // Column 5, the BCD field B, is left blank until SetAsFloat fills it below.
  ds.PutValue<int64_t>(0, 6, 5000000000LL);
  ds.Open();
  EXPECT_EQ(ds.FieldByName("F").AsInteger(), 2);  // halves to even
  // "Yes" is accepted as a boolean, but the same text is no integer, so AsInteger raises.
  EXPECT_TRUE(ds.FieldByName("S").AsBoolean());
  EXPECT_THROW(ds.FieldByName("S").AsInteger(), EDatabaseError);
  EXPECT_DOUBLE_EQ(ds.FieldByName("D").AsDateTime(), 1.0);
  EXPECT_DOUBLE_EQ(ds.FieldByName("T").AsDateTime(), -1.25);  // before the epoch the time counts away from zero
  // 5000000000 is above the 32-bit limit of 2147483647. AsInteger raises instead of cutting the
  // value; AsLargeInt returns it whole.
  EXPECT_THROW(ds.FieldByName("N").AsInteger(), EDatabaseError);
  EXPECT_EQ(ds.FieldByName("N").AsLargeInt(), 5000000000LL);
  EXPECT_THROW(ds.FieldByName("D").AsBoolean(), EDatabaseError);

  ds.Edit();
  ds.FieldByName("T").SetAsDateTime(-1.25);
  // The stored double is about 2.67499999, so rounding to two decimals gives 2,67 and not 2,68.
  ds.FieldByName("B").SetAsFloat(2.675);  // the double just below 2.675
  // The year 1 is read as a two-digit year, giving 2001.
  ds.FieldByName("D").SetAsString(QStringLiteral("1.1.1"));
  // The number is stored as text with a decimal comma, and AsFloat below reads that form back.
  ds.FieldByName("S").SetAsFloat(0.25);
  ds.Post();
  EXPECT_EQ(ds.FieldByName("T").AsString(), "29.12.1899 6:00:00");
  EXPECT_EQ(ds.FieldByName("B").AsString(), "2,67");
  EXPECT_EQ(ds.FieldByName("D").AsString(), "01.01.2001");
  EXPECT_EQ(ds.FieldByName("S").AsString(), "0,25");
  EXPECT_DOUBLE_EQ(ds.FieldByName("S").AsFloat(), 0.25);
}

TEST(FieldTextTest, WritesNeedAnEditStateAndAWritableField) {
  auto ds = OneField(FieldDesc("N", e::kFldInt32, 0, 0, 0, 2 /* read-only */), Value<int32_t>(1));
  TField& f = *ds->Fields()[0];
  EXPECT_TRUE(f.ReadOnly());
  EXPECT_FALSE(f.CanModify());
  // The dataset itself may be edited; it is the field's read-only attribute that makes the write
  // raise.
  ds->Edit();
  EXPECT_THROW(f.SetAsInteger(2), EDatabaseError);
  ds->Cancel();

  auto writable = OneField(FieldDesc("N", e::kFldInt32), Value<int32_t>(1));
  TField& w = *writable->Fields()[0];
  // Here the field is writable, but the dataset is only browsing, so the write raises as well.
  EXPECT_THROW(w.SetAsInteger(2), EDatabaseError);  // browsing
  writable->Edit();
  // Clear is a write like any other and needs the edit state. The null must hold in the edited
  // record and again after Post.
  w.Clear();
  EXPECT_TRUE(w.IsNull());
  writable->Post();
  EXPECT_TRUE(w.IsNull());
}

TEST(FieldTextTest, TheTextEventReplacesTextAndDisplayText) {
  auto ds = OneField(FieldDesc("M", e::kFldBlob, 0, 0, 22), Blob("long text"));
  TField& memo = *ds->Fields()[0];
  std::vector<bool> asked;
  // The flag tells which text is wanted: true from DisplayText, false from Text. Calling AsString
  // inside the handler does not raise the event again, as the two entries in asked show. Without a
  // handler this memo would display (MEMO).
  memo.OnGetText = [&asked](TField& sender, QString& text, bool display_text) {
    asked.push_back(display_text);
    text = sender.AsString();
  };
  EXPECT_EQ(memo.DisplayText(), "long text");
  EXPECT_EQ(memo.Text(), "long text");
  EXPECT_EQ(asked, (std::vector<bool>{true, false}));
}

TEST(FieldTextTest, PresentationDefaultsFollowTheDescriptor) {
  // Attribute bit 1 hides the field and bit 4 makes it required. The other columns set neither.
  TMemoryDataSet ds({FieldDesc("HIDDEN", e::kFldInt32, 0, 0, 0, 1), FieldDesc("NAME", e::kFldZString, 25, 0, 0, 4),
                     FieldDesc("AMOUNT", e::kFldBcd, 12, 3), FieldDesc("W", e::kFldWideString, 30)});
  ds.Open();
  TField& hidden = ds.FieldByName("hidden");  // names are found in any letter case
  EXPECT_FALSE(hidden.Visible());
  // Eleven characters hold -2147483648, the widest 32-bit value.
  EXPECT_EQ(hidden.DisplayWidth(), 11);
  TField& name = ds.FieldByName("NAME");
  EXPECT_TRUE(name.Required());
  EXPECT_EQ(name.Size(), 25);
  // A string field is as wide as its size, and its label falls back to the field name until one is
  // set.
  EXPECT_EQ(name.DisplayWidth(), 25);
  EXPECT_EQ(name.DisplayLabel(), "NAME");
  name.SetDisplayLabel(QStringLiteral("Имя"));
  EXPECT_EQ(name.DisplayLabel(), "Имя");
  // The cast to a reference throws if the field is of another class, which fails the test at once.
  // Size is the scale here, not a length.
  auto& amount = dynamic_cast<TBCDField&>(ds.FieldByName("AMOUNT"));
  EXPECT_EQ(amount.Precision(), 12);
  EXPECT_EQ(amount.Size(), 3);
  // The descriptor gives 30 bytes and Size counts characters of two bytes each, hence 15.
  EXPECT_EQ(ds.FieldByName("W").Size(), 15);
  // Index counts from 0 and FieldNo from 1, so the fourth column has 3 and 4.
  EXPECT_EQ(ds.FieldByName("W").Index(), 3);
  EXPECT_EQ(ds.FieldByName("W").FieldNo(), 4);
}

}  // namespace
}  // namespace tabulon::db
