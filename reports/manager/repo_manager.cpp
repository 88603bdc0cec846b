// TRepoManager: properties, file names, variables and the close guard.
#include "reports/manager/repo_manager.h"

namespace tabulon::reports {

QString GetReportsFolder() { return QString(); }

TRepoManager::TRepoManager(vcl::TComponent* owner) : vcl::TComponent(owner) {}
TRepoManager::~TRepoManager() = default;

void TRepoManager::SetDataSet(db::TDataSet* data_set) { data_set_ = data_set; }
void TRepoManager::SetSubDataSet(db::TDataSet* data_set) { sub_data_set_ = data_set; }
void TRepoManager::SetQRFormClass(const QString& class_name) { qr_form_class_ = class_name; }
void TRepoManager::Execute(int /*pRepoButton*/) {}
void TRepoManager::SetVariable(const QString& /*pName*/, const QVariant& /*pValue*/) {}
QString TRepoManager::GetReportFileName(TReportTypes /*report_type*/, const QString& /*curr_name*/,
                                        const TReportFileNameOptions& /*options*/) const {
  return QString();
}
void TRepoManager::SetReportFileName(const QString& /*FName*/) {}
int TRepoManager::AddDataset(db::TDataSet* /*DS*/) { return -1; }
void TRepoManager::ManagerCloseQuery(vcl::TComponent* /*sender*/, bool& can_close) { can_close = false; }
void TRepoManager::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  vcl::TComponent::Notification(component, operation);
}

}  // namespace tabulon::reports
