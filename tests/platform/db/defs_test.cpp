// Field defs from the record layout and index defs from the engine's index
// descriptors: names, types, sizes, options, and lookup by name.
#include <gtest/gtest.h>

#include "tests/support/qt/qt_print.h"

#include <cstring>

#include "tabulon/engine/type_words.h"
#include "tests/support/db/memory_data_set.h"

namespace tabulon::db {
namespace {

namespace e = tabulon::engine;
using testing::FieldDesc;
using testing::TMemoryDataSet;

TEST(DefsTest, FieldDefsDescribeTheOpenRecords) {
  // The last FieldDesc argument holds the attribute bits: 2 | 4 comes back as faReadonly |
  // faRequired, and 1 as faHiddenCol. The argument before it picks the variant of a type, so 29
  // turns the int32 column into ftAutoInc.
  TMemoryDataSet ds({FieldDesc("ID", e::kFldInt32, 0, 0, 29, 2 | 4), FieldDesc("NAME", e::kFldZString, 30),
                     FieldDesc("PRICE", e::kFldBcd, 12, 4), FieldDesc("NOTE", e::kFldBlob, 0, 0, 22, 1)});
  // The defs stay empty until Open reads the record layout.
  EXPECT_EQ(ds.FieldDefs().Count(), 0);
  ds.Open();
  const TFieldDefs& defs = ds.FieldDefs();
  ASSERT_EQ(defs.Count(), 4);
  EXPECT_EQ(defs[0].DataType, TFieldType::ftAutoInc);
  EXPECT_TRUE(defs[0].Required);
  EXPECT_EQ(defs[0].Attributes, faReadonly | faRequired);
  EXPECT_EQ(defs[1].Size, 30);
  EXPECT_EQ(defs[1].FieldNo, 2);
  EXPECT_EQ(defs[2].DataType, TFieldType::ftBCD);
  // For BCD the digits are in Precision and the scale is in Size, while for a string Size is the
  // length.
  EXPECT_EQ(defs[2].Precision, 12);
  EXPECT_EQ(defs[2].Size, 4);
  EXPECT_EQ(defs[3].DataType, TFieldType::ftMemo);
  EXPECT_EQ(defs[3].Attributes, faHiddenCol);
  EXPECT_EQ(defs.IndexOf(QStringLiteral("price")), 2);
  EXPECT_EQ(defs.IndexOf(QStringLiteral("PRICE2")), -1);

  // Update fills the list again from the open records after it was emptied.
  ds.FieldDefs().Clear();
  ds.FieldDefs().Update();
  EXPECT_EQ(ds.FieldDefs().Count(), 4);
  ds.Close();
  EXPECT_EQ(ds.FieldDefs().Count(), 4);  // kept after closing
}

// The three vectors run in parallel, one entry per key field, so descending and case_ins must be
// at least as long as fields.
DSIDXDesc Index(const char* name, std::vector<int> fields, std::vector<int> descending, std::vector<int> case_ins,
                int unique) {
  DSIDXDesc d{};
  // Copying one byte less than the array, into a zeroed struct, keeps the name terminated even
  // when it is cut.
  std::strncpy(d.szName, name, sizeof d.szName - 1);
  d.iFields = static_cast<int32_t>(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    d.iKeyFields[i] = fields[i];
    d.bDescending[i] = descending[i];
    d.bCaseInsensitive[i] = case_ins[i];
  }
  d.bUnique = unique;
  return d;
}

TEST(DefsTest, IndexDefsComeFromTheEnginesIndexDescriptors) {
  TMemoryDataSet ds(
      {FieldDesc("ID", e::kFldInt32), FieldDesc("NAME", e::kFldZString, 30), FieldDesc("CITY", e::kFldZString, 30)});
  // Keys are field numbers counted from 1, so {3, 2} reads back as "CITY;NAME". The last argument
  // is 0 for a plain index, 1 for a unique one and 2 for the primary one, which counts as unique
  // as well.
  ds.indexes = {Index("DEFAULT_ORDER", {}, {}, {}, 0), Index("PK", {1}, {0}, {0}, 2),
                Index("NAME_desc", {2}, {1}, {0}, 0), Index("CITY_NAME", {3, 2}, {0, 1}, {1, 1}, 1)};
  ds.Open();
  TIndexDefs& defs = ds.IndexDefs();
  // Open does not fill the index defs as it does the field defs; they need an explicit Update.
  EXPECT_EQ(defs.Count(), 0);
  defs.Update();
  ASSERT_EQ(defs.Count(), 4);
  EXPECT_EQ(defs[0].Fields, "");
  EXPECT_EQ(defs[0].Options, 0u);
  EXPECT_EQ(defs[1].Options, TIndexOptions{ixPrimary | ixUnique});
  EXPECT_EQ(defs[2].Fields, "NAME");
  EXPECT_EQ(defs[2].Options, TIndexOptions{ixDescending});
  EXPECT_EQ(defs[2].DescFields, "NAME");
  EXPECT_EQ(defs[3].Fields, "CITY;NAME");
  EXPECT_EQ(defs[3].Options, TIndexOptions{ixUnique | ixCaseInsensitive});  // one of two keys descending
  EXPECT_EQ(defs[3].DescFields, "NAME");
  EXPECT_EQ(defs[3].CaseInsFields, "CITY;NAME");
  EXPECT_EQ(defs.IndexOf(QStringLiteral("name_DESC")), 2);
  EXPECT_EQ(defs.IndexOf(QStringLiteral("NAME")), -1);

  // Update replaces the list and does not append to it: after one descriptor is dropped, 3 remain.
  ds.indexes.pop_back();
  defs.Update();
  EXPECT_EQ(defs.Count(), 3);
}

}  // namespace
}  // namespace tabulon::db
