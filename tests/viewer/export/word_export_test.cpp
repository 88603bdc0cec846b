// The Word export: the table text (a tab between every two items, line
// breaks and tabs in values made blanks), the document read back through
// unrtf (one table, the title row, an empty first value in its column,
// Cyrillic and characters beyond code page 1251), the Word calls in order
// and the opener called once when the result is shown.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "platform/db/data_set.h"
#include "tests/platform/office/office_test_support.h"
#include "tests/viewer/export/export_fixtures.h"
#include "viewer/export/word_export.h"

namespace tabulon::viewer {
namespace {

using office::testing::TFaultScript;
using office::testing::TOpenerRecorder;
using testing::TRecordingProgress;

// Columns of the small table by field name, each titled `title|name`.
std::vector<TChosenColumn> Columns(db::TDataSet& ds, const QStringList& names) {
  std::vector<TChosenColumn> columns;
  for (const QString& name : names) {
    const QStringList parts = name.split(QLatin1Char('|'));
    columns.push_back(TChosenColumn{ds.FindField(parts.last()), parts.first()});
  }
  return columns;
}

TEST(WordTableTextTest, EveryLineHasOneItemPerColumn) {
  struct Case {
    QStringList columns;
    QString text;
  };
  const Case cases[] = {
      {{"ID", "Имя|NAME", "PRICE", "NOTE"},
       "ID\tИмя\tPRICE\tNOTE\r1\tSay \"hi\"\t2,5\tПривет\r2\t\t\t\r3\ttwo  lines\t10\ta;b\r"
       "4\tЁж\t-0,125\t中文\r5\tx\t0\t\r"},
      {{"NAME", "a\tb\r\nc|NOTE"}, "NAME\ta b  c\rSay \"hi\"\tПривет\r\t\rtwo  lines\ta;b\rЁж\t中文\rx\t\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns.join(',').toStdString());
    auto ds = testing::MakeSmallTable();
    EXPECT_EQ(WordTableText(*ds, Columns(*ds, c.columns), nullptr), c.text);
  }
  auto empty = testing::MakeEmptySmallTable();
  empty->Close();
  EXPECT_EQ(WordTableText(*empty, Columns(*empty, {"ID", "NOTE"}), nullptr), "ID\tNOTE\r");
  EXPECT_FALSE(empty->Active());
}

TEST(WriteWordDocumentTest, UnrtfShowsOneTableOfTheColumns) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("out.doc"));
  auto ds = testing::MakeSmallTable();
  TRecordingProgress progress;
  WriteWordDocument(file, *ds, Columns(*ds, {"Имя|NAME", "ID", "NOTE"}), &progress, {});
  const auto result = testing::RunProgram(QStringLiteral("/usr/bin/python3"),
                                          {QStringLiteral(TABULON_OFFICE_TEST_SCRIPTS "/read_rtf_table.py"), file});
  ASSERT_EQ(result.exit_code, 0) << result.err.toStdString();
  // unrtf shows the two blanks of "two\r\nlines" as one.
  const QJsonArray expected = QJsonDocument::fromJson(R"([[
    ["Имя", "ID", "NOTE"], ["Say \"hi\"", "1", "Привет"], ["", "2", ""], ["two lines", "3", "a;b"],
    ["Ёж", "4", "中文"], ["x", "5", ""]]])")
                                  .array();
  EXPECT_EQ(QJsonDocument::fromJson(result.out).array(), expected) << result.out.toStdString();
  EXPECT_TRUE(testing::ReadFile(file).contains("\\u20013?\\u25991?"));
  EXPECT_EQ(progress.shown, 1);
  ASSERT_FALSE(progress.percents.empty());
  EXPECT_EQ(progress.percents.back(), 100);
}

TEST(WriteWordDocumentTest, WordIsDrivenInOrderAndShownOnce) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("out.doc"));
  const QStringList made = {"WordBasic.FileNew", "WordBasic.Insert", "WordBasic.EditSelectAll", "WordBasic.TextToTable",
                            "WordBasic.FileSaveAs"};
  struct Case {
    bool show;
    QStringList calls;
    QStringList opened;
  };
  const Case cases[] = {
      {false, made + QStringList{"WordBasic.AppClose"}, {}},
      {true, QStringList{"WordBasic.AppShow"} + made, {file}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.show);
    const TFaultScript faults;
    const TOpenerRecorder opener;
    auto ds = testing::MakeSmallTable();
    TWordExportOptions options;
    options.show_result = c.show;
    WriteWordDocument(file, *ds, Columns(*ds, {"ID"}), nullptr, options);
    EXPECT_EQ(faults.calls, c.calls);
    EXPECT_EQ(opener.opened, c.opened);
  }
}

}  // namespace
}  // namespace tabulon::viewer
