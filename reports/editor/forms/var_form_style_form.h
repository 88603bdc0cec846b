// TVarFormStyleForm: the dialog that chooses how preview windows open: an
// ordinary window or one inside the main window. Created and freed by the
// print dialog's style button; GUI thread only.
#pragma once

#include "viewer/dialogs/modal_dialog_form.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace tabulon::reports {

class TVarFormStyleForm : public viewer::TModalDialogForm {
  Q_OBJECT

 public:
  explicit TVarFormStyleForm(vcl::TComponent* owner);

  // The radio group and its two items.
  QGroupBox* EditStyle = nullptr;
  QRadioButton* ItemNormal = nullptr;
  QRadioButton* ItemInMain = nullptr;
  QPushButton* BitBtnOk = nullptr;
  QPushButton* BitBtnCancel = nullptr;

  // The checked item: 0 "Обычное окно", 1 "Внутри главного окна", -1 none.
  [[nodiscard]] int ItemIndex() const;
  void SetItemIndex(int index);
};

}  // namespace tabulon::reports
