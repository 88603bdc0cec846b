// TRepoManager: the print manager. It lists a report group's variants (the
// report editor's, the second engine's and workbook templates) from the
// reports folder and the file store, restores the last choice from
// "reports.ini", shows its dialog or acts on the caller's button code,
// remembers the choice and hands the variant, datasets, variables and
// events to the kind's front end.
// Ownership: a component of its owner; the dialog and front ends it makes
// live for one Execute. DataSet and SubDataSet are not its own (cleared
// when they go). GUI thread only; Execute runs modal loops.
#pragma once

#include <QString>
#include <QVariant>

#include <vector>

#include "platform/rtl/component.h"
#include "platform/vcl/form.h"
#include "reports/editor/repo_edit.h"
#include "reports/manager/report_kinds.h"

namespace tabulon::db {
class TDataSet;
}

namespace tabulon::reports {

// The dialog's results (also the button codes Execute maps to them).
inline constexpr int kRepoResultCancel = 2;
inline constexpr int kRepoResultEdit = 200;
inline constexpr int kRepoResultPrint = 201;
inline constexpr int kRepoResultPreview = 202;
inline constexpr int kRepoResultExport = 203;
inline constexpr int kRepoResultConvert = 210;
inline constexpr int kRepoResultNewQR = 250;
inline constexpr int kRepoResultNewXLS = 251;
inline constexpr int kRepoResultNewFR = 252;

inline constexpr const char* kDefaultReportName = "По умолчанию";
inline constexpr const char* kReportsIniName = "reports.ini";
inline constexpr const char* kReportsIniSection = "current";

struct TReportFileNameOptions {
  bool with_paths = true;  // the reports folder (or the store's folder) in front
  bool db_file = false;    // the store's relative name "RepoEdit\..."
};

// The reports folder: the variant folder of the report editor, created
// when missing each time it is asked for (ends in "/").
[[nodiscard]] QString GetReportsFolder();

class TRepoManager : public vcl::TComponent {
 public:
  explicit TRepoManager(vcl::TComponent* owner);
  ~TRepoManager() override;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TRepoManager"); }

  // ---- Published properties, in the order scripts see them.
  QString GroupName;
  [[nodiscard]] db::TDataSet* DataSet() const { return data_set_; }
  void SetDataSet(db::TDataSet* data_set);
  [[nodiscard]] db::TDataSet* SubDataSet() const { return sub_data_set_; }
  void SetSubDataSet(db::TDataSet* data_set);
  vcl::TNotifyEvent OnNeedData;
  vcl::TNotifyEvent AfterReport;
  vcl::TNotifyEvent AfterPrint;
  // Report variables: "name=value" lines, each with an optional typed value.
  [[nodiscard]] TVarStrings& VarList() { return var_list_; }
  void SetVarList(const TVarStrings& list) { var_list_ = list; }
  QString CurrentReportName;
  TReportTypes CurrentReportType = TReportTypes::rtNone;
  int Copies = 0;
  vcl::TFormStyle PreviewFormStyle = vcl::TFormStyle::fsNormal;

  // ---- Public properties.
  // The registered class (a form carrying a report) whose instance is the
  // report of QuickReport variants; empty for none. Setting a name that is
  // not registered raises vcl::Exception.
  [[nodiscard]] const QString& QRFormClass() const { return qr_form_class_; }
  void SetQRFormClass(const QString& class_name);
  bool QRFormClassReplaceDataset = false;
  QString AdvancedName;
  QString Printername;
  QString ExportFileName;

  // ---- Operations.
  // 0 shows the dialog, 1 prints, 2 previews, 3 opens the editor, 4
  // cancels, 5 exports to ExportFileName. The platform's exceptions do not
  // reach the caller: they are shown as error alerts.
  void Execute(int pRepoButton = 0);
  void SetVariable(const QString& pName, const QVariant& pValue);
  [[nodiscard]] QString GetReportFileName(TReportTypes report_type, const QString& curr_name = QString(),
                                          const TReportFileNameOptions& options = {}) const;
  void SetReportFileName(const QString& FName);
  int AddDataset(db::TDataSet* DS);
  [[nodiscard]] const std::vector<db::TDataSet*>& AdditionalDatasets() const { return datasets_; }
  // True from the start of Execute's work to its end.
  [[nodiscard]] bool Executing() const { return executing_; }

  // The owner form's close-query handler while Execute runs: refuses.
  void ManagerCloseQuery(vcl::TComponent* sender, bool& can_close);

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  friend class TRepoManagerRun;
  db::TDataSet* data_set_ = nullptr;
  db::TDataSet* sub_data_set_ = nullptr;
  TVarStrings var_list_;
  QString qr_form_class_;
  std::vector<db::TDataSet*> datasets_;
  bool executing_ = false;
};

}  // namespace tabulon::reports
