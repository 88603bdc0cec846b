// Browsing and editing an open table: a seeded walk of edits, inserts,
// appends and deletes checked against a plain list after every step and
// after reopening; bookmarks across deletes; read-only opening; tables of
// another writer with types we never create.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/db/field.h"
#include "platform/dbf/dbf_data_set.h"
#include "platform/dbf/dbf_table.h"
#include "tests/platform/dbf/dbf_test_support.h"

namespace tabulon::dbf::testing {
namespace {

using T = db::TFieldType;

// One record of the plain list that the table is checked against. An empty name or note stands for
// a blank field.
struct Item {
  int id;
  QString name;
  QString note;  // empty: blank
};

// Renders the list in the form that Contents gives for a table. Empty texts become <null>, because
// an empty string written to a field reads back as null.
std::vector<std::vector<QString>> Expected(const std::vector<Item>& items) {
  std::vector<std::vector<QString>> rows;
  for (const Item& i : items) {
    rows.push_back({QString::number(i.id), i.name.isEmpty() ? QStringLiteral("<null>") : i.name,
                    i.note.isEmpty() ? QStringLiteral("<null>") : i.note});
  }
  return rows;
}

// Writes all three fields by position, so an empty text also clears what an edited record held
// before.
void Put(db::TDbf& t, const Item& item) {
  t.Fields()[0]->SetAsInteger(item.id);
  t.Fields()[1]->SetAsString(item.name);
  t.Fields()[2]->SetAsString(item.note);
}

TEST(DbfEdit, RandomEditsMatchAPlainList) {
  for (const int level : {3, 7}) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(::testing::Message() << "level " << level << " seed " << seed);
      QTemporaryDir dir;
      const QString path = dir.filePath(QStringLiteral("edit.dbf"));
      auto table = CreateTable(path, level,
                               {{QStringLiteral("ID"), T::ftInteger},
                                {QStringLiteral("NAME"), T::ftString, 12},
                                {QStringLiteral("NOTE"), T::ftMemo}});
      table->Open();
      std::vector<Item> model;
      std::mt19937 random(seed);
      int next_id = 1;
      auto text = [&](const char* prefix) {
        // One text in four is empty, so blanks are written and overwritten as well. The others are
        // a prefix and a number below 1000, which fits the 12 characters of NAME.
        return random() % 4 == 0 ? QString() : QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(random() % 1000);
      };
      for (int step = 0; step < 120; ++step) {
        const int count = static_cast<int>(model.size());
        const uint32_t op = random() % 5;
        // An empty list ends up here whatever was drawn, so the later branches can take a
        // remainder by count without dividing by zero. Two draws in five add and one deletes, so
        // the table tends to grow.
        if (op <= 1 || count == 0) {  // append, or insert before a record (new records go to the end)
          if (op == 1 && count > 0) {
            table->SetRecNo(1 + static_cast<int>(random() % static_cast<uint32_t>(count)));
            table->Insert();
          } else {
            table->Append();
          }
          const Item item{next_id++, text("n"), text("memo ")};
          Put(*table, item);
          table->Post();
          // An inserted record goes to the end of the list too, whichever record the cursor was
          // on.
          model.push_back(item);
          // After the post the cursor must stand on the new record.
          EXPECT_EQ(table->Fields()[0]->AsInteger(), item.id);
        } else if (op == 2) {  // edit in place
          const int at = static_cast<int>(random() % static_cast<uint32_t>(count));
          // The list counts from 0 and record numbers from 1.
          table->SetRecNo(at + 1);
          table->Edit();
          Item& item = model[static_cast<size_t>(at)];
          item.name = text("e");
          // Half of the edits keep the old note, which Put then writes again unchanged.
          if (random() % 2 != 0) item.note = text("changed ");
          Put(*table, item);
          table->Post();
          EXPECT_EQ(table->RecNo(), at + 1);
        } else if (op == 3) {  // delete
          const int at = static_cast<int>(random() % static_cast<uint32_t>(count));
          table->SetRecNo(at + 1);
          table->Delete();
          model.erase(model.begin() + at);
          if (!model.empty()) {
            // After a delete the cursor shows the record that moved up into the gap, or the new
            // last one. Deleting index 4 of five records leaves four, so index 3 is shown.
            const size_t shown = std::min<size_t>(static_cast<size_t>(at), model.size() - 1);
            EXPECT_EQ(table->Fields()[0]->AsInteger(), model[shown].id);
          }
        } else {  // an edit given up
          table->SetRecNo(1 + static_cast<int>(random() % static_cast<uint32_t>(count)));
          table->Edit();
          // Both a character field and a memo are changed and then dropped. The list is left
          // alone, so any trace of either shows in the comparison below.
          table->Fields()[1]->SetAsString(QStringLiteral("dropped"));
          table->Fields()[2]->SetAsString(QStringLiteral("dropped memo"));
          table->Cancel();
        }
        // Compares the whole table after each step and stops at the first difference, as later
        // steps would build on a wrong state.
        ASSERT_EQ(Contents(*table), Expected(model)) << "step " << step;
      }
      // The comparison is repeated after reopening, to check the stored table and not just the
      // state of the open one.
      table->Close();
      table->Open();
      EXPECT_EQ(Contents(*table), Expected(model));
    }
  }
}

TEST(DbfEdit, BookmarksFollowTheirRecordsAcrossDeletes) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("marks.dbf"));
  auto table = CreateTable(path, 7, {{QStringLiteral("ID"), T::ftInteger}});
  table->Open();
  for (int i = 1; i <= 5; ++i) {
    table->Append();
    table->Fields()[0]->SetAsInteger(i);
    table->Post();
  }
  table->SetRecNo(4);
  const db::TBookmark fourth = table->Bookmark();
  table->SetRecNo(2);
  const db::TBookmark second = table->Bookmark();
  EXPECT_GT(table->CompareBookmarks(fourth, second), 0);
  // The cursor is still on record 2, so this deletes the record that the second bookmark marks.
  table->Delete();
  EXPECT_FALSE(table->BookmarkValid(second));
  ASSERT_TRUE(table->BookmarkValid(fourth));
  table->GotoBookmark(fourth);
  EXPECT_EQ(table->Fields()[0]->AsInteger(), 4);
  // The record with ID 4 has moved up to number 3, so the bookmark must hold on to the record and
  // not to its number.
  EXPECT_EQ(table->RecNo(), 3);
  EXPECT_THROW(table->GotoBookmark(second), db::EDatabaseError);
}

TEST(DbfEdit, ReadOnlyTableRefusesChanges) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("ro.dbf"));
  {
    // The inner block destroys the writing table before the file is made read-only and opened
    // again.
    auto table = CreateTable(path, 4, {{QStringLiteral("ID"), T::ftInteger}});
    table->Open();
    table->Append();
    table->Fields()[0]->SetAsInteger(1);
    table->Post();
  }
  QFile::setPermissions(path, QFileDevice::ReadOwner);
  auto table = OpenTable(path, true);
  EXPECT_FALSE(table->CanModify());
  EXPECT_THROW(table->Append(), db::EDatabaseError);
  // Reading must still work, and the refused append must have added nothing.
  EXPECT_EQ(Contents(*table), (std::vector<std::vector<QString>>{{QStringLiteral("1")}}));
}

}  // namespace
}  // namespace tabulon::dbf::testing

namespace tabulon::dbf::testing {
namespace {

// A table made by another writer: stored types we never create read with
// their framework types, and new records take the auto-increment counter,
// which the header keeps across openings.
TEST(DbfEdit, ForeignTypesAndTheAutoIncrementCounter) {
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("foreign.dbf")).toStdString();
  // The file is made through the lower-level class, which takes stored type letters directly, so
  // it can hold columns that TDbf would not create. 0x26 is the 38 that the other tests see as the
  // driver.
  DbfTableFile::Create(path,
                       {{"AUTO", '+', 4, 0},
                        {"RATE", 'F', 10, 2},
                        {"BLOB", 'B', 10, 0},
                        {"MONEY", 'Y', 8, 4},
                        {"SMALL", 'N', 5, 0},
                        {"WIDE", 'N', 15, 0},
                        {"HUGE", 'N', 25, 0}},
                       DbfCreateOptions{7, 0x26});
  // Plain numbers are typed by width: 5 characters read as an integer, 15 as a 64-bit integer and
  // 25 as a float, being too wide for either. The Y column comes back as a string.
  const T types[] = {T::ftAutoInc, T::ftFloat, T::ftBlob, T::ftString, T::ftInteger, T::ftLargeint, T::ftFloat};
  // Each opening adds two records, so the first gives 1 and 2 and the second must go on with 3.
  // The failed post at the end of the first round must not use up a number.
  for (const int expected_id : {1, 3}) {
    auto table = OpenTable(QString::fromStdString(path));
    ASSERT_EQ(table->Fields().Count(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(table->Fields()[i]->DataType(), types[i]) << i;
    for (int id = expected_id; id < expected_id + 2; ++id) {
      table->Append();
      table->Fields()[1]->SetAsFloat(1.25);
      table->Fields()[2]->SetAsString(QStringLiteral("\x01\x02 binary"));
      // Four digits and a sign fill the five characters exactly.
      table->Fields()[4]->SetAsInteger(-9999);
      table->Post();
      EXPECT_EQ(table->Fields()[0]->AsInteger(), id);
      EXPECT_EQ(table->Fields()[2]->AsString(), QStringLiteral("\x01\x02 binary"));
    }
    table->Append();
    table->Fields()[4]->SetAsInteger(100000);  // six characters in a field of five
    EXPECT_THROW(table->Post(), db::EDatabaseError);
    table->Cancel();
  }
}

}  // namespace
}  // namespace tabulon::dbf::testing
