// The delimited text writer: the exact bytes of a CSV and a tab-separated
// file (windows-1251, quoting, null and empty values, line breaks, the
// "iD" header), Python's csv module reading them back, the column-list
// rules, progress and stop, and that the dataset, its controls and an
// earlier file are left as they were on every path.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "platform/db/data_set.h"
#include "platform/rtl/ansi_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"
#include "tests/viewer/export/export_fixtures.h"
#include "viewer/export/save_table.h"

namespace tabulon::viewer {
namespace {

using testing::FilesIn;
using testing::MakeSmallTable;
using testing::ReadFile;
using testing::TRecordingProgress;

// An empty delimiter is valid here. The string writer takes it as a tab and the file writer
// chooses by the extension, so a test can pass {} for the first argument when it varies one of the
// flags.
TTextWriteOptions Options(const QString& delimiter, bool with_progress = false, bool skip_empty = false) {
  TTextWriteOptions options;
  options.delimiter = delimiter;
  options.with_progress = with_progress;
  options.skip_empty = skip_empty;
  return options;
}

// Entries go in unsplit, so "NAME=Имя" reaches the writer as one string and the writer itself does
// the split at the "=".
vcl::TStringList ListOf(const QStringList& entries) {
  vcl::TStringList list;
  for (const QString& entry : entries) list.Add(entry);
  return list;
}

// The small table, every field, ";" (the CSV default).
const QByteArray kCsvBytes =
    "iD;NAME;PRICE;NOTE\r\n"
    "1;\"Say \"\"hi\"\"\";2,5;\xCF\xF0\xE8\xE2\xE5\xF2\r\n"
    "2;\"\";;\r\n"
    "3;two  lines;10;\"a;b\"\r\n"
    "4;\xA8\xE6;-0,125;??\r\n"
    "5;x;0;\"\"\r\n";

// NAME as "Имя", ID, PRICE (empty title part), the constant "Итог"; tabs.
const QByteArray kTxtBytes =
    "\xC8\xEC\xFF\tID\tPRICE\t\xC8\xF2\xEE\xE3\r\n"
    "\"Say \"\"hi\"\"\"\t1\t2,5\t\xC8\xF2\xEE\xE3\r\n"
    "\"\"\t2\t\t\xC8\xF2\xEE\xE3\r\n"
    "two  lines\t3\t10\t\xC8\xF2\xEE\xE3\r\n"
    "\xA8\xE6\t4\t-0,125\t\xC8\xF2\xEE\xE3\r\n"
    "x\t5\t0\t\xC8\xF2\xEE\xE3\r\n";
// ID comes second here, so its title stays "ID", while in kCsvBytes it leads the header and
// becomes "iD". "PRICE=" falls back to the field name as its title. "Итог" names no field, so it
// is both the title and the value of every row.
const QStringList kTxtColumns{QStringLiteral("NAME=Имя"), QStringLiteral("ID"), QStringLiteral("PRICE="),
                              QStringLiteral("Итог")};

// Python's csv module's rows of a file, as JSON.
QJsonArray PythonCsvRows(const QString& path, const QString& delimiter) {
  // The path and the delimiter are passed as arguments, so neither has to be quoted inside the
  // script. newline='' hands the line ends to the csv module unchanged, and cp1251 reverses the
  // code page the writer used.
  const auto result =
      testing::RunPython(QStringLiteral("import csv, json, sys\n"
                                        "with open(sys.argv[1], encoding='cp1251', newline='') as f:\n"
                                        "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))\n"),
                         {path, delimiter});
  // ASSERT_EQ needs a function returning void, so this is an EXPECT. Output that is no JSON then
  // gives an empty array, and the caller's comparison fails as well.
  EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
  return QJsonDocument::fromJson(result.out).array();
}

QJsonArray Rows(const std::vector<QStringList>& rows) {
  QJsonArray array;
  for (const QStringList& row : rows) array.append(QJsonArray::fromStringList(row));
  return array;
}

class TextWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // Google Test builds a new fixture for each test, so a test starts with an empty directory of
  // its own. The checks that list the directory's files depend on that.
  QTemporaryDir dir_;
};

TEST_F(TextWriterTest, FilesHoldTheExactAnsiBytesAndPythonReadsThemBack) {
  auto ds = MakeSmallTable();
  // Default options leave the delimiter empty, so the upper-case extension is what selects ";".
  // The null column list means every field.
  SaveDataSetToTextFile(Path("table.CSV"), *ds, nullptr, {});
  EXPECT_EQ(ReadFile(Path("table.CSV")), kCsvBytes);
  const vcl::TStringList columns = ListOf(kTxtColumns);
  SaveDataSetToTextFile(Path("table.txt"), *ds, &columns, {});
  EXPECT_EQ(ReadFile(Path("table.txt")), kTxtBytes);

  // The reader gives "" both for a null and for an empty string: record 2 is written as 2;"";; and
  // comes back as three equal empty values. Only the byte comparison above tells the two apart.
  EXPECT_EQ(PythonCsvRows(Path("table.CSV"), ";"), Rows({{"iD", "NAME", "PRICE", "NOTE"},
                                                         {"1", "Say \"hi\"", "2,5", "Привет"},
                                                         {"2", "", "", ""},
                                                         {"3", "two  lines", "10", "a;b"},
                                                         {"4", "Ёж", "-0,125", "??"},
                                                         {"5", "x", "0", ""}}));
  EXPECT_EQ(PythonCsvRows(Path("table.txt"), "\t"), Rows({{"Имя", "ID", "PRICE", "Итог"},
                                                          {"Say \"hi\"", "1", "2,5", "Итог"},
                                                          {"", "2", "", "Итог"},
                                                          {"two  lines", "3", "10", "Итог"},
                                                          {"Ёж", "4", "-0,125", "Итог"},
                                                          {"x", "5", "0", "Итог"}}));
}

TEST_F(TextWriterTest, StreamAndStringWritersGiveTheSameTextButTheStringKeepsUnicode) {
  auto ds = MakeSmallTable();
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  WriteDataSetAsText(buffer, *ds, nullptr, Options(";"));
  EXPECT_EQ(buffer.data(), kCsvBytes);
  const QString text = SaveDataSetToTextString(*ds, nullptr, Options(";"));
  EXPECT_TRUE(text.contains(QStringLiteral("4;Ёж;-0,125;中文\r\n"))) << text.toStdString();
  QString ansi_view = text;
  ansi_view.replace(QStringLiteral("中文"), QStringLiteral("??"));
  EXPECT_EQ(vcl::ToAnsi(ansi_view), kCsvBytes);
}

TEST_F(TextWriterTest, ColumnListsTitlesQuotingAndEmptyValues) {
  struct Case {
    const char* what;
    QStringList columns;  // empty: every field
    QString delimiter;
    bool skip_empty;
    // The expected lines carry no line ends. The loop joins them with CR LF and adds one after the
    // last, so a missing final line end fails too.
    QStringList lines;
  };
  // Records 2 to 5 of the small table, split at "|" below. That works because none of the values
  // contains a "|".
  const QString rest_of_csv = QStringLiteral("2;\"\";;|3;two  lines;10;\"a;b\"|4;Ёж;-0,125;中文|5;x;0;\"\"");
  // Some results worth tracing: "ID=ID;x" has a title holding the delimiter, so the header starts
  // with a quote and the change to "iD" does not apply. In the constant "a\tb;c\r\nd" the tab
  // becomes one blank, and CR and LF one blank each, giving "a b;c  d". With skip_empty, record 5
  // (price 0, note "") shrinks to "5;;", while -0,125 in record 4 stays.
  const Case cases[] = {
      {"every field; the header's leading ID becomes iD",
       {},
       ";",
       false,
       QStringList{"iD;NAME;PRICE;NOTE", "1;\"Say \"\"hi\"\"\";2,5;Привет"} + rest_of_csv.split('|')},
      {"a quoted first title is left alone",
       {"ID=ID;x", "NAME"},
       ";",
       false,
       {"\"ID;x\";NAME", "1;\"Say \"\"hi\"\"\"", "2;\"\"", "3;two  lines", "4;Ёж", "5;x"}},
      {"only an upper-case ID is changed", {"ID=Id"}, ";", false, {"Id", "1", "2", "3", "4", "5"}},
      {"an empty title keeps its delimiter",
       {"ID", "=", "NAME"},
       ";",
       false,
       {"iD;;NAME", "1;;\"Say \"\"hi\"\"\"", "2;;\"\"", "3;;two  lines", "4;;Ёж", "5;;x"}},
      {"an empty first title keeps the columns aligned",
       {"=", "ID"},
       ";",
       false,
       {";ID", ";1", ";2", ";3", ";4", ";5"}},
      {"split at the last =: the name part is a constant",
       {"Cost=Price=net"},
       ";",
       false,
       {"net", "Cost=Price", "Cost=Price", "Cost=Price", "Cost=Price", "Cost=Price"}},
      {"a constant loses tabs and line breaks and is quoted",
       {"a\tb;c\r\nd"},
       ";",
       false,
       {"\"a b;c  d\"", "\"a b;c  d\"", "\"a b;c  d\"", "\"a b;c  d\"", "\"a b;c  d\"", "\"a b;c  d\""}},
      {"skipping empty values drops zeros and empty strings, not others",
       {"ID", "PRICE", "NOTE"},
       ";",
       true,
       {"iD;PRICE;NOTE", "1;2,5;Привет", "2;;", "3;10;\"a;b\"", "4;-0,125;中文", "5;;"}},
      {"a comma delimiter quotes decimal commas",
       {"PRICE"},
       ",",
       false,
       {"PRICE", "\"2,5\"", "", "10", "\"-0,125\"", "0"}},
      {"an empty delimiter is a tab",
       {"ID", "NOTE"},
       "",
       false,
       {"iD\tNOTE", "1\tПривет", "2\t", "3\ta;b", "4\t中文", "5\t\"\""}},
      {"a multi-character delimiter",
       {"ID", "NAME"},
       "||",
       false,
       {"iD||NAME", "1||\"Say \"\"hi\"\"\"", "2||\"\"", "3||two  lines", "4||Ёж", "5||x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto ds = MakeSmallTable();
    const vcl::TStringList list = ListOf(c.columns);
    // A case without columns has to pass a null pointer, since that is how the writer is asked for
    // every field.
    const QString text =
        SaveDataSetToTextString(*ds, c.columns.isEmpty() ? nullptr : &list, Options(c.delimiter, false, c.skip_empty));
    EXPECT_EQ(text, c.lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
  }
}

TEST_F(TextWriterTest, FileDelimiterFollowsTheExtension) {
  const struct {
    const char* name;
    QByteArray header;
  } cases[] = {{"a.csv", "iD;NAME\r\n"}, {"b.CsV", "iD;NAME\r\n"}, {"c.txt", "iD\tNAME\r\n"}, {"d", "iD\tNAME\r\n"}};
  auto ds = MakeSmallTable();
  const vcl::TStringList columns = ListOf({"ID", "NAME"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaveDataSetToTextFile(Path(c.name), *ds, &columns, {});
    EXPECT_TRUE(ReadFile(Path(c.name)).startsWith(c.header));
  }
}

TEST_F(TextWriterTest, ProgressCountsRecordsAndAnEmptyDatasetWritesTheHeaderOnly) {
  const struct {
    int rows;
    // One whole percentage per record, rounded down: for three records 100/3 gives 33, 200/3 gives
    // 66 and the last gives 100. Without records nothing is reported, yet the progress is still
    // shown once.
    std::vector<int> percents;
  } cases[] = {{0, {}}, {1, {100}}, {3, {33, 66, 100}}, {4, {25, 50, 75, 100}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    auto ds = db::testing::MakeIdDataSet(c.rows);
    TRecordingProgress progress;
    const QString text = SaveDataSetToTextString(*ds, nullptr, Options({}, true), &progress);
    EXPECT_EQ(progress.shown, 1);
    EXPECT_EQ(progress.percents, c.percents);
    // One line end per record and one for the header. Counting them works because the values of
    // this dataset hold no line breaks.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), c.rows + 1);
  }
  // Without progress asked for, the given one is not touched.
  auto ds = db::testing::MakeIdDataSet(3);
  TRecordingProgress unused;
  (void)SaveDataSetToTextString(*ds, nullptr, {}, &unused);
  EXPECT_EQ(unused.shown, 0);
  EXPECT_TRUE(unused.percents.empty());
}

TEST_F(TextWriterTest, WithoutAGivenProgressTheDefaultOneIsMadeWithItsText) {
  QStringList texts;
  auto* made = new TRecordingProgress;  // owned by the writer once handed out
  // The factory wraps the same raw pointer on each call, so a second call would make two owners of
  // one object. The writer may ask for a progress just once per run, which the one-entry list
  // below confirms.
  const TWriteProgressFactory before = SetDefaultWriteProgressFactory([&](const QString& text) {
    texts << text;
    return std::unique_ptr<TWriteProgress>(made);
  });
  auto ds = db::testing::MakeIdDataSet(2);
  (void)SaveDataSetToTextString(*ds, nullptr, Options({}, true));
  // The factory refers to locals of this test, so the earlier one is put back before they go out
  // of scope.
  SetDefaultWriteProgressFactory(before);
  EXPECT_EQ(texts, QStringList{QStringLiteral("Идет копирование")});
}

TEST_F(TextWriterTest, TheDatasetIsLeftOpenOrClosedAsFoundWithItsControlsEnabled) {
  for (const bool open : {true, false}) {
    SCOPED_TRACE(open);
    auto ds = MakeSmallTable();
    if (!open) ds->Close();
    const QString text = SaveDataSetToTextString(*ds, nullptr, {});
    // The header and five records are written in both rounds, so a closed dataset is opened for
    // the writing and closed again afterwards.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 6);
    EXPECT_EQ(ds->Active(), open);
    EXPECT_FALSE(ds->ControlsDisabled());
  }
}

TEST_F(TextWriterTest, AStopRaisesLeavesTheDatasetAsFoundAndThePreviousFileIntact) {
  for (const bool open : {true, false}) {
    SCOPED_TRACE(open);
    QTemporaryDir dir;
    const QString target = dir.filePath("out.csv");
    testing::WriteFile(target, "previous");
    auto ds = MakeSmallTable();
    if (!open) ds->Close();
    TRecordingProgress progress;
    progress.stop_at = 1;
    // The progress can stop the writer only because Options asks for progress; without that flag
    // the given object would never be consulted.
    EXPECT_THROW(SaveDataSetToTextFile(target, *ds, nullptr, Options({}, true), &progress), vcl::EAbort);
    EXPECT_EQ(ds->Active(), open);
    EXPECT_FALSE(ds->ControlsDisabled());
    EXPECT_EQ(ReadFile(target), "previous");
    // Listing the directory shows that the stopped run leaves no partial file beside the target.
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"out.csv"});

    TRecordingProgress late;
    late.stop_at = 3;
    EXPECT_THROW((void)SaveDataSetToTextString(*ds, nullptr, Options({}, true), &late), vcl::EAbort);
    EXPECT_EQ(ds->Active(), open);
    EXPECT_FALSE(ds->ControlsDisabled());
  }
}

TEST_F(TextWriterTest, AReplacedFileKeepsItsPermissionsAndALinkStays) {
  const QString real = Path("real.csv");
  const QString link = Path("link.csv");
  testing::WriteFile(real, "previous");
  // Owner access alone, so that group or other rights which a newly made file picked up would show
  // in the comparison.
  const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
  ASSERT_TRUE(QFile::setPermissions(real, permissions));
  ASSERT_TRUE(QFile::link(real, link));
  auto ds = MakeSmallTable();
  SaveDataSetToTextFile(link, *ds, nullptr, {});
  EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link was replaced by a file";
  EXPECT_TRUE(ReadFile(real).startsWith("iD;")) << ReadFile(real).toStdString();
  // In Qt's permission flags 0x7000 is the owner, 0x0070 the group and 0x0007 the others; the mask
  // leaves out 0x0700, the current user's bits.
  const auto kOwnerGroupOther = 0x7077;  // the "user" bits repeat the owner's for the owner
  EXPECT_EQ(QFile::permissions(real) & kOwnerGroupOther, permissions & kOwnerGroupOther);
  EXPECT_EQ(FilesIn(dir_.path()), (QStringList{"link.csv", "real.csv"}));
}

TEST_F(TextWriterTest, AFileThatCannotBeMadeRaisesAndLeavesNothing) {
  auto ds = MakeSmallTable();
  EXPECT_THROW(SaveDataSetToTextFile(Path("missing/out.csv"), *ds, nullptr, {}), vcl::EFileError);
  EXPECT_FALSE(QDir(Path("missing")).exists());
  EXPECT_TRUE(FilesIn(dir_.path()).isEmpty());
  EXPECT_TRUE(ds->Active());
  EXPECT_FALSE(ds->ControlsDisabled());
}

}  // namespace
}  // namespace tabulon::viewer

namespace tabulon::viewer {
namespace {

// Seeded random tables written as CSV and TXT and read back by Python's
// csv module: every value as its display string (null as nothing).
TEST_F(TextWriterTest, RandomTablesRoundTripThroughPythonsCsvReader) {
  for (const uint32_t seed : {1u, 2u, 3u}) {
    auto source = testing::MakeRandomTable(seed, 200);
    std::vector<QStringList> expected{{"iD", "NAME", "AMOUNT", "DAY", "FLAG", "NOTE"}};
    // This loop leaves the source at its end, so the complete files also prove that the writer
    // goes back to the first record on its own.
    for (source->First(); !source->Eof(); source->Next()) {
      QStringList row;
      for (int i = 0; i < source->Fields().Count(); ++i) row << source->Fields()[i]->AsString();
      expected.push_back(row);
    }
    for (const char* name : {"random.csv", "random.txt"}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " " << name);
      SaveDataSetToTextFile(Path(name), *source, nullptr, {});
      EXPECT_EQ(PythonCsvRows(Path(name), QString(name).endsWith("csv") ? ";" : "\t"), Rows(expected));
    }
  }
}

}  // namespace
}  // namespace tabulon::viewer
