// The second report engine's front end as the print manager drives it:
// an abstract component the engine's library implements, made through a
// factory that library installs at start-up. Without one, making a front
// end raises an exception the print manager shows as its error.
// Ownership: made owned by the print manager, freed after one action.
// GUI thread only.
#pragma once

#include <QString>

#include <functional>

#include "platform/rtl/component.h"

namespace tabulon::db {
class TDataSet;
}

namespace tabulon::reports {

class TVarStrings;

class TFR3FrontEnd : public vcl::TComponent {
 public:
  using vcl::TComponent::TComponent;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TFR3Manager"); }

  db::TDataSet* DataSet = nullptr;
  db::TDataSet* SubDataSet = nullptr;
  vcl::TNotifyEvent OnNeedData;
  vcl::TNotifyEvent AfterReport;
  vcl::TNotifyEvent AfterPrint;
  QString PrinterName;
  // The caller's variables; kept as a reference, the caller keeps them alive.
  TVarStrings* VarList = nullptr;
  QString AdvancedName;
  QString GroupName;

  // Adds a dataset the report may use unless listed; returns its index.
  virtual int AddDataset(db::TDataSet* data_set) = 0;
  virtual void DesignReport(const QString& report_file) = 0;
  virtual void PrintReport(const QString& report_file, int copies) = 0;
  virtual void PreviewReport(const QString& report_file) = 0;
  virtual void ExportReport(const QString& report_file, const QString& export_file) = 0;
};

using TFR3FrontEndFactory = std::function<TFR3FrontEnd*(vcl::TComponent* owner)>;
// Installs the factory (null removes it); returns the previous one.
TFR3FrontEndFactory SetFR3FrontEndFactory(TFR3FrontEndFactory factory);
// A new front end owned by `owner`; raises vcl::Exception "Модуль отчетов
// FastReport не подключен" when no factory is installed.
[[nodiscard]] TFR3FrontEnd* CreateFR3FrontEnd(vcl::TComponent* owner);

}  // namespace tabulon::reports
