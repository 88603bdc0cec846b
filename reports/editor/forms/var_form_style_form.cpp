// The preview-style dialog: a radio group of two items and OK / cancel.
#include "reports/editor/forms/var_form_style_form.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace tabulon::reports {
namespace {
// Shows two radio buttons and translates between the checked one and an index. The caller sets the
// index, shows the dialog and reads the index back only after mrOk, as BtnStyleClick does.
constexpr QSize kClientSize(260, 128);
}  // namespace

TVarFormStyleForm::TVarFormStyleForm(vcl::TComponent* owner)
    : viewer::TModalDialogForm(owner, QStringLiteral("TVarFormStyleForm"), kClientSize) {
  SetName(QStringLiteral("VarFormStyleForm"));
  setWindowTitle(QStringLiteral("Стиль окна просмотра"));

  EditStyle = new QGroupBox(this);
  EditStyle->setObjectName(QStringLiteral("EditStyle"));
  EditStyle->setGeometry(8, 4, 244, 80);
  // Radio buttons with the same parent exclude each other, so both belong to the group box.
  // Neither is checked here, and ItemIndex gives -1 until SetItemIndex or a click checks one.
  ItemNormal = new QRadioButton(QStringLiteral("Обычное окно"), EditStyle);
  ItemNormal->setGeometry(10, 18, 224, 20);
  ItemInMain = new QRadioButton(QStringLiteral("Внутри главного окна"), EditStyle);
  ItemInMain->setGeometry(10, 46, 224, 20);

  BitBtnOk = NewButton({"BitBtnOk", QStringLiteral("Принять"), QRect(96, 94, 75, 25), vcl::mrOk, ButtonRole::kDefault});
  BitBtnCancel =
      NewButton({"BitBtnCancel", QStringLiteral("Отмена"), QRect(177, 94, 75, 25), vcl::mrCancel, ButtonRole::kCancel});
}

int TVarFormStyleForm::ItemIndex() const {
  if (ItemNormal->isChecked()) return 0;
  if (ItemInMain->isChecked()) return 1;
  return -1;
}

// Any index other than 0 and 1 changes nothing, so -1 does not clear a checked item.
void TVarFormStyleForm::SetItemIndex(int index) {
  if (index == 0) {
    ItemNormal->setChecked(true);
  } else if (index == 1) {
    ItemInMain->setChecked(true);
  }
}

}  // namespace tabulon::reports
