// The field list form: its list, its button and its position saver.
#include "reports/editor/forms/re_fields_list_form.h"

#include <QListWidget>
#include <QPushButton>

#include "services/gui/form_saver.h"

namespace tabulon::reports {
namespace {
constexpr QSize kClientSize(260, 340);
}  // namespace

TreFieldsListForm::TreFieldsListForm(vcl::TComponent* owner)
    : viewer::TModalDialogForm(owner, QStringLiteral("TreFieldsListForm"), kClientSize) {
  SetName(QStringLiteral("reFieldsListForm"));
  setWindowTitle(QStringLiteral("Список полей"));

  List = new QListWidget(this);
  List->setObjectName(QStringLiteral("List"));
  List->setGeometry(8, 8, kClientSize.width() - 16, kClientSize.height() - 52);
  List->setViewMode(QListView::ListMode);
  List->setSelectionMode(QAbstractItemView::SingleSelection);

  BitBtnOk =
      NewButton({"BitBtnOk", QStringLiteral("Принять"),
                 QRect(kClientSize.width() - 98, kClientSize.height() - 36, 90, 27), vcl::mrOk, ButtonRole::kDefault});
  connect(List, &QListWidget::itemDoubleClicked, this, [this] { BitBtnOk->click(); });

  // The saver places the form: where it was left, else centred.
  SetPosition(vcl::TPosition::poDesigned);
  zkFormSaver1 = new services::TzkFormSaver(this);
  zkFormSaver1->SetName(QStringLiteral("zkFormSaver1"));
  zkFormSaver1->RestorePosOnly = true;
}

// The saver writes the position while the form and its handlers still
// exist.
TreFieldsListForm::~TreFieldsListForm() { DoDestroy(); }

}  // namespace tabulon::reports
