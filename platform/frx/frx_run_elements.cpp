// The memo and barcode elements of a run of the second engine (see
// frx_run_elements.h): expression parts compiled once per run, those using
// run values compiled again with the values in place each time they print.
#include "platform/frx/frx_run_elements.h"

#include <array>

#include "platform/db/data_set.h"
#include "platform/frx/frx_run.h"
#include "platform/report/qr_format.h"
#include "platform/report/qr_print_context.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/date_format.h"

namespace tabulon::frx {
namespace {

// Turns a text with "[expression]" parts into the string that a memo prints or a barcode encodes.
// Prepare splits the text and gives each expression part its own evaluator, then Text joins
// literals and results each time an element prints. Expressions naming a run value such as Page
// are kept as source and rewritten with current constants before each calculation, while the
// others are compiled once. Prepare must run before Text, which gives an empty string without it.
// Both elements share this expander and differ in what they do with the result.
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#'; }

// Each name here needs a branch in WithRunValues; a name without one would be compiled again at
// each print and still stay unreplaced.
constexpr std::array<const char*, 6> kRunValues{"Page", "Page#", "Line", "Line#", "Date", "Time"};

bool IsRunValue(const QString& word) {
  for (const char* name : kRunValues) {
    if (word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// Calls `on_name(start, length)` for each bare name of `expression`: not
// inside quotes or brackets, not a table before "." or a field after it,
// not a function before "(".
template <class OnName>
void ForEachBareName(const QString& expression, OnName on_name) {
  const qsizetype n = expression.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = expression.at(i);
    if (c == u'\'' || c == u'"') {
      ++i;
      while (i < n) {
        if (expression.at(i) == c) {
          // A doubled quote stands for one quote inside the string, so 'it''s' is skipped as a
          // whole.
          if (i + 1 < n && expression.at(i + 1) == c) {
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
      ++i;
      continue;
    }
    // NormalizeExpression puts quoted field names in brackets, so a field called Page inside them
    // is not taken for the page number.
    if (c == u'[') {
      while (i < n && expression.at(i) != u']') ++i;
      ++i;
      continue;
    }
    if (c.isLetter() || c == u'_') {
      const qsizetype start = i;
      while (i < n && IsNameChar(expression.at(i))) ++i;
      qsizetype next = i;
      while (next < n && expression.at(next).isSpace()) ++next;
      const bool before_dot = next < n && (expression.at(next) == u'.' || expression.at(next) == u'(');
      // The dot is looked for directly before the name, while spaces are allowed between a name
      // and a following dot or bracket.
      const bool after_dot = start > 0 && expression.at(start - 1) == u'.';
      if (!before_dot && !after_dot) on_name(start, i - start);
      continue;
    }
    ++i;
  }
}

bool UsesRunValues(const QString& expression) {
  bool uses = false;
  ForEachBareName(expression, [&](qsizetype start, qsizetype length) {
    if (IsRunValue(expression.mid(start, length))) uses = true;
  });
  return uses;
}

QString IntText(int64_t value) { return QString::number(value); }

// `expression` with each run value replaced by its value as a constant.
QString WithRunValues(const QString& expression, const report::TQRPrintContext& context, db::TDataSet* line_data_set) {
  QString out;
  // Everything before `done` is already in `out`. On page 3, "Page + 1" first adds "3", then the
  // tail " + 1" is added after the scan.
  qsizetype done = 0;
  ForEachBareName(expression, [&](qsizetype start, qsizetype length) {
    const QString word = expression.mid(start, length).toLower();
    QString value;
    if (word == QLatin1String("page") || word == QLatin1String("page#")) {
      value = IntText(context.PageNumber);
    } else if (word == QLatin1String("line") || word == QLatin1String("line#")) {
      // Without an open dataset the line number falls back to the report's detail counter.
      const int64_t line =
          line_data_set != nullptr && line_data_set->Active() ? line_data_set->RecNo() : context.DetailNumber;
      value = IntText(line);
    } else if (word == QLatin1String("date")) {
      // Date and time go in as quoted string constants, taken from the run's StartTime and not
      // from the clock at the moment of printing.
      value = u'\'' + vcl::FormatDateTime(QStringLiteral("dd.mm.yyyy"), context.StartTime) + u'\'';
    } else if (word == QLatin1String("time")) {
      value = u'\'' + vcl::FormatDateTime(QStringLiteral("hh:nn:ss"), context.StartTime) + u'\'';
    } else {
      // Any other name leaves `done` alone, so its text is copied along with the next piece.
      return;
    }
    out += expression.mid(done, start - done);
    out += value;
    done = start + length;
  });
  out += expression.mid(done);
  return out;
}

}  // namespace

// One piece of the split text; `evaluator` stays null for a literal part.
struct TfrxTextExpander::Part {
  QString text;
  bool is_expression = false;
  bool uses_run_values = false;
  std::unique_ptr<report::TQREvaluator> evaluator;
};

// The scope is held by reference and read again in Prepare, so it must outlive the expander.
TfrxTextExpander::TfrxTextExpander(const TfrxRunScope& scope, QString text, QString display_format)
    : scope_(scope), text_(std::move(text)), display_format_(std::move(display_format)) {}

// Defined here because destroying `parts_` needs the complete Part type, which the header only
// declares.
TfrxTextExpander::~TfrxTextExpander() = default;

// Starts from an empty list, so a repeated call rebuilds the parts instead of adding to them.
void TfrxTextExpander::Prepare(const report::TQREvEnvironment* environment) {
  environment_ = environment;
  parts_.clear();
  for (TfrxTextPart& split : SplitMemoText(text_)) {
    auto part = std::make_unique<Part>();
    part->is_expression = split.is_expression;
    part->text = split.is_expression ? NormalizeExpression(split.text) : split.text;
    if (part->is_expression) {
      part->uses_run_values = UsesRunValues(part->text);
      part->evaluator = std::make_unique<report::TQREvaluator>();
      part->evaluator->SetDataSets(scope_.linked);
      part->evaluator->SetDataSetNames(scope_.named);
      part->evaluator->SetEnvironment(environment_);
      // Datasets, names and constants are set before compiling. A part with run values is left
      // uncompiled, since its source changes with each print.
      if (!part->uses_run_values) part->evaluator->Prepare(part->text);
    }
    parts_.push_back(std::move(part));
  }
}

// The display format applies to each expression result separately; literal parts are never
// formatted.
QString TfrxTextExpander::Text(const report::TQRPrintContext& context, db::TDataSet* line_data_set) {
  QString out;
  for (const auto& part : parts_) {
    if (!part->is_expression) {
      out += part->text;
      continue;
    }
    report::TQREvResult result;
    if (part->uses_run_values) {
      result = part->evaluator->Calculate(WithRunValues(part->text, context, line_data_set));
    } else {
      result = part->evaluator->Value();
    }
    out += display_format_.isEmpty() ? report::ResultText(result) : report::FormatResult(result, display_format_);
  }
  return out;
}

TfrxMemoElement::TfrxMemoElement(vcl::TComponent* owner, const TfrxRunScope& scope, const QString& text,
                                 const QString& display_format)
    : report::TQRCustomLabel(owner, QStringLiteral("TfrxMemoView")), expander_(scope, text, display_format) {}

TfrxMemoElement::~TfrxMemoElement() = default;

void TfrxMemoElement::Prepare() {
  report::TQuickRep* report = ParentReport();
  expander_.Prepare(report != nullptr ? &report->Functions() : nullptr);
}

// LineDataSet is read at print time, so it may be set after construction or Prepare.
QString TfrxMemoElement::PrintText(report::TQRPrintContext& context) { return expander_.Text(context, LineDataSet); }

// The empty display format makes expression results enter the code as plain result text.
TfrxBarcodeElement::TfrxBarcodeElement(vcl::TComponent* owner, const TfrxRunScope& scope, const QString& text)
    : report::TQRPrintable(owner, QStringLiteral("TfrxBarCodeView")), expander_(scope, text, QString()) {}

TfrxBarcodeElement::~TfrxBarcodeElement() = default;

void TfrxBarcodeElement::Prepare() {
  report::TQuickRep* report = ParentReport();
  expander_.Prepare(report != nullptr ? &report->Functions() : nullptr);
}

void TfrxBarcodeElement::Print(report::TQRPrintContext& context, QPointF band_origin, double height) {
  // The code must be set before the base prints, because AddItems draws from `symbol_` and ignores
  // its text argument.
  symbol_.SetCode(expander_.Text(context, LineDataSet));
  report::TQRPrintable::Print(context, band_origin, height);
}

void TfrxBarcodeElement::AddItems(report::TQRPage& page, const QRectF& rect, const QString& /*text*/) const {
  // A code the symbology refuses prints nothing.
  (void)symbol_.AddItems(page, rect);
}

barcode::TStBarCodeType BarcodeTypeOf(const QString& name) {
  QString key = name.toUpper();
  key.remove(u'_');
  key.remove(u'-');
  key.remove(u' ');
  // "bcEAN_13" becomes "BCEAN13" and then "EAN13". The rest must equal a table entry in full.
  if (key.startsWith(QLatin1String("BC"))) key = key.mid(2);
  static const std::array<std::pair<const char*, barcode::TStBarCodeType>, 12> kNames{{
      {"UPCA", barcode::TStBarCodeType::bcUPC_A},
      {"UPCE", barcode::TStBarCodeType::bcUPC_E},
      {"EAN8", barcode::TStBarCodeType::bcEAN_8},
      {"EAN13", barcode::TStBarCodeType::bcEAN_13},
      {"INTERLEAVED2OF5", barcode::TStBarCodeType::bcInterleaved2of5},
      {"25INTERLEAVED", barcode::TStBarCodeType::bcInterleaved2of5},
      {"CODABAR", barcode::TStBarCodeType::bcCodabar},
      {"CODE11", barcode::TStBarCodeType::bcCode11},
      {"CODE39", barcode::TStBarCodeType::bcCode39},
      {"CODE93", barcode::TStBarCodeType::bcCode93},
      {"CODE128", barcode::TStBarCodeType::bcCode128},
      {"128", barcode::TStBarCodeType::bcCode128},
  }};
  for (const auto& [text, type] : kNames) {
    if (key == QLatin1String(text)) return type;
  }
  return barcode::TStBarCodeType::bcCode128;
}

}  // namespace tabulon::frx
