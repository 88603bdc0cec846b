// The export's result viewers as the program installs them: a table opens
// in the table viewer (nothing stays when it cannot be shown), a text file
// in the text viewer with its text loaded, a workbook or document through
// the shell's default action in its folder. Also screenshots of both.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/office/document_opener.h"
#include "platform/rtl/ansi_text.h"
#include "services/gui/shell_open.h"
#include "tests/support/qt/screenshots.h"
#include "tests/viewer/viewers/viewer_files.h"
#include "viewer/grid/zk_db_grid.h"
#include "viewer/tablesaver/result_viewers.h"
#include "viewer/viewers/install_result_viewers.h"
#include "viewer/viewers/see_doc_form.h"
#include "viewer/viewers/see_table_form.h"

namespace tabulon::viewer {
namespace {

using testing::AnyWindowVisible;
using testing::WriteThreeRecordTable;

// Finds a viewer that was opened indirectly, since `show_table` and `show_text` hand no form back.
// It takes the first visible top-level widget of the requested type, skips hidden ones, and
// returns null when there is none. Qt promises no order for that list, so a test should have at
// most one visible form of a type.
template <typename Form>
Form* ShownForm() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* form = dynamic_cast<Form*>(w); form != nullptr && form->isVisible()) return form;
  }
  return nullptr;
}

class ResultViewersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Emptying the set first keeps the old handlers for TearDown and makes sure that whatever the
    // tests find was put there by InstallResultViewers().
    previous_ = SetResultViewers({});
    InstallResultViewers();
  }
  void TearDown() override {
    // The tests don't own the viewers they open, so they are closed here; otherwise ShownForm() in
    // the next test could pick up a form from this one.
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    // A form that frees itself on close does so through a deferred delete, which waits for an
    // event loop that isn't running here. The null receiver delivers those events for all objects.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetResultViewers(std::move(previous_));
  }

  QTemporaryDir dir_;
  TResultViewers previous_;
};

TEST_F(ResultViewersTest, TableOpensInTheTableViewer) {
  const QString file = WriteThreeRecordTable(dir_.path(), QStringLiteral("result.cds"));
  // Stops the test before an unset handler is called.
  ASSERT_TRUE(ResultViewers().show_table);
  ResultViewers().show_table(file);
  auto* form = ShownForm<TSeeTableForm>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->PanelStatusCaption(), file);
  // Current record and record count: the table opens on the first of its three records.
  EXPECT_EQ(form->LabData()->text(), QStringLiteral("1:3"));
}

TEST_F(ResultViewersTest, TableThatCannotBeShownLeavesNothing) {
  // Counted as well as checked for visibility, because a form that was merely hidden after the
  // failure would still be in the list. No events are flushed before the second count, so the form
  // must already be gone when `show_table` returns.
  const int widgets = static_cast<int>(QApplication::topLevelWidgets().size());
  ResultViewers().show_table(dir_.filePath(QStringLiteral("missing.dbf")));
  EXPECT_FALSE(AnyWindowVisible());
  EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), widgets);
}

TEST_F(ResultViewersTest, TextOpensInTheTextViewer) {
  const QString file = dir_.filePath(QStringLiteral("result.txt"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  // The Cyrillic name makes the code page matter: with ASCII text alone, a viewer reading UTF-8
  // would pass too.
  out.write(vcl::ToAnsi(QStringLiteral("ID;NAME\r\n1;Имя\r\n")));
  out.close();
  ASSERT_TRUE(ResultViewers().show_text);
  ResultViewers().show_text(file);
  auto* form = ShownForm<TSeeDocForm>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->FileName(), file);
  // The CR LF pairs become single line feeds, and the one ending the last line adds no empty line.
  EXPECT_EQ(form->Editor()->toPlainText(), QStringLiteral("ID;NAME\n1;Имя"));
}

TEST_F(ResultViewersTest, DocumentsOpenThroughTheShellInTheirFolder) {
  // The opener below writes into this local by reference, which is why the previous opener is
  // restored before the first ASSERT: an early return must not leave the lambda installed with a
  // dead vector.
  std::vector<services::ShellOpenRequest> requests;
  services::ShellOpener previous = services::SetShellOpener([&requests](const services::ShellOpenRequest& request) {
    requests.push_back(request);
    return services::kShellOpenOk;
  });
  // No such file is written. The replaced opener just records the request, so the path alone
  // matters.
  const QString file = dir_.filePath(QStringLiteral("book.xlsx"));
  office::OpenDocument(file);
  services::SetShellOpener(std::move(previous));
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].file_name, file);
  EXPECT_EQ(requests[0].parameters, QString());
  EXPECT_EQ(requests[0].directory, dir_.path());
  EXPECT_EQ(requests[0].show_mode, services::ShellShowMode::kNormal);
}

TEST_F(ResultViewersTest, Screenshots) {
  const QString table = WriteThreeRecordTable(dir_.path(), QStringLiteral("shot.dbf"));
  ResultViewers().show_table(table);
  auto* table_form = ShownForm<TSeeTableForm>();
  ASSERT_NE(table_form, nullptr);
  // A fixed size keeps the pictures comparable between runs, and processing events lets the layout
  // settle before the form is grabbed.
  table_form->resize(560, 260);
  QApplication::processEvents();
  const QImage table_image = table_form->grab().toImage();
  EXPECT_TRUE(table_image.save(tabulon::testing::ScreenshotPath("see_table_form.png")));
  // The picture covers the whole form, so the grid's corner is mapped into form coordinates.
  // Counting ink inside that rectangle alone keeps the toolbar and labels from hiding an empty
  // grid.
  const QRect grid_area(table_form->Grid()->mapTo(table_form, QPoint(0, 0)), table_form->Grid()->size());
  EXPECT_GT(tabulon::testing::InkPixels(table_image, grid_area), 100);

  const QString text = dir_.filePath(QStringLiteral("shot.txt"));
  QFile out(text);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(vcl::ToAnsi(QStringLiteral("\"ID\";\"NAME\"\r\n1;\"Name 1\"\r\n2;\"Name 2\"\r\n3;\"Name 3\"\r\n")));
  out.close();
  ResultViewers().show_text(text);
  // The table viewer is still open at this point; the lookup by type tells the two forms apart.
  auto* doc_form = ShownForm<TSeeDocForm>();
  ASSERT_NE(doc_form, nullptr);
  doc_form->resize(560, 260);
  QApplication::processEvents();
  const QImage doc_image = doc_form->grab().toImage();
  EXPECT_TRUE(doc_image.save(tabulon::testing::ScreenshotPath("see_doc_form.png")));
  const QRect editor_area(doc_form->Editor()->mapTo(doc_form, QPoint(0, 0)), doc_form->Editor()->size());
  EXPECT_GT(tabulon::testing::InkPixels(doc_image, editor_area), 100);
}

}  // namespace
}  // namespace tabulon::viewer
