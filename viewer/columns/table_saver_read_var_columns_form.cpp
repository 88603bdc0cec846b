// The column-set variant dialog: a label, a combo box of variants and two
// buttons.
#include "viewer/columns/table_saver_read_var_columns_form.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "services/core/user_texts.h"
#include "viewer/columns/column_sets.h"

namespace tabulon::viewer {
namespace {
// Lets the user choose a column-set file and turns that choice into a path. CheckList has to run
// before the form is shown, because it sets both the default file and the variant names that
// Result later compares with the combo box text. The buttons set just the modal result; the choice
// itself stays in the combo box, so Result can be read after the form has closed.
constexpr QSize kClientSize(248, 95);
constexpr int kTextVariant = 64463;  // "Вариант:"
}  // namespace

TTableSaverReadVarColumnsForm::TTableSaverReadVarColumnsForm(vcl::TComponent* owner)
    : TModalDialogForm(owner, QStringLiteral("TTableSaverReadVarColumnsForm"), kClientSize) {
  SetName(QStringLiteral("TableSaverReadVarColumnsForm"));
  setWindowTitle(services::LoadUserText(kTextVariant));

  label_var_ = new QLabel(services::LoadUserText(kTextVariant), this);
  label_var_->setObjectName(QStringLiteral("LabelVar"));
  label_var_->setGeometry(8, 8, 232, 16);

  edit_var_ = new QComboBox(this);
  edit_var_->setObjectName(QStringLiteral("EditVar"));
  edit_var_->setGeometry(8, 26, 232, 22);
  edit_var_->setMaxVisibleItems(16);
  // Enter in an editable combo box could otherwise add the typed text as an entry; the list must
  // hold what CheckList put there.
  edit_var_->setInsertPolicy(QComboBox::NoInsert);
  label_var_->setBuddy(edit_var_);

  btn_ok_ = NewButton({"BtnOk", QStringLiteral("Принять"), QRect(84, 62, 75, 25), vcl::mrOk, ButtonRole::kDefault});
  btn_cancel_ = NewButton({"BtnCancel", services::LoadUserText(services::kTextCancel), QRect(165, 62, 75, 25),
                           vcl::mrCancel, ButtonRole::kCancel});
  NewBevel("Bevel1", QRect(0, 54, kClientSize.width(), 2));
}

void TTableSaverReadVarColumnsForm::CheckList(const QString& default_file_name) {
  default_file_name_ = default_file_name;
  listed_ = ListColumnSetVariants(default_file_name);
  // Emptying the box first lets CheckList run again for another file without mixing two lists.
  edit_var_->clear();
  edit_var_->addItem(DefaultVariantEntry());
  edit_var_->addItems(listed_);
  edit_var_->setCurrentIndex(0);
}

void TTableSaverReadVarColumnsForm::SetTypedNames(bool on) {
  // The index is taken before the switch and put back after it, so the selected entry survives the
  // change of mode.
  const int index = edit_var_->currentIndex();
  edit_var_->setEditable(on);
  if (on) edit_var_->setInsertPolicy(QComboBox::NoInsert);
  edit_var_->setCurrentIndex(index);
}

QString TTableSaverReadVarColumnsForm::Result() const {
  const QString chosen = edit_var_->currentText();
  // The entry is recognised by its text, not its index, so typing that same text also gives the
  // default file.
  if (chosen == DefaultVariantEntry()) return default_file_name_;
  // A listed name is used as it stands, without SafeVariantName, so a stored variant is found
  // under the name it was listed with.
  if (listed_.contains(chosen)) return ColumnSetVariantFile(default_file_name_, chosen);
  const QString safe = SafeVariantName(chosen);
  return safe.isEmpty() ? QString() : ColumnSetVariantFile(default_file_name_, safe);
}

}  // namespace tabulon::viewer
