// TXLSDM: runs one workbook template variant for the print manager: opens
// a template for editing in the desktop's program for workbooks, fills it
// from the master and detail datasets and the variables into a new file,
// or fills it and opens the result. AskXLSReportName asks the name of a
// new workbook variant.
// Ownership: a component of the print manager, freed after one action;
// the datasets, variables and settings file are the caller's and must
// outlive the calls. GUI thread only.
#pragma once

#include <QString>
#include <QVariant>

#include <memory>

#include "platform/rtl/component.h"
#include "platform/vcl/file_dialog.h"

namespace tabulon::db {
class TDataSet;
}
namespace tabulon::vcl {
class TCustomIniFile;
}
namespace tabulon::workbook {
class TTemplateReport;
}

namespace tabulon::reports {

class TVarStrings;

// The template report object: the Sender of OnNeedData.
class TFlexCelReport : public vcl::TComponent {
 public:
  explicit TFlexCelReport(vcl::TComponent* owner);
  ~TFlexCelReport() override;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TFlexCelReport"); }
  [[nodiscard]] workbook::TTemplateReport& Engine() { return *engine_; }

 private:
  std::unique_ptr<workbook::TTemplateReport> engine_;
};

class TXLSDM : public vcl::TComponent {
 public:
  explicit TXLSDM(vcl::TComponent* owner);
  ~TXLSDM() override;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TXLSDM"); }

  TFlexCelReport* FlexCelReport = nullptr;
  vcl::TSaveDialog SaveDialog;

  [[nodiscard]] db::TDataSet* MasterDataset() const { return master_; }
  void SetMasterDataset(db::TDataSet* data_set);
  [[nodiscard]] db::TDataSet* DetailDataset() const { return detail_; }
  void SetDetailDataset(db::TDataSet* data_set);
  vcl::TNotifyEvent OnNeedData;
  TVarStrings* VarList = nullptr;
  vcl::TCustomIniFile* Ini = nullptr;
  QString GroupName;
  QString ExportFilename;
  // Today's date.
  [[nodiscard]] QVariant Current_Date() const;

  void DesignReport(const QString& ReportFileName);
  void SaveReport(const QString& ReportFileName, QString& Result);
  void SaveAndPreviewReport(const QString& ReportFileName, QString& Result);

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  db::TDataSet* master_ = nullptr;
  db::TDataSet* detail_ = nullptr;
};

// The name of a new workbook variant; empty when cancelled.
[[nodiscard]] QString AskXLSReportName();

}  // namespace tabulon::reports
