// The print manager's dialog: controls, popup rules, delete, copy, style.
#include "reports/manager/forms/zk_repo_manager_form.h"

#include "reports/manager/repo_manager.h"

namespace tabulon::reports {

TzkRepoManagerForm::TzkRepoManagerForm(TRepoManager* owner)
    : viewer::TModalDialogForm(owner, QStringLiteral("TzkRepoManagerForm"), QSize(400, 300)), manager_(owner) {}
TzkRepoManagerForm::~TzkRepoManagerForm() = default;

QTreeWidgetItem* TzkRepoManagerForm::AddVariantNode(const QString&, int, int) { return nullptr; }
QString TzkRepoManagerForm::NodeText(const QTreeWidgetItem&) { return QString(); }
int TzkRepoManagerForm::NodeImage(const QTreeWidgetItem&) { return -1; }
int TzkRepoManagerForm::NodeData(const QTreeWidgetItem&) { return 0; }
QTreeWidgetItem* TzkRepoManagerForm::Selected() const { return nullptr; }
void TzkRepoManagerForm::Select(QTreeWidgetItem*) {}
int TzkRepoManagerForm::NodeCount() const { return 0; }
QTreeWidgetItem* TzkRepoManagerForm::Node(int) const { return nullptr; }
void TzkRepoManagerForm::ClearNodes() {}
int TzkRepoManagerForm::GetCount() const { return 1; }
void TzkRepoManagerForm::NDeleteClick() {}
void TzkRepoManagerForm::NCloneReportClick() {}
void TzkRepoManagerForm::BtnStyleClick() {}
void TzkRepoManagerForm::zkPopupMenu1Popup() {}
void TzkRepoManagerForm::FormCreate() {}

}  // namespace tabulon::reports
