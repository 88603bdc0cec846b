// Bookmarks: going back to a record, order, and which bookmarks are valid:
// none from a closed opening (a previous file), from another dataset, or of
// a deleted record.
#include <gtest/gtest.h>

#include "tests/support/qt/qt_print.h"

#include "platform/db/data_link.h"
#include "platform/db/data_source.h"
#include "tests/support/db/memory_data_set.h"

namespace tabulon::db {
namespace {

using testing::MakeIdDataSet;

int Id(TDataSet& ds) { return ds.FieldByName("ID").AsInteger(); }

TEST(BookmarkTest, GotoBookmarkReturnsToTheRecordWhereverItMoved) {
  auto ds = MakeIdDataSet(5);
  ds->SetRecNo(3);
  const TBookmark mark = ds->Bookmark();
  ASSERT_FALSE(mark.isEmpty());
  ds->First();
  ds->Insert();  // a record in front of it moves it to 4
  ds->FieldByName("ID").SetAsInteger(0);
  ds->Post();
  int scrolls = 0;
  ds->AfterScroll = [&scrolls](TDataSet&) { ++scrolls; };
  EXPECT_TRUE(ds->BookmarkValid(mark));
  ds->GotoBookmark(mark);
  EXPECT_EQ(Id(*ds), 3);
  EXPECT_EQ(ds->RecNo(), 4);
  EXPECT_EQ(scrolls, 1);
}

TEST(BookmarkTest, BookmarksOfAnotherOpeningOrDatasetAreInvalid) {
  auto ds = MakeIdDataSet(3);
  const TBookmark mark = ds->Bookmark();
  ds->Close();
  EXPECT_FALSE(ds->BookmarkValid(mark));
  ds->Open();  // the same records again, as when a file is loaded anew
  EXPECT_FALSE(ds->BookmarkValid(mark));
  EXPECT_THROW(ds->GotoBookmark(mark), EDatabaseError);
  EXPECT_THROW(ds->CompareBookmarks(mark, ds->Bookmark()), EDatabaseError);

  auto other = MakeIdDataSet(3);  // same layout, same record identities
  EXPECT_FALSE(other->BookmarkValid(ds->Bookmark()));
  EXPECT_TRUE(ds->BookmarkValid(ds->Bookmark()));
  EXPECT_FALSE(ds->BookmarkValid(TBookmark()));
  EXPECT_FALSE(ds->BookmarkValid(TBookmark("garbage")));
}

TEST(BookmarkTest, TheBookmarkOfADeletedRecordIsInvalid) {
  auto ds = MakeIdDataSet(3);
  ds->SetRecNo(2);
  const TBookmark mark = ds->Bookmark();
  ds->Delete();
  EXPECT_FALSE(ds->BookmarkValid(mark));
  EXPECT_THROW(ds->GotoBookmark(mark), EDatabaseError);
  EXPECT_EQ(Id(*ds), 3);  // a refused bookmark does not move the dataset
}

TEST(BookmarkTest, CompareBookmarksFollowsTheRecordOrder) {
  auto ds = MakeIdDataSet(3);
  const TBookmark first = ds->Bookmark();
  ds->Last();
  const TBookmark last = ds->Bookmark();
  EXPECT_EQ(ds->CompareBookmarks(first, last), -1);
  EXPECT_EQ(ds->CompareBookmarks(last, first), 1);
  EXPECT_EQ(ds->CompareBookmarks(last, ds->Bookmark()), 0);
  EXPECT_EQ(ds->CompareBookmarks(TBookmark(), last), 1);  // an empty one sorts after
  EXPECT_EQ(ds->CompareBookmarks(first, TBookmark()), -1);
  EXPECT_EQ(ds->CompareBookmarks(TBookmark(), TBookmark()), 0);
}

TEST(BookmarkTest, ThereIsNoBookmarkWithoutACurrentRecord) {
  auto empty = MakeIdDataSet(0);
  EXPECT_TRUE(empty->Bookmark().isEmpty());
  auto ds = MakeIdDataSet(2);
  ds->Insert();
  EXPECT_TRUE(ds->Bookmark().isEmpty());
  ds->Cancel();
  ds->Close();
  EXPECT_TRUE(ds->Bookmark().isEmpty());
}

TEST(BookmarkTest, APointedWindowRowGivesItsOwnBookmark) {
  auto ds = MakeIdDataSet(5);
  TDataSource source(ds.get());
  TDataLink link;
  link.SetDataSource(&source);
  link.SetBufferCount(5);
  link.SetActiveRecord(3);
  const TBookmark fourth = ds->Bookmark();
  link.SetActiveRecord(0);
  ds->GotoBookmark(fourth);
  EXPECT_EQ(Id(*ds), 4);
}

}  // namespace
}  // namespace tabulon::db
