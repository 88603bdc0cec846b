// The name dialog of report copies and saves: a label, the name box, the
// compression switch and the OK and cancel buttons.
#include "reports/manager/forms/save_dialog_form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "viewer/dialogs/dialog_widgets.h"

namespace tabulon::reports {

TSaveDialogForm::TSaveDialogForm(vcl::TComponent* owner)
    : viewer::TModalDialogForm(owner, QStringLiteral("TSaveDialogForm"), QSize(300, 112)) {
  SetName(QStringLiteral("SaveDialogForm"));
  setWindowTitle(QStringLiteral("Сохранение отчета"));
  Label1 = viewer::NewLabel(this, "Label1", QStringLiteral("Укажите имя:"), QRect(8, 8, 284, 16));
  EditName = viewer::NewEdit(this, "EditName", QRect(8, 26, 284, 22));
  CheckUseCompression = viewer::NewCheckBox(this, "CheckUseCompression", QStringLiteral("Использовать сжатие файла"),
                                            QRect(8, 54, 284, 20));
  BitBtnOk = NewButton({"BitBtnOk", QStringLiteral("ОК"), QRect(136, 80, 75, 25), vcl::mrOk, ButtonRole::kDefault});
  BitBtnCancel =
      NewButton({"BitBtnCancel", QStringLiteral("Отмена"), QRect(217, 80, 75, 25), vcl::mrCancel, ButtonRole::kCancel});
  EditName->setFocus();
}

}  // namespace tabulon::reports
