// Column sets without widgets: the numbered lines, the writers' column
// list, restoring a set over rows, variant file names and the one-time
// conversion of old ".mem" files.
#include "viewer/columns/column_sets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/qt/qt_print.h"

namespace tabulon::viewer {
namespace {

// ASSERT_TRUE needs a void function and leaves only this helper, so after a failed open the
// calling test still goes on. The bytes are on disk once the QFile closes at the end of the scope,
// before the caller reads them.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
  file.write(bytes);
}

// A file that can't be opened reads as empty, just like an empty one, so the callers compare with
// contents that are not empty.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Rows "field:title" with marks; a row written without ":" has no field.
std::vector<ColumnSetRow> Rows(std::initializer_list<std::pair<const char*, bool>> specs) {
  std::vector<ColumnSetRow> rows;
  int tag = 1;
  for (const auto& [spec, marked] : specs) {
    const QString text = QString::fromUtf8(spec);
    const qsizetype colon = text.indexOf(u':');
    // Only the first colon splits. "B:Б" gives field "B" and title "Б"; for "Итого" colon is -1,
    // so mid(0) takes the whole text as the title. Tags count from 1 in the order written, which
    // lets a test follow a row after it moves.
    rows.push_back({colon < 0 ? QString() : text.left(colon), text.mid(colon + 1), marked, tag++});
  }
  return rows;
}

// The rows as "field:title" with "+" for a mark, "-" without.
QStringList Show(const std::vector<ColumnSetRow>& rows) {
  QStringList out;
  for (const ColumnSetRow& row : rows) out << (row.marked ? u'+' : u'-') + row.field_name + u':' + row.title;
  return out;
}

TEST(ColumnSets, RowsAreNumberedWithThreeDigitsAtLeast) {
  // The rows left at their defaults are written too: 1000 rows at three lines each make the 3000
  // lines expected below.
  std::vector<ColumnSetRow> rows(1000);
  rows[0] = {"ID", "Номер", true, 1};
  rows[11] = {"NAME", "Имя", false, 12};
  rows[999] = {"", "Итого", true, 1000};
  const QStringList lines = ColumnSetLines(rows);
  ASSERT_EQ(lines.size(), 3000);
  struct Case {
    int row;
    QStringList expected;
  };
  const Case cases[] = {
      {1, {"Column001Field=ID", "Column001Visible=1", "Column001Title=Номер"}},
      {12, {"Column012Field=NAME", "Column012Visible=0", "Column012Title=Имя"}},
      {1000, {"Column1000Field=", "Column1000Visible=1", "Column1000Title=Итого"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(lines.mid((c.row - 1) * 3, 3), c.expected);
  }
}

TEST(ColumnSets, SpecListFormsAndLeavesOutUnmarkedRows) {
  struct Case {
    const char* name;
    std::vector<ColumnSetRow> rows;
    QStringList expected;
  };
  // An "=" appears only between a field and a title that are both there, and a marked row with
  // neither gives no entry at all instead of an empty one. The title goes in unescaped, so in
  // "A=x=y" only the first "=" separates.
  const Case cases[] = {
      {"field and title", {{"PRICE", "Цена", true, 1}}, {"PRICE=Цена"}},
      {"field only", {{"PRICE", "", true, 1}}, {"PRICE"}},
      {"title only", {{"", "Константа", true, 1}}, {"Константа"}},
      {"neither", {{"", "", true, 1}}, {}},
      {"a title holding =", {{"A", "x=y", true, 1}}, {"A=x=y"}},
      {"unmarked rows", {{"A", "a", false, 1}, {"B", "b", true, 2}, {"", "c", false, 3}}, {"B=b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ColumnSpecList(c.rows), c.expected);
  }
}

TEST(ColumnSets, RestoreMovesRowsIntoTheStoredOrder) {
  struct Case {
    const char* name;
    QStringList set;
    QStringList expected;  // over rows A, B, C, D: all marked, titled a..d
  };
  // An entry's number is also its target position: with D stored as 2 and B as 3, A stays first
  // and the result is A, D, B, C. Rows the set doesn't name keep their order among themselves.
  // Skipped entries still use up their number, whereas a missing number or a bad Visible stops the
  // reading, so the later entries are not applied either.
  const Case cases[] = {
      {"reorder, unnamed rows stay below with their marks",
       {"Column001Field=C", "Column001Visible=1", "Column001Title=Ц", "Column002Field=A", "Column002Visible=0",
        "Column002Title=А"},
       {"+C:Ц", "-A:А", "+B:b", "+D:d"}},
      {"a field-less entry is skipped, the next ones restore",
       {"Column001Field=", "Column001Visible=0", "Column001Title=Итого", "Column002Field=D", "Column002Visible=0",
        "Column002Title=Д", "Column003Field=B", "Column003Visible=1", "Column003Title=Б"},
       {"+A:a", "-D:Д", "+B:Б", "+C:c"}},
      {"a missing Field key is skipped too",
       {"Column001Visible=1", "Column001Title=x", "Column002Field=B", "Column002Visible=0", "Column002Title=Б"},
       {"+A:a", "-B:Б", "+C:c", "+D:d"}},
      {"a gap in the numbers ends it",
       {"Column001Field=B", "Column001Visible=1", "Column001Title=Б", "Column003Field=D", "Column003Visible=0",
        "Column003Title=Д"},
       {"+B:Б", "+A:a", "+C:c", "+D:d"}},
      {"a Visible that is no integer ends it",
       {"Column001Field=B", "Column001Visible=0", "Column001Title=Б", "Column002Field=D", "Column002Visible=yes",
        "Column002Title=Д", "Column003Field=C", "Column003Visible=0", "Column003Title=Ц"},
       {"-B:Б", "+A:a", "+C:c", "+D:d"}},
      {"stored fields no row has are passed over; names count case",
       {"Column001Field=Z", "Column001Visible=0", "Column001Title=z", "Column002Field=d", "Column002Visible=0",
        "Column002Title=x", "Column003Field=D", "Column003Visible=0", "Column003Title=Д"},
       {"+A:a", "+B:b", "-D:Д", "+C:c"}},
      {"any non-zero Visible marks",
       {"Column001Field=A", "Column001Visible=-2", "Column001Title=a"},
       {"+A:a", "+B:b", "+C:c", "+D:d"}},
      {"an empty set changes nothing", {}, {"+A:a", "+B:b", "+C:c", "+D:d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, because RestoreColumnSet reorders and changes the rows in place.
    std::vector<ColumnSetRow> rows = Rows({{"A:a", true}, {"B:b", true}, {"C:c", true}, {"D:d", true}});
    RestoreColumnSet(vcl::TStringList(c.set), rows);
    EXPECT_EQ(Show(rows), c.expected);
  }
}

TEST(ColumnSets, RestoreCarriesTagsAndKeepsFieldlessRowsInPlace) {
  // A set saved from the same rows with a field-less row first comes back
  // exactly, the field-less row keeping its place.
  std::vector<ColumnSetRow> saved = Rows({{"Итого", true}, {"B:Б", false}, {"A:А", true}});
  // The tags here are 1 for "Итого", 2 for A and 3 for B. The saved lines hold no tags, so after
  // the restore B, now second, must show the 3 of this list and not the 2 it had in the saved one.
  std::vector<ColumnSetRow> rows = Rows({{"Итого", true}, {"A:a", true}, {"B:b", true}});
  RestoreColumnSet(vcl::TStringList(ColumnSetLines(saved)), rows);
  EXPECT_EQ(Show(rows), Show(saved));
  EXPECT_EQ(rows[0].tag, 1);
  EXPECT_EQ(rows[1].tag, 3) << "the row object moves with the row";
  EXPECT_EQ(rows[2].tag, 2);
}

TEST(ColumnSets, FilesRoundTripAndFailQuietly) {
  QTemporaryDir dir;
  const QString file = dir.filePath("TableSaver/sub/TForm.Grid.ini");
  const std::vector<ColumnSetRow> rows = Rows({{"ID:Номер", true}, {"NAME:Имя", false}});
  ASSERT_TRUE(SaveColumnSetFile(file, rows)) << "the folder is made";
  EXPECT_EQ(LoadColumnSetFile(file).Lines(), ColumnSetLines(rows));
  // One row makes three lines. Had the six lines of the first save been kept, the count below
  // would be higher.
  ASSERT_TRUE(SaveColumnSetFile(file, Rows({{"X:x", true}})));
  EXPECT_EQ(LoadColumnSetFile(file).Count(), 3) << "the file is replaced";

  // A plain file where a folder is needed makes the save fail whatever rights the user running the
  // test has.
  WriteFile(dir.filePath("plain"), "not a folder");
  EXPECT_FALSE(SaveColumnSetFile(dir.filePath("plain/T.ini"), rows));
  EXPECT_EQ(LoadColumnSetFile(dir.filePath("missing.ini")).Count(), 0);
  EXPECT_EQ(LoadColumnSetFile(dir.path()).Count(), 0) << "a folder is no set file";
}

TEST(ColumnSets, VariantsAreListedAndNamedBesideTheDefaultSet) {
  QTemporaryDir dir;
  const QString folder = dir.path() + u'/';
  const QString default_file = folder + "TMainForm.zkDBGrid1.ini";
  // A variant is what stands between "TMainForm.zkDBGrid1." and ".ini", and may hold dots itself,
  // as "a.b" does. The others are near misses: the default set, wrong endings, another grid, and
  // "zkDBGrid1month", which lacks the dot after the grid's name.
  for (const char* name : {"TMainForm.zkDBGrid1.ini", "TMainForm.zkDBGrid1.month.ini", "TMainForm.zkDBGrid1.a.b.ini",
                           "TMainForm.zkDBGrid1.year.ini", "TMainForm.zkDBGrid1.mem", "TMainForm.zkDBGrid1.x.txt",
                           "TMainForm.zkDBGrid2.other.ini", "TMainForm.zkDBGrid1month.ini"}) {
    WriteFile(folder + QString::fromLatin1(name), "");
  }
  // The name fits the variant pattern, but it is a folder, so "folder" must not be listed.
  QDir(folder).mkdir("TMainForm.zkDBGrid1.folder.ini");

  // The names come back sorted, not in the order the files were made above.
  EXPECT_EQ(ListColumnSetVariants(default_file), QStringList({"a.b", "month", "year"}));
  EXPECT_EQ(ColumnSetVariantFile(default_file, "month"), folder + "TMainForm.zkDBGrid1.month.ini");
  EXPECT_EQ(DefaultVariantEntry(), "{По умолчанию}");
  EXPECT_TRUE(ListColumnSetVariants(QString()).isEmpty()) << "no default set, no folder to look in";
  EXPECT_TRUE(ListColumnSetVariants(folder + "missing/T.ini").isEmpty());
}

TEST(ColumnSets, TypedVariantNamesBecomeSafe) {
  struct Case {
    QString typed;
    QString expected;
  };
  // Blanks at the ends are cut, each separator or wildcard becomes "_", and in a pair of dots the
  // second does. So "../" turns into ".__", and "a...b" into "a._.b", where the third dot has no
  // partner left.
  const Case cases[] = {
      {"month", "month"},
      {" Квартал 1 ", "Квартал 1"},
      {"../../etc/passwd", ".__.__etc_passwd"},
      {"..", "._"},
      {"a...b", "a._.b"},
      {"C:\\temp\\x", "C__temp_x"},
      {"a*b?", "a_b_"},
      {"   ", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qPrintable(c.typed));
    const QString safe = SafeVariantName(c.typed);
    EXPECT_EQ(safe, c.expected);
    // Checked apart from the expected texts, so a case added with a wrong expectation still can't
    // let a path separator or ".." through.
    EXPECT_FALSE(safe.contains("..") || safe.contains(u'/') || safe.contains(u'\\') || safe.contains(u':'));
  }
}

TEST(ColumnSets, OldMemFilesBecomeIniFiles) {
  QTemporaryDir dir;
  const QString folder = dir.path() + u'/';
  // The two contents differ to show which file wins: the .ini has to keep "new" and not be
  // overwritten by the old file.
  WriteFile(folder + "TMainForm.zkDBGrid1.mem", "old");
  WriteFile(folder + "TMainForm.zkDBGrid1.ini", "new");
  WriteFile(folder + "TOther.Grid.mem", "only");
  QDir(folder).mkdir("sub");
  WriteFile(folder + "sub/Deep.mem", "deep");

  ConvertOldSaverFiles(folder);
  EXPECT_FALSE(QFile::exists(folder + "TMainForm.zkDBGrid1.mem")) << "deleted beside an existing .ini";
  EXPECT_EQ(ReadFile(folder + "TMainForm.zkDBGrid1.ini"), "new");
  EXPECT_FALSE(QFile::exists(folder + "TOther.Grid.mem"));
  EXPECT_EQ(ReadFile(folder + "TOther.Grid.ini"), "only") << "renamed";
  EXPECT_TRUE(QFile::exists(folder + "sub/Deep.mem")) << "only files directly in the folder";
}

TEST(ColumnSets, RenameOldSaverFilesRunsOncePerRun) {
  // RenameOldSaverFiles takes no folder, so this test works in the program's own one instead of a
  // temporary folder, and makes it first as it may not exist yet.
  const QString folder = ColumnSetFolder();
  ASSERT_TRUE(folder.endsWith("/TableSaver/"));
  ASSERT_TRUE(QDir().mkpath(folder));
  WriteFile(folder + "TFirst.Grid.mem", "1");
  // This has to be the first call in the process; after an earlier one, TFirst.Grid.mem would stay
  // unconverted.
  RenameOldSaverFiles();
  EXPECT_EQ(ReadFile(folder + "TFirst.Grid.ini"), "1");
  WriteFile(folder + "TSecond.Grid.mem", "2");
  RenameOldSaverFiles();
  EXPECT_TRUE(QFile::exists(folder + "TSecond.Grid.mem")) << "the second call converts nothing";
  EXPECT_EQ(DefaultColumnSetFile("TMainForm.zkDBGrid1"), folder + "TMainForm.zkDBGrid1.ini");
}

}  // namespace
}  // namespace tabulon::viewer
