// The dataset copy: the provider copy (structure and rows, an empty
// source, a closed source), the fields made from the caller's lists (short
// lists repeating their last element), the field-by-field copy (nulls,
// read-only fields), its error and the target's controls on every path.
#include "viewer/export/copy_data_set.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/client_data_set.h"
#include "platform/db/data_source.h"
#include "platform/db/field.h"
#include "platform/db/field_type_map.h"
#include "platform/rtl/exceptions.h"
#include "tests/viewer/export/export_fixtures.h"

namespace tabulon::viewer {
namespace {

using db::TFieldKind;
using db::TFieldType;
using testing::MakeEmptySmallTable;
using testing::MakeRandomTable;
using testing::MakeSmallTable;

// The values of every record of `data_set` as text, fields by position;
// "<null>" for a null.
std::vector<QStringList> Rows(db::TDataSet& data_set, const QStringList& fields) {
  std::vector<QStringList> rows;
  for (data_set.First(); !data_set.Eof(); data_set.Next()) {
    QStringList row;
    for (const QString& name : fields) {
      const db::TField& field = data_set.FieldByName(name);
      row << (field.IsNull() ? QStringLiteral("<null>") : field.AsString());
    }
    rows.push_back(row);
  }
  return rows;
}

const QStringList kSmallFields = {"ID", "NAME", "PRICE", "NOTE"};

class CopyDataSet : public ::testing::Test {
 protected:
  void SetUp() override { db::RegisterEngineEntry(&DllGetClassObject); }
};

TEST_F(CopyDataSet, ProviderCopyGivesTheSourcesFieldsAndRows) {
  for (const uint32_t seed : {1u, 7u, 42u}) {
    auto source = MakeRandomTable(seed, 60);
    db::TClientDataSet target;
    CopyDataSetToClientDataSet(target, *source, {}, {}, {}, {}, {.fetch_all = true, .clear_field_defs = true});
    ASSERT_TRUE(target.Active());
    EXPECT_FALSE(target.LogChanges());
    EXPECT_EQ(target.RecordCount(), 60);
    EXPECT_FALSE(target.ControlsDisabled());
    const QStringList fields = {"ID", "NAME", "AMOUNT", "DAY", "FLAG", "NOTE"};
    EXPECT_EQ(Rows(target, fields), Rows(*source, fields)) << "seed " << seed;
  }
}

TEST_F(CopyDataSet, EmptyOrClosedSourceThroughTheProvider) {
  auto empty = MakeEmptySmallTable();
  db::TClientDataSet target;
  CopyDataSetToClientDataSet(target, *empty, {}, {}, {}, {}, {.clear_field_defs = true});
  ASSERT_TRUE(target.Active());
  EXPECT_EQ(target.RecordCount(), 0);
  EXPECT_EQ(target.Fields().Count(), 4);
  EXPECT_NE(target.FindField("NOTE"), nullptr);

  // A closed source is opened for the packet and closed again.
  auto closed = MakeSmallTable();
  closed->Close();
  CopyDataSetToClientDataSet(target, *closed, {}, {}, {}, {}, {.clear_field_defs = true});
  EXPECT_FALSE(closed->Active());
  EXPECT_EQ(target.RecordCount(), 5);
}

TEST_F(CopyDataSet, FieldListsShorterThanTheNamesRepeatTheirLastElement) {
  struct Case {
    std::vector<QString> names;
    std::vector<TFieldType> types;
    std::vector<int> sizes;
    std::vector<TFieldType> expected_types;
    std::vector<int> expected_sizes;
  };
  const Case cases[] = {
      {{"A", "B", "C"},
       {TFieldType::ftInteger},
       {},
       {TFieldType::ftInteger, TFieldType::ftInteger, TFieldType::ftInteger},
       {0, 0, 0}},
      {{"A", "B", "C"},
       {TFieldType::ftString, TFieldType::ftFloat},
       {12},
       {TFieldType::ftString, TFieldType::ftFloat, TFieldType::ftFloat},
       {12, 12, 12}},
  };
  for (const Case& c : cases) {
    auto source = MakeSmallTable();
    db::TClientDataSet target;
    CopyDataSetToClientDataSet(target, *source, c.names, c.types, {TFieldKind::fkData}, c.sizes,
                               {.clear_field_defs = true});
    for (size_t i = 0; i < c.names.size(); ++i) {
      const db::TField* field = target.FindField(c.names[i]);
      ASSERT_NE(field, nullptr) << c.names[i].toStdString();
      EXPECT_EQ(field->DataType(), c.expected_types[i]) << c.names[i].toStdString();
      if (c.expected_types[i] == TFieldType::ftString) {
        EXPECT_EQ(field->Size(), c.expected_sizes[i]);
      }
    }
    // The source's own fields came along and got the rows.
    EXPECT_EQ(Rows(target, kSmallFields), Rows(*source, kSmallFields));
  }
}

TEST_F(CopyDataSet, FieldByFieldLeavesNullsAndReadOnlyFieldsEmpty) {
  auto source = MakeSmallTable();
  db::TClientDataSet target;
  // A persistent read-only NAME field of the target's own.
  auto name_field = db::CreateField(TFieldType::ftString);
  name_field->SetSize(30);
  name_field->SetFieldName("NAME");
  db::TField& name = target.AddField(std::move(name_field));
  name.SetReadOnly(true);
  CopyDataSetToClientDataSet(target, *source, {"EXTRA"}, {TFieldType::ftInteger}, {TFieldKind::fkData}, {},
                             {.clear_field_defs = true});
  const std::vector<QStringList> rows = Rows(target, {"ID", "NAME", "PRICE", "EXTRA"});
  ASSERT_EQ(rows.size(), 5u);
  for (const QStringList& row : rows) {
    EXPECT_EQ(row[1], "<null>");  // read-only: never assigned
    EXPECT_EQ(row[3], "<null>");  // no source field of that name
  }
  EXPECT_EQ(rows[1][2], "<null>");  // a null price stays null
  EXPECT_EQ(rows[0][2], "2,5");
  EXPECT_FALSE(target.LogChanges());
}

TEST_F(CopyDataSet, WithoutTheDataKindTheProviderGivesTheRows) {
  auto source = MakeSmallTable();
  db::TClientDataSet target;
  CopyDataSetToClientDataSet(target, *source, {"ID"}, {TFieldType::ftInteger}, {TFieldKind::fkCalculated}, {},
                             {.clear_field_defs = true});
  EXPECT_EQ(Rows(target, kSmallFields), Rows(*source, kSmallFields));
}

TEST_F(CopyDataSet, NamesWithoutTypesRaiseAndTheControlsComeBack) {
  auto source = MakeSmallTable();
  db::TClientDataSet target;
  try {
    CopyDataSetToClientDataSet(target, *source, {"A"}, {}, {}, {}, {});
    FAIL() << "no error";
  } catch (const vcl::Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("В списке типов полей должен быть хотя бы один элемент"));
  }
  // A failing copy (a target field the packet does not have) still
  // enables the target's controls.
  auto stray = db::CreateField(TFieldType::ftInteger);
  stray->SetFieldName("STRAY");
  target.AddField(std::move(stray));
  EXPECT_ANY_THROW(CopyDataSetToClientDataSet(target, *source, {}, {}, {}, {}, {}));
  EXPECT_FALSE(target.ControlsDisabled());
}

}  // namespace
}  // namespace tabulon::viewer
