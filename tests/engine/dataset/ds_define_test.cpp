// Datasets defined from field descriptors: the record layout, flattened
// arrays, appended fields, null indicators and properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/field_layout.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "tests/support/engine/engine_objects.h"

namespace tabulon::engine {
namespace {

// Builds field descriptors and checks what the engine makes of them, first as a bare record layout
// and then as a live dataset. Descriptors go either to FlattenFields and ComputeRecordLayout, or
// to a new DSBASE through DefineDataset. ComputeRecordLayout rewrites its descriptor vector in
// place, so the layout tests read widths, offsets and parents back from the entries they passed
// in. The dataset tests define the dataset before touching records, because positions in a record
// come from that definition.
DSFLDDesc Field(const char* name, int32_t type, int32_t units1 = 0, int32_t len = 0, int32_t sub_type = 0) {
  DSFLDDesc f{};
  std::memcpy(f.szName, name, std::min(std::strlen(name), sizeof f.szName - 1));
  f.iFldType = type;
  f.iUnits1 = units1;
  f.iFldLen = len;
  f.iFldSubType = sub_type;
  return f;
}

// Either the unit count or the byte length may be given, and the layout derives the other: 20
// string units need 21 bytes, and a length of 11 gives 10 units.
TEST(RecordLayout, SlotWidthsByType) {
  struct Case {
    DSFLDDesc field;
    LayoutOptions options;
    int32_t type;  // after layout
    int32_t width;
    int32_t units1;
  };
  // A BCD slot takes half its digits plus two bytes: 10 digits give 7, and no digits given means
  // 64, which gives 34. Wide strings and var-bytes take two bytes more than their units, 42 for 40
  // and 12 for 10. The sub type and the xml_data option can change the type itself, which is why
  // the expected type is a column of its own.
  const Case cases[] = {
      {Field("S", kFldZString, 20), {}, kFldZString, 21, 20},
      {Field("S", kFldZString, 0, 11), {}, kFldZString, 11, 10},
      {Field("B", kFldBytes, 0, 16), {}, kFldBytes, 16, 16},
      {Field("I8", kFldInt8), {}, kFldInt8, 2, 1},
      {Field("U8", kFldUInt8), {}, kFldUInt8, 2, 1},
      {Field("B1", kFldBool8), {}, kFldBool8, 2, 1},
      {Field("D", kFldBcd, 10), {}, kFldBcd, 7, 10},
      {Field("D", kFldBcd), {}, kFldBcd, 34, 64},
      {Field("F", kFldFloatIeee), {}, kFldFloatIeee, 10, 1},
      {Field("W", kFldWideString, 40), {}, kFldWideString, 42, 40},
      {Field("V", kFldVarBytes, 10), {}, kFldVarBytes, 12, 10},
      {Field("M", kFldVarBytes, 10, 0, kSubTypeText), {}, kFldBlob, 4, 10},
      {Field("M", kFldVarBytes, 10, 0, 23), {}, kFldVarBytes, 12, 10},
      {Field("M", kFldVarBytes, 10, 0, 23), {.xml_data = true}, kFldBlob, 4, 10},
      {Field("V", kFldVarBytes, 10), {.xml_data = true}, kFldBytes, 10, 10},
      {Field("T", kFldDateTimeOffset), {}, kFldDateTimeOffset, 20, 1},
  };
  for (const Case& c : cases) {
    // The layout overwrites the vector's entry, so c.field keeps the input for the failure
    // messages.
    std::vector<DSFLDDesc> fields = {c.field};
    uint32_t size = 0;
    ASSERT_EQ(ComputeRecordLayout(fields, 0, c.options, &size), 0u) << c.field.szName;
    EXPECT_EQ(fields[0].iFldType, c.type) << c.field.szName;
    EXPECT_EQ(fields[0].iFldLen, c.width) << c.field.szName << " type " << c.field.iFldType;
    EXPECT_EQ(fields[0].iUnits1, c.units1) << c.field.szName;
    // The one extra byte is the field's null indicator, so a 21-byte string slot makes a 22-byte
    // record.
    EXPECT_EQ(size, static_cast<uint32_t>(c.width) + 1);
  }
}

// A string or bytes field with neither units nor length is a bad parameter. A childless ADT or
// table, type 17 and a string of 70000 units are refused as field types instead.
TEST(RecordLayout, Refusals) {
  struct Case {
    DSFLDDesc field;
    uint32_t expected;
  };
  const Case cases[] = {
      {Field("S", kFldZString), kInvalidParameter}, {Field("B", kFldBytes), kInvalidParameter},
      {Field("A", kFldAdt), kInvalidFieldType},     {Field("N", kFldTable), kInvalidFieldType},
      {Field("X", 17), kInvalidFieldType},          {Field("S", kFldZString, 70000), kInvalidFieldType},
  };
  for (const Case& c : cases) {
    std::vector<DSFLDDesc> fields = {c.field};
    uint32_t size = 0;
    EXPECT_EQ(ComputeRecordLayout(fields, 0, {}, &size), c.expected) << c.field.szName;
  }
}

// Seven descriptors become ten because the array's element, an ADT with two children, is written
// out twice: 1 + 1 + 1 + 2 * 3 + 1.
TEST(RecordLayout, ArraysAreExpandedAndFieldsNumbered) {
  // ROW: ADT of (A int, L array of 2 ADT(X int, Y string 5)), then Z.
  std::vector<DSFLDDesc> given = {
      Field("ROW", kFldAdt, 2),  Field("A", kFldInt32), Field("LONGARRAYNAMEXXXXXXXXXXXXXXXXXXX", kFldArray, 2),
      Field("ELEM", kFldAdt, 2), Field("X", kFldInt32), Field("Y", kFldZString, 5),
      Field("Z", kFldInt16)};
  std::vector<DSFLDDesc> flat;
  std::vector<uint32_t> numbers;
  // numbers maps each given descriptor to its flattened field number. For ELEM, X and Y that is
  // the first copy, 4, 5 and 6, while Z moves from 7 to 10.
  ASSERT_EQ(FlattenFields(given.data(), given.size(), &flat, &numbers), 0u);
  uint32_t size = 0;
  ASSERT_EQ(ComputeRecordLayout(flat, 0, {}, &size), 0u);
  ASSERT_EQ(flat.size(), 10u);
  // Element copies are named after the array, cut so "[i]" fits.
  const std::string array_name = flat[2].szName;
  EXPECT_EQ(array_name.size(), 31u);
  // 28 characters plus the three of "[0]" make 31 again, the full length of the array's own name.
  const std::string element = array_name.substr(0, 28);
  struct Expected {
    std::string name;
    int32_t type, units2;
    uint16_t parent;
  };
  const Expected expected[] = {
      {"ROW", kFldAdt, 8, 0},           {"A", kFldInt32, 0, 1}, {array_name, kFldArray, 6, 1},
      {element + "[0]", kFldAdt, 2, 3}, {"X", kFldInt32, 0, 4}, {"Y", kFldZString, 0, 4},
      {element + "[1]", kFldAdt, 2, 3}, {"X", kFldInt32, 0, 7}, {"Y", kFldZString, 0, 7},
      {"Z", kFldInt16, 0, 0},
  };
  for (size_t i = 0; i < flat.size(); ++i) {
    EXPECT_EQ(flat[i].szName, expected[i].name) << i;
    EXPECT_EQ(flat[i].iFldType, expected[i].type) << i;
    // iUnits2 counts every field below a container, not just its direct children: ROW has 8, the
    // array 2 * 3 = 6, and each element 2.
    EXPECT_EQ(flat[i].iUnits2, expected[i].units2) << i;
    // Parents are field numbers counted from 1, so 0 means the field stands at the top level.
    EXPECT_EQ(flat[i].iFieldIDParent, expected[i].parent) << i;
    EXPECT_EQ(flat[i].iFieldID, i + 1);
  }
  EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 10}));
  // ADTs and arrays take no data bytes. Z follows A (4) and two copies of X (4) and Y (5 + 1), at
  // offset 24.
  EXPECT_EQ(flat[9].iFldOffsInRec, 4 + 4 + 6 + 4 + 6);
  // Null indicators start after the data, at 24 plus Z's 2 bytes, and the first belongs to field
  // 1.
  EXPECT_EQ(flat[0].iNullOffsInRec, 26);
}

TEST(Dataset, DefineOnceAndReportProperties) {
  ComPtr<DSBASE> ds = MakeObject<DSBASE>();
  DSFLDDesc fields[] = {Field("ID", kFldInt32, 0, 0, kSubTypeAutoInc), Field("NAME", kFldZString, 30)};
  ASSERT_EQ(ds->DefineDataset(2, fields, "PEOPLE"), 0u);
  // The refused second call must not rename the dataset, which the PEOPLE check below confirms.
  EXPECT_EQ(ds->DefineDataset(2, fields, "AGAIN"), static_cast<uint32_t>(kNotApplicable));
  DSProps props;
  ASSERT_EQ(ds->ReadDatasetProps(&props), 0u);
  EXPECT_STREQ(props.szName, "PEOPLE");
  EXPECT_EQ(uint32_t{props.iFields}, 2u);
  // The 4-byte ID, the 30-character name with its terminator, and one null indicator for each of
  // the two fields.
  EXPECT_EQ(uint32_t{props.iRecBufSize}, 4u + 31 + 2);
  EXPECT_EQ(uint32_t{props.iBookMarkSize}, 20u);
  EXPECT_EQ(uint32_t{props.iIndexes}, 2u);
  uint32_t value = 0;
  // Setting 1 and then 0 shows that this property can be switched both ways, unlike property 6
  // below.
  for (uint32_t read_only : {1u, 0u}) {
    ASSERT_EQ(ds->AssignProperty(1, read_only), 0u);
    ASSERT_EQ(ds->QueryProperty(1, &value, 4), 0u);
    EXPECT_EQ(value, read_only);
  }
  ASSERT_EQ(ds->QueryProperty(6, &value, 4), 0u);
  EXPECT_EQ(value, 0u);  // has an auto-increment field
  ASSERT_EQ(ds->AssignProperty(6, 1), 0u);
  EXPECT_EQ(ds->AssignProperty(6, 1), static_cast<uint32_t>(kNotApplicable));
  EXPECT_EQ(ds->AssignProperty(2, 1), static_cast<uint32_t>(kInvalidParameter));
  EXPECT_EQ(ds->QueryProperty(14, &value, 4), static_cast<uint32_t>(kInvalidParameter));
  // Property 5 is a 4-byte value, so a 2-byte buffer is refused.
  EXPECT_EQ(ds->QueryProperty(5, &value, 2), static_cast<uint32_t>(kInvalidParameter));
}

TEST(Dataset, AppendedFieldsAreBlankInExistingRecords) {
  ComPtr<DSBASE> ds = MakeObject<DSBASE>();
  DSFLDDesc fields[] = {Field("A", kFldInt32)};
  ASSERT_EQ(ds->DefineDataset(1, fields, ""), 0u);
  // The rows are written straight into the store, so room is reserved before the slot count is
  // raised. Records and fields are both numbered from 1.
  ds->store().Reserve(3);
  ds->store().set_slot_count(2);
  for (uint32_t r = 1; r <= 2; ++r) {
    ds->store().ClearSlot(r);
    std::memcpy(ds->store().value(r, 1), &r, 4);
    ds->store().set_null_indicator(r, 1, kNullValue);
  }
  DSFLDDesc calc = Field("C", kFldZString, 10);
  calc.bCalculated = 1;
  ASSERT_EQ(ds->AppendFieldDesc(&calc), 0u);
  // The descriptor came in with 1, and the dataset keeps 2 for a calculated field that was
  // appended.
  EXPECT_EQ(ds->field(2).bCalculated, 2);
  EXPECT_EQ(ds->AppendFieldDesc(&calc), 0u);  // the same calculated field again: nothing added
  DSFLDDesc duplicate = Field("A", kFldInt16);
  // The name alone decides: a second A is refused even though its type differs.
  EXPECT_EQ(ds->AppendFieldDesc(&duplicate), static_cast<uint32_t>(kNameNotUnique));
  EXPECT_EQ(ds->field_count(), 2u);
  // Values and indicators are read by record and field number, so the old data must still be found
  // under the longer record.
  for (uint32_t r = 1; r <= 2; ++r) {
    uint32_t v = 0;
    std::memcpy(&v, ds->store().value(r, 1), 4);
    EXPECT_EQ(v, r);
    EXPECT_EQ(ds->store().null_indicator(r, 1), kNullValue);
    EXPECT_EQ(ds->store().null_indicator(r, 2), kNullBlank);
  }
  ASSERT_EQ(ds->AppendFieldDesc(nullptr), 0u);  // drops the appended calculated field
  EXPECT_EQ(ds->field_count(), 1u);
  // A null descriptor removes appended calculated fields, never a defined one, so with just A left
  // the call is refused.
  EXPECT_EQ(ds->AppendFieldDesc(nullptr), static_cast<uint32_t>(kInvalidParameter));
}

TEST(Dataset, MarkFieldBlankInBuffersAndRecords) {
  ComPtr<DSBASE> ds = MakeObject<DSBASE>();
  DSFLDDesc fields[] = {Field("ADDR", kFldAdt, 2), Field("ZIP", kFldInt32), Field("CITY", kFldZString, 5),
                        Field("N", kFldInt16)};
  ASSERT_EQ(ds->DefineDataset(4, fields, ""), 0u);
  std::vector<uint8_t> record(ds->record_size(), 0);
  // Blanking an ADT also blanks the fields below it, so ADDR, ZIP and CITY are marked and N keeps
  // 0.
  ASSERT_EQ(ds->MarkFieldBlank(record.data(), 0, 1, kNullBlank), 0u);
  const uint32_t nulls = static_cast<uint32_t>(ds->field(1).iNullOffsInRec);
  EXPECT_EQ(std::vector<uint8_t>(record.begin() + nulls, record.end()), (std::vector<uint8_t>{1, 1, 1, 0}));
  EXPECT_EQ(ds->MarkFieldBlank(record.data(), 0, 5, kNullBlank), static_cast<uint32_t>(kInvalidParameter));
  // Without a buffer the second argument names a stored record, and this dataset has none.
  EXPECT_EQ(ds->MarkFieldBlank(nullptr, 1, 4, kNullBlank), static_cast<uint32_t>(kOutOfRange));
}

TEST(Dataset, NestedDatasetsFromDescriptorsGetALinkField) {
  ComPtr<DSBASE> ds = MakeObject<DSBASE>();
  DSFLDDesc fields[] = {Field("ID", kFldInt32), Field("LINES", kFldTable), Field("QTY", kFldInt32),
                        Field("NOTE", kFldZString, 8)};
  // The two descriptors after LINES belong to the nested dataset, so the outer one keeps two
  // fields of the four given.
  fields[1].iUnits1 = 2;
  fields[1].iUnits2 = 2;
  ASSERT_EQ(ds->DefineDataset(4, fields, "M"), 0u);
  EXPECT_EQ(ds->field_count(), 2u);
  EXPECT_EQ(ds->field(2).iUnits1, 3);  // QTY, NOTE and its link field
  ComPtr<IDSBase> nested;
  ASSERT_EQ(ds->GetNestedDataset(2, nested.Put()), 0u);
  auto* detail = static_cast<DSBASE*>(nested.Get());
  ASSERT_EQ(detail->field_count(), 3u);
  EXPECT_STREQ(detail->field(3).szName, "LINK_FIELD");
  EXPECT_EQ(detail->field(3).iFldType, kFldUInt32);
  EXPECT_EQ(detail->field(3).iFldAttr, kAttrHidden | kAttrLinkField);
  // Detail records are ordered by the link field first, which groups them by master.
  EXPECT_EQ(detail->default_order()->desc().iKeyFields[0], 3);
  uint32_t flags = 0;
  ASSERT_EQ(detail->QueryProperty(12, &flags, 4), 0u);
  EXPECT_EQ(flags, 0x12u);
  ASSERT_EQ(ds->QueryProperty(12, &flags, 4), 0u);
  EXPECT_EQ(flags, 1u);
  ComPtr<IDSBase> none;
  // Field 1 is a plain integer, so there is no nested dataset and the pointer stays null.
  EXPECT_EQ(ds->GetNestedDataset(1, none.Put()), static_cast<uint32_t>(kNotApplicable));
  EXPECT_EQ(none, nullptr);
}

TEST(Dataset, LiveObjectsAreCounted) {
  // The counter is shared by the whole process, so the test compares with its starting value
  // instead of zero.
  const int32_t before = DSBASE::live_objects();
  {
    ComPtr<DSBASE> a = MakeObject<DSBASE>(), b = MakeObject<DSBASE>();
    EXPECT_EQ(DSBASE::live_objects(), before + 2);
  }
  EXPECT_EQ(DSBASE::live_objects(), before);
}

}  // namespace
}  // namespace tabulon::engine
