// Export filters of the second engine: components, as a data module holds
// them, each writing prepared pages into one file type through a writer of
// the banded engine or of the report filters library.
// Ownership: owned by their owner; GUI thread only.
#pragma once

#include <QString>

#include <memory>

#include "platform/report/qr_export_filters.h"
#include "platform/rtl/component.h"

namespace tabulon::frx {

class TfrxCustomExportFilter : public vcl::TComponent {
 public:
  // `class_name` as files name the filter ("TfrxPDFExport"), `extension`
  // the file type it writes, upper case without dot ("PDF").
  TfrxCustomExportFilter(vcl::TComponent* owner, const QString& class_name, const QString& extension);
  [[nodiscard]] QString ClassName() const override { return class_name_; }
  [[nodiscard]] const QString& Extension() const { return extension_; }

  // Settings the owner sets; this engine's filters never show a dialog or
  // ask before overwriting.
  bool ShowDialog = true;
  bool OverwritePrompt = true;
  bool UseFileCache = true;
  bool ShowProgress = true;
  QString FileName;

  // The writer of FileName for this filter's file type.
  [[nodiscard]] std::unique_ptr<report::TQRPagesFilter> MakeWriter() const;

 private:
  QString class_name_;
  QString extension_;
};

}  // namespace tabulon::frx
