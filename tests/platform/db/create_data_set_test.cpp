// A new client dataset made from field defs or persistent fields: each
// type comes back as defined (the engine descriptor is the inverse of the
// field def), rows can be added and saved, names are cut to the engine's
// room without splitting a character, and what cannot be made leaves the
// dataset closed.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/bcd_fields.h"
#include "platform/db/client_data_set.h"
#include "platform/db/field_type_map.h"
#include "platform/db/integer_fields.h"
#include "platform/db/string_fields.h"

namespace tabulon::db {
namespace {

class CreateDataSetTest : public ::testing::Test {
 protected:
  // Runs before every test body, so each dataset built in a test finds the engine entry already
  // registered.
  void SetUp() override { RegisterEngineEntry(&DllGetClassObject); }
};

// All 31 types go into one dataset, and the table serves as both input and expectation: what is
// put into a field def must be read back unchanged after CreateDataSet. Size and precision stay 0
// where the type needs none; the two BCD types are the ones that carry a precision.
TEST_F(CreateDataSetTest, EveryDefinableTypeComesBackAsDefined) {
  const struct {
    TFieldType type;
    int size;
    int precision;
  } cases[] = {
      {TFieldType::ftString, 25, 0},     {TFieldType::ftFixedChar, 4, 0}, {TFieldType::ftGuid, 38, 0},
      {TFieldType::ftWideString, 12, 0}, {TFieldType::ftSmallint, 0, 0},  {TFieldType::ftInteger, 0, 0},
      {TFieldType::ftWord, 0, 0},        {TFieldType::ftAutoInc, 0, 0},   {TFieldType::ftShortint, 0, 0},
      {TFieldType::ftByte, 0, 0},        {TFieldType::ftLongWord, 0, 0},  {TFieldType::ftLargeint, 0, 0},
      {TFieldType::ftBoolean, 0, 0},     {TFieldType::ftFloat, 0, 0},     {TFieldType::ftCurrency, 0, 0},
      {TFieldType::ftExtended, 0, 0},    {TFieldType::ftSingle, 0, 0},    {TFieldType::ftBCD, 2, 10},
      {TFieldType::ftFMTBcd, 4, 18},     {TFieldType::ftDate, 0, 0},      {TFieldType::ftTime, 0, 0},
      {TFieldType::ftDateTime, 0, 0},    {TFieldType::ftTimeStamp, 0, 0}, {TFieldType::ftTimeStampOffset, 0, 0},
      {TFieldType::ftBytes, 6, 0},       {TFieldType::ftVarBytes, 9, 0},  {TFieldType::ftBlob, 0, 0},
      {TFieldType::ftMemo, 0, 0},        {TFieldType::ftFmtMemo, 0, 0},   {TFieldType::ftWideMemo, 0, 0},
      {TFieldType::ftGraphic, 0, 0},
  };
  TClientDataSet ds;
  int n = 0;
  for (const auto& c : cases) {
    // Add takes no precision, so it is set through the returned reference before the next Add. The
    // pre-increment makes the names run from F1, which is why the check below compares with i + 1.
    TFieldDef& def = ds.FieldDefs().Add(QStringLiteral("F%1").arg(++n), c.type, c.size);
    def.Precision = c.precision;
  }
  ds.CreateDataSet();
  ASSERT_TRUE(ds.Active());
  EXPECT_TRUE(ds.LogChanges());
  // An ASSERT, because the loop below indexes the defs up to n.
  ASSERT_EQ(ds.FieldDefs().Count(), n);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(FieldTypeName(cases[i].type).toStdString());
    EXPECT_EQ(ds.FieldDefs()[i].Name, QStringLiteral("F%1").arg(i + 1));
    EXPECT_EQ(ds.FieldDefs()[i].DataType, cases[i].type);
    EXPECT_EQ(ds.FieldDefs()[i].Size, cases[i].size);
    EXPECT_EQ(ds.FieldDefs()[i].Precision, cases[i].precision);
    EXPECT_EQ(ds.Fields()[i]->DataType(), cases[i].type);
  }
  EXPECT_EQ(ds.RecordCount(), 0);
}

TEST_F(CreateDataSetTest, PersistentFieldsDefineTheDatasetWhenThereAreNoDefs) {
  QTemporaryDir dir;
  TClientDataSet ds;
  auto name = std::make_unique<TStringField>();
  name->SetFieldName(QStringLiteral("Имя"));
  name->SetSize(15);
  // The dataset takes over the field object, so a reference is kept for later use. The check after
  // CreateDataSet shows that this same object is still field 0, not replaced by a generated one.
  TField& name_field = ds.AddField(std::move(name));
  auto amount = std::make_unique<TBCDField>();
  amount->SetFieldName(QStringLiteral("AMOUNT"));
  amount->SetSize(2);
  amount->SetPrecision(12);
  ds.AddField(std::move(amount));
  ds.CreateDataSet();
  ASSERT_TRUE(ds.Active());
  EXPECT_EQ(ds.Fields()[0], &name_field);
  // CreateDataSet leaves change logging on, as the first test asserts; it goes off before the
  // first row is added, so the append is not logged as a change.
  ds.SetLogChanges(false);
  ds.Append();
  name_field.SetAsString(QStringLiteral("Ёлка"));
  // The text form uses a decimal comma, both when parsed here and when read back after loading.
  ds.FieldByName(QStringLiteral("AMOUNT")).SetAsString(QStringLiteral("12,34"));
  ds.Post();
  ds.SaveToFile(dir.filePath("new.cds"));

  // Has no defs or fields of its own, so the sizes, precision and values checked below can come
  // only from the saved file.
  TClientDataSet loaded;
  loaded.LoadFromFile(dir.filePath("new.cds"));
  ASSERT_EQ(loaded.FieldDefs().Count(), 2);
  EXPECT_EQ(loaded.FieldDefs()[0].Size, 15);
  EXPECT_EQ(loaded.FieldDefs()[1].Precision, 12);
  EXPECT_EQ(loaded.FieldByName(QStringLiteral("Имя")).AsString(), QStringLiteral("Ёлка"));
  EXPECT_EQ(loaded.FieldByName(QStringLiteral("AMOUNT")).AsString(), QStringLiteral("12,34"));
}

TEST_F(CreateDataSetTest, NamesAreCutToTheEnginesRoomAtACharacter) {
  // The room is 31 bytes, not 31 characters, and a character that does not fit whole is dropped.
  // One 'a' and fifteen two-byte letters fill it exactly (1 + 30); eleven three-byte characters
  // need 33 bytes, so ten are kept.
  const struct {
    QString name;
    QString kept;
  } cases[] = {
      {QString(31, QLatin1Char('a')), QString(31, QLatin1Char('a'))},
      {QString(40, QLatin1Char('a')), QString(31, QLatin1Char('a'))},
      {QString(20, QChar(u'ж')), QString(15, QChar(u'ж'))},  // 2 bytes each: 30 of 31
      {QLatin1Char('a') + QString(20, QChar(u'ж')), QLatin1Char('a') + QString(15, QChar(u'ж'))},
      {QString(10, QChar(u'中')), QString(10, QChar(u'中'))},  // 3 bytes each: 30
      {QString(11, QChar(u'中')), QString(10, QChar(u'中'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    TFieldDef def;
    def.Name = c.name;
    def.DataType = TFieldType::ftInteger;
    // Only the descriptor is built here; no dataset is needed to see how a name is cut.
    const DSFLDDesc desc = EngineDescOf(def);
    EXPECT_EQ(EngineName(desc.szName, sizeof desc.szName), c.kept);
  }
}

TEST_F(CreateDataSetTest, WhatCannotBeMadeLeavesTheDatasetClosed) {
  const struct {
    const char* what;
    std::vector<std::pair<QString, TFieldType>> defs;
  } cases[] = {
      {"no fields", {}},
      {"an ADT", {{"A", TFieldType::ftADT}}},
      {"an unknown type", {{"A", TFieldType::ftInteger}, {"U", TFieldType::ftUnknown}}},
      {"two fields of one name", {{"A", TFieldType::ftInteger}, {"a", TFieldType::ftString}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TClientDataSet ds;
    // The string gets a valid size, so the last case fails on its names, which differ only in
    // case.
    for (const auto& [name, type] : c.defs) ds.FieldDefs().Add(name, type, type == TFieldType::ftString ? 5 : 0);
    EXPECT_THROW(ds.CreateDataSet(), EDatabaseError);
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.EngineDataset(), nullptr);
  }
}

}  // namespace
}  // namespace tabulon::db
