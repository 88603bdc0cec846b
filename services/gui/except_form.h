// TExceptForm: the dialog that reports an error of a running script. The
// script host creates it without owner, hands it the engine's error object
// (ScriptError) and shows it modally (ShowModalForm); when shown, the form
// reads the error's description, source and position and releases the
// object. "Продолжить", Enter and Escape close it, "Подробности" opens the
// details dialog, "Выход из программы" stays disabled.
//
// Ownership: the form frees itself after closing (caFree); hold it in a
// QPointer to look at it after it is shown. It keeps a reference to the
// error object from SetScriptError until it has read it. GUI thread only.
#pragma once

#include <QString>

#include "platform/activescript/active_script_error.h"
#include "platform/com/com_ptr.h"
#include "platform/vcl/form.h"

class QAction;
class QFrame;
class QPushButton;
class QTextEdit;

namespace tabulon::services {

class TExceptForm : public vcl::TForm {
  Q_OBJECT

 public:
  explicit TExceptForm(vcl::TComponent* owner);
  ~TExceptForm() override;

  // The engine's error object, read when the form is shown; null when
  // none is held (never given, or already read).
  [[nodiscard]] IActiveScriptError* ScriptError() const { return FScriptError.Get(); }
  void SetScriptError(IActiveScriptError* error);

  // What the error object told: description, source, and the line,
  // position and source-line text as one text of three lines.
  [[nodiscard]] const QString& Description() const { return FbstrDescription; }
  [[nodiscard]] const QString& Source() const { return FbstrSource; }
  [[nodiscard]] const QString& Comment() const { return comment; }

  QFrame* Bevel1() const { return bevel1_; }
  QTextEdit* MemoMessage() const { return memo_message_; }
  QPushButton* BitBtnGo() const { return bit_btn_go_; }
  QPushButton* BitBtn1() const { return bit_btn1_; }
  QPushButton* BitBtnHalt() const { return bit_btn_halt_; }
  QAction* ActionClose() const { return action_close_; }
  QAction* ActionClose1() const { return action_close1_; }

 private:
  void FormShow();
  void ReadScriptError();
  void ShowDetails();

  ComPtr<IActiveScriptError> FScriptError;
  QString FbstrDescription;
  QString FbstrSource;
  QString FCallStack;  // stack traces are not tracked: stays empty
  QString comment;

  QFrame* bevel1_;
  QTextEdit* memo_message_;
  QPushButton* bit_btn_go_;
  QPushButton* bit_btn1_;
  QPushButton* bit_btn_halt_;
  QAction* action_close_;
  QAction* action_close1_;
};

}  // namespace tabulon::services
