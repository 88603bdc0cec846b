// Empty clones through IDSBase: the error dataset's six fields and what it
// leaves out, the plain copy's read-only bits, stored parameters by copy
// mask, recursive clones of a master and its nested dataset, unknown
// kinds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "tabulon/engine/properties.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "tests/engine/dataset/cursor_fixture.h"
#include "tests/engine/dataset/delta_fixture.h"
#include "tests/engine/dataset/master_detail_fixture.h"
#include "tests/support/engine/engine_handles.h"

namespace tabulon::engine {
namespace {

using testing::CursorView;
using testing::FieldsOf;
using testing::MakeField;
using testing::NameOf;
using testing::NestedOf;
using testing::NewDataset;
using testing::ParamValue;
using testing::QueryU32;
using testing::Tables;

// A source of three fields with attributes (ID auto-increment and
// read-only, NAME required and hidden, AMOUNT plain), one row, and stored
// parameters for deltas and plain copies (TABLENAME, KEEP), for deltas
// only (LCID) and for no copy (OWN).
ComPtr<IDSBase> CloneSource() {
  ComPtr<IDSBase> ds = NewDataset();
  DSFLDDesc fields[] = {MakeField("ID", kFldInt32, 0, kSubTypeAutoInc), MakeField("NAME", kFldZString, 20),
                        MakeField("AMOUNT", kFldFloat)};
  fields[0].iFldAttr = kAttrReadOnly;
  fields[1].iFldAttr = kAttrRequired | kAttrHidden;
  EXPECT_EQ(ds->DefineDataset(3, fields, "SRC"), 0u);
  CursorView cursor(ds.Get());
  EXPECT_EQ(cursor.Insert(1, "one"), 0u);
  EXPECT_EQ(ds->CommitChanges(), 0u);
  const int32_t one = 1, lcid = 1033;
  EXPECT_EQ(ds->WriteOptParam(0, "TABLENAME", 0x10004, 4, &one), 0u);
  EXPECT_EQ(ds->WriteOptParam(0, "KEEP", 0x10004 | kTypeRoundTrip, 4, &one), 0u);
  EXPECT_EQ(ds->WriteOptParam(0, "LCID", 0x10004, 4, &lcid), 0u);
  EXPECT_EQ(ds->WriteOptParam(0, "OWN", 0x10004, 4, &one), 0u);
  return ds;
}

ComPtr<IDSBase> Clone(IDSBase* ds, uint32_t kind, uint32_t recursive, uint32_t copy_params) {
  ComPtr<IDSBase> clone;
  EXPECT_EQ(ds->CloneDataset(kind, recursive, copy_params, clone.Put()), 0u) << kind;
  return clone;
}

TEST(CloneDataset, ErrorDatasetStartsWithTheSixErrorFields) {
  ComPtr<IDSBase> source = CloneSource();
  ComPtr<IDSBase> errors = Clone(source.Get(), 2, 0, 1);
  ASSERT_TRUE(errors);
  const std::vector<DSFLDDesc> fields = FieldsOf(errors.Get());
  ASSERT_EQ(fields.size(), 9u);
  const struct {
    const char* name;
    int32_t type;
    int32_t units1;  // strings
  } expected[] = {{"ERROR_RECORDNO", kFldUInt32, 0},   {"ERROR_RESPONSE", kFldUInt32, 0},
                  {"ERROR_MESSAGE", kFldZString, 255}, {"ERROR_CONTEXT", kFldZString, 127},
                  {"ERROR_CATEGORY", kFldUInt32, 0},   {"ERROR_CODE", kFldUInt32, 0}};
  for (size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(expected[k].name);
    EXPECT_STREQ(fields[k].szName, expected[k].name);
    EXPECT_EQ(fields[k].iFldType, expected[k].type);
    if (expected[k].type == kFldZString) {
      EXPECT_EQ(fields[k].iUnits1, expected[k].units1);
    } else {
      EXPECT_EQ(fields[k].iFldLen, 4);
    }
    EXPECT_EQ(fields[k].iFieldID, k + 1);
  }
  // The source's fields follow, read-only and required bits cleared.
  const std::vector<DSFLDDesc> own = FieldsOf(source.Get());
  for (size_t k = 0; k < own.size(); ++k) {
    SCOPED_TRACE(own[k].szName);
    const DSFLDDesc& f = fields[k + 6];
    EXPECT_STREQ(f.szName, own[k].szName);
    EXPECT_EQ(f.iFldType, own[k].iFldType);
    EXPECT_EQ(f.iFldLen, own[k].iFldLen);
    EXPECT_EQ(f.iFieldID, k + 7);
    EXPECT_EQ(f.iFldAttr, own[k].iFldAttr & ~(kAttrReadOnly | kAttrRequired));
  }
  EXPECT_EQ(fields[7].iFldAttr, kAttrHidden);
  // Empty, logging, no auto-increment field, no parameters.
  EXPECT_EQ(QueryU32(errors.Get(), kPropRecordCount), 0u);
  EXPECT_EQ(QueryU32(errors.Get(), kPropLogChanges), 1u);
  EXPECT_EQ(QueryU32(source.Get(), kPropAutoIncOff), 0u);
  EXPECT_EQ(QueryU32(errors.Get(), kPropAutoIncOff), 1u);
  EXPECT_EQ(QueryU32(errors.Get(), kPropDeltaMode), 0u);
  DSProps props{};
  ASSERT_EQ(errors->ReadDatasetProps(&props), 0u);
  const uint32_t params = props.iOptParams;  // packed: read out before comparing
  EXPECT_EQ(params, 0u);
}

TEST(CloneDataset, PlainCopyClearsReadOnlyOnEveryField) {
  ComPtr<IDSBase> source = CloneSource();
  ComPtr<IDSBase> copy = Clone(source.Get(), 4, 0, 0);
  ASSERT_TRUE(copy);
  const std::vector<DSFLDDesc> own = FieldsOf(source.Get());
  const std::vector<DSFLDDesc> fields = FieldsOf(copy.Get());
  ASSERT_EQ(fields.size(), own.size());
  for (size_t k = 0; k < own.size(); ++k) {
    SCOPED_TRACE(own[k].szName);
    EXPECT_STREQ(fields[k].szName, own[k].szName);
    EXPECT_EQ(fields[k].iFldAttr, own[k].iFldAttr & ~kAttrReadOnly);
  }
  EXPECT_EQ(fields[1].iFldAttr, kAttrRequired | kAttrHidden);
  EXPECT_EQ(QueryU32(copy.Get(), kPropRecordCount), 0u);
  EXPECT_EQ(QueryU32(copy.Get(), kPropDeltaMode), 0u);
  // A delta keeps the attributes as they are.
  ComPtr<IDSBase> delta = Clone(source.Get(), 1, 0, 0);
  ASSERT_TRUE(delta);
  const std::vector<DSFLDDesc> delta_fields = FieldsOf(delta.Get());
  ASSERT_EQ(delta_fields.size(), own.size());
  for (size_t k = 0; k < own.size(); ++k) EXPECT_EQ(delta_fields[k].iFldAttr, own[k].iFldAttr) << k;
  EXPECT_EQ(NameOf(delta.Get()), "SRC_DELTA");
  EXPECT_EQ(QueryU32(delta.Get(), kPropDeltaMode), 1u);
}

// Stored parameters reach a clone when asked for and their copy mask
// shares a bit with the kind; an error dataset receives none.
TEST(CloneDataset, ParametersFollowTheCopyMask) {
  const char* const names[] = {"DATASET_DELTA", "TABLENAME", "KEEP", "LCID", "OWN"};
  const struct {
    uint32_t kind;
    uint32_t copy;
    std::vector<std::string> present;
  } cases[] = {
      {1, 0, {"DATASET_DELTA"}},
      {1, 1, {"DATASET_DELTA", "TABLENAME", "KEEP", "LCID"}},
      {4, 0, {}},
      {4, 1, {"TABLENAME", "KEEP"}},
      {2, 0, {}},
      {2, 1, {}},
  };
  ComPtr<IDSBase> source = CloneSource();
  for (const auto& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " copy " + std::to_string(c.copy));
    ComPtr<IDSBase> clone = Clone(source.Get(), c.kind, 0, c.copy);
    ASSERT_TRUE(clone);
    std::vector<std::string> present;
    for (const char* name : names) {
      if (ParamValue(clone.Get(), name).has_value()) present.push_back(name);
    }
    EXPECT_EQ(present, c.present);
  }
}

// Recursive clones of a master hold a clone of its nested dataset at the
// nested field (six fields on in an error dataset), made the same way.
TEST(CloneDataset, RecursiveClonesAttachNestedDatasets) {
  Tables t;
  ASSERT_NO_FATAL_FAILURE(testing::MakeTables(false, testing::StartingModel(), &t));
  const std::vector<DSFLDDesc> detail_fields = FieldsOf(t.detail.Get());
  const struct {
    uint32_t kind;
    uint32_t shift;
  } cases[] = {{1, 0}, {2, 6}, {4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ComPtr<IDSBase> flat = Clone(t.master.Get(), c.kind, 0, 0);
    ASSERT_TRUE(flat);
    ComPtr<IDSBase> none;
    EXPECT_EQ(flat->GetNestedDataset(t.at.nested + c.shift, none.Put()), static_cast<uint32_t>(kNotApplicable));
    ComPtr<IDSBase> deep = Clone(t.master.Get(), c.kind, 1, 0);
    ASSERT_TRUE(deep);
    ComPtr<IDSBase> nested = NestedOf(deep.Get(), t.at.nested + c.shift);
    ASSERT_TRUE(nested);
    EXPECT_NE(nested.Get(), t.detail.Get());
    EXPECT_EQ(QueryU32(nested.Get(), kPropDeltaMode), c.kind == 1 ? 1u : 0u);
    EXPECT_EQ(QueryU32(nested.Get(), kPropRecordCount), 0u);
    const std::vector<DSFLDDesc> fields = FieldsOf(nested.Get());
    ASSERT_GE(fields.size(), c.shift + 2);
    if (c.shift != 0) {
      EXPECT_STREQ(fields[0].szName, "ERROR_RECORDNO");
    }
    EXPECT_STREQ(fields[c.shift + t.at.val - 1].szName, detail_fields[t.at.val - 1].szName);
    EXPECT_STREQ(fields[c.shift + t.at.text - 1].szName, detail_fields[t.at.text - 1].szName);
  }
}

TEST(CloneDataset, UnknownKindsAreRefused) {
  ComPtr<IDSBase> source = CloneSource();
  for (const uint32_t kind : {0u, 3u, 5u, 6u, 8u, 0xFFFFFFFFu}) {
    IDSBase* clone = source.Get();  // must come back null
    EXPECT_EQ(source->CloneDataset(kind, 1, 1, &clone), static_cast<uint32_t>(kInvalidParameter)) << kind;
    EXPECT_EQ(clone, nullptr) << kind;
  }
  EXPECT_EQ(source->CloneDataset(1, 0, 0, nullptr), static_cast<uint32_t>(kInvalidParameter));
}

}  // namespace
}  // namespace tabulon::engine
