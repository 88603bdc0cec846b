// A host form for report-editor tests: a form owning a report named
// "Invoice", an editor attached to it, a group band, its footer and a
// detail band, and one element of each class on the detail band. Also a
// variant folder of its own. Everything the form owns is freed with it.
// GUI thread only.
#pragma once

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <type_traits>

#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"
#include "platform/vcl/form.h"
#include "reports/barcode/re_barcode.h"
#include "reports/editor/repo_edit.h"
#include "reports/editor/repo_edit_module.h"
#include "tests/reports/editor/repo_edit_access.h"

namespace tabulon::testing {

// A band or element of class T owned by `form`, named `name`, on `parent`
// of `report`.
template <class T>
T* AddReportComponent(vcl::TForm& form, report::TQuickRep* report, const QString& name, QWidget* parent) {
  auto* component = new T(&form);
  component->SetName(name);
  if constexpr (std::is_base_of_v<report::TQRPrintable, T>) component->SetParentReport(report);
  component->SetParent(parent);
  return component;
}

struct VariantHostOptions {
  bool with_elements = true;  // false: the bare report, no bands or elements
};

class VariantHost {
 public:
  explicit VariantHost(const VariantHostOptions& options = {}) {
    form = std::make_unique<vcl::TForm>(nullptr);
    form->SetName(QStringLiteral("HostForm"));
    report = new report::TQuickRep(form.get());
    report->SetName(QStringLiteral("Invoice"));
    report->SetParent(form.get());
    editor = new reports::TRepoEdit(form.get());
    editor->SetName(QStringLiteral("RepoEdit1"));
    editor->FReportName = QStringLiteral("Invoice");
    editor->FVariantName = QStringLiteral("A4");
    reports::TRepoEditAccess::Attach(*editor, report, form.get());
    if (options.with_elements) AddElements();
  }

  template <class T>
  T* Add(const QString& name, QWidget* parent) {
    return AddReportComponent<T>(*form, report, name, parent);
  }

  std::unique_ptr<vcl::TForm> form;
  report::TQuickRep* report = nullptr;
  reports::TRepoEdit* editor = nullptr;

  report::TQRGroup* group = nullptr;
  report::TQRBand* footer = nullptr;
  report::TQRBand* detail = nullptr;
  report::TQRLabel* label = nullptr;
  report::TQRDBText* db_text = nullptr;
  report::TQRExpr* expr = nullptr;
  report::TQRSysData* sys_data = nullptr;
  report::TQRMemo* memo = nullptr;
  report::TQRRichText* rich = nullptr;
  report::TQRImage* image = nullptr;
  report::TQRDBImage* db_image = nullptr;
  report::TQRShape* shape = nullptr;
  report::TQRShapeAH* shape_ah = nullptr;
  reports::TREBarcode* barcode = nullptr;

 private:
  void AddElements() {
    group = Add<report::TQRGroup>(QStringLiteral("Group1"), report);
    footer = Add<report::TQRBand>(QStringLiteral("GroupFooter1"), report);
    footer->SetBandType(report::TQRBandType::rbGroupFooter);
    group->SetFooterBand(footer);
    detail = Add<report::TQRBand>(QStringLiteral("Detail1"), report);
    detail->SetBandType(report::TQRBandType::rbDetail);
    label = Add<report::TQRLabel>(QStringLiteral("Label1"), detail);
    db_text = Add<report::TQRDBText>(QStringLiteral("DBText1"), detail);
    expr = Add<report::TQRExpr>(QStringLiteral("Expr1"), detail);
    sys_data = Add<report::TQRSysData>(QStringLiteral("SysData1"), detail);
    memo = Add<report::TQRMemo>(QStringLiteral("Memo1"), detail);
    rich = Add<report::TQRRichText>(QStringLiteral("Rich1"), detail);
    image = Add<report::TQRImage>(QStringLiteral("Image1"), detail);
    db_image = Add<report::TQRDBImage>(QStringLiteral("DBImage1"), detail);
    shape = Add<report::TQRShape>(QStringLiteral("Shape1"), detail);
    shape_ah = Add<report::TQRShapeAH>(QStringLiteral("ShapeAH1"), detail);
    barcode = Add<reports::TREBarcode>(QStringLiteral("Barcode1"), detail);
  }
};

// Points the reports base folder at a temporary folder for the life of
// the object.
class TempVariantFolder {
 public:
  TempVariantFolder() {
    previous_ = reports::ReportsBaseFolder();
    reports::SetReportsBaseFolder(dir_.path());
    reports::InitRepoEditSettings();
  }
  ~TempVariantFolder() { reports::SetReportsBaseFolder(previous_); }
  TempVariantFolder(const TempVariantFolder&) = delete;
  TempVariantFolder& operator=(const TempVariantFolder&) = delete;
  [[nodiscard]] QString Path() const { return dir_.path(); }
  [[nodiscard]] QString VariantFolder() const { return reports::GetRepoEditFolder(); }

 private:
  QTemporaryDir dir_;
  QString previous_;
};

}  // namespace tabulon::testing
