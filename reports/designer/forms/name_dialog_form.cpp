// The frame of the designer's name dialogs: a label, the name box and two
// buttons.
#include "reports/designer/forms/name_dialog_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "viewer/dialogs/dialog_widgets.h"

namespace tabulon::reports {
namespace {
// Lays out the shared name dialog at fixed pixel positions in one constructor; a derived form
// varies it only through the texts it passes.
constexpr QSize kClientSize(330, 95);
}  // namespace

TNameDialogForm::TNameDialogForm(vcl::TComponent* owner, const TNameDialogTexts& texts)
    : viewer::TModalDialogForm(owner, texts.class_name, kClientSize) {
  SetName(texts.name);
  setWindowTitle(texts.caption);
  QLabel* label = viewer::NewLabel(this, "Label1", texts.label, QRect(8, 8, 314, 16));
  EditName = viewer::NewEdit(this, "EditName", QRect(8, 26, 314, 22));
  // As the label's buddy, the name box gets the focus from a mnemonic in the label's text, if that
  // has one.
  label->setBuddy(EditName);
  NewBevel("Bevel1", QRect(0, 56, kClientSize.width(), 2));
  BitBtn1 = NewButton({"BitBtn1", QStringLiteral("Принять"), QRect(166, 64, 75, 25), vcl::mrOk, ButtonRole::kDefault});
  BitBtn2 = NewButton({"BitBtn2", texts.cancel, QRect(247, 64, 75, 25), vcl::mrCancel, ButtonRole::kCancel});
  EditName->setFocus();
}

}  // namespace tabulon::reports
