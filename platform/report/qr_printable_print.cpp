// The run hooks of the printable elements: what each element prints for the
// current record (field values through their masks, expression values,
// system data, memo lines), the height a stretching text needs, and the
// hand-over of the element's items to the page at its band's origin.
#include <QImage>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

#include "platform/db/blob_fields.h"
#include "platform/db/data_set.h"
#include "platform/report/qr_band.h"
#include "platform/report/qr_format.h"
#include "platform/report/qr_print_context.h"
#include "platform/report/qr_printable.h"
#include "platform/report/qr_rich_layout.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/date_format.h"

namespace tabulon::report {
namespace {}  // namespace

// ---- The base element.

QRectF TQRPrintable::PageRect(QPointF band_origin, double height) const {
  // Uses the height it is given in place of Height(). With the band at (40, 200), an element at
  // Left 10 and Top 5 printed 30 high starts at (50, 205) and ends at 235; a negative height
  // becomes 0.
  return QRectF(band_origin.x() + Left(), band_origin.y() + Top(), Width(), std::max(0.0, height));
}

// The datasets, their names and the functions are set before Prepare, which needs them to resolve
// what the expression refers to. The reset comes last, so aggregates start empty.
std::unique_ptr<TQREvaluator> TQRPrintable::PrepareEvaluator(const QString& expression) const {
  auto evaluator = std::make_unique<TQREvaluator>();
  if (TQuickRep* report = ParentReport()) {
    evaluator->SetDataSets(report->ExpressionDataSets());
    evaluator->SetDataSetNames(report->ExpressionDataSetNames);
    evaluator->SetEnvironment(&report->Functions());
  }
  evaluator->Prepare(expression);
  evaluator->Reset();
  return evaluator;
}

double TQRPrintable::NeededHeight(TQRPrintContext& /*context*/) { return Height(); }

void TQRPrintable::Print(TQRPrintContext& context, QPointF band_origin, double height) {
  // Without a page to fill there is nothing to add to, so printing is skipped; the overrides of
  // Print start with the same check.
  if (context.Page == nullptr) return;
  AddItems(*context.Page, PageRect(band_origin, height), QString());
}

// ---- Text elements.

QString TQRCustomLabel::PrintText(TQRPrintContext& /*context*/) { return caption_; }

double TQRCustomLabel::NeededHeight(TQRPrintContext& context) {
  // Text is measured only for a stretching element: the others keep their
  // height whatever they show.
  if (!auto_stretch_) return Height();
  // The element never gets lower than its design height: with a Height of 17, text needing 51
  // gives 51 and text needing 12 gives 17. PrintText runs here and again in Print, so an override
  // must not change any state.
  const double needed = TextRunHeight(font_.font, PrintText(context), Width(), TQRTextFlags{Alignment(), word_wrap_});
  // A measurement that is not a finite number falls back to the design height, so it cannot spoil
  // the band's layout.
  return std::isfinite(needed) ? std::max<double>(Height(), needed) : Height();
}

void TQRCustomLabel::Print(TQRPrintContext& context, QPointF band_origin, double height) {
  if (context.Page == nullptr) return;
  AddItems(*context.Page, PageRect(band_origin, height), PrintText(context));
}

// A missing or closed dataset and an unknown field name all give an empty text, so the element
// still prints its background and frame.
QString TQRDBText::PrintText(TQRPrintContext& /*context*/) {
  if (data_set_ == nullptr || !data_set_->Active()) return QString();
  const db::TField* field = data_set_->FindField(data_field_);
  if (field == nullptr) return QString();
  return FormatFieldValue(*field, mask_);
}

void TQRExpr::Prepare() {
  evaluator_ = PrepareEvaluator(expression_);
  TQuickRep* report = ParentReport();
  // Only an aggregating expression has to see each detail record; any other is simply evaluated
  // when it prints.
  if (report != nullptr && evaluator_->IsAggreg()) report->AddNotifyClient(this);
}

// Ends the notices before the evaluator goes away. From then on PrintText returns an empty text
// until the next Prepare.
void TQRExpr::Unprepare() {
  if (TQuickRep* report = ParentReport()) report->RemoveNotifyClient(this);
  if (evaluator_) evaluator_->Unprepare();
  evaluator_.reset();
}

void TQRExpr::DoAggregate() {
  if (evaluator_) evaluator_->DoAggregate();
}

void TQRExpr::AfterPrint() {
  // Has to run after printing, since an earlier reset would wipe the value about to be shown. A
  // sum over 10 and 20 prints 30, and a following record of 5 starts again from 5.
  if (reset_after_print_ && evaluator_) evaluator_->Reset();
}

QString TQRExpr::PrintText(TQRPrintContext& /*context*/) {
  if (!evaluator_) return QString();
  const TQREvResult value = evaluator_->Value();
  // An error's message is printed as it is, without going through the mask.
  if (value.IsError()) return value.strResult;
  return FormatResult(value, mask_);
}

// Times and dates come from the start of the run and not from the clock, so all pages of a report
// show the same moment.
QString TQRSysData::PrintText(TQRPrintContext& context) {
  QString data;
  switch (data_) {
    case TQRSysDataType::qrsTime: data = vcl::FormatDateTime(QStringLiteral("tt"), context.StartTime); break;
    case TQRSysDataType::qrsDate: data = vcl::FormatDateTime(QStringLiteral("ddddd"), context.StartTime); break;
    case TQRSysDataType::qrsDateTime: data = vcl::FormatDateTime(QStringLiteral("c"), context.StartTime); break;
    case TQRSysDataType::qrsPageNumber: data = QString::number(context.PageNumber); break;
    case TQRSysDataType::qrsReportTitle: data = context.ReportTitle; break;
    case TQRSysDataType::qrsDetailCount: data = QString::number(context.DetailCount); break;
    case TQRSysDataType::qrsDetailNo: data = QString::number(context.DetailNumber); break;
  }
  return text_ + data;
}

// The joined lines also feed the inherited NeededHeight, so a stretching memo is measured by its
// lines and not by Caption.
QString TQRMemo::PrintText(TQRPrintContext& /*context*/) { return lines_.join(QLatin1Char('\n')); }

// ---- Rich text.

double TQRRichText::NeededHeight(TQRPrintContext& /*context*/) {
  if (!auto_stretch_) return Height();
  // Measures the document at the element's width, and as with labels the result can only raise the
  // height above the design value.
  const double needed = RichTextHeight(*document_, Width(), TRichTextDefaults{font_, Alignment()});
  return std::isfinite(needed) ? std::max<double>(Height(), needed) : Height();
}

void TQRRichText::Print(TQRPrintContext& context, QPointF band_origin, double height) {
  if (context.Page == nullptr) return;
  AddItems(*context.Page, PageRect(band_origin, height), QString());
}

// ---- Data-bound pictures.

void TQRDBImage::Print(TQRPrintContext& context, QPointF band_origin, double height) {
  if (context.Page == nullptr) return;
  const QRectF rect = PageRect(band_origin, height);
  if (data_set_ != nullptr && data_set_->Active()) {
    if (const db::TField* field = data_set_->FindField(data_field_)) {
      // A field that is not a blob is treated like a null one: no picture is added, but the frame
      // below still prints.
      if (const auto* blob = dynamic_cast<const db::TBlobField*>(field); blob != nullptr && !blob->IsNull()) {
        // Bytes that do not decode give a null image, which AddPictureItems skips, so a bad record
        // does not stop the run.
        AddPictureItems(*context.Page, rect, QImage::fromData(blob->AsBytes()), options_);
      }
    }
  }
  if (Frame().AnyFrame()) AddFrameLines(*context.Page, rect, Frame());
}

}  // namespace tabulon::report
