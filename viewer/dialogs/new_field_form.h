// TNewFieldForm: asks which field a new column of the table editor shows.
// The caller fills EditField with the field names on offer, shows the form
// (ShowModal) and on OK reads EditField's current text.
//
// Ownership: a modal form (modal_dialog_form.h); its widgets live as long
// as the form. GUI thread only.
#pragma once

#include "viewer/dialogs/modal_dialog_form.h"

class QComboBox;
class QLabel;

namespace tabulon::viewer {

class TNewFieldForm : public TModalDialogForm {
  Q_OBJECT

 public:
  explicit TNewFieldForm(vcl::TComponent* owner);

  // Puts the shared user texts on the form: the caption, the label and the
  // two buttons. Run by the constructor.
  void FormCreate();

  QComboBox* EditField() const { return edit_field_; }
  QLabel* LabelChoiceField() const { return label_choice_field_; }
  QPushButton* BitBtnOk() const { return bit_btn_ok_; }
  QPushButton* BitBtnCancel() const { return bit_btn_cancel_; }
  QFrame* Bevel1() const { return bevel1_; }

 private:
  QComboBox* edit_field_;
  QLabel* label_choice_field_;
  QPushButton* bit_btn_ok_;
  QPushButton* bit_btn_cancel_;
  QFrame* bevel1_;
};

}  // namespace tabulon::viewer
