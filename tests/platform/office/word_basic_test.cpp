// The "Word.Basic" stand-in: the table made of the inserted text, its RTF
// (escapes, code page 1251, \u beyond it) read back through unrtf, the
// opener called once a shown document is saved, and every member's fault.
#include "platform/office/word_basic.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/office/rtf_document.h"
#include "tests/platform/office/office_test_support.h"
#include "tests/support/qt/run_program.h"

namespace tabulon::office {
namespace {

using testing::TFaultScript;
using testing::TOpenerRecorder;

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

// The tables of an RTF file as unrtf renders them.
QJsonArray RtfTables(const QString& path) {
  const auto result = tabulon::testing::RunProgram(
      QStringLiteral("/usr/bin/python3"), {QStringLiteral(TABULON_OFFICE_TEST_SCRIPTS "/read_rtf_table.py"), path});
  // A failed run is reported here without stopping, so callers must check the size of the array
  // before indexing it.
  EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
  return QJsonDocument::fromJson(result.out).array();
}

TEST(RtfDocumentTest, TextIsEscapedAndKeptInTheCodePage) {
  struct Case {
    QString text;
    QByteArray rtf;
  };
  // A character outside 1251 is written as signed 16-bit UTF-16 units, each with "?" as fallback.
  // The emoji is 0xD83D 0xDE00: 55357 - 65536 = -10179 and 56832 - 65536 = -8704. The control
  // character 0x01 becomes a space.
  const Case cases[] = {
      {QStringLiteral("a\\b{c}"), "a\\\\b\\{c\\}"},
      {QStringLiteral("Привет"), "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2"},
      {QStringLiteral("€ Ёё"), "\\'88 \\'a8\\'b8"},
      {QStringLiteral("中"), "\\u20013?"},
      {QStringLiteral("ä"), "\\u228?"},  // not in 1251: no best fit to "a"
      {QString::fromUtf8("\xF0\x9F\x98\x80"), "\\u-10179?\\u-8704?"},
      {QStringLiteral("x\ty\x01z"), "x\\tab y z"},
  };
  for (const Case& c : cases) {
    TRtfDocument document;
    document.paragraphs = {c.text};
    const QByteArray rtf = DocumentRtf(document);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251")) << rtf.toStdString();
    // Ending the match with the paragraph mark rules out extra output after the expected text.
    EXPECT_TRUE(rtf.contains(c.rtf + "\\par")) << c.text.toStdString() << " in " << rtf.toStdString();
    // The cast matters where char is signed: a byte such as 0xCF would be negative there and pass
    // the test.
    for (const char byte : rtf) EXPECT_LT(static_cast<unsigned char>(byte), 0x80) << c.text.toStdString();
  }
}

TEST(WordBasicTest, TextToTableMakesOneRowPerLine) {
  struct Case {
    QString text;
    int columns;
    std::vector<QStringList> rows;  // empty with `fails`
    bool fails = false;
  };
  // A final line end adds no empty row, and "\r\n" counts as one break. Short rows are padded to
  // the column count, but a row with too many cells is refused: three cells do not fit two
  // columns, and nothing is dropped silently.
  const Case cases[] = {
      {QStringLiteral("a\tb\rc\td\r"), 2, {{"a", "b"}, {"c", "d"}}},
      {QStringLiteral("\tb\r\t\r"), 2, {{"", "b"}, {"", ""}}},
      {QStringLiteral("a\rb\tc\r"), 3, {{"a", "", ""}, {"b", "c", ""}}},
      {QStringLiteral("a\r\nb"), 1, {{"a"}, {"b"}}},
      {QStringLiteral("a\tb\tc\r"), 2, {}, true},
      {QStringLiteral("a\r"), 0, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    TWordBasic word;
    word.FileNew();
    word.Insert(c.text);
    word.EditSelectAll();
    if (c.fails) {
      EXPECT_THROW(word.TextToTable(c.columns), vcl::Exception);
      continue;
    }
    word.TextToTable(c.columns);
    EXPECT_EQ(word.Document().columns, c.columns);
    EXPECT_EQ(word.Document().rows, c.rows);
  }
}

TEST(WordBasicTest, SavedTableReadsBackThroughUnrtf) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("t.doc"));
  TWordBasic word;
  word.FileNew();
  word.Insert(QStringLiteral("Имя\tNote {x}\r\t中文 ok\rЁж\t\\\r"));
  word.EditSelectAll();
  word.TextToTable(2);
  word.FileSaveAs(file);
  const QJsonArray tables = RtfTables(file);
  // Stops the test here if no table came back, because the first one is indexed below.
  ASSERT_EQ(tables.size(), 1);
  // In the raw string the JSON text holds two backslashes, which parse to the single one inserted
  // above.
  const QJsonArray expected = QJsonDocument::fromJson(R"([["Имя","Note {x}"],["","中文 ok"],["Ёж","\\"]])").array();
  EXPECT_EQ(tables[0].toArray(), expected) << QJsonDocument(tables).toJson().toStdString();
}

TEST(WordBasicTest, AShownDocumentOpensOnceSaved) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("t.doc"));
  struct Case {
    const char* name;
    std::function<void(TWordBasic&)> run;
    int opened;
  };
  auto save = [&](TWordBasic& w) {
    w.FileNew();
    w.Insert(QStringLiteral("x"));
    w.FileSaveAs(file);
  };
  const Case cases[] = {
      {"shown first", [&](TWordBasic& w) { w.AppShow(), save(w); }, 1},
      {"shown after the save", [&](TWordBasic& w) { save(w), w.AppShow(); }, 1},
      {"shown twice", [&](TWordBasic& w) { w.AppShow(), save(w), w.AppShow(); }, 1},
      {"never shown", [&](TWordBasic& w) { save(w), w.AppClose(); }, 0},
      {"shown, not saved", [&](TWordBasic& w) { w.AppShow(), w.FileNew(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TOpenerRecorder opener;
    TWordBasic word;
    c.run(word);
    // The list constructor repeats the file name `opened` times, so 0 gives an empty list.
    EXPECT_EQ(opener.opened, QStringList(c.opened, file));
  }
}

TEST(WordBasicTest, EachMemberCanFailAndAFailedSaveKeepsTheTarget) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("t.doc"));
  const char* members[] = {"WordBasic.AppShow",       "WordBasic.FileNew",     "WordBasic.Insert",
                           "WordBasic.EditSelectAll", "WordBasic.TextToTable", "WordBasic.FileSaveAs",
                           "WordBasic.AppClose"};
  for (const char* member : members) {
    SCOPED_TRACE(member);
    {
      // Rewritten for each member, since the round that fails in the last step has already saved
      // over it.
      QFile old(file);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
      old.write("old");
    }
    const TFaultScript faults(member);
    TWordBasic word;
    auto all = [&] {
      word.AppShow();
      word.FileNew();
      word.Insert(QStringLiteral("a\tb\r"));
      word.EditSelectAll();
      word.TextToTable(2);
      word.FileSaveAs(file);
      word.AppClose();
    };
    EXPECT_THROW(all(), vcl::Exception);
    // The failing member is the last one recorded: the exception ends the sequence.
    EXPECT_EQ(faults.calls.last(), QString::fromUtf8(member));
    // The failing call is recorded too, so a failed save is the sixth entry and must leave the old
    // content. Seven entries mean that the save succeeded and closing failed, so the file has
    // rightly changed.
    if (faults.calls.size() <= 6) {
      EXPECT_EQ(ReadAll(file), "old");
    }
  }
}

TEST(WordBasicTest, MembersOutOfOrderRaise) {
  struct Case {
    const char* name;
    std::function<void(TWordBasic&)> run;
  };
  const Case cases[] = {
      {"insert without a document", [](TWordBasic& w) { w.Insert(QStringLiteral("x")); }},
      {"table without selection",
       [](TWordBasic& w) {
         w.FileNew();
         w.Insert(QStringLiteral("x"));
         // One column would be enough for "x", so the missing selection is what makes this fail.
         w.TextToTable(1);
       }},
      {"new after close",
       [](TWordBasic& w) {
         w.AppClose();
         w.FileNew();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWordBasic word;
    EXPECT_THROW(c.run(word), vcl::Exception);
  }
}

}  // namespace
}  // namespace tabulon::office
