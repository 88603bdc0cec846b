// One run of TRepoManager::Execute: the dialog, the open "reports.ini",
// the listing, the action loop, and the three front-end branches. Internal
// to the print manager's library; lives on Execute's stack frame only.
// GUI thread only.
#pragma once

#include <QPointer>
#include <QString>

#include <memory>

#include "platform/rtl/ini_file.h"
#include "reports/manager/forms/zk_repo_manager_form.h"
#include "reports/manager/repo_manager.h"

class QTreeWidgetItem;

namespace tabulon::reports {

// The selected node as the action needs it, taken when the dialog closes.
struct TRepoChoice {
  int result = 0;
  bool has_node = false;
  QString node_text;
  TReportTypes node_kind = TReportTypes::rtNone;
  bool node_in_store = false;
  int node_count = 0;
  QString printer_text;
  int printer_index = 0;
  int copies = 1;
  bool in_one_paper = false;
};

class TRepoManagerRun {
 public:
  TRepoManagerRun(TRepoManager& manager, int repo_button);
  ~TRepoManagerRun();
  TRepoManagerRun(const TRepoManagerRun&) = delete;
  TRepoManagerRun& operator=(const TRepoManagerRun&) = delete;

  // Steps 3 to 12, exceptions of the platform shown as error alerts.
  void Run();

  // The settings file "reports.ini" (in the folder of the reports folder).
  [[nodiscard]] static QString ReportsIniFileName();

 private:
  void ListVariants();
  void RestoreChoice();
  void ActionLoop();
  [[nodiscard]] TRepoChoice TakeChoice(int result) const;
  void Remember(const TRepoChoice& choice);
  // Runs the chosen variant with the first branch that matches it.
  void RunBranch(const TRepoChoice& choice);
  void RunFastReport(const TRepoChoice& choice);
  void RunWorkbook(const TRepoChoice& choice);
  void RunQuickReport(const TRepoChoice& choice);
  [[nodiscard]] QString ConversionTarget(const TRepoChoice& choice) const;
  [[nodiscard]] static bool StorePresent();

  TRepoManager& manager_;
  int repo_button_;
  QPointer<TzkRepoManagerForm> dialog_;
  std::unique_ptr<vcl::TIniFile> ini_;
  vcl::TForm* owner_form_ = nullptr;
  vcl::TCloseQueryEvent saved_close_query_;
};

}  // namespace tabulon::reports
