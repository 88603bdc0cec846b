// The grid layout saver on a form's grid: the file it writes, layouts that
// survive a new form, the main window's grid that shows any file's fields,
// what a restore keeps, the old-file migration, the file store, reset and
// write errors at destruction.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "platform/db/data_source.h"
#include "platform/dbctrls/grid_columns.h"
#include "platform/rtl/ansi_text.h"
#include "platform/vcl/form.h"
#include "services/gui/show_hint.h"
#include "tests/support/db/memory_data_set.h"
#include "tests/support/qt/qt_print.h"
#include "tests/support/store/mem_db_files.h"
#include "tests/viewer/grid/popup_fixtures.h"
#include "viewer/grid/db_grid_saver.h"
#include "viewer/grid/grid_layout_files.h"
#include "viewer/grid/zk_db_grid.h"

namespace tabulon::viewer {
namespace {

// The order here is the column index the tests use on a form with its own columns: ID 0, NAME 1,
// PRICE 2, BORN 3. The sample data has further fields, which show up as columns only when the grid
// takes its columns from the fields.
const char* const kFields[] = {"ID", "NAME", "PRICE", "BORN"};

// A form "TLayoutForm" with the grid "zkDBGrid1" over the sample data.
struct LayoutForm {
  struct Options {
    bool own_columns = true;  // the form's own columns for the four fields, else the fields' columns
    // When false, the form loads over a closed data set, so the layout is restored before any
    // field is known, and the test opens the data itself later.
    bool open_before_load = true;
    QString variant;
    std::function<void(TzkDBGrid&)> design;  // the form's design, before loading
  };
  // The options of the tests: a design step, the fields' columns with the
  // layout restored before a file is open, a variant.
  static Options Design(std::function<void(TzkDBGrid&)> design) {
    Options options;
    options.design = std::move(design);
    return options;
  }
  static Options FieldColumns() {
    Options options;
    options.own_columns = false;
    options.open_before_load = false;
    return options;
  }
  static Options Variant(const QString& variant) {
    Options options;
    options.variant = variant;
    return options;
  }

  LayoutForm() : LayoutForm(Options()) {}
  // The variant and the design step must come before BeginLoading and EndLoading, because the
  // layout file is chosen and restored inside that pair. When the constructor returns, the restore
  // is over and a test can check the grid at once.
  explicit LayoutForm(Options options) : data(db::testing::MakeSampleDataSet(5)) {
    form = std::make_unique<vcl::TForm>(nullptr, QStringLiteral("TLayoutForm"));
    grid = new TzkDBGrid(form.get(), form.get());
    grid->SetName(QStringLiteral("zkDBGrid1"));
    grid->SetDataSource(&source);
    source.SetDataSet(data.get());
    if (options.own_columns) {
      for (const char* name : kFields) grid->Columns().Add()->SetFieldName(QString::fromLatin1(name));
    }
    grid->Saver()->SetThVariant(options.variant);
    if (options.design) options.design(*grid);
    if (options.open_before_load) data->Open();
    form->BeginLoading();
    form->EndLoading();
  }
  vcl::TColumn& Column(int index) const { return *grid->Columns()[index]; }
  QStringList FieldOrder() const {
    QStringList names;
    for (int i = 0; i < grid->Columns().Count(); ++i) names.append(Column(i).FieldName());
    return names;
  }

  // Members are destroyed in reverse order, so the form goes first and takes its grid along while
  // the source and the data set still exist. The save at destruction needs that: it writes the
  // column records from a grid whose data is still there.
  std::unique_ptr<db::testing::TMemoryDataSet> data;
  db::TDataSource source;
  std::unique_ptr<vcl::TForm> form;
  TzkDBGrid* grid = nullptr;
};

class GridLayout : public ::testing::Test {
 protected:
  // The folders and the migration mark are set through free functions and outlive a single test.
  // Each test therefore points them at its own temporary folder and clears the mark, or old files
  // written by a later test would not be renamed.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    SetGridLayoutBaseFolder(dir_.path() + u'/');
    SetGridLayoutDefaultFolder(dir_.path() + u'/');
    ResetGridLayoutMigration();
  }

  // The default name is the form's name, the grid's name and the extension, joined by dots. A
  // variant adds one more part before the extension.
  QString LayoutPath(const QString& name = QStringLiteral("TLayoutForm.zkDBGrid1.ini")) const {
    return dir_.path() + QStringLiteral("/Grids/") + name;
  }
  // Makes the folder first, since a test may write a layout before a saver has run. A failed
  // ASSERT leaves this helper alone, not the calling test. The text goes to disk in the ANSI code
  // page, with the line ends exactly as given.
  void WriteLayout(const QString& text, const QString& name = QStringLiteral("TLayoutForm.zkDBGrid1.ini")) {
    QDir().mkpath(dir_.path() + QStringLiteral("/Grids"));
    QFile file(LayoutPath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(vcl::ToAnsi(text));
  }
  // A missing file gives an empty list, the same as an empty file, so tests about existence ask
  // QFile instead. Empty parts are dropped, which removes the piece after the last CR LF but also
  // hides blank lines.
  QStringList LayoutLines(const QString& name = QStringLiteral("TLayoutForm.zkDBGrid1.ini")) const {
    QFile file(LayoutPath(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return vcl::FromAnsi(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  }

  QTemporaryDir dir_;
  // Collects the messages shown to the user. As a fixture member it outlives the forms made in a
  // test body, so an alert raised while such a form is destroyed still lands here.
  testing::AlertLog alerts_;
};

// Sets family and point size only. Colour and charset stay at the TFont defaults, which is why the
// golden file below has the same two values for both fonts.
vcl::TFont Font(const char* family, int points) {
  vcl::TFont font;
  font.font = QFont(QString::fromLatin1(family));
  font.font.setPointSize(points);
  return font;
}

TEST_F(GridLayout, WritesTheGoldenLayoutFile) {
  {
    LayoutForm f(LayoutForm::Design([](TzkDBGrid& grid) {
      grid.SetFont(Font("DejaVu Sans", 9));
      grid.SetTitleFont(Font("DejaVu Sans", 8));
      // Deletes from the back so that the indexes stay right: with BORN at 3 gone, PRICE is still
      // at 2. ID and NAME remain, which keeps the expected file to two records.
      grid.Columns().Delete(3);
      grid.Columns().Delete(2);
    }));
    f.Column(0).SetWidth(64);
    f.Column(1).SetWidth(120);
    // A comma separates the pairs of a record, so one inside a caption has to be escaped. The
    // expected text has it as <COMMA>, with the blank after it kept.
    f.Column(1).Title().SetCaption(QStringLiteral("Имя, полное"));
    f.Column(1).SetColor(f.grid->Color());  // the grid's colour is not written
    // Both setters record their key when they are called, and the file lists them in that order
    // ahead of the column records. CELLHeights follows although this test never sets it.
    f.grid->Saver()->SetRowLines(false);
    f.grid->Saver()->SetCheckTitle(false);
  }
  QFile file(LayoutPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Neither column has a font of its own, so both records end with the same text, made from the
  // grid's font and title font.
  const QString fonts = QStringLiteral(
      "Font_Charset=1,Font_Color=-16777208,Font_Size=9,Font_Name=DejaVu Sans,Font_Style_Bold=0,"
      "Font_Style_Italic=0,Font_Style_Underline=0,Font_Style_StrikeOut=0,TitleFont_Charset=1,"
      "TitleFont_Color=-16777208,TitleFont_Size=8,TitleFont_Name=DejaVu Sans,TitleFont_Style_Bold=0,"
      "TitleFont_Style_Italic=0,TitleFont_Style_Underline=0,TitleFont_Style_StrikeOut=0");
  const QString expected = QStringLiteral("RowLine=0\r\ntitle=0\r\nCELLHeights=100\r\n") +
                           QStringLiteral(
                               "Column000= Field=ID,ID=0,Column=ID,Width=64,Visible=1,AlignMent=1,"
                               "ReadOnly=0,Title_AlignMent=0,") +
                           fonts + QStringLiteral("\r\n") +
                           QStringLiteral(
                               "Column001= Field=NAME,ID=1,Column=Имя<COMMA> полное,Width=120,Visible=1,"
                               "AlignMent=0,ReadOnly=0,Title_AlignMent=0,") +
                           fonts + QStringLiteral("\r\n");
  EXPECT_EQ(file.readAll(), vcl::ToAnsi(expected)) << "windows-1251 bytes, CR LF";
}

TEST_F(GridLayout, AGridWithItsOwnColumnsGetsItsLayoutBackOnANewForm) {
  // Differs from the plain test font in family, size, slant, colour and charset, so a property
  // that is lost on the way through the file shows up in the loop at the end.
  const vcl::TFont italic = [] {
    vcl::TFont font = Font("DejaVu Serif", 12);
    font.font.setItalic(true);
    font.color = vcl::clRed;
    font.charset = vcl::RUSSIAN_CHARSET;
    return font;
  }();
  {
    LayoutForm f;
    // The move shifts the indexes used below: the order is now PRICE, ID, NAME, BORN, so index 1
    // is ID, 2 is NAME and 3 is BORN.
    f.Column(2).SetIndex(0);  // PRICE first
    f.Column(1).SetWidth(77);
    f.Column(2).SetVisible(false);  // NAME
    f.Column(3).SetAlignment(vcl::TAlignment::taCenter);
    f.Column(1).Title().SetCaption(QStringLiteral("Номер; код"));
    f.Column(1).Title().SetAlignment(vcl::TAlignment::taRightJustify);
    f.Column(3).SetColor(vcl::clYellow);
    f.Column(3).Title().SetColor(vcl::clAqua);
    f.Column(0).SetFont(italic);
    f.Column(0).Title().SetFont(italic);
    f.grid->Saver()->SetStrippedRows(3);
    // NAME has no colour of its own. On the new form it must read as this cream through the grid,
    // not as a colour stored in its record.
    f.grid->Saver()->SetColor(vcl::clCream);
    f.grid->Saver()->SetCellLayout(vcl::TTextLayout::tlTop);
    f.grid->Saver()->SetFont(italic);
    f.grid->Saver()->SetHintInterval(2500);
  }
  LayoutForm f;
  // The new form is designed as ID, NAME, PRICE, BORN again, so this order can only come from the
  // file that the first form wrote when its scope ended.
  EXPECT_EQ(f.FieldOrder(), (QStringList{"PRICE", "ID", "NAME", "BORN"}));
  EXPECT_EQ(f.Column(1).Width(), 77);
  EXPECT_FALSE(f.Column(2).Visible());
  EXPECT_TRUE(f.Column(1).Visible());
  EXPECT_EQ(f.Column(3).Alignment(), vcl::TAlignment::taCenter);
  EXPECT_EQ(f.Column(1).Title().Caption(), QStringLiteral("Номер; код"));
  EXPECT_EQ(f.Column(1).Title().Alignment(), vcl::TAlignment::taRightJustify);
  EXPECT_EQ(f.Column(3).Color(), vcl::clYellow);
  EXPECT_EQ(f.Column(3).Title().Color(), vcl::clAqua);
  EXPECT_EQ(f.Column(2).Color(), vcl::clCream) << "a default colour follows the grid's";
  for (const vcl::TFont& font : {f.Column(0).Font(), f.Column(0).Title().Font(), f.grid->Font()}) {
    EXPECT_EQ(font.font.family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(font.font.pointSize(), 12);
    EXPECT_TRUE(font.font.italic());
    EXPECT_EQ(font.color, vcl::clRed);
    EXPECT_EQ(font.charset, vcl::RUSSIAN_CHARSET);
  }
  EXPECT_EQ(f.grid->StrippedRows(), 3);
  EXPECT_EQ(f.grid->Color(), vcl::clCream);
  EXPECT_EQ(f.grid->CellLayout(), vcl::TTextLayout::tlTop);
  EXPECT_EQ(f.grid->HintInterval(), 2500);
}

TEST_F(GridLayout, TheMainWindowsGridTakesTheOptionsAndKeepsAddedColumnsBesideTheFields) {
  // NAME is a field of the data, CALC is not. Inserted=1 marks CALC as a column that was added to
  // the grid, and so one the restore has to create itself.
  WriteLayout(
      QStringLiteral("StrippedRows=4\r\n"
                     "Column000= Field=NAME,Width=200,Visible=0\r\n"
                     "Column001= Field=CALC,ID=9,Column=Расчёт,Width=55,Visible=1,Inserted=1\r\n"));
  LayoutForm f(LayoutForm::FieldColumns());
  EXPECT_EQ(f.grid->StrippedRows(), 4) << "options apply before a file is open";
  ASSERT_EQ(f.FieldOrder(), QStringList{"CALC"}) << "field records find no column; the added one is made";
  // The added column must not turn the grid into one with its own columns. In this state the field
  // columns are still made from whatever file is opened, as the next steps rely on.
  EXPECT_EQ(f.grid->Columns().State(), vcl::TDBGridColumnsState::csDefault);

  // Opening the file gives eight field columns at 0 to 7, and the added column moves behind them
  // to 8.
  f.data->Open();
  EXPECT_EQ(f.FieldOrder(), (QStringList{"ID", "NAME", "PRICE", "BORN", "STAMP", "ACTIVE", "AMOUNT", "NOTE", "CALC"}));
  EXPECT_TRUE(f.Column(1).Visible()) << "the field columns keep their defaults";
  EXPECT_EQ(f.Column(8).Width(), 55);
  EXPECT_EQ(f.Column(8).Title().Caption(), QStringLiteral("Расчёт"));

  // Another file: its fields, and the added column again beside them.
  f.data->Close();
  // A data set with a single field, so the rebuilt grid has two columns and any field column left
  // over from the first file would be seen.
  auto other = std::make_unique<db::testing::TMemoryDataSet>(
      std::vector<DSFLDDesc>{db::testing::FieldDesc("CODE", 4 /* 32-bit integer */)});
  f.source.SetDataSet(other.get());
  other->Open();
  EXPECT_EQ(f.FieldOrder(), (QStringList{"CODE", "CALC"}));
  // The source is pointed back before the other data set is destroyed, so it does not refer to a
  // freed object in between.
  f.source.SetDataSet(f.data.get());
  other.reset();
  f.data->Open();
  // The first file is open again at this point, because a save without an open file would only
  // carry the stored column records over. From here on f.grid points to a freed grid.
  f.form.reset();  // saves with the first file open
  const QStringList lines = LayoutLines();
  EXPECT_TRUE(lines.contains(QStringLiteral("StrippedRows=4")));
  // CALC stands after eight field columns, so its record has number 008. Only the start and the
  // end of the line are compared, since the pairs between them depend on fonts and defaults.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
    return line.startsWith(QStringLiteral("Column008= Field=CALC,")) && line.endsWith(QStringLiteral(",Inserted=1"));
  })) << lines.join(u'\n').toStdString();
}

TEST_F(GridLayout, ASaveWithNoFileOpenKeepsTheStoredColumns) {
  // The grid has no columns when this form goes, as its data set is never opened. A save that
  // wrote just the present columns would wipe both records.
  WriteLayout(QStringLiteral("Column000= Field=NAME,Width=200,Visible=0\r\nColumn001= Field=ID,Width=20\r\n"));
  { LayoutForm f(LayoutForm::FieldColumns()); }
  const QStringList lines = LayoutLines();
  EXPECT_TRUE(lines.contains(QStringLiteral("Column000= Field=NAME,Width=200,Visible=0")));
  EXPECT_TRUE(lines.contains(QStringLiteral("Column001= Field=ID,Width=20")));
  // This key was not in the file before, so it proves that the file was written again and the
  // column lines were carried over, not that the save was skipped.
  EXPECT_TRUE(lines.contains(QStringLiteral("CELLHeights=100")));
}

TEST_F(GridLayout, ARestoreKeepsThePlatformGridsSizingAndMovingFlags) {
  WriteLayout(QStringLiteral("RowSizing=0\r\nColSizing=1\r\nColMoving=0\r\nRowLine=0\r\n"));
  // Column sizing is switched off in the design so that all four stored values contradict the grid
  // as it was before the restore.
  LayoutForm f(LayoutForm::Design([](TzkDBGrid& grid) { grid.SetColSizing(false); }));
  // Two sets of flags are compared here. GridOptions belongs to the platform grid underneath and
  // keeps the values from before the restore; Options belongs to the data grid and takes the
  // values from the file.
  const vcl::TGridOptions options = f.grid->GridOptions();
  EXPECT_TRUE(options & vcl::goRowSizing);
  EXPECT_TRUE(options & vcl::goColMoving);
  EXPECT_FALSE(options & vcl::goColSizing);
  EXPECT_TRUE(options & vcl::goHorzLine) << "the platform grid's line flag is put back too";
  EXPECT_FALSE(f.grid->Options() & vcl::dgRowLines) << "the data grid's option takes the stored value";
  EXPECT_TRUE(f.grid->Options() & vcl::dgColumnResize);
}

TEST_F(GridLayout, OptionValuesThatAreNoNumbersKeepTheGridsValue) {
  // One file covers several kinds of value: abc is no number and leaves the grid's 0, yes counts
  // as false, and 9 is past the last layout. The valid 300 shows that a bad line does not stop the
  // lines after it from being read.
  WriteLayout(
      QStringLiteral("StrippedRows=abc\r\nMaxColumnWidth=300\r\nIndicator=TRUE\r\nTabStop=yes\r\n"
                     "Title=0\r\nCellLayout=9\r\n"));
  LayoutForm f;
  EXPECT_EQ(f.grid->StrippedRows(), 0);
  EXPECT_EQ(f.grid->MaxColumnWidth(), 300);
  EXPECT_TRUE(f.grid->Options() & vcl::dgIndicator);
  EXPECT_FALSE(f.grid->TabStop()) << "only 1 and TRUE are true";
  EXPECT_FALSE(f.grid->Options() & vcl::dgTitles) << "the key is read in any letter case";
  EXPECT_EQ(f.grid->CellLayout(), vcl::TTextLayout::tlTop) << "an ordinal out of range is the first";
}

TEST_F(GridLayout, RecordsArePlacedByTheirIndex) {
  // Records are looked up by number, not by their place in the file: 007 stands before 003 here,
  // yet 003 is used and 007 is never reached, because the numbers break off at 004.
  WriteLayout(
      QStringLiteral("Column000= Field=BORN,Width=31\r\n"
                     "Column001= Field=GONE,Width=32\r\n"
                     "Column002= Field=name,Width=33\r\n"
                     "Column007= Field=ID,Width=34\r\n"
                     "Column003= Field=ID,Width=35,Color=0\r\n"));
  LayoutForm f;
  // BORN to 0, GONE skipped, NAME to 2 (where it is), ID to 3; the
  // records after the gap at 4 are not read.
  EXPECT_EQ(f.FieldOrder(), (QStringList{"BORN", "NAME", "PRICE", "ID"}));
  // Record 003 has width 35 and record 007 has 34, so the value tells which of the two records for
  // ID was applied.
  EXPECT_EQ(f.Column(3).Width(), 35);
  EXPECT_EQ(f.Column(3).Color(), f.grid->Color()) << "a black colour reads back as the default";
}

TEST_F(GridLayout, ARecordAtOrBeyondTheColumnCountMovesItsColumnToTheEnd) {
  // X names no column. These records only fill the numbers 001 to 003, since a gap would end the
  // reading before record 004.
  WriteLayout(
      QStringLiteral("Column000= Field=NAME\r\nColumn001= Field=X\r\nColumn002= Field=X\r\n"
                     "Column003= Field=X\r\nColumn004= Field=ID,Width=40\r\n"));
  LayoutForm f;
  // NAME to 0 gives NAME, ID, PRICE, BORN. Four columns have the positions 0 to 3, so position 4
  // for ID is taken as the last one and the other two move up.
  EXPECT_EQ(f.FieldOrder(), (QStringList{"NAME", "PRICE", "BORN", "ID"}));
}

TEST_F(GridLayout, WidthOnlyKeepsTheFormsOrder) {
  WriteLayout(QStringLiteral("Column000= Field=BORN,Width=41\r\nColumn001= Field=ID,Width=42\r\n"));
  // Without this switch the same file would put BORN and ID in front. Widths still find their
  // column by field name: the record numbered 000 sets column 3, where BORN stays.
  LayoutForm f(LayoutForm::Design([](TzkDBGrid& grid) { grid.SetSaverWidthOnly(true); }));
  EXPECT_EQ(f.FieldOrder(), (QStringList{"ID", "NAME", "PRICE", "BORN"}));
  EXPECT_EQ(f.Column(3).Width(), 41);
  EXPECT_EQ(f.Column(0).Width(), 42);
}

TEST_F(GridLayout, AReadOnlyColumnOfTheFormStaysReadOnly) {
  // The two records try both directions: a stored 0 must not open a column that the form made
  // read-only, while a stored 1 may close one that the form left open.
  WriteLayout(QStringLiteral("Column000= Field=ID,ReadOnly=0\r\nColumn001= Field=NAME,ReadOnly=1\r\n"));
  LayoutForm f(LayoutForm::Design([](TzkDBGrid& grid) { grid.Columns()[0]->SetReadOnly(true); }));
  EXPECT_TRUE(f.Column(0).ReadOnly());
  EXPECT_TRUE(f.Column(1).ReadOnly());
}

TEST_F(GridLayout, UnknownLinesStayInTheFile) {
  WriteLayout(QStringLiteral("; a comment\r\nSomething=else\r\nColumn000= Field=ID,Width=50\r\n"));
  { LayoutForm f; }
  const QStringList lines = LayoutLines();
  EXPECT_EQ(lines.mid(0, 2), (QStringList{"; a comment", "Something=else"}));
  // The file had one column record and the form has four columns, so four lines mean that the old
  // record was replaced and not kept beside the new ones.
  EXPECT_EQ(lines.filter(QStringLiteral("Column")).size(), 4);
}

TEST_F(GridLayout, OldLayoutFilesAreRenamedOnce) {
  // Two cases: the first old file has no current file beside it and is renamed, while TOther.grid
  // has both. No grid of that name is ever made here, so the migration works on the whole folder
  // and not on one layout.
  WriteLayout(QStringLiteral("Column000= Field=BORN\r\n"), QStringLiteral("TLayoutForm.zkDBGrid1.grd"));
  WriteLayout(QStringLiteral("x=1\r\n"), QStringLiteral("TOther.grid.grd"));
  WriteLayout(QStringLiteral("y=1\r\n"), QStringLiteral("TOther.grid.ini"));
  LayoutForm f;
  EXPECT_EQ(f.FieldOrder().first(), QStringLiteral("BORN")) << "the renamed file is restored";
  EXPECT_FALSE(QFile::exists(LayoutPath(QStringLiteral("TLayoutForm.zkDBGrid1.grd"))));
  EXPECT_FALSE(QFile::exists(LayoutPath(QStringLiteral("TOther.grid.grd")))) << "beside a current file it goes";
  // The old file held x=1, so the current file wins and is neither overwritten nor merged.
  EXPECT_EQ(LayoutLines(QStringLiteral("TOther.grid.ini")), QStringList{"y=1"});
}

TEST_F(GridLayout, AVariantSelectsItsOwnFile) {
  { LayoutForm f(LayoutForm::Variant(QStringLiteral("A"))); }
  // The variant stands between the grid's name and the extension. The plain file must not appear
  // beside it, or forms without a variant would pick up this layout.
  EXPECT_TRUE(QFile::exists(LayoutPath(QStringLiteral("TLayoutForm.zkDBGrid1.A.ini"))));
  EXPECT_FALSE(QFile::exists(LayoutPath()));
  { LayoutForm f(LayoutForm::Variant(QStringLiteral("  "))); }
  EXPECT_TRUE(QFile::exists(LayoutPath())) << "a blank variant is none";
}

TEST_F(GridLayout, ASwitchedOffTitleRowIsRecordedAsTitle) {
  {
    LayoutForm f;
    f.grid->Saver()->SetCheckTitle(false);
    // The key is recorded as soon as the setter runs, before anything is saved. The second form
    // then checks that a restore finds the title row under this same key.
    EXPECT_TRUE(f.grid->Saver()->Values().Lines().contains(QStringLiteral("title=0")));
  }
  LayoutForm f;
  EXPECT_FALSE(f.grid->Options() & vcl::dgTitles);
}

TEST_F(GridLayout, ARelativeFolderUsesTheFileStore) {
  // While this object exists it serves as the file store for relative folders. An absolute folder,
  // as set by SetUp, goes to the disk instead.
  auto store = std::make_unique<testing::TMemDBFiles>();
  SetGridLayoutBaseFolder(QStringLiteral("cfg"));
  // An old .grd file, so the test also covers the migration inside the store: PRICE comes first
  // only if the file was renamed and then restored.
  store->Put(QStringLiteral("cfg/Grids/TLayoutForm.zkDBGrid1.grd"),
             vcl::ToAnsi(QStringLiteral("Column000= Field=PRICE\r\n")));
  {
    LayoutForm f;
    EXPECT_EQ(f.FieldOrder().first(), QStringLiteral("PRICE"));
    f.Column(1).SetWidth(91);
  }
  // One name means that the .grd entry is gone and that the save went back into the renamed file.
  EXPECT_EQ(store->Names(), QStringList{"cfg/Grids/TLayoutForm.zkDBGrid1.ini"});
  EXPECT_TRUE(
      vcl::FromAnsi(store->Bytes(QStringLiteral("cfg/Grids/TLayoutForm.zkDBGrid1.ini"))).contains(u",Width=91,"));
  EXPECT_FALSE(QDir(dir_.path() + QStringLiteral("/Grids")).exists()) << "nothing on disk";
  {
    LayoutForm f;
    EXPECT_EQ(f.Column(1).Width(), 91);
    f.grid->Saver()->SetDefault();
  }
  // SetDefault deleted the entry, and the end of the scope did not write it again.
  EXPECT_TRUE(store->Names().isEmpty());
  // Without a store a relative folder neither reads nor writes.
  store.reset();
  // The migration has already run once in this test. Clearing the mark lets the next form attempt
  // it again, this time with no store behind the relative folder.
  ResetGridLayoutMigration();
  { LayoutForm f; }
  EXPECT_FALSE(QDir(QStringLiteral("cfg")).exists());
}

TEST_F(GridLayout, ResetDeletesTheLayoutAndStopsSaving) {
  {
    LayoutForm f;
    f.Column(0).SetWidth(99);
  }
  // Makes sure there is a layout to delete; otherwise the checks for a missing file below would
  // pass without a reset.
  ASSERT_TRUE(QFile::exists(LayoutPath()));
  {
    LayoutForm f;
    EXPECT_EQ(f.Column(0).Width(), 99);
    f.grid->Saver()->SetDefault();
    EXPECT_FALSE(QFile::exists(LayoutPath()));
    // Besides deleting the file, the reset switches the saver off. The form's destruction would
    // otherwise write the current layout straight back.
    EXPECT_FALSE(f.grid->SaverEnabled());
  }
  EXPECT_FALSE(QFile::exists(LayoutPath())) << "the layout in use is not saved at the end";
}

TEST_F(GridLayout, AWriteErrorAtDestructionIsShownAndTheProgramGoesOn) {
  // An ordinary file with the name of the wanted folder makes creating Grids below it fail,
  // whatever rights the test runs with.
  QFile blocker(dir_.path() + QStringLiteral("/plain"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  SetGridLayoutBaseFolder(blocker.fileName() + u'/');  // a folder below a file cannot be made
  { LayoutForm f; }
  const QStringList alerts = alerts_.Messages();
  // The failed save has to be turned into a message inside the destructor, because an exception
  // leaving a destructor ends the program. One alert also means that the failure is reported once.
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_TRUE(alerts[0].contains(QStringLiteral("TLayoutForm.zkDBGrid1.ini"))) << alerts[0].toStdString();
  // The explicit save raises.
  LayoutForm f;
  // Called directly, the save lets the error through to its caller, who can handle it. The alert
  // count was checked before this form was made, as its own destruction meets the same unusable
  // folder.
  EXPECT_THROW(f.grid->Saver()->SaveGridToFile(blocker.fileName() + QStringLiteral("/x.ini")), std::exception);
}

TEST_F(GridLayout, ASaverOfAPlainGridSavesWhenItsFormGoes) {
  auto data = db::testing::MakeSampleDataSet(3);
  db::TDataSource source;
  source.SetDataSet(data.get());
  // Builds the form the same way twice, once to save and once to restore. The handler keeps a
  // reference to previous_ran, so the caller's variable must outlive the returned form; the grid
  // pointer is valid as long as that form is.
  const auto make_form = [&](bool& previous_ran) {
    auto form = std::make_unique<vcl::TForm>(nullptr, QStringLiteral("TPlainForm"));
    // Set before the saver is attached, to check that the saver, which also needs to act when the
    // form goes, does not displace a handler already there.
    form->OnDestroy = {[&previous_ran](vcl::TComponent*) { previous_ran = true; }, nullptr};
    auto* grid = new vcl::TDBGrid(form.get());
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->SetDataSource(&source);
    grid->Columns().Add()->SetFieldName(QStringLiteral("ID"));
    grid->Columns().Add()->SetFieldName(QStringLiteral("NAME"));
    auto* saver = new TDBGridSaver(form.get());
    saver->SetThisGrid(grid);
    data->Open();
    form->BeginLoading();
    form->EndLoading();
    return std::pair{std::move(form), grid};
  };
  bool previous_ran = false;
  {
    auto [form, grid] = make_form(previous_ran);
    // The grid was made without a popup, so the saver must have supplied this one to have a place
    // for its item.
    ASSERT_NE(grid->PopupMenu(), nullptr);
    EXPECT_EQ(grid->PopupMenu()->actions().size(), 1) << "the saver's item";
    grid->Columns()[1]->SetWidth(123);
  }
  EXPECT_TRUE(previous_ran) << "the form's own handler runs after the save";
  // Column 1 is NAME. The file name is built from the form's name and the grid's object name,
  // although this grid has no saver built in.
  EXPECT_TRUE(LayoutLines(QStringLiteral("TPlainForm.DBGrid1.ini")).join(u'|').contains(u",Width=123,"));
  auto [form, grid] = make_form(previous_ran);
  EXPECT_EQ(grid->Columns()[1]->Width(), 123);
}

TEST_F(GridLayout, ASaverBesideAGridWithItsOwnSwitchesItselfOffButAddsItsItem) {
  LayoutForm f;
  auto* saver = new TDBGridSaver(f.form.get());
  saver->SetThisGrid(f.grid);
  // The form finished loading before this saver was created, so the test has to make the call that
  // loading would have made.
  saver->Loaded();
  EXPECT_FALSE(saver->Enabled());
  EXPECT_TRUE(f.grid->SaverEnabled());
  QStringList captions;
  for (const QAction* action : f.grid->PopupMenu()->actions()) captions.append(action->text());
  // One item comes from the grid's own saver and one from the second saver, which adds its item
  // even though it has switched itself off.
  EXPECT_EQ(captions.count(QStringLiteral("Редактор таблицы")), 2);
}

TEST_F(GridLayout, NeutralValuesWithoutAGrid) {
  TDBGridSaver saver(nullptr);
  EXPECT_EQ(saver.TitleMinHeight(), 1);
  EXPECT_EQ(saver.MaxColumnWidth(), 1000);
  EXPECT_TRUE(saver.ColMoving());
  EXPECT_EQ(saver.GridLineWidth(), 1);
  EXPECT_EQ(saver.CELLROWS(), 1);
  EXPECT_EQ(saver.FixedCols(), -1);
  EXPECT_EQ(saver.GradientStartColor(), 0xFFFFFF);
  // These colours are compared with a fresh grid because they are worked out at run time and have
  // no fixed number to write down here.
  const TzkDBGrid defaults;
  EXPECT_EQ(saver.GradientEndColor(), defaults.GradientEndColor());
  EXPECT_EQ(saver.GradientHighlightStartColor(), defaults.GradientHighlightStartColor())
      << "the application's highlight colour, not one known before it";
  EXPECT_EQ(saver.GradientHighlightEndColor(), defaults.GradientHighlightEndColor());
  EXPECT_EQ(saver.HighlightColor(), vcl::clBtnFace);
  EXPECT_EQ(saver.ColorLine(), vcl::clNone);
  EXPECT_EQ(saver.StrippedRowShadowLumi(), 10);
  EXPECT_FALSE(saver.Indicator());
  saver.SetStrippedRows(3);  // no grid: nothing happens
  EXPECT_EQ(saver.StrippedRows(), 0);
  // A plain data grid has the common options only.
  vcl::TDBGrid plain;
  saver.SetThisGrid(&plain);
  // This option belongs to TzkDBGrid, so a plain grid gives the same neutral value as no grid at
  // all, while the indicator below does reach the plain grid.
  EXPECT_EQ(saver.MaxColumnWidth(), 1000);
  saver.SetIndicator(false);
  EXPECT_FALSE(plain.Options() & vcl::dgIndicator);
}

TEST_F(GridLayout, SettersRecordTheValueTheGridEndsUpWith) {
  LayoutForm f;
  TDBGridSaver& saver = *f.grid->Saver();
  // The grid turns 1 into 2, and the recorded value must be that 2. Recording the argument would
  // store a setting the grid never had.
  saver.SetStrippedRows(1);
  EXPECT_EQ(saver.Values().Values(QStringLiteral("StrippedRows")), QStringLiteral("2"));
  saver.SetFixedCols(-3);
  // The grid does not take a negative count, so no entry is made: an index of -1 means that the
  // key is absent.
  EXPECT_EQ(saver.Values().IndexOfName(QStringLiteral("FixedCols")), -1);
  // Hot tracking brings title clicks along, so both flags are checked at once, while the record
  // has just the key that was set.
  saver.SetTitleHotTrack(true);
  EXPECT_EQ(f.grid->Options() & (vcl::dgTitleClick | vcl::dgTitleHotTrack), vcl::dgTitleClick | vcl::dgTitleHotTrack);
  EXPECT_EQ(saver.Values().Values(QStringLiteral("TitleHotTrack")), QStringLiteral("1"));
  saver.SetFullRowSelectionColor(vcl::clRed);
  EXPECT_EQ(saver.Values().Values(QStringLiteral("FullRowSelectioncolor")), QString::number(vcl::clRed));
}

TEST_F(GridLayout, ReadOnlyIsLeftAloneForAGridThatWasReadOnly) {
  WriteLayout(QStringLiteral("ReadOnly=0\r\n"));
  // Set in the design, before loading, so the saver finds the grid read-only. After that neither
  // the stored 0 nor a direct call to its setter opens the grid for editing.
  LayoutForm f(LayoutForm::Design([](TzkDBGrid& grid) { grid.SetReadOnly(true); }));
  EXPECT_TRUE(f.grid->ReadOnly());
  f.grid->Saver()->SetReadOnly(false);
  EXPECT_TRUE(f.grid->ReadOnly());
}

TEST_F(GridLayout, AfterRestoreIsFiredWithTheSaver) {
  TDBGridSaver* sender = nullptr;
  // The handler is installed in the design step because the restore runs inside the form's
  // constructor; set afterwards it would miss the event and sender would stay null.
  LayoutForm f(LayoutForm::Design([&](TzkDBGrid& grid) { grid.AfterRestore = [&](TDBGridSaver* s) { sender = s; }; }));
  EXPECT_EQ(sender, f.grid->Saver());
}

TEST_F(GridLayout, RestoreAndSaveWithAFileOfTheCallers) {
  LayoutForm f;
  f.Column(0).SetWidth(66);
  // The given extension is replaced: mine.txt is written as mine.ini. The restore below passes the
  // bare name mine and reaches the same file.
  f.grid->Saver()->SaveGridToFile(QStringLiteral("mine.txt"));
  const QString path = LayoutPath(QStringLiteral("mine.ini"));
  ASSERT_TRUE(QFile::exists(path)) << "a name without folder goes to the default folder's Grids";
  // Moves the width away from the saved 66, so that the last check passes only if the restore has
  // really set it.
  f.Column(0).SetWidth(10);
  f.grid->Saver()->RestoreGridFromFile(QStringLiteral("mine"));
  EXPECT_EQ(f.Column(0).Width(), 66);
}

}  // namespace
}  // namespace tabulon::viewer
