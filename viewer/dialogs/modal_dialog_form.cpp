// The modal dialog frame: window settings, modal results and the Enter and
// Escape keys.
#include "viewer/dialogs/modal_dialog_form.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeySequence>
#include <QPushButton>

#include "platform/vcl/tahoma_font.h"
#include "services/gui/modal_form.h"

namespace tabulon::viewer {

// Controls how a small dialog closes: a click on a button made by NewButton reaches
// SetModalResult, which stores the result and closes the form, and ShowModal then returns it. The
// Enter and Escape shortcuts click buttons instead of setting results themselves, so a disabled
// button also blocks its key. A derived form makes its buttons after this constructor has run, so
// the button pointers are read when a key is pressed, not here.
TModalDialogForm::TModalDialogForm(vcl::TComponent* owner, const QString& class_name, QSize client)
    : vcl::TForm(owner, class_name) {
  SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  SetPosition(vcl::TPosition::poScreenCenter);
  setFont(vcl::TahomaFont(11));
  setFixedSize(client);

  auto* enter = new QAction(this);
  // The main Enter key and the one on the keypad have separate key codes, so both are listed.
  enter->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  enter->setShortcutContext(Qt::WindowShortcut);
  connect(enter, &QAction::triggered, this, [this] { PressDefault(); });
  addAction(enter);

  auto* escape = new QAction(this);
  escape->setShortcut(QKeySequence(Qt::Key_Escape));
  escape->setShortcutContext(Qt::WindowShortcut);
  connect(escape, &QAction::triggered, this, [this] {
    if (cancel_button_ != nullptr && cancel_button_->isEnabled()) cancel_button_->click();
  });
  addAction(escape);
}

void TModalDialogForm::SetModalResult(vcl::TModalResult result) {
  // Stored before close(), so code that runs during closing already sees the result. On a form
  // that is not visible the value is just stored.
  modal_result_ = result;
  if (result != vcl::mrNone && isVisible() && !close()) modal_result_ = vcl::mrNone;
}

vcl::TModalResult TModalDialogForm::ShowModal() {
  // Drops the result of an earlier showing; without this, a form shown again and closed by its
  // close box could return the old answer.
  modal_result_ = vcl::mrNone;
  services::ShowModalForm(*this);
  if (modal_result_ == vcl::mrNone) modal_result_ = vcl::mrCancel;
  return modal_result_;
}

QPushButton* TModalDialogForm::NewButton(const ButtonSettings& button_settings) {
  auto* button = new QPushButton(button_settings.text, this);
  button->setObjectName(QString::fromLatin1(button_settings.name));
  button->setGeometry(button_settings.bounds);
  if (button_settings.result != vcl::mrNone) {
    // The result is captured by value because button_settings is a reference that may be gone when
    // the click comes.
    connect(button, &QPushButton::clicked, this, [this, result = button_settings.result] { SetModalResult(result); });
  }
  if (button_settings.role == ButtonRole::kDefault) {
    button->setDefault(true);
    default_button_ = button;
  } else if (button_settings.role == ButtonRole::kCancel) {
    cancel_button_ = button;
  }
  return button;
}

QFrame* TModalDialogForm::NewBevel(const char* name, const QRect& bounds) {
  auto* bevel = new QFrame(this);
  bevel->setObjectName(QString::fromLatin1(name));
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  bevel->setGeometry(bounds);
  return bevel;
}

// Enter presses the focused button as the platform's dialogs do, and the
// default button when the focus is on any other control.
void TModalDialogForm::PressDefault() {
  auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
  // With the focus on the cancel button, Enter cancels; a focused button of another window does
  // not count.
  QPushButton* target = focused != nullptr && focused->window() == this ? focused : default_button_;
  if (target != nullptr && target->isEnabled()) target->click();
}

}  // namespace tabulon::viewer
