// Message and confirmation boxes answered by key presses through the modal
// responder: results, default texts, sizes and the copy command.
#include "services/gui/confirm_form.h"
#include "services/gui/message_form.h"
#include "services/gui/modal_responder.h"
#include "tests/support/qt/qt_print.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace tabulon::services {
namespace {

// The tests open real modal boxes and answer them from inside: a responder registered for the
// scope receives the dialog, inspects it and presses keys or ends it, and the blocked call then
// returns its result. Results are 1 for yes, 2 for no, escape or closing, and 5 for the third
// button. The responder must exist before the box is opened. Checks inside it run while the dialog
// is up, when sizes and focus are settled, and what has to outlive the box is stored in locals of
// the test.
TConfirmForm1& AsConfirm(QDialog& d) { return dynamic_cast<TConfirmForm1&>(d); }

void Press(QDialog& d, Qt::Key key) {
  // Keys go to the widget that has the focus, so Tab and Space act as they would for a user; the
  // dialog itself is the target when nothing has it.
  QWidget* target = d.focusWidget() != nullptr ? d.focusWidget() : &d;
  QTest::keyClick(target, key);
}

TEST(ConfirmDialog, DefaultsAndEscape) {
  bool seen = false;
  ScopedModalResponder responder([&](QDialog& d) {
    TConfirmForm1& f = AsConfirm(d);
    seen = true;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Подтверждение"));
    EXPECT_EQ(f.LabelText()->text(), QStringLiteral("Подтвердите операцию"));
    EXPECT_EQ(f.BtnOk()->text(), QStringLiteral("Да"));
    EXPECT_EQ(f.BtnNo()->text(), QStringLiteral("Нет"));
    EXPECT_TRUE(f.BtnIgnore()->isHidden());
    // With two buttons the panel is 16 + 25 + 16 = 57 high; a third button raises it to 88, as a
    // later test checks.
    EXPECT_EQ(f.PanelBottom()->height(), 16 * 2 + 25);
    EXPECT_EQ(f.focusWidget(), f.BtnOk());
    Press(d, Qt::Key_Escape);
  });
  EXPECT_EQ(ConfirmDialog("   "), 2);  // blanks keep the default question
  // Without this the test would pass even if the responder were never called, because its checks
  // would not run.
  EXPECT_TRUE(seen);
}

TEST(ConfirmDialog, KeyPressesGiveTheirResults) {
  struct Case {
    std::vector<Qt::Key> keys;
    int result;
  };
  // The focus starts on yes, so Space alone gives 1, one Tab moves to no for 2 and a second
  // reaches the third button for 5.
  const Case cases[] = {
      {{Qt::Key_Return}, 1},
      {{Qt::Key_Space}, 1},
      {{Qt::Key_Tab, Qt::Key_Space}, 2},
      {{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space}, 5},
      {{Qt::Key_Escape}, 2},
  };
  for (const Case& c : cases) {
    ScopedModalResponder responder([&](QDialog& d) {
      for (Qt::Key k : c.keys) Press(d, k);
    });
    EXPECT_EQ(ConfirmDialog("Удалить запись?", "Пропустить"), c.result) << c.keys.size();
  }
  ScopedModalResponder closer([](QDialog& d) { d.close(); });
  EXPECT_EQ(ConfirmDialog("Удалить?", "Пропустить"), 2) << "closing the window";
}

TEST(ConfirmDialog, CaptionsReplaceDefaultsAndLongCaptionsWiden) {
  ScopedModalResponder responder([](QDialog& d) {
    TConfirmForm1& f = AsConfirm(d);
    EXPECT_EQ(f.windowTitle(), "Выход");
    EXPECT_EQ(f.LabelText()->text(), "  Выйти?  ");
    EXPECT_FALSE(f.BtnIgnore()->isHidden());
    EXPECT_EQ(f.BtnIgnore()->text(), QStringLiteral("Позже"));
    EXPECT_EQ(f.PanelBottom()->height(), 88);
    const QString long_ok = f.BtnOk()->text();
    // The long caption must fit with 16 pixels to spare, which pushes the button beyond its usual
    // 107.
    EXPECT_GE(f.BtnOk()->width(), f.BtnOk()->fontMetrics().horizontalAdvance(long_ok) + 16);
    EXPECT_GT(f.BtnOk()->width(), 107);
    EXPECT_EQ(f.BtnNo()->width(), 107) << "never narrowed";
    // The two buttons and the 7 pixels between them are centered as one block. Widths of 300 and
    // 107 would give 414, so yes would start 207 left of the middle.
    const int pair = f.BtnOk()->width() + f.BtnNo()->width() + 7;
    EXPECT_EQ(f.BtnOk()->x(), f.PanelBottom()->width() / 2 - pair / 2);
    EXPECT_EQ(f.BtnNo()->x(), f.BtnOk()->x() + f.BtnOk()->width() + 7);
    // Takes the gap out again: the form must be at least as wide as both buttons plus 74.
    EXPECT_GE(f.width(), pair - 7 + 74);
    // Ends the box directly with the result of the third button, which the call must hand back
    // unchanged.
    d.done(5);
  });
  EXPECT_EQ(ConfirmDialog("  Выйти?  ", "Позже", "Сохранить все изменения и выйти из программы", "", "Выход"), 5);
}

TEST(MessageBox, CaptionsIconsAndEnter) {
  QStringList titles;
  ScopedModalResponder responder([&](QDialog& d) {
    auto& f = dynamic_cast<TMessageForm&>(d);
    titles.append(f.windowTitle());
    EXPECT_FALSE(f.Image()->pixmap().isNull());
    EXPECT_EQ(f.BtnOk()->text(), QStringLiteral("Продолжить"));
    // The button is 91 wide and stands in the middle of its panel.
    EXPECT_EQ(f.BtnOk()->x(), (f.PanelBottom()->width() - 91) / 2);
    EXPECT_GE(f.width(), 314);
    EXPECT_GE(f.height(), 165);
    Press(d, Qt::Key_Return);
    // Enter has closed the box by the time the key press returns.
    EXPECT_FALSE(d.isVisible());
  });
  ShowErrorMessage("Нет доступа", "");
  ShowInfoMessage("Готово", "");
  ShowErrorMessage("x", "Своя");
  // An empty caption gives an error box the default title but leaves an information box without
  // one.
  EXPECT_EQ(titles, (QStringList{QStringLiteral("Ошибка"), "", QStringLiteral("Своя")}));
}

TEST(MessageBox, TallTextScrollsInABoxOfScreenHeightLess100) {
  QStringList lines;
  for (int i = 1; i <= 100; ++i) lines.append(QStringLiteral("Строка %1").arg(i));
  ScopedModalResponder responder([&](QDialog& d) {
    auto& f = dynamic_cast<TMessageForm&>(d);
    const QRect screen = MainFormScreenGeometry();
    EXPECT_EQ(f.height(), screen.height() - 100);
    const int bar = f.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &f);
    // The icon column of 41, a margin of 10 and the text, which counts as at least 250 wide even
    // when its lines are short.
    const int content = 41 + 10 + f.Labmess()->sizeHint().expandedTo(QSize(250, 100)).width();
    // The width is cut to the screen less 100 before the scroll bar is added, and 314 is the
    // floor. Short lines give 41 + 10 + 250 = 301, so a bar narrower than 13 pixels leaves the
    // floor to decide.
    EXPECT_EQ(f.width(), std::max(std::min(content, screen.width() - 100) + bar, 314));
    EXPECT_TRUE(f.ScrollBox()->verticalScrollBar()->isVisible());
    d.accept();
  });
  ShowInfoMessage(lines.join("\n"), "Много");
}

TEST(MessageBox, CtrlCCopiesTheText) {
  // Cleared first, so text left by an earlier test cannot pass for the copy.
  QGuiApplication::clipboard()->clear();
  ScopedModalResponder responder([](QDialog& d) {
    auto& f = dynamic_cast<TMessageForm&>(d);
    EXPECT_EQ(f.ActionCopy()->text(), QStringLiteral("Копировать текст в буфер обмена"));
    f.ActionCopy()->trigger();
    d.accept();
  });
  ShowInfoMessage("Текст\nв две строки", "");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Текст\nв две строки"));
}

TEST(ModalResponder, AnUnansweredDialogIsCancelled) {
  // The responder returns without ending the box, which must then be cancelled and give 2 instead
  // of blocking the test run.
  ScopedModalResponder responder([](QDialog&) {});
  EXPECT_EQ(ConfirmDialog("?"), 2);
}

}  // namespace
}  // namespace tabulon::services
