// The save question of the designer: three buttons and their results.
#include "reports/designer/forms/save_var_confirm_form.h"

#include <QPushButton>

namespace tabulon::reports {
namespace {
// Lays out three buttons in one row, each with its own modal result, so the caller learns the
// answer from the result alone.
constexpr QSize kClientSize(372, 45);
}  // namespace

TSaveVarConfirmForm::TSaveVarConfirmForm(vcl::TComponent* owner)
    : viewer::TModalDialogForm(owner, QStringLiteral("TSaveVarConfirmForm"), kClientSize) {
  SetName(QStringLiteral("SaveVarConfirmForm"));
  setWindowTitle(QStringLiteral("Подтвердите сохранение отчета:"));
  BitBtnOk = NewButton(
      {"BitBtnOk", QStringLiteral("Сохранить здесь"), QRect(8, 10, 121, 25), vcl::mrOk, ButtonRole::kDefault});
  // Here mrRetry means saving as a new variant, not trying again; a caller that tests only for OK
  // would take it for a refusal.
  BitBtnNew = NewButton(
      {"BitBtnNew", QStringLiteral("Новый вариант"), QRect(135, 10, 121, 25), vcl::mrRetry, ButtonRole::kPlain});
  BitBtnCancel = NewButton(
      {"BitBtnCancel", QStringLiteral("Отмена"), QRect(262, 10, 101, 25), vcl::mrCancel, ButtonRole::kCancel});
}

}  // namespace tabulon::reports
