// TSaveToClipboardColumnsEditParamsForm: the small dialog of the whole-table
// clipboard copy that asks for the delimiter ("- разделитель (пусто -
// табуляция)"), with "Принять" and "Отмена".
//
// Ownership: a modal form (modal_dialog_form.h) made and freed by the copy;
// returned widget pointers live as long as the form. GUI thread only.
#pragma once

#include "viewer/dialogs/modal_dialog_form.h"

class QLabel;
class QLineEdit;

namespace tabulon::viewer {

class TSaveToClipboardColumnsEditParamsForm : public TModalDialogForm {
  Q_OBJECT

 public:
  explicit TSaveToClipboardColumnsEditParamsForm(vcl::TComponent* owner);

  QLineEdit* EditDelimiter() const { return edit_delimiter_; }
  QLabel* LabelDelimiter() const { return label_delimiter_; }
  QPushButton* BtnOk() const { return btn_ok_; }
  QPushButton* BtnCancel() const { return btn_cancel_; }

 private:
  QLineEdit* edit_delimiter_;
  QLabel* label_delimiter_;
  QPushButton* btn_ok_;
  QPushButton* btn_cancel_;
};

}  // namespace tabulon::viewer
