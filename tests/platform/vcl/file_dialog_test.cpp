// The file dialogs: the framework's filters in Qt's form with lower-case
// twins, the save dialog's default extension, a cancel, all answered
// through the test seam.
#include <gtest/gtest.h>

#include "platform/vcl/file_dialog.h"

#include <QFile>
#include <QTemporaryDir>

namespace tabulon::vcl {
namespace {

// QtFileFilters reads the filter as text|pattern pairs. In the first case the brackets already in
// the text give way to the pattern list, so "Файлы CDS (*.CDS)" is not bracketed twice, while
// "*.*" becomes "*" and the space before it is trimmed. "*.DBF" gains "*.dbf", but "*.xls" is
// lower case already and gets no twin. A text with no pattern after it gives no entry.
TEST(FileDialog, FiltersOfferLowerCaseTwins) {
  struct Case {
    QString filter;
    QStringList qt;
  };
  const Case cases[] = {
      {QStringLiteral("Файлы CDS (*.CDS)|*.CDS|Все файлы |*.*"),
       {QStringLiteral("Файлы CDS (*.CDS *.cds)"), QStringLiteral("Все файлы (*)")}},
      {QStringLiteral("Tables|*.DBF;*.xls"), {QStringLiteral("Tables (*.DBF *.dbf *.xls)")}},
      {QString(), {}},
      {QStringLiteral("dangling text only"), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(QtFileFilters(c.filter), c.qt) << c.filter.toStdString();
}

// The save dialog turns "/tmp/out" into "/tmp/out.CDS" without doubling the dot of DefaultExt, and
// leaves "/tmp/out.xml" as it is. The open dialog adds nothing to "/tmp/in". An answer of nullopt
// is a cancel: Execute returns false and FileName keeps its starting value.
TEST(FileDialog, ResponderAnswersAndDefaultExtensionIsAppended) {
  struct Case {
    bool save;
    std::optional<QString> answer;
    bool executed;
    QString file_name;
  };
  const Case cases[] = {
      {true, QStringLiteral("/tmp/out"), true, QStringLiteral("/tmp/out.CDS")},
      {true, QStringLiteral("/tmp/out.xml"), true, QStringLiteral("/tmp/out.xml")},
      {false, QStringLiteral("/tmp/in"), true, QStringLiteral("/tmp/in")},
      {true, std::nullopt, false, QStringLiteral("/tmp/start.cds")},
  };
  for (const Case& c : cases) {
    FileDialogRequest seen;
    // The responder captures locals of this iteration by reference, so it must be replaced or
    // cleared before another Execute runs outside the loop.
    SetFileDialogResponder([&](const FileDialogRequest& request) {
      seen = request;
      return c.answer;
    });
    TSaveDialog save;
    TOpenDialog open;
    // The cast makes both arms a TFileDialog&, so dialog refers to save or open itself and no copy
    // is made.
    TFileDialog& dialog = c.save ? static_cast<TFileDialog&>(save) : open;
    dialog.DefaultExt = QStringLiteral(".CDS");
    dialog.FileName = QStringLiteral("/tmp/start.cds");
    EXPECT_EQ(dialog.Execute(), c.executed);
    EXPECT_EQ(dialog.FileName, c.file_name);
    EXPECT_EQ(seen.save, c.save);
    EXPECT_EQ(seen.file_name, QStringLiteral("/tmp/start.cds"));
  }
  SetFileDialogResponder(nullptr);
}

// The entry chosen in the dialog gives a bare name its first extension;
// an entry without one falls back to the default extension; the request
// carries the starting entry and folder.
TEST(FileDialog, ChosenEntryGivesTheExtension) {
  // Entries count from 1. The first and the fourth give no usable extension, since "*.*" and
  // "*.*x" have a wildcard there.
  const QString filter = QStringLiteral("Все (*.*)|*.*|Paradox (.db)|*.db|Excel|*.xls;*.xlsx|Any|*.*x");
  struct Case {
    int start_index;
    FileDialogAnswer answer;
    QString file_name;
    int filter_index;
  };
  // An answer with index 0 leaves the starting entry in force: start 2 with answer 0 gives ".db"
  // and index 2. Entry 3 lists two patterns and the first, ".xls", wins. Index 9 is past the four
  // entries, so the name falls back to "DBF", yet 9 is still stored in FilterIndex. A name that
  // has an extension, "t.csv", is kept.
  const Case cases[] = {
      {1, {QStringLiteral("/tmp/t"), 0}, QStringLiteral("/tmp/t.DBF"), 1},
      {1, {QStringLiteral("/tmp/t"), 2}, QStringLiteral("/tmp/t.db"), 2},
      {2, {QStringLiteral("/tmp/t"), 0}, QStringLiteral("/tmp/t.db"), 2},
      {1, {QStringLiteral("/tmp/t"), 3}, QStringLiteral("/tmp/t.xls"), 3},
      {1, {QStringLiteral("/tmp/t"), 4}, QStringLiteral("/tmp/t.DBF"), 4},
      {3, {QStringLiteral("/tmp/t.csv"), 0}, QStringLiteral("/tmp/t.csv"), 3},
      {1, {QStringLiteral("/tmp/t"), 9}, QStringLiteral("/tmp/t.DBF"), 9},
  };
  for (const Case& c : cases) {
    FileDialogRequest seen;
    SetFileDialogResponder([&](const FileDialogRequest& request) -> std::optional<FileDialogAnswer> {
      seen = request;
      return c.answer;
    });
    TSaveDialog dialog;
    dialog.Filter = filter;
    dialog.DefaultExt = QStringLiteral("DBF");
    dialog.FilterIndex = c.start_index;
    dialog.InitialDir = QStringLiteral("/srv/start");
    ASSERT_TRUE(dialog.Execute()) << c.answer.file_name.toStdString();
    EXPECT_EQ(dialog.FileName, c.file_name) << c.answer.filter_index;
    EXPECT_EQ(dialog.FilterIndex, c.filter_index);
    EXPECT_EQ(seen.filter_index, c.start_index);
    EXPECT_EQ(seen.initial_dir, QStringLiteral("/srv/start"));
  }
  SetFileDialogResponder(nullptr);
}

// The prompt is asked only for an existing file (after the extension is
// added) and only when on; "no" cancels and keeps the dialog's state.
TEST(FileDialog, OverwritePrompt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString existing = dir.filePath(QStringLiteral("old.dbf"));
  // An empty file is enough, because the prompt depends on existence and not on content.
  QFile file(existing);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  struct Case {
    bool prompt_on;
    QString answer;
    bool replace;
    bool asked;
    bool executed;
  };
  // "old" becomes "old.dbf", which exists, so the prompt decides the result. "new" becomes
  // "new.dbf", which does not exist, so Execute succeeds although replace is false. With the
  // prompt off the existing file is accepted unasked.
  const Case cases[] = {
      {true, dir.filePath(QStringLiteral("old")), true, true, true},
      {true, dir.filePath(QStringLiteral("old")), false, true, false},
      {true, dir.filePath(QStringLiteral("new")), false, false, true},
      {false, existing, false, false, true},
  };
  for (const Case& c : cases) {
    SetFileDialogResponder([&](const FileDialogRequest&) -> std::optional<FileDialogAnswer> { return c.answer; });
    QStringList asked;
    SetOverwritePrompt([&](const QString& name) {
      asked.push_back(name);
      return c.replace;
    });
    TSaveDialog dialog;
    dialog.Filter = QStringLiteral("dBase|*.dbf");
    dialog.FileName = QStringLiteral("start");
    dialog.SetOptions({.overwrite_prompt = c.prompt_on});
    EXPECT_EQ(dialog.Execute(), c.executed) << c.answer.toStdString();
    // The prompt gets the full name with the extension added, and gets it once.
    EXPECT_EQ(asked, c.asked ? QStringList{existing} : QStringList{});
    if (!c.executed) {
      EXPECT_EQ(dialog.FileName, QStringLiteral("start"));
    }
  }
  // Both callbacks refer to locals that are gone by now, so neither may stay installed for the
  // next test.
  SetOverwritePrompt(nullptr);
  SetFileDialogResponder(nullptr);
}

}  // namespace
}  // namespace tabulon::vcl
