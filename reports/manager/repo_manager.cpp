// TRepoManager: properties, file names, variables, additional datasets,
// removal notices, the close guard and destruction. Execute and its
// branches live in repo_manager_execute.cpp and repo_manager_branches.cpp.
#include "reports/manager/repo_manager.h"

#include <QDir>

#include <algorithm>

#include "platform/db/data_set.h"
#include "platform/rtl/class_registry.h"
#include "platform/rtl/exceptions.h"
#include "reports/editor/repo_edit_module.h"
#include "reports/manager/forms/zk_repo_manager_form.h"
#include "reports/manager/fr3_front_end.h"
#include "services/core/file_names.h"
#include "services/gui/show_hint.h"

namespace tabulon::reports {

QString GetReportsFolder() {
  const QString folder = GetRepoEditFolder();
  // mkpath succeeds on a folder that is already there, so repeated calls are harmless. Its result
  // is not checked here: a returned path is no proof that the folder exists.
  QDir().mkpath(folder);
  return folder;
}

TRepoManager::TRepoManager(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TRepoManager::~TRepoManager() {
  Destroying();
  var_list_.Clear();
  // The list only points at datasets, so clearing it frees none of them.
  datasets_.clear();
  // The front ends and the dialog first, the last made first; the rest go
  // with the component.
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    vcl::TComponent* component = Components(i);
    if (dynamic_cast<TFR3FrontEnd*>(component) != nullptr || dynamic_cast<TzkRepoManagerForm*>(component) != nullptr ||
        dynamic_cast<TRepoEdit*>(component) != nullptr) {
      delete component;
      // One deletion can shorten the list by more than one entry. With five components and i at 4,
      // a deletion that leaves two sets i to 2, and the loop's decrement goes on at 1, the new
      // last index.
      i = std::min(i, ComponentCount());
    }
  }
}

void TRepoManager::SetDataSet(db::TDataSet* data_set) {
  // A notice asked for earlier stays: Notification compares pointers only.
  data_set_ = data_set;
  // The notice is what lets Notification null this pointer when the dataset is freed.
  if (data_set_ != nullptr) data_set_->FreeNotification(this);
}

void TRepoManager::SetSubDataSet(db::TDataSet* data_set) {
  sub_data_set_ = data_set;
  if (sub_data_set_ != nullptr) sub_data_set_->FreeNotification(this);
}

void TRepoManager::SetQRFormClass(const QString& class_name) {
  // The check comes before the assignment, so a refused name leaves the previous class in force.
  // An empty name passes and turns the class off.
  if (!class_name.isEmpty() && !vcl::IsClassRegistered(class_name)) {
    throw vcl::Exception(QStringLiteral("Класс ") + class_name + QStringLiteral(" не зарегистрирован"));
  }
  qr_form_class_ = class_name;
}

void TRepoManager::SetVariable(const QString& pName, const QVariant& pValue) {
  int index = var_list_.IndexOfName(pName);
  // The typed value travels in the entry's object; the text is just a blank after the name.
  // Setting "Total" to 5 adds the line "Total= " with 5 attached, and setting it to 7 later
  // replaces the object on that same line.
  if (index < 0) index = var_list_.Add(pName + QStringLiteral("= "));
  var_list_.SetObject(index, TVarListObject{pValue});
}

QString TRepoManager::GetReportFileName(TReportTypes report_type, const QString& curr_name,
                                        const TReportFileNameOptions& options) const {
  QString name;
  if (options.with_paths) {
    name = options.db_file ? QString::fromLatin1(kRepoEditStoreFolder) : GetReportsFolder();
  }
  // The form class stands in for the group in rtQR names only; templates and the other kinds keep
  // GroupName. Group "Sales", AdvancedName "_A" and variant "Main" give "Sales_A[Main]" before the
  // extension.
  name += (report_type == TReportTypes::rtQR && !qr_form_class_.isEmpty()) ? qr_form_class_ : GroupName;
  name += AdvancedName;
  if (report_type != TReportTypes::rtQRTMPL) {
    name += u'[' + (curr_name.isEmpty() ? CurrentReportName : curr_name) + u']';
  }
  return name + ReportExtByType(report_type);
}

void TRepoManager::SetReportFileName(const QString& FName) {
  CurrentReportType = ReportTypeByExt(services::FileNameExt(FName));
  const QString part = services::FileNamePart(FName);
  // Everything before the first bracket becomes GroupName, including any AdvancedName part, which
  // is not split off.
  const qsizetype open = part.indexOf(u'[');
  if (open < 0) {
    GroupName = part;
    CurrentReportName.clear();
    return;
  }
  GroupName = part.left(open);
  const qsizetype close = part.indexOf(u']', open + 1);
  // For "Sales[Main]" open is 5 and close is 10, so four characters from index 6 give "Main".
  // Without a closing bracket the rest of the name is taken.
  CurrentReportName = close < 0 ? part.mid(open + 1) : part.mid(open + 1, close - open - 1);
}

int TRepoManager::AddDataset(db::TDataSet* DS) {
  const auto found = std::find(datasets_.begin(), datasets_.end(), DS);
  // A dataset already listed keeps its index and is not added twice; this holds for null too.
  if (found != datasets_.end()) return static_cast<int>(found - datasets_.begin());
  datasets_.push_back(DS);
  // A dataset that goes leaves the list rather than dangling in it.
  if (DS != nullptr) DS->FreeNotification(this);
  return static_cast<int>(datasets_.size()) - 1;
}

void TRepoManager::ManagerCloseQuery(vcl::TComponent* /*sender*/, bool& can_close) {
  // Refuses without looking at executing_, so the handler must be attached only while Execute
  // runs.
  can_close = false;
  (void)services::ShowWarningHint(QStringLiteral("Идет работа диспетчера печати! Завершите его работу!"),
                                  QStringLiteral("Нельзя закрыть форму!"), 5);
}

void TRepoManager::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  vcl::TComponent::Notification(component, operation);
  if (operation != vcl::TOperation::opRemove) return;
  // The tests are independent because one dataset may fill several roles at once.
  if (component == data_set_) data_set_ = nullptr;
  if (component == sub_data_set_) sub_data_set_ = nullptr;
  // Removal moves later datasets down, so an index from AddDataset holds only until an earlier one
  // is freed.
  std::erase_if(datasets_, [component](const db::TDataSet* data_set) { return data_set == component; });
}

}  // namespace tabulon::reports
