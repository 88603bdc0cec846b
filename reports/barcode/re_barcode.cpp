// The barcode element: properties passed to its component, the code texts
// of a record, the run hooks (evaluators prepared, aggregated, released)
// and printing the symbol, handed to an exporting filter as a picture too.
#include "reports/barcode/re_barcode.h"

#include <cmath>
#include <limits>

#include "platform/report/qr_print_context.h"
#include "platform/report/quick_rep.h"

namespace tabulon::reports {
namespace {

using barcode::TStBarCodeType;
using report::TQREvResult;
using report::TQREvResultType;

// Pixels of the picture an export filter gets per page unit.
constexpr double kExportPictureScale = 2;

// A float rounded to an integer in decimal; nullopt when it has none.
std::optional<QString> RoundedText(double value) {
  // Infinity and NaN must go before the conversion below, which is undefined for them.
  if (!std::isfinite(value)) return std::nullopt;
  const double rounded = std::round(value);
  // The int64_t maximum becomes 2^63 as a double, one above the real maximum, so the strict
  // comparison keeps the cast in range. The strict lower bound also refuses -2^63 itself.
  if (!(rounded > static_cast<double>(std::numeric_limits<int64_t>::min())) ||
      !(rounded < static_cast<double>(std::numeric_limits<int64_t>::max()))) {
    return std::nullopt;
  }
  return QString::number(static_cast<qlonglong>(rounded));
}

// The text of a number or string result; nullopt for other kinds (and
// for a float without an integer).
std::optional<QString> ResultCodeText(const TQREvResult& result) {
  switch (result.Kind) {
    case TQREvResultType::resInt: return QString::number(static_cast<qlonglong>(result.intResult));
    case TQREvResultType::resDouble: return RoundedText(result.dblResult);
    case TQREvResultType::resString: return result.strResult;
    default: return std::nullopt;
  }
}

// Cut or padded to the fixed length, then the check digit appended
// (UPC_E excepted); the text as it was when it holds no digits only.
QString FormatFixed(const QString& text, const TBarcodeTextOptions& options) {
  // Positive here, because the caller formats only types with a fixed length.
  const int length = FixedCodeLength(options.Type);
  QString fixed = text.left(length);
  if (fixed.size() < length) {
    // For EAN_8 (length 7), "123" becomes "0000123" with NullsBefore and "1230000" without.
    fixed = options.NullsBefore ? fixed.rightJustified(length, u'0') : fixed.leftJustified(length, u'0');
  }
  if (options.Type == TStBarCodeType::bcUPC_E) return fixed;
  // The digit is computed from the cut text, so a 13-digit EAN_13 value loses its own last digit
  // and gets a computed one. Without a result, the uncut, unpadded input is returned.
  const std::optional<int> check = barcode::TStBarCode::GetCheckCharacter(options.Type, fixed);
  if (!check) return text;
  return fixed + QString::number(*check);
}

}  // namespace

// The 0 also tells PrepareBarcodeTexts to skip the formatting for a type.
int FixedCodeLength(TStBarCodeType type) {
  switch (type) {
    case TStBarCodeType::bcUPC_A: return 11;
    case TStBarCodeType::bcUPC_E: return 6;
    case TStBarCodeType::bcEAN_8: return 7;
    case TStBarCodeType::bcEAN_13: return 12;
    default: return 0;
  }
}

// The value is judged before the supplemental. When it fails, the early return leaves the
// supplemental unread, so its TBarcodeTextError cannot occur for that record.
TBarcodeTexts PrepareBarcodeTexts(const TQREvResult& value, const std::optional<TQREvResult>& supplemental,
                                  const TBarcodeTextOptions& options) {
  TBarcodeTexts texts;
  if (value.IsError()) {
    texts.Code = QStringLiteral("0");
    return texts;
  }
  QString code;
  if (value.Kind == TQREvResultType::resDouble && !RoundedText(value.dblResult)) {
    // A float without an integer (infinite, not a number, out of range)
    // fails as the conversion would raise.
    texts.Code = QStringLiteral("0");
    return texts;
  }
  // Floats that cannot be converted have already returned, so "1" stands only for the other kinds
  // of result. Trimming comes first so that outer spaces don't count towards the fixed length.
  code = ResultCodeText(value).value_or(QStringLiteral("1")).trimmed();
  // The second trim matters when the cut ends on a space: "12345 789" as UPC_E is cut to "12345 "
  // and ends as "12345".
  if (options.CheckFormat && FixedCodeLength(options.Type) > 0) code = FormatFixed(code, options).trimmed();
  // With CheckFormat, an empty code of a fixed-length type has already been padded with zeros, so
  // this fallback serves the remaining cases.
  texts.Code = code.isEmpty() ? QStringLiteral("0") : code;
  if (supplemental) {
    if (supplemental->Kind == TQREvResultType::resDouble && !RoundedText(supplemental->dblResult)) {
      throw TBarcodeTextError("supplemental value without an integer");
    }
    texts.Supplemental = ResultCodeText(*supplemental).value_or(QStringLiteral("1")).trimmed();
  }
  return texts;
}

// ---- TREBarcode

TREBarcode::TREBarcode(vcl::TComponent* owner) : report::TQRPrintable(owner, QStringLiteral("TREBarcode")) {
  // Starts the component with the same background as the element; SetColor keeps the two equal
  // from then on.
  bar_code_.SetColor(Color());
  // A sample code, so that the element has a symbol to draw before any record sets its own.
  bar_code_.SetCode(QStringLiteral("123"));
  bar_code_.SetSupplementalCode(QStringLiteral("1"));
  SetBounds(0, 0, 150, 50);
}

TREBarcode::~TREBarcode() = default;

void TREBarcode::Changed() { update(); }

// The colour is held twice: the component draws the symbol with its copy, while AddItems fills the
// fallback rectangle with the element's.
void TREBarcode::SetColor(vcl::TColor color) {
  bar_code_.SetColor(color);
  report::TQRPrintable::SetColor(color);
}

// Like the setters below, it keeps the setting in the component alone, where the getter reads it,
// and then asks for a repaint.
void TREBarcode::SetBarColor(vcl::TColor color) {
  bar_code_.SetBarColor(color);
  Changed();
}

void TREBarcode::SetFont(const vcl::TFont& font) {
  bar_code_.SetFont(font);
  Changed();
}

void TREBarcode::SetBarCodeType(TStBarCodeType type) {
  bar_code_.SetBarCodeType(type);
  Changed();
}

void TREBarcode::SetAddCheckChar(bool on) {
  bar_code_.SetAddCheckChar(on);
  Changed();
}

void TREBarcode::SetBearerBars(bool on) {
  bar_code_.SetBearerBars(on);
  Changed();
}

void TREBarcode::SetShowCode(bool on) {
  bar_code_.SetShowCode(on);
  Changed();
}

void TREBarcode::SetShowGuardChars(bool on) {
  bar_code_.SetShowGuardChars(on);
  Changed();
}

void TREBarcode::SetTallGuardbars(bool on) {
  bar_code_.SetTallGuardbars(on);
  Changed();
}

void TREBarcode::SetBarToSpaceRatio(double ratio) {
  bar_code_.SetBarToSpaceRatio(ratio);
  Changed();
}

void TREBarcode::SetBarWidth(double width) {
  bar_code_.SetBarWidth(width);
  Changed();
}

void TREBarcode::SetCode128Subset(barcode::TStCode128CodeSubset subset) {
  bar_code_.SetCode128Subset(subset);
  Changed();
}

// Stores the text only. An evaluator already built by Prepare keeps the old expression until the
// next Prepare.
void TREBarcode::SetValue(const QString& expression) { value_ = expression; }

void TREBarcode::SetSupplementalValue(const QString& expression) { supplemental_value_ = expression; }

void TREBarcode::SetCheckFormat(bool on) { check_format_ = on; }

// Padding happens only inside the format step, so turning it on needs CheckFormat. Turning it off
// leaves CheckFormat as it is.
void TREBarcode::SetNullsBefore(bool on) {
  nulls_before_ = on;
  if (on) check_format_ = true;
}

// ---- Run hooks

void TREBarcode::Prepare() {
  value_evaluator_ = PrepareEvaluator(value_);
  supplemental_evaluator_ = PrepareEvaluator(supplemental_value_);
  report::TQuickRep* report = ParentReport();
  // Registers with the report only if one of the expressions aggregates.
  if (report != nullptr && (value_evaluator_->IsAggreg() || supplemental_evaluator_->IsAggreg())) {
    report->AddNotifyClient(this);
  }
}

// Undoes Prepare and also works without one: empty evaluators are skipped. Resetting them sends
// PrepareCodes back to one-off evaluation.
void TREBarcode::Unprepare() {
  if (report::TQuickRep* report = ParentReport()) report->RemoveNotifyClient(this);
  for (std::unique_ptr<report::TQREvaluator>* evaluator : {&value_evaluator_, &supplemental_evaluator_}) {
    if (*evaluator) (*evaluator)->Unprepare();
    evaluator->reset();
  }
}

// Feeds both evaluators, since either may hold an aggregate; outside a run both are empty and
// nothing happens.
void TREBarcode::DoAggregate() {
  if (value_evaluator_) value_evaluator_->DoAggregate();
  if (supplemental_evaluator_) supplemental_evaluator_->DoAggregate();
}

void TREBarcode::PrepareCodes() {
  // An element printed outside a run evaluates its expressions once.
  const auto evaluate = [](const std::unique_ptr<report::TQREvaluator>& evaluator, const QString& expression) {
    if (evaluator) return evaluator->Value();
    report::TQREvaluator once;
    return once.Calculate(expression);
  };
  // A blank expression counts as an empty string, not an error, so it still goes through the
  // padding: EAN_13 with CheckFormat starts from twelve zeros.
  const TQREvResult value =
      value_.trimmed().isEmpty() ? TQREvResult::String(QString()) : evaluate(value_evaluator_, value_);
  std::optional<TQREvResult> supplemental;
  // A blank expression leaves nullopt, which gives an empty supplemental code instead of "1" or
  // "0".
  if (!supplemental_value_.trimmed().isEmpty()) supplemental = evaluate(supplemental_evaluator_, supplemental_value_);
  TBarcodeTexts texts =
      PrepareBarcodeTexts(value, supplemental, TBarcodeTextOptions{BarCodeType(), check_format_, nulls_before_});
  // Code and supplemental are checked as a pair, and a refusal replaces both, even if only one was
  // at fault.
  if (!bar_code_.Accepts(texts.Code, texts.Supplemental))
    texts = TBarcodeTexts{QStringLiteral("0"), QStringLiteral("0")};
  bar_code_.SetCode(texts.Code);
  bar_code_.SetSupplementalCode(texts.Supplemental);
}

void TREBarcode::Print(report::TQRPrintContext& context, QPointF band_origin, double height) {
  // Returns before any expression is evaluated.
  if (context.Page == nullptr) return;
  try {
    // Must come first: the picture and the page items below are both drawn from the codes it sets
    // on the component. If it throws, the frame is left out along with the symbol.
    PrepareCodes();
    const QRectF rect = PageRect(band_origin, height);
    if (context.Exporting && context.ExportFilter != nullptr && context.ExportFilter->AcceptsGraphics()) {
      // Rounded up so that a fraction of a pixel isn't cut off: a rect of 150.2 by 50 gives a
      // picture of 301 by 100.
      const QSize size(static_cast<int>(std::ceil(rect.width() * kExportPictureScale)),
                       static_cast<int>(std::ceil(rect.height() * kExportPictureScale)));
      context.ExportFilter->AcceptGraphic(rect, bar_code_.ToImage(size));
    }
    AddItems(*context.Page, rect, QString());
  } catch (...) {
    // A failing record prints no symbol; the run goes on.
  }
}

void TREBarcode::AddItems(report::TQRPage& page, const QRectF& rect, const QString& /*text*/) const {
  // The component is always tried first; only if it returns false does an opaque element get a
  // plain background in place of the symbol.
  if (!bar_code_.AddItems(page, rect) && !Transparent()) {
    page.Add(report::TQRShapeItem{report::TQRShapeKind::Rectangle, rect,
                                  report::TQRPen{Color(), report::TPenStyle::psClear, report::TPenMode::pmCopy, 1},
                                  report::TQRBrush{Color(), report::TBrushStyle::bsSolid}, 0});
  }
  // Added last and in either case, so the frame lies over the symbol or the background.
  report::AddFrameLines(page, rect, Frame());
}

}  // namespace tabulon::reports
