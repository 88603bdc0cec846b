// The workbook variant's name dialog and the question that shows it.
#include "reports/manager/forms/get_xls_repo_name_dialog_form.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <memory>

#include "reports/manager/xls_dm.h"

namespace tabulon::reports {

TGetXLSRepoNameDialogForm::TGetXLSRepoNameDialogForm(vcl::TComponent* owner)
    : TNameDialogForm(owner, {.class_name = QStringLiteral("TGetXLSRepoNameDialogForm"),
                              .name = QStringLiteral("GetXLSRepoNameDialogForm"),
                              .caption = QStringLiteral("Выбор имени отчета"),
                              .label = QStringLiteral("Укажите имя отчета:"),
                              .cancel = QStringLiteral("Отмена")}) {}

QString AskXLSReportName() {
  try {
    const auto form = std::make_unique<TGetXLSRepoNameDialogForm>(nullptr);
    QCoreApplication::processEvents();
    // An empty name does not count as an answer: the form comes again.
    while (form->ShowModal() == vcl::mrOk) {
      const QString name = form->EditName->text();
      if (!name.isEmpty()) return name;
    }
  } catch (...) {
    // Whatever went wrong while it was shown, the question has no answer.
  }
  return QString();
}

}  // namespace tabulon::reports
