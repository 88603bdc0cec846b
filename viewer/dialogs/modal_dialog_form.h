// TModalDialogForm: the common frame of the viewer's small modal dialogs: a
// form centred on the screen with a dialog border, the font Tahoma of 11
// pixels and a fixed client size, whose buttons close it with a modal
// result; Enter presses the focused button or else the default one, Escape
// the cancel button.
//
// Ownership: a form and its widgets as vcl::TForm; the creator (or owner)
// frees it, it never frees itself. GUI thread only.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include "platform/rtl/modal_result.h"
#include "platform/vcl/form.h"

class QPushButton;
class QFrame;

namespace tabulon::viewer {

class TModalDialogForm : public vcl::TForm {
  Q_OBJECT

 public:
  TModalDialogForm(vcl::TComponent* owner, const QString& class_name, QSize client);

  [[nodiscard]] vcl::TModalResult ModalResult() const { return modal_result_; }
  // A result other than mrNone closes the form (unless its close query
  // refuses, which sets mrNone again).
  void SetModalResult(vcl::TModalResult result);

  // Shows the form modally (services::ShowModalForm, so a form responder
  // answers it under test) and returns the result it closed with; a form
  // closed without one, by its window's close box, gives mrCancel.
  [[nodiscard]] vcl::TModalResult ShowModal();

 protected:
  enum class ButtonRole : uint8_t { kPlain, kDefault, kCancel };
  struct ButtonSettings {
    const char* name;
    QString text;
    QRect bounds;
    vcl::TModalResult result = vcl::mrNone;  // mrNone: a button that does not close
    ButtonRole role = ButtonRole::kPlain;
  };
  QPushButton* NewButton(const ButtonSettings& button_settings);
  // A sunken line (a bevel) across the form.
  QFrame* NewBevel(const char* name, const QRect& bounds);

 private:
  void PressDefault();

  vcl::TModalResult modal_result_ = vcl::mrNone;
  QPushButton* default_button_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
};

}  // namespace tabulon::viewer
