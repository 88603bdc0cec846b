// The table and text viewers on a real X server with a window manager (run
// by tests/support/x11/with_x_server.sh): each opens as a managed window
// that is painted, frees itself when closed, and reopens where the user
// left it. Screenshots of both.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/rtl/ansi_text.h"
#include "tests/support/qt/screenshots.h"
#include "tests/viewer/viewers/viewer_files.h"
#include "viewer/grid/zk_db_grid.h"
#include "viewer/tablesaver/result_viewers.h"
#include "viewer/viewers/install_result_viewers.h"
#include "viewer/viewers/see_doc_form.h"
#include "viewer/viewers/see_table_form.h"

namespace tabulon::viewer {
namespace {

template <typename Form>
Form* ShownForm() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* form = dynamic_cast<Form*>(w); form != nullptr && form->isVisible()) return form;
  }
  return nullptr;
}

// Closes the form and waits until it has freed itself.
template <typename Form>
void CloseAndWait(Form* form) {
  QPointer<Form> watched = form;
  form->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 5000));
}

class ViewersX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    previous_ = SetResultViewers({});
    InstallResultViewers();
  }
  void TearDown() override { SetResultViewers(std::move(previous_)); }

  // Opens the file through `open`, checks the window is managed, painted
  // in `area` of the widget and saved as a screenshot, moves it, closes it,
  // runs `between` and opens it again: it comes back where it was moved to.
  template <typename Form>
  void OpenMoveReopen(
      const std::function<void()>& open, const std::function<QWidget*(Form&)>& area, const char* shot,
      const std::function<void()>& between = [] {}) {
    open();
    Form* form = ShownForm<Form>();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    const QRect screen = form->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(form->geometry())) << shot;
    QTest::qWait(100);
    const QImage image = form->grab().toImage();
    EXPECT_TRUE(image.save(tabulon::testing::ScreenshotPath(shot)));
    QWidget* inked = area(*form);
    EXPECT_GT(tabulon::testing::InkPixels(image, QRect(inked->mapTo(form, QPoint(0, 0)), inked->size())), 100) << shot;

    const QPoint moved = screen.topLeft() + QPoint(60, 70);
    form->move(moved);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->pos() == moved; }, 3000)) << shot;
    const QRect left_at = form->geometry();
    CloseAndWait(form);

    between();
    open();
    Form* again = ShownForm<Form>();
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again));
    EXPECT_TRUE(QTest::qWaitFor([&] { return again->geometry() == left_at; }, 3000))
        << shot << ": reopened at " << again->geometry().x() << "," << again->geometry().y() << " not " << left_at.x()
        << "," << left_at.y();
    CloseAndWait(again);
  }

  QTemporaryDir dir_;
  TResultViewers previous_;
};

TEST_F(ViewersX11Test, TableViewerOpensPaintedAndReturnsWhereLeft) {
  const QString file = testing::WriteThreeRecordTable(dir_.path(), QStringLiteral("x11.dbf"));
  // A table that could not be shown in between leaves the stored place
  // alone.
  OpenMoveReopen<TSeeTableForm>([&] { ResultViewers().show_table(file); },
                                [](TSeeTableForm& form) -> QWidget* { return form.Grid(); }, "see_table_form_x11.png",
                                [&] { ResultViewers().show_table(dir_.filePath(QStringLiteral("missing.dbf"))); });
}

TEST_F(ViewersX11Test, TextViewerOpensPaintedAndReturnsWhereLeft) {
  const QString file = dir_.filePath(QStringLiteral("x11.txt"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(vcl::ToAnsi(QStringLiteral("\"ID\";\"NAME\"\r\n1;\"Имя 1\"\r\n2;\"Имя 2\"\r\n")));
  out.close();
  OpenMoveReopen<TSeeDocForm>([&] { ResultViewers().show_text(file); },
                              [](TSeeDocForm& form) -> QWidget* { return form.Editor(); }, "see_doc_form_x11.png");
}

TEST_F(ViewersX11Test, TableThatCannotBeShownLeavesNoWindow) {
  ResultViewers().show_table(dir_.filePath(QStringLiteral("missing.dbf")));
  QTest::qWait(100);
  EXPECT_EQ(ShownForm<TSeeTableForm>(), nullptr);
}

}  // namespace
}  // namespace tabulon::viewer
