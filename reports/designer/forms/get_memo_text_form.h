// TGetMemoTextForm: the modal text editor the designer opens for a label's
// caption ("Ввод текста:"): a memo with "Принять" and "Отмена".
// Ownership: a modal form (modal_dialog_form.h); its widgets belong to it.
// GUI thread only.
#pragma once

#include "viewer/dialogs/modal_dialog_form.h"

class QPlainTextEdit;
class QPushButton;

namespace tabulon::reports {

class TGetMemoTextForm : public viewer::TModalDialogForm {
  Q_OBJECT

 public:
  explicit TGetMemoTextForm(vcl::TComponent* owner);

  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* BitBtn1 = nullptr;  // "Принять": OK
  QPushButton* BitBtn2 = nullptr;  // "Отмена": cancel
};

}  // namespace tabulon::reports
