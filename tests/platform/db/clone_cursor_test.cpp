// A cloned cursor: a second client dataset over the same data. It starts
// reset (default order, first record) whatever the source's order and
// position, moves on its own, sees edits made through the source and
// keeps the data when the source closes; a closed source is refused.
#include <gtest/gtest.h>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/client_data_set.h"
#include "platform/db/field.h"
#include "platform/db/field_defs.h"

namespace tabulon::db {
namespace {

class CloneCursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEngineEntry(&DllGetClassObject);
    source_.FieldDefs().Add(QStringLiteral("ID"), TFieldType::ftInteger, 0);
    source_.FieldDefs().Add(QStringLiteral("NAME"), TFieldType::ftString, 10);
    source_.CreateDataSet();
    // Rows in the packet's order 3, 1, 2: an index on ID orders them otherwise.
    for (const auto& [id, name] : {std::pair{3, "c"}, std::pair{1, "a"}, std::pair{2, "b"}}) {
      source_.Append();
      source_.FieldByName(QStringLiteral("ID")).SetAsInteger(id);
      source_.FieldByName(QStringLiteral("NAME")).SetAsString(QString::fromLatin1(name));
      source_.Post();
    }
  }

  static std::vector<int> Ids(TClientDataSet& ds) {
    std::vector<int> ids;
    for (ds.First(); !ds.Eof(); ds.Next()) ids.push_back(ds.FieldByName(QStringLiteral("ID")).AsInteger());
    return ids;
  }

  TClientDataSet source_;
};

TEST_F(CloneCursorTest, StartsResetAndMovesOnItsOwn) {
  source_.AddIndex(QStringLiteral("BYID"), QStringLiteral("ID"));
  source_.SetIndexName(QStringLiteral("BYID"));
  source_.Last();
  TClientDataSet clone;
  clone.CloneCursor(source_);
  ASSERT_TRUE(clone.Active());
  EXPECT_TRUE(clone.IndexName().isEmpty());
  EXPECT_EQ(clone.RecNo(), 1);
  EXPECT_EQ(clone.FieldByName(QStringLiteral("ID")).AsInteger(), 3);
  EXPECT_EQ(Ids(clone), (std::vector<int>{3, 1, 2}));
  // The source's position and order are untouched by the clone's moves.
  EXPECT_EQ(source_.FieldByName(QStringLiteral("ID")).AsInteger(), 3);
  EXPECT_EQ(Ids(source_), (std::vector<int>{1, 2, 3}));
}

TEST_F(CloneCursorTest, SharesTheDataAndOutlivesTheSource) {
  TClientDataSet clone;
  clone.CloneCursor(source_);
  source_.Append();
  source_.FieldByName(QStringLiteral("ID")).SetAsInteger(4);
  source_.Post();
  clone.First();
  EXPECT_EQ(clone.RecordCount(), 4);
  source_.Close();
  EXPECT_EQ(Ids(clone), (std::vector<int>{3, 1, 2, 4}));
}

TEST_F(CloneCursorTest, RefusesAClosedSourceAndItself) {
  TClientDataSet closed;
  TClientDataSet clone;
  EXPECT_THROW(clone.CloneCursor(closed), EDatabaseError);
  EXPECT_FALSE(clone.Active());
  EXPECT_THROW(source_.CloneCursor(source_), EDatabaseError);
  EXPECT_TRUE(source_.Active());
}

}  // namespace
}  // namespace tabulon::db
