// TNameDialogForm: the frame of the designer's two name dialogs (a new
// variant's name, a variant's new name): a label, the name box EditName,
// "Принять" (1, default) and a cancel button (2).
// Ownership: a modal form; its widgets belong to it. GUI thread only.
#pragma once

#include "viewer/dialogs/modal_dialog_form.h"

class QLineEdit;
class QPushButton;

namespace tabulon::reports {

// What tells the two dialogs apart.
struct TNameDialogTexts {
  QString class_name;
  QString name;
  QString caption;
  QString label;
  QString cancel;  // the cancel button's caption
};

class TNameDialogForm : public viewer::TModalDialogForm {
  Q_OBJECT

 public:
  QLineEdit* EditName = nullptr;
  QPushButton* BitBtn1 = nullptr;  // "Принять": 1, default
  QPushButton* BitBtn2 = nullptr;  // cancel: 2

 protected:
  TNameDialogForm(vcl::TComponent* owner, const TNameDialogTexts& texts);
};

}  // namespace tabulon::reports
