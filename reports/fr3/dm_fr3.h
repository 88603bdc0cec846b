// TDMfr3: the data module of the second engine's front end. It holds the
// report's dataset links ("frDS", "frSubDetailDS", "frUserDS"), the designer
// settings, one export filter per file type and, made by FormCreate, the
// report FrReport; plus the handlers the front end copies to it.
// Ownership: owned by its front end (TFR3Manager), which frees it; it owns
// every component above. Pointers it hands out stay valid until that
// component is freed (an export frees its filter). GUI thread only.
#pragma once

#include <QString>

#include <vector>

#include "platform/frx/frx_data_sets.h"
#include "platform/frx/frx_designer.h"
#include "platform/frx/frx_export.h"
#include "platform/frx/frx_report.h"
#include "platform/vcl/form.h"

namespace tabulon::reports {

class TDMfr3 : public vcl::TDataModule {
 public:
  explicit TDMfr3(vcl::TComponent* owner);
  ~TDMfr3() override;

  // The form resource the module's components come from.
  static constexpr const char* kFormResource = "TDMFR3";

  frx::TfrxDBDataset* frDS = nullptr;
  frx::TfrxDBDataset* frSubDetailDS = nullptr;
  frx::TfrxUserDataSet* frUserDS = nullptr;
  frx::TfrxDesigner* frDesigner = nullptr;
  // Made by FormCreate; null once freed.
  frx::TfrxReport* FrReport = nullptr;

  // Copied from the front end by its InitReport.
  vcl::TNotifyEvent OnNeedData;
  vcl::TNotifyEvent AfterReport;

  // The export filter of this module named `name` ("frxPDFExport1"); null
  // when there is none (any more).
  [[nodiscard]] frx::TfrxCustomExportFilter* ExportFilter(const QString& name) const;
  // A new OpenDocument text filter owned by this module.
  [[nodiscard]] frx::TfrxCustomExportFilter* NewODFExport();

  // The designer's save handler: asks a name for a new report (or on "save
  // as") and saves to the reports folder or the file store (see the .cpp).
  bool frDesignerSaveReport(frx::TfrxReport& report, bool save_as);

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  void FormCreate();
};

// The export filters a data module holds: the component name, the class
// name and the file type it writes.
struct TFr3ExportFilterEntry {
  const char* name;
  const char* class_name;
  const char* extension;
};
[[nodiscard]] const std::vector<TFr3ExportFilterEntry>& Fr3ExportFilterEntries();

// The report's settings file: the settings folder + the executable's name
// without extension + "_Fr3.ini".
[[nodiscard]] QString Fr3IniFileName();

}  // namespace tabulon::reports
