// TSaveDialogForm: asks the name a report is saved or copied under, with a
// switch for a compressed file. Made and freed by its caller (the print
// manager's copy command); GUI thread only.
#pragma once

#include "viewer/dialogs/modal_dialog_form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tabulon::reports {

class TSaveDialogForm : public viewer::TModalDialogForm {
  Q_OBJECT

 public:
  explicit TSaveDialogForm(vcl::TComponent* owner);

  QLabel* Label1 = nullptr;
  QLineEdit* EditName = nullptr;
  QCheckBox* CheckUseCompression = nullptr;
  QPushButton* BitBtnOk = nullptr;
  QPushButton* BitBtnCancel = nullptr;
};

}  // namespace tabulon::reports
