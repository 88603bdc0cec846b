// The small helpers of the text writer and the dataset copy: splitting a
// column entry, quoting, what counts as an empty value, and the fields a
// copied structure gets under each flag.
#include <gtest/gtest.h>

#include "tabulon/engine/type_words.h"
#include "platform/db/bcd_fields.h"
#include "platform/db/client_data_set.h"
#include "platform/db/field.h"
#include "tests/support/db/memory_data_set.h"
#include "viewer/export/save_table.h"

namespace tabulon::viewer {
namespace {

namespace e = tabulon::engine;
using db::TFieldType;
using db::testing::FieldDesc;
using db::testing::TMemoryDataSet;

// Checks the export helpers one by one, mostly from tables of inputs and expected results. The two
// text helpers are called on plain strings. The emptiness check walks the two rows that TypedRows
// builds, one field per type. The last two tests work on field lists of a client dataset that is
// not opened, and the structure copy first plants a field with FindOrCreateFieldByType to see how
// an existing one is treated.
TEST(FieldSpecPartTest, SplitsAtTheLastEqualsSign) {
  // A blank title falls back to the name, so "NAME=  " gives NAME for both parts. There is no
  // fallback the other way: "=Title" has an empty name.
  const struct {
    QString entry;
    QString name;
    QString title;
  } cases[] = {
      {"NAME=Title", "NAME", "Title"},
      {" NAME = Title ", "NAME", "Title"},
      {"Cost=Price=net", "Cost=Price", "net"},
      {"NAME=", "NAME", "NAME"},
      {"NAME=  ", "NAME", "NAME"},
      {"=Title", "", "Title"},
      {"=", "", ""},
      {" NAME ", " NAME ", " NAME "},  // without "=" the entry is whole, untrimmed
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry.toStdString());
    EXPECT_EQ(GetFieldSpecPart(c.entry, true), c.name);
    EXPECT_EQ(GetFieldSpecPart(c.entry, false), c.title);
  }
}

TEST(QuoteCsvValueTest, QuotesOnlyValuesWithAQuoteOrTheDelimiter) {
  // A quote inside the value is doubled and the whole is wrapped, so a lone quote becomes four.
  // The delimiter counts as a whole string: with "||" the value "a||b|c" is quoted, but "a|b" is
  // not.
  const struct {
    QString value;
    QString delimiter;
    QString quoted;
  } cases[] = {
      {"plain", ";", "plain"},    {"", ";", ""},
      {"a;b", ";", "\"a;b\""},    {"a;b", "\t", "a;b"},
      {"a\tb", "\t", "\"a\tb\""}, {"say \"hi\"", ";", "\"say \"\"hi\"\"\""},
      {"\"", ",", "\"\"\"\""},    {"a||b|c", "||", "\"a||b|c\""},
      {"a|b", "||", "a|b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.toStdString());
    EXPECT_EQ(QuoteCsvValue(c.value, c.delimiter), c.quoted);
  }
}

// Row 1 holds each type's empty value, row 2 a non-empty one.
std::unique_ptr<TMemoryDataSet> TypedRows() {
  // The Put calls below address these fields by position from 1, so a field added in the middle
  // shifts all the numbers after it.
  auto ds = std::make_unique<TMemoryDataSet>(std::vector<DSFLDDesc>{
      FieldDesc("B", e::kFldBool), FieldDesc("I", e::kFldInt32), FieldDesc("L", e::kFldInt64),
      FieldDesc("F", e::kFldFloat), FieldDesc("N", e::kFldBcd, 10, 2), FieldDesc("D", e::kFldDate),
      FieldDesc("S", e::kFldZString, 10), FieldDesc("W", e::kFldWideString, 20), FieldDesc("X", e::kFldBlob)});
  for (int row = 0; row < 2; ++row) {
    const bool full = row == 1;
    ds->AddRow();
    ds->PutValue<uint16_t>(row, 1, full ? 1 : 0);
    ds->PutValue<int32_t>(row, 2, full ? -3 : 0);
    // The low 32 bits of 2^40 are all zero, so a check that cut the value to an int32 would
    // wrongly find it empty.
    ds->PutValue<int64_t>(row, 3, full ? int64_t{1} << 40 : 0);
    // 0.5 would become 0 if the check rounded it down to an integer.
    ds->PutValue<double>(row, 4, full ? 0.5 : 0.0);
    // The first two bytes repeat the precision 10 and scale 2 of field N. The rows differ in the
    // last byte alone.
    uint8_t bcd[7] = {10, 2, 0, 0, 0, 0, full ? uint8_t{0x10} : uint8_t{0}};
    ds->Put(row, 5, bcd);
    ds->PutValue<int32_t>(row, 6, full ? 730120 : 693594);  // 1 January 2000, or day 0 (30 December 1899)
    ds->PutString(row, 7, full ? "s" : "");
    ds->PutWide(row, 8, full ? QStringLiteral("w") : QString());
    ds->PutBlob(row, 9, full ? QByteArray("x") : QByteArray());
  }
  ds->Open();
  return ds;
}

TEST(IsFieldEmptyTest, FalseBooleansZerosAndEmptyStringsAreEmpty) {
  auto ds = TypedRows();
  // The blob is the exception: even without content it does not count as empty.
  const struct {
    const char* field;
    bool empty_in_first;
  } cases[] = {{"B", true}, {"I", true}, {"L", true}, {"F", true}, {"N", true},
               {"D", true}, {"S", true}, {"W", true}, {"X", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    // The cursor is shared by all cases, so each one goes back to row 1 before it steps to row 2.
    ds->First();
    EXPECT_EQ(IsFieldEmpty(ds->FindField(c.field)), c.empty_in_first);
    ds->Next();
    EXPECT_FALSE(IsFieldEmpty(ds->FindField(c.field)));
  }
  // No field at all is reported as not empty, so callers can't use this result to detect a missing
  // field.
  EXPECT_FALSE(IsFieldEmpty(nullptr));
}

TEST(FindOrCreateFieldByTypeTest, FindsByNameOrAddsAFieldOfTheTypesClass) {
  db::TClientDataSet target;
  db::TField& id = FindOrCreateFieldByType(target, "ID", TFieldType::ftInteger, db::TFieldKind::fkData, 0);
  EXPECT_EQ(id.DataType(), TFieldType::ftInteger);
  // The name matches without regard to case, and the existing field comes back as it is: the
  // string type and size 5 asked for here are ignored.
  EXPECT_EQ(&FindOrCreateFieldByType(target, "id", TFieldType::ftString, db::TFieldKind::fkData, 5), &id);
  db::TField& name = FindOrCreateFieldByType(target, "NAME", TFieldType::ftString, db::TFieldKind::fkCalculated, 12);
  EXPECT_EQ(name.Size(), 12);
  EXPECT_EQ(name.FieldKind(), db::TFieldKind::fkCalculated);
  // An unknown type still yields a field, of the blob type.
  db::TField& odd = FindOrCreateFieldByType(target, "ODD", TFieldType::ftUnknown, db::TFieldKind::fkData, 0);
  EXPECT_EQ(odd.DataType(), TFieldType::ftBlob);
  // ID, NAME and ODD; the lookup of "id" added nothing.
  EXPECT_EQ(target.Fields().Count(), 3);
}

TEST(CopyFieldStructureTest, EachFlagPicksTheNewFieldsClass) {
  struct Expected {
    TFieldType type;
    int size;
  };
  // Sizes are those of the new field: a time turned into a string gets 10, a BCD field carries its
  // scale 2, and the 40 bytes of W make 20 characters. In the second case the money field becomes
  // a float as well, though no flag there is named for money.
  const struct {
    int flags;
    Expected autoinc, time, bcd, money, wide, wide_memo;
  } cases[] = {
      {0,
       {TFieldType::ftAutoInc, 0},
       {TFieldType::ftTime, 0},
       {TFieldType::ftBCD, 2},
       {TFieldType::ftCurrency, 0},
       {TFieldType::ftWideString, 20},
       {TFieldType::ftWideMemo, 0}},
      {kCopyAutoIncAsLargeint | kCopyBcdAsFloat | kCopyTimeAsString | kCopyWideStringAsString | kCopyWideMemoAsMemo,
       {TFieldType::ftLargeint, 0},
       {TFieldType::ftString, 10},
       {TFieldType::ftFloat, 0},
       {TFieldType::ftFloat, 0},
       {TFieldType::ftString, 20},
       {TFieldType::ftMemo, 0}},
      {kCopyTimeAsDateTime,
       {TFieldType::ftAutoInc, 0},
       {TFieldType::ftDateTime, 0},
       {TFieldType::ftBCD, 2},
       {TFieldType::ftCurrency, 0},
       {TFieldType::ftWideString, 20},
       {TFieldType::ftWideMemo, 0}},
      {kCopyTimeAsString | kCopyTimeAsDateTime,  // the string rule comes first
       {TFieldType::ftAutoInc, 0},
       {TFieldType::ftString, 10},
       {TFieldType::ftBCD, 2},
       {TFieldType::ftCurrency, 0},
       {TFieldType::ftWideString, 20},
       {TFieldType::ftWideMemo, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    TMemoryDataSet source(std::vector<DSFLDDesc>{
        FieldDesc("AUTO", e::kFldInt32, 0, 0, e::kSubTypeAutoInc), FieldDesc("T", e::kFldTime),
        FieldDesc("B", e::kFldBcd, 10, 2), FieldDesc("C", e::kFldFloat, 0, 0, e::kSubTypeMoney),
        FieldDesc("W", e::kFldWideString, 40), FieldDesc("WM", e::kFldBlob, 0, 0, e::kSubTypeWideText),
        FieldDesc("S", e::kFldZString, 15)});
    db::TClientDataSet target;
    // S exists before the copy with size 5 and tag 1, while the source has size 15. The copy must
    // keep this object and its tag but take over the size.
    db::TField& kept = FindOrCreateFieldByType(target, "S", TFieldType::ftString, db::TFieldKind::fkData, 5);
    kept.SetTag(1);
    // The 7 is the tag given to the fields the copy creates, which tells them from those that were
    // there before.
    EXPECT_TRUE(CopyFieldStructure(target, source, 7, c.flags));
    EXPECT_FALSE(source.Active());
    EXPECT_FALSE(target.Active());
    const std::pair<const char*, Expected> fields[] = {{"AUTO", c.autoinc}, {"T", c.time}, {"B", c.bcd},
                                                       {"C", c.money},      {"W", c.wide}, {"WM", c.wide_memo}};
    for (const auto& [name, expected] : fields) {
      SCOPED_TRACE(name);
      const db::TField* field = target.FindField(name);
      // The assertion ends the test here, before a null field is used below.
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(field->DataType(), expected.type);
      EXPECT_EQ(field->Size(), expected.size);
      EXPECT_EQ(field->Tag(), 7);
    }
    EXPECT_EQ(&kept, target.FindField("S"));
    EXPECT_EQ(kept.Size(), 15);
    EXPECT_EQ(kept.Tag(), 1);
    // With the float flag B is no longer a BCD field, the cast gives null and these two checks are
    // skipped.
    if (const auto* bcd = dynamic_cast<const db::TBCDField*>(target.FindField("B"))) {
      EXPECT_EQ(bcd->Precision(), 10);
      EXPECT_FALSE(bcd->Currency());
    }
  }
}

}  // namespace
}  // namespace tabulon::viewer
