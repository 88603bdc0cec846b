// TSaveVarConfirmForm: the designer's question before a variant is saved
// ("Подтвердите сохранение отчета:"): save here (1), cancel (2) or save as
// a new variant (4). The form has no behaviour beyond its modal results.
// Ownership: a modal form; its widgets belong to it. GUI thread only.
#pragma once

#include "viewer/dialogs/modal_dialog_form.h"

class QPushButton;

namespace tabulon::reports {

class TSaveVarConfirmForm : public viewer::TModalDialogForm {
  Q_OBJECT

 public:
  explicit TSaveVarConfirmForm(vcl::TComponent* owner);

  QPushButton* BitBtnOk = nullptr;      // "Сохранить здесь": 1, default
  QPushButton* BitBtnCancel = nullptr;  // "Отмена": 2, cancel
  QPushButton* BitBtnNew = nullptr;     // "Новый вариант": 4
};

}  // namespace tabulon::reports
