// The preview style dialog of the print manager: two radio buttons, the
// accept and cancel buttons.
#include "reports/manager/forms/repo_manager_form_style_form.h"

#include <QPushButton>
#include <QRadioButton>

namespace tabulon::reports {
namespace {

// Builds a small modal dialog at fixed coordinates, with two radio buttons and two buttons that
// carry the modal results mrOk and mrCancel. It applies nothing itself: the caller sets the radio
// buttons before showing it and reads them after mrOk.
QRadioButton* NewRadio(QWidget* parent, const char* name, const QString& text, const QRect& bounds) {
  auto* radio = new QRadioButton(text, parent);
  radio->setObjectName(QString::fromLatin1(name));
  radio->setGeometry(bounds);
  return radio;
}

}  // namespace

TRepoManagerFormStyleForm::TRepoManagerFormStyleForm(vcl::TComponent* owner)
    : viewer::TModalDialogForm(owner, QStringLiteral("TRepoManagerFormStyleForm"), QSize(260, 92)) {
  SetName(QStringLiteral("RepoManagerFormStyleForm"));
  setWindowTitle(QStringLiteral("Стиль окна просмотра"));
  RBSTD = NewRadio(this, "RBSTD", QStringLiteral("Стандартное окно"), QRect(12, 8, 236, 20));
  RBMDI = NewRadio(this, "RBMDI", QStringLiteral("Внутри главного окна приложения"), QRect(12, 32, 236, 20));
  // Gives the dialog a valid choice from the start. Both radio buttons share one parent, so Qt
  // keeps them exclusive and checking RBMDI clears this one.
  RBSTD->setChecked(true);
  BitBtnOk = NewButton({"BitBtnOk", QStringLiteral("Принять"), QRect(92, 60, 75, 25), vcl::mrOk, ButtonRole::kDefault});
  BitBtnCancel =
      NewButton({"BitBtnCancel", QStringLiteral("Отмена"), QRect(173, 60, 75, 25), vcl::mrCancel, ButtonRole::kCancel});
}

}  // namespace tabulon::reports
