// The delimiter dialog of the whole-table clipboard copy.
#include "viewer/tablesaver/save_to_clipboard_params_form.h"

#include <QLabel>
#include <QLineEdit>

namespace tabulon::viewer {
namespace {
// Controls are placed by hand against this size: the Cancel button ends at 217 + 75 = 292, 8
// pixels short of the right edge, and both buttons end at 52 + 25 = 77 of 84. A new width moves
// the bevel but not the buttons.
constexpr QSize kClientSize(300, 84);
}  // namespace

TSaveToClipboardColumnsEditParamsForm::TSaveToClipboardColumnsEditParamsForm(vcl::TComponent* owner)
    : TModalDialogForm(owner, QStringLiteral("TSaveToClipboardColumnsEditParamsForm"), kClientSize) {
  SetName(QStringLiteral("SaveToClipboardColumnsEditParamsForm"));
  setWindowTitle(QStringLiteral("Сохранить таблицу в буфере обмена:"));
  edit_delimiter_ = new QLineEdit(this);
  edit_delimiter_->setObjectName(QStringLiteral("EditDelimiter"));
  edit_delimiter_->setGeometry(8, 12, 41, 22);
  // The edit starts empty, so accepting at once gives the tab this label announces. The form hands
  // the text on unconverted; turning empty into a tab is left to its user.
  label_delimiter_ = new QLabel(QStringLiteral("- разделитель (пусто - табуляция)"), this);
  label_delimiter_->setObjectName(QStringLiteral("LabelDelimiter"));
  label_delimiter_->setGeometry(56, 15, 236, 16);
  label_delimiter_->setBuddy(edit_delimiter_);
  (void)NewBevel("Bevel1", QRect(0, 44, kClientSize.width(), 2));
  btn_ok_ = NewButton({"BtnOk", QStringLiteral("Принять"), QRect(136, 52, 75, 25), vcl::mrOk, ButtonRole::kDefault});
  btn_cancel_ =
      NewButton({"BtnCancel", QStringLiteral("Отмена"), QRect(217, 52, 75, 25), vcl::mrCancel, ButtonRole::kCancel});
}

}  // namespace tabulon::viewer
