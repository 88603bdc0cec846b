// TRepoManagerFormStyleForm: chooses how the print manager's previews
// open: an ordinary window or one inside the main window. Made and freed
// by the dialog's style button; GUI thread only.
#pragma once

#include "viewer/dialogs/modal_dialog_form.h"

class QPushButton;
class QRadioButton;

namespace tabulon::reports {

class TRepoManagerFormStyleForm : public viewer::TModalDialogForm {
  Q_OBJECT

 public:
  explicit TRepoManagerFormStyleForm(vcl::TComponent* owner);

  QRadioButton* RBSTD = nullptr;
  QRadioButton* RBMDI = nullptr;
  QPushButton* BitBtnOk = nullptr;
  QPushButton* BitBtnCancel = nullptr;
};

}  // namespace tabulon::reports
