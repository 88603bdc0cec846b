// TFR3Manager: the print manager's front end of the second report engine.
// It runs one ".FR3" report of a report variant: loads it from the reports
// folder or the database file store, binds the caller's datasets and
// variables, and designs, previews, prints or exports it.
// Ownership: owned by its owner (the print manager, for one action); it owns
// its data module (and through it the report, datasets and filters) and
// MyLocalDataset. DataSet, SubDataSet and the variable list are the
// caller's (the datasets are cleared when they are destroyed). GUI thread
// only; design and preview wait for their window in a message loop.
#pragma once

#include <QString>

#include <memory>

#include "reports/manager/fr3_front_end.h"

namespace tabulon::db {
class TClientDataSet;
}
namespace tabulon::frx {
class TfrxCustomExportFilter;
class TfrxReport;
}  // namespace tabulon::frx

namespace tabulon::reports {

class TDMfr3;

class TFR3Manager : public TFR3FrontEnd {
 public:
  explicit TFR3Manager(vcl::TComponent* owner);
  ~TFR3Manager() override;

  QString CurrentReportName;

  // The data module, made (owned by this front end) at the first call.
  [[nodiscard]] TDMfr3& ManagerDM();
  // The data module's report; null only once it was freed.
  [[nodiscard]] frx::TfrxReport* Report();
  // The empty stand-in for a missing DataSet or SubDataSet: one
  // auto-increment field "id", no rows.
  [[nodiscard]] db::TClientDataSet& MyLocalDataset() const { return *my_local_dataset_; }
  // Stores the reference; the caller keeps the list alive.
  void SetVarList(TVarStrings* list) { VarList = list; }

  // A link of the data module for `data_set` ("frds_" + its name) unless
  // one links it already; returns the link's index among the module's
  // components.
  int AddDataset(db::TDataSet* data_set) override;
  // The export filter for a file extension (leading "." and letter case
  // ignored); null for a type without one or whose filter was used up.
  [[nodiscard]] frx::TfrxCustomExportFilter* GetFilterByExt(const QString& ext);
  // Loads DirName + report_name + ".FR3" and binds datasets, variables and
  // events. Raises vcl::Exception for a file that cannot be read.
  void InitReport(const QString& dir_name, const QString& report_name);

  void DesignReport(const QString& report_file) override;
  void PreviewReport(const QString& report_file) override;
  void PrintReport(const QString& report_file, int copies) override;
  void ExportReport(const QString& report_file, const QString& export_file) override;

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  // InitReport with ReportFileName split into folder and stem.
  void InitFromFileName(const QString& report_file);
  TDMfr3* dm_ = nullptr;
  db::TClientDataSet* my_local_dataset_ = nullptr;
  // The datasets whose removal notices this front end asked for.
  db::TDataSet* watched_data_set_ = nullptr;
  db::TDataSet* watched_sub_data_set_ = nullptr;
  // False once this front end is being destroyed: a wait for a window,
  // during which the owner may free the front end, reads it afterwards.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  void Watch();
};

// Makes TFR3Manager the print manager's second-engine front end.
void InstallFR3FrontEnd();

}  // namespace tabulon::reports
