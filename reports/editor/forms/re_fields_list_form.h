// TreFieldsListForm: the designer's field list: a list of field names, a
// button "Принять", and a form saver that brings the form back where it
// was. A double click on the list presses "Принять". The designer fills
// the list, shows the form and reads the chosen field; it creates and
// frees the form. GUI thread only.
#pragma once

#include "viewer/dialogs/modal_dialog_form.h"

class QListWidget;
class QPushButton;

namespace tabulon::services {
class TzkFormSaver;
}

namespace tabulon::reports {

class TreFieldsListForm : public viewer::TModalDialogForm {
  Q_OBJECT

 public:
  explicit TreFieldsListForm(vcl::TComponent* owner);
  ~TreFieldsListForm() override;

  QListWidget* List = nullptr;
  QPushButton* BitBtnOk = nullptr;
  // Owned by the form.
  services::TzkFormSaver* zkFormSaver1 = nullptr;
};

}  // namespace tabulon::reports
