// Forms on a real X server with a window manager (run by
// tests/support/x11/with_x_server.sh), where frames, placement and focus
// are the manager's: a remembered form reopens where it was left without
// creeping by its frame, a maximised one reopens maximised with its normal
// rectangle, and the exception dialog closes on Enter once it has the
// focus the manager gives it; a wait box appears at the top right without
// taking the focus from the window the user works in.
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "platform/vcl/form.h"
#include "services/gui/except_form.h"
#include "services/gui/form_saver.h"
#include "services/gui/modal_form.h"
#include "services/gui/my_wait.h"
#include "services/gui/wait_form.h"
#include "services/gui/work_area.h"

namespace tabulon::services {
namespace {

using vcl::TForm;
using vcl::TWindowState;

// Waits until the window manager has stopped moving or sizing `form`.
void SettleGeometry(const TForm& form) {
  QRect last = form.BoundsRect();
  for (int calm = 0, rounds = 0; calm < 5 && rounds < 100; ++rounds) {
    QTest::qWait(20);
    const QRect now = form.BoundsRect();
    calm = now == last ? calm + 1 : 0;
    last = now;
  }
}

// A remembered form as programs make them: a saver created by code on a
// form of a fixed name; the caller shows it and frees it.
struct RememberedForm {
  RememberedForm() : form(new TForm(nullptr)) {
    form->SetName(QStringLiteral("X11Form"));
    form->resize(320, 200);
    saver = new TzkFormSaver(form);
  }
  void ShowAndSettle() {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    SettleGeometry(*form);
  }
  TForm* form;
  TzkFormSaver* saver;
};

class FormsOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under with_x_server.sh";
    CloseFormsIni();
    QFile::remove(FormsIniFileName());
  }
};

TEST_F(FormsOnX11, ReopensWhereLeftWithoutCreeping) {
  const QRect placed(300, 200, 320, 200);
  {
    RememberedForm first;
    first.ShowAndSettle();
    first.form->SetBoundsRect(placed);
    SettleGeometry(*first.form);
    ASSERT_EQ(first.form->BoundsRect(), placed) << "the manager moved the form elsewhere";
    delete first.form;  // saves
  }
  for (int round = 0; round < 3; ++round) {
    RememberedForm again;
    again.ShowAndSettle();
    EXPECT_EQ(again.form->BoundsRect(), placed) << "round " << round;
    delete again.form;
  }
}

TEST_F(FormsOnX11, MaximisedReopensMaximisedWithItsNormalRectangle) {
  const QRect normal(260, 180, 300, 220);
  {
    RememberedForm first;
    first.ShowAndSettle();
    first.form->SetBoundsRect(normal);
    SettleGeometry(*first.form);
    first.form->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.form->WindowState() == TWindowState::wsMaximized; }, 3000));
    SettleGeometry(*first.form);
    EXPECT_EQ(first.form->NormalBounds(), normal);
    delete first.form;
  }
  RememberedForm again;
  again.ShowAndSettle();
  EXPECT_EQ(again.form->WindowState(), TWindowState::wsMaximized);
  EXPECT_TRUE(QTest::qWaitFor([&] { return again.form->isMaximized(); }, 3000)) << "the window is not maximised";
  EXPECT_EQ(again.form->NormalBounds(), normal);
  again.form->SetWindowState(TWindowState::wsNormal);
  SettleGeometry(*again.form);
  EXPECT_EQ(again.form->BoundsRect(), normal);
  delete again.form;
}

TEST(ExceptFormOnX11, EnterClosesItOnceTheManagerGivesItTheFocus) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under with_x_server.sh";
  auto* form = new TExceptForm(nullptr);
  QPointer<TExceptForm> guard(form);
  bool was_active = false;
  ScopedModalFormResponder responder([&](vcl::TForm& shown) {
    was_active = QTest::qWaitForWindowActive(&shown, 3000);
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &shown;
    QTest::keyClick(target, Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_FALSE(shown.isVisible()) << "Enter did not close it";
  });
  ShowModalForm(*form);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(was_active) << "the dialog never became the active window";
  EXPECT_TRUE(guard.isNull()) << "the dialog stayed in memory";
}

TEST(WaitOnX11, BoxStandsAtTheTopRightWithoutTakingTheFocus) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under with_x_server.sh";
  TForm work(nullptr);
  work.resize(300, 200);
  work.show();
  work.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&work));

  TMyWait wait(QStringLiteral("Идет работа"));
  TWaitForm* box = wait.Form();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
  QTest::qWait(200);  // time for the manager to hand the focus over, were it to
  EXPECT_EQ(QApplication::activeWindow(), &work) << "the box took the focus";
  const QRect area = GetMainFormWorkArea();
  const QRect frame = box->frameGeometry();
  EXPECT_EQ(frame.top(), area.top() + 10);
  EXPECT_EQ(frame.right(), area.right() - 10);
}

}  // namespace
}  // namespace tabulon::services
