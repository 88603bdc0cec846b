// The file dialogs: the framework's filters in Qt's form with lower-case
// twins, the save dialog's default extension, a cancel, all answered
// through the test seam.
#include <gtest/gtest.h>

#include "platform/vcl/file_dialog.h"

namespace tabulon::vcl {
namespace {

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
    SetFileDialogResponder([&](const FileDialogRequest& request) {
      seen = request;
      return c.answer;
    });
    TSaveDialog save;
    TOpenDialog open;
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

}  // namespace
}  // namespace tabulon::vcl
