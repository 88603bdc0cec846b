// The data grid's column set beside the dataset: columns added beside the
// default ones stay after the field columns while datasets open, change
// and close; fonts of the grid, its titles and its columns keep their
// character set.
#include "platform/dbctrls/db_grid.h"

#include "platform/db/field.h"
#include "tests/support/grid/grid_rig.h"
#include "tests/support/qt/qt_print.h"

#include <gtest/gtest.h>

namespace tabulon::vcl {
namespace {

using Rig = testing::GridRig<TDBGrid>;

// The columns' field names, a column without one as its title.
QStringList Names(const TDBGrid& grid) {
  // A column without a field name is listed under its title, so one comparison with a QStringList
  // checks the number, names and order of the columns.
  QStringList names;
  const TDBGridColumns& columns = grid.Columns();
  for (int i = 0; i < columns.Count(); ++i) {
    const TColumn* column = columns[i];
    names.append(column->FieldName().isEmpty() ? column->Title().Caption() : column->FieldName());
  }
  return names;
}

// In dataset order, which is also the order of the default columns. The indexes used below rest on
// it, such as 1 for NAME and 7 for NOTE.
const QStringList kSampleFields{"ID", "NAME", "PRICE", "BORN", "STAMP", "ACTIVE", "AMOUNT", "NOTE"};

TEST(DBGridColumns, AColumnBesideTheFieldsStaysAfterThemThroughOpenChangeAndClose) {
  Rig rig(3);
  TDBGridColumns& columns = rig.grid.Columns();
  // Closing takes the default columns away, so the extra column is added to an empty set and the
  // field columns have to be put in front of it later.
  rig.dataset->Close();
  ASSERT_EQ(columns.Count(), 0);

  TColumn* extra = columns.AddBesideFields();
  extra->Title().SetCaption("Extra");
  extra->SetWidth(33);
  const int extra_id = extra->ID();
  EXPECT_TRUE(extra->BesideFields());
  EXPECT_EQ(columns.State(), TDBGridColumnsState::csDefault) << "the set stays default";

  // Takes the expected field names and allows one more column for the extra one: eight sample
  // fields make 9 columns, an empty list leaves 1. The ASSERT ends the lambda but not the test, so
  // later steps still run, and the trace names the step that failed.
  const auto expect_extra_last = [&](const QStringList& fields, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(Names(rig.grid), QStringList(fields) << "Extra");
    ASSERT_EQ(columns.Count(), fields.size() + 1);
    EXPECT_EQ(columns[columns.Count() - 1], extra) << "the same column, not a copy";
    EXPECT_EQ(extra->ID(), extra_id);
    EXPECT_EQ(extra->Width(), 33);
    EXPECT_EQ(columns.State(), TDBGridColumnsState::csDefault);
    EXPECT_EQ(rig.grid.ColCount(), columns.Count() + rig.grid.IndicatorOffset());
  };

  rig.dataset->Open();
  expect_extra_last(kSampleFields, "the dataset opens");
  EXPECT_EQ(columns[1]->Field(), &rig.Field("NAME"));
  EXPECT_TRUE(columns.FollowDataSet());

  // Another dataset on the source, opened while the grid shows it.
  auto ids = db::testing::MakeIdDataSet(4);
  // Closed before it reaches the source, so that the change of dataset and the opening are checked
  // as two separate steps.
  ids->Close();
  rig.source.SetDataSet(ids.get());
  expect_extra_last({}, "a closed dataset takes the source");
  ids->Open();
  expect_extra_last({"ID"}, "another dataset opens");
  EXPECT_EQ(columns[0]->Field(), &ids->FieldByName("ID"));

  ids->Close();
  expect_extra_last({}, "the dataset closes");
  EXPECT_EQ(extra->Field(), nullptr);

  // This also takes the source off ids, a local that is destroyed before the rig.
  rig.source.SetDataSet(rig.dataset.get());
  expect_extra_last(kSampleFields, "the first dataset again");
}

// Swapping one open dataset for another rebuilds the default columns from
// the new fields, the column beside them kept last.
TEST(DBGridColumns, SwappingOpenDatasetsRebuildsAroundTheColumnBeside) {
  Rig rig(3);
  TDBGridColumns& columns = rig.grid.Columns();
  TColumn* extra = columns.AddBesideFields();
  extra->Title().SetCaption("Extra");
  EXPECT_EQ(Names(rig.grid), QStringList(kSampleFields) << "Extra") << "added at the end while open";

  auto ids = db::testing::MakeIdDataSet(4);
  rig.source.SetDataSet(ids.get());
  EXPECT_EQ(Names(rig.grid), (QStringList{"ID", "Extra"}));
  // Both datasets have a field named ID, so the name would also match a column left from the first
  // one. The field's address tells them apart.
  EXPECT_EQ(columns[0]->Field(), &ids->FieldByName("ID"));
  rig.source.SetDataSet(rig.dataset.get());
  EXPECT_EQ(Names(rig.grid), QStringList(kSampleFields) << "Extra");
  EXPECT_EQ(columns[0]->Field(), &rig.Field("ID"));
}

TEST(DBGridColumns, FollowDataSetPassesOverColumnsBesideTheFields) {
  Rig rig(3);
  TDBGridColumns& columns = rig.grid.Columns();
  TColumn* extra = columns.AddBesideFields();
  extra->Title().SetCaption("Extra");
  EXPECT_TRUE(columns.FollowDataSet());
  extra->SetIndex(0);
  EXPECT_TRUE(columns.FollowDataSet()) << "wherever it stands";
  EXPECT_EQ(Names(rig.grid).first(), "Extra");

  // A rebuild puts it after the fields again.
  rig.dataset->Close();
  rig.dataset->Open();
  EXPECT_EQ(Names(rig.grid), QStringList(kSampleFields) << "Extra");

  // The set starts with ID, NAME, PRICE, BORN here. Taking NAME from 1 to 3 breaks the field
  // order, and the opposite move restores it.
  columns.Move(1, 3);
  EXPECT_FALSE(columns.FollowDataSet()) << "field columns out of order";
  columns.Move(3, 1);
  EXPECT_TRUE(columns.FollowDataSet());
  columns.Delete(7);
  EXPECT_FALSE(columns.FollowDataSet()) << "a field column missing";
}

TEST(DBGridColumns, WithCustomizedColumnsAddBesideFieldsIsAPlainAdd) {
  Rig rig(3);
  TDBGridColumns& columns = rig.grid.Columns();
  rig.dataset->Close();
  // The plain Add has to come first: it makes the set customized, and that state turns the
  // following AddBesideFields into a plain add.
  columns.Add()->SetFieldName("PRICE");
  ASSERT_EQ(columns.State(), TDBGridColumnsState::csCustomized);
  TColumn* added = columns.AddBesideFields();
  added->SetFieldName("ID");
  EXPECT_FALSE(added->BesideFields());

  // PRICE before ID is the reverse of the dataset's order, so a rebuild from the fields would show
  // in the names.
  rig.dataset->Open();
  EXPECT_EQ(Names(rig.grid), (QStringList{"PRICE", "ID"})) << "customized columns stay as they are";
  EXPECT_EQ(columns[1]->Field(), &rig.Field("ID"));
  rig.dataset->Close();
  EXPECT_EQ(Names(rig.grid), (QStringList{"PRICE", "ID"}));
}

// A column beside default columns does not turn them customized, while a
// plain Add does; Clear takes every column.
TEST(DBGridColumns, PlainAddCustomizesAndClearTakesAll) {
  Rig rig(3);
  TDBGridColumns& columns = rig.grid.Columns();
  columns.AddBesideFields()->Title().SetCaption("Extra");
  columns.Add()->SetFieldName("NAME");
  EXPECT_EQ(columns.State(), TDBGridColumnsState::csCustomized);
  rig.dataset->Close();
  // Eight field columns, Extra and a second column for NAME make 10.
  EXPECT_EQ(columns.Count(), 10) << "customized columns survive the close";
  columns.Clear();
  EXPECT_EQ(columns.Count(), 0);
}

TEST(DBGridColumns, FontsKeepTheirCharacterSet) {
  Rig rig(3);
  TDBGrid& grid = rig.grid;
  QFont base("Sans", 11);
  const TFont grid_font{base, clRed, RUSSIAN_CHARSET};
  grid.SetFont(grid_font);
  EXPECT_EQ(grid.Font(), grid_font);
  EXPECT_EQ(grid.Font().charset, RUSSIAN_CHARSET);

  const TFont title_font{QFont("Serif", 9), clBlue, 2};
  grid.SetTitleFont(title_font);
  EXPECT_EQ(grid.TitleFont(), title_font);

  TColumn* name = grid.Columns()[1];
  EXPECT_EQ(name->Font().charset, RUSSIAN_CHARSET) << "a column follows the grid";
  EXPECT_EQ(name->Title().Font().charset, 2) << "a title follows the grid's title font";

  // The character set 0 is a set value like another, not a sign that the font is unset: it has to
  // outlast the change of the grid's font below.
  const TFont own{QFont("Sans", 8), clGreen, 0};
  name->SetFont(own);
  name->Title().SetFont(TFont{QFont("Sans", 8), clGreen, 161});
  EXPECT_EQ(name->Font(), own);
  EXPECT_EQ(name->Title().Font().charset, 161);
  // Just the character set differs from the grid's former font, so this also shows that such a
  // change reaches a column without a font of its own.
  grid.SetFont(TFont{base, clRed, DEFAULT_CHARSET});
  EXPECT_EQ(name->Font().charset, 0) << "a set font does not follow the grid";
  EXPECT_EQ(grid.Columns()[0]->Font().charset, DEFAULT_CHARSET);
  EXPECT_NE(grid_font, (TFont{base, clRed, DEFAULT_CHARSET})) << "the character set tells fonts apart";
}

}  // namespace
}  // namespace tabulon::vcl
