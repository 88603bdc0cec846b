// TfrxReport: loading, saving, data, variables and runs (see frx_report.h).
#include "platform/frx/frx_report.h"

#include "platform/frx/frx_data_sets.h"
#include "platform/report/qr_printer.h"
#include "platform/vcl/form.h"

namespace tabulon::frx {

TfrxReport::TfrxReport(vcl::TComponent* owner) : vcl::TComponent(owner) { Clear(); }

TfrxReport::~TfrxReport() = default;

void TfrxReport::LoadFromFile(const QString& /*file_name*/) {}
void TfrxReport::LoadFromStream(QIODevice& /*stream*/) {}
void TfrxReport::SaveToFile(const QString& /*file_name*/) {}
void TfrxReport::SaveToStream(QIODevice& /*stream*/) {}
void TfrxReport::Clear() {
  model_ = TfrxReportModel();
  model_.Pages.emplace_back();
}

void TfrxReport::AddDataSet(TfrxDataSet* data_set) { data_sets_.push_back(data_set); }
void TfrxReport::AddEnabledDataSet(TfrxDataSet* data_set) { enabled_data_sets_.push_back(data_set); }
void TfrxReport::SetVariable(const QString& name, const QString& expression) { model_.SetVariable(name, expression); }

bool TfrxReport::PrepareReport(bool /*clear_last*/) { return false; }
report::TQRPrinter* TfrxReport::PreparedPages() {
  if (pages_ == nullptr) pages_ = std::make_unique<report::TQRPrinter>();
  return pages_.get();
}
void TfrxReport::ShowPreparedReport() {}
void TfrxReport::ShowReport() {}
vcl::TForm* TfrxReport::PreviewForm() const { return preview_.data(); }
bool TfrxReport::Print() { return false; }
bool TfrxReport::Export(TfrxCustomExportFilter& /*filter*/) { return false; }
void TfrxReport::DesignReport(bool /*mdi_child*/) {}
vcl::TForm* TfrxReport::DesignerForm() const { return designer_.data(); }

void TfrxReport::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  vcl::TComponent::Notification(component, operation);
}

}  // namespace tabulon::frx
