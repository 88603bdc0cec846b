// TGetNameForm: asks the new name of the variant being edited ("Выбор
// имени:"): the name box EditName, "Принять" (1) and "Отменить" (2).
// Ownership: a modal form; its widgets belong to it. GUI thread only.
#pragma once

#include "viewer/dialogs/modal_dialog_form.h"

class QLineEdit;
class QPushButton;

namespace tabulon::reports {

class TGetNameForm : public viewer::TModalDialogForm {
  Q_OBJECT

 public:
  explicit TGetNameForm(vcl::TComponent* owner);

  QLineEdit* EditName = nullptr;
  QPushButton* BitBtn1 = nullptr;  // "Принять": 1, default
  QPushButton* BitBtn2 = nullptr;  // "Отменить": 2, cancel
};

}  // namespace tabulon::reports
