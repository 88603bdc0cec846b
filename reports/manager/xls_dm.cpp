// TXLSDM: designing, filling and showing workbook template reports.
#include "reports/manager/xls_dm.h"

#include <QDate>

#include "platform/workbook/workbook_template.h"

namespace tabulon::reports {

TFlexCelReport::TFlexCelReport(vcl::TComponent* owner)
    : vcl::TComponent(owner), engine_(std::make_unique<workbook::TTemplateReport>()) {}
TFlexCelReport::~TFlexCelReport() = default;

TXLSDM::TXLSDM(vcl::TComponent* owner) : vcl::TComponent(owner), FlexCelReport(new TFlexCelReport(this)) {}
TXLSDM::~TXLSDM() = default;

void TXLSDM::SetMasterDataset(db::TDataSet* data_set) { master_ = data_set; }
void TXLSDM::SetDetailDataset(db::TDataSet* data_set) { detail_ = data_set; }
QVariant TXLSDM::Current_Date() const { return QDate::currentDate(); }
void TXLSDM::DesignReport(const QString& /*ReportFileName*/) {}
void TXLSDM::SaveReport(const QString& /*ReportFileName*/, QString& Result) { Result.clear(); }
void TXLSDM::SaveAndPreviewReport(const QString& ReportFileName, QString& Result) {
  SaveReport(ReportFileName, Result);
}
void TXLSDM::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  vcl::TComponent::Notification(component, operation);
}

QString AskXLSReportName() { return QString(); }

}  // namespace tabulon::reports
