// The new-column form: a drop-down list of fields and two buttons.
#include "viewer/dialogs/new_field_form.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "services/core/user_texts.h"

namespace tabulon::viewer {
namespace {
// Lays out a combo box with an accept and a cancel button, then puts the texts on them. The
// constructor makes the widgets first and calls FormCreate last, because FormCreate writes through
// the label and button pointers. The combo box starts empty, and the form itself does nothing with
// the choice beyond holding it.
constexpr QSize kClientSize(248, 95);
constexpr int kTextNewColumn = 64422;    // "Новая колонка"
constexpr int kTextChooseField = 64423;  // "Укажите поле:"
}  // namespace

TNewFieldForm::TNewFieldForm(vcl::TComponent* owner)
    : TModalDialogForm(owner, QStringLiteral("TNewFieldForm"), kClientSize) {
  SetName(QStringLiteral("NewFieldForm"));

  edit_field_ = new QComboBox(this);
  edit_field_->setObjectName(QStringLiteral("EditField"));
  edit_field_->setGeometry(8, 26, 232, 22);
  edit_field_->setMaxVisibleItems(16);

  label_choice_field_ = new QLabel(this);
  label_choice_field_->setObjectName(QStringLiteral("LabelChoiceField"));
  label_choice_field_->setGeometry(8, 8, 232, 16);

  // Made without a text, which FormCreate sets. The button beside it ends at 165 + 75 = 240, in
  // line with the combo box's right edge at 8 + 232.
  bit_btn_ok_ = NewButton({"BitBtnOk", QString(), QRect(84, 62, 75, 25), vcl::mrOk, ButtonRole::kDefault});
  bit_btn_cancel_ = NewButton({"BitBtnCancel", QString(), QRect(165, 62, 75, 25), vcl::mrCancel, ButtonRole::kCancel});
  bevel1_ = NewBevel("Bevel1", QRect(0, 54, kClientSize.width(), 2));
  label_choice_field_->setBuddy(edit_field_);

  FormCreate();
}

void TNewFieldForm::FormCreate() {
  setWindowTitle(services::LoadUserText(kTextNewColumn));
  label_choice_field_->setText(services::LoadUserText(kTextChooseField));
  bit_btn_ok_->setText(services::LoadUserText(services::kTextYes));
  bit_btn_cancel_->setText(services::LoadUserText(services::kTextCancel));
}

}  // namespace tabulon::viewer
