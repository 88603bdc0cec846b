// TTableSaverReadVarColumnsForm: asks which column set of a grid to load or
// to save: the default set (the first entry) or a named variant stored
// beside it. The caller fills it with CheckList, may let the user type a
// new name (SetTypedNames, for saving), shows it (ShowModal) and on OK
// reads Result.
//
// Ownership: a modal form (modal_dialog_form.h); its widgets live as long
// as the form. GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include "viewer/dialogs/modal_dialog_form.h"

class QComboBox;
class QLabel;

namespace tabulon::viewer {

class TTableSaverReadVarColumnsForm : public TModalDialogForm {
  Q_OBJECT

 public:
  explicit TTableSaverReadVarColumnsForm(vcl::TComponent* owner);

  // Remembers the default set's file and lists the default entry, then the
  // variants stored beside it; the first entry is selected.
  void CheckList(const QString& default_file_name);
  // Whether the combo box takes a typed name (saving) or only offers the
  // listed ones (loading, the start).
  void SetTypedNames(bool on);

  // The file chosen: the default file for the first entry, a listed
  // variant's file for a listed name, and for a typed name the file of that
  // name made safe (SafeVariantName); empty when a typed name leaves
  // nothing.
  [[nodiscard]] QString Result() const;

  QComboBox* EditVar() const { return edit_var_; }
  QLabel* LabelVar() const { return label_var_; }
  QPushButton* BtnOk() const { return btn_ok_; }
  QPushButton* BtnCancel() const { return btn_cancel_; }

 private:
  QString default_file_name_;
  QStringList listed_;
  QComboBox* edit_var_;
  QLabel* label_var_;
  QPushButton* btn_ok_;
  QPushButton* btn_cancel_;
};

}  // namespace tabulon::viewer
