// The barcode component: the settings mapped onto a zint symbol, the
// EAN/UPC check digit, and the symbol drawn from zint's vector output as
// page items scaled into the target rectangle.
#include "platform/barcode/st_barcode.h"

#include <zint.h>

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace tabulon::barcode {
namespace {

struct SymbolDeleter {
  void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using SymbolPtr = std::unique_ptr<zint_symbol, SymbolDeleter>;

// zint's vector output puts two units in one module at scale 1.
constexpr double kUnitsPerModule = 2;
constexpr double kDesignDpi = 96;
// Bearer bars, in modules.
constexpr int kBearerWidth = 2;
// Guard bars of EAN/UPC reach this many modules below the others.
constexpr float kGuardDescent = 5;
// Text is measured at this many pixels to the em and scaled.
constexpr int kMeasureEm = 100;

bool AllDigits(const QString& text) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool IsCodabarStartStop(QChar c) {
  const QChar upper = c.toUpper();
  return upper >= u'A' && upper <= u'D';
}

// The text zint encodes for `code` (and the add-on after "+" for EAN/UPC).
QString ZintInput(TStBarCodeType type, const QString& code, const QString& supplemental) {
  QString input = code;
  switch (type) {
    // A short EAN code would make zint draw an add-on symbol on its own:
    // the code is padded with leading zeros to its data length instead.
    case TStBarCodeType::bcEAN_8:
      if (input.size() < 7) input = input.rightJustified(7, u'0');
      break;
    case TStBarCodeType::bcEAN_13:
      if (input.size() < 12) input = input.rightJustified(12, u'0');
      break;
    // Codabar needs start and stop characters: A when the code has none.
    case TStBarCodeType::bcCodabar:
      if (input.isEmpty() || !IsCodabarStartStop(input.front()) || !IsCodabarStartStop(input.back())) {
        input = QStringLiteral("A") + input + QStringLiteral("A");
      }
      break;
    default: break;
  }
  if (IsEanUpc(type) && !supplemental.isEmpty()) input += u'+' + supplemental;
  return input;
}

int Symbology(TStBarCodeType type, TStCode128CodeSubset subset, const QString& code) {
  switch (type) {
    case TStBarCodeType::bcUPC_A: return BARCODE_UPCA;
    case TStBarCodeType::bcUPC_E: return BARCODE_UPCE;
    // zint takes 8 digits as an EAN-13 code unless told they end in the
    // check digit.
    case TStBarCodeType::bcEAN_8: return code.size() == 8 ? BARCODE_EANX_CHK : BARCODE_EANX;
    case TStBarCodeType::bcEAN_13: return BARCODE_EANX;
    case TStBarCodeType::bcInterleaved2of5: return BARCODE_C25INTER;
    case TStBarCodeType::bcCodabar: return BARCODE_CODABAR;
    case TStBarCodeType::bcCode11: return BARCODE_CODE11;
    case TStBarCodeType::bcCode39: return BARCODE_CODE39;
    case TStBarCodeType::bcCode93: return BARCODE_CODE93;
    case TStBarCodeType::bcCode128: return subset == TStCode128CodeSubset::csCodeB ? BARCODE_CODE128B : BARCODE_CODE128;
  }
  return BARCODE_CODE128;
}

// zint's option_2 for the optional check characters of a symbology.
int CheckOption(TStBarCodeType type, bool add_check_char) {
  switch (type) {
    case TStBarCodeType::bcCode11: return add_check_char ? 0 : 2;  // 0: two check digits, 2: none
    case TStBarCodeType::bcInterleaved2of5:
    case TStBarCodeType::bcCodabar:
    case TStBarCodeType::bcCode39: return add_check_char ? 1 : 0;
    default: return 0;
  }
}

// Start and stop characters left out of a text string.
QString WithoutGuardChars(TStBarCodeType type, QString text) {
  if (type == TStBarCodeType::bcCode39) {
    if (text.startsWith(u'*')) text.remove(0, 1);
    if (text.endsWith(u'*')) text.chop(1);
  } else if (type == TStBarCodeType::bcCodabar && text.size() >= 2 && IsCodabarStartStop(text.front()) &&
             IsCodabarStartStop(text.back())) {
    text = text.mid(1, text.size() - 2);
  }
  return text;
}

}  // namespace

bool IsEanUpc(TStBarCodeType type) {
  return type == TStBarCodeType::bcUPC_A || type == TStBarCodeType::bcUPC_E || type == TStBarCodeType::bcEAN_8 ||
         type == TStBarCodeType::bcEAN_13;
}

// The symbol zint made of the component's settings, with its vector output;
// null when zint refuses the code.
class EncodedSymbol {
 public:
  static std::unique_ptr<EncodedSymbol> Make(const TStBarCode& bar_code, const QString& code,
                                             const QString& supplemental, bool with_vector) {
    SymbolPtr symbol(ZBarcode_Create());
    if (!symbol) return nullptr;
    const TStBarCodeType type = bar_code.BarCodeType();
    symbol->symbology = Symbology(type, bar_code.Code128Subset(), code);
    symbol->input_mode = UNICODE_MODE;
    symbol->option_2 = CheckOption(type, bar_code.AddCheckChar());
    symbol->show_hrt = bar_code.ShowCode() ? 1 : 0;
    symbol->guard_descent = bar_code.TallGuardbars() ? kGuardDescent : 0;
    if (bar_code.BearerBars()) {
      symbol->output_options |= BARCODE_BIND;
      symbol->border_width = kBearerWidth;
    }
    // zint would take a longer EAN-8 code as an EAN-13.
    if (type == TStBarCodeType::bcEAN_8 && code.size() > 8) return nullptr;
    // zint reads "+" in EAN/UPC input as the start of an add-on: a code
    // holding one would be drawn as a shorter code with an add-on.
    if (IsEanUpc(type) && code.contains(u'+')) return nullptr;
    // A UPC-E code of 7 or 8 digits starts with its number system, 0 or 1;
    // zint would draw any other as 0.
    if (type == TStBarCodeType::bcUPC_E && code.size() >= 7 && code.front() != u'0' && code.front() != u'1') {
      return nullptr;
    }
    const QByteArray input = ZintInput(type, code, supplemental).toUtf8();
    if (input.isEmpty()) return nullptr;
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(input.constData()),
                        static_cast<int>(input.size())) >= ZINT_ERROR) {
      return nullptr;
    }
    if (with_vector && (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || symbol->vector == nullptr ||
                        !(symbol->vector->width > 0) || !(symbol->vector->height > 0))) {
      return nullptr;
    }
    auto encoded = std::make_unique<EncodedSymbol>();
    encoded->symbol_ = std::move(symbol);
    return encoded;
  }

  [[nodiscard]] const zint_vector& Vector() const { return *symbol_->vector; }

 private:
  SymbolPtr symbol_;
};

TStBarCode::TStBarCode() {
  font_.font = QFont(QStringLiteral("Arial"));
  font_.font.setPointSize(8);
  font_.color = vcl::clBlack;
}

std::optional<int> TStBarCode::GetCheckCharacter(TStBarCodeType type, const QString& digits) {
  if (!IsEanUpc(type) || type == TStBarCodeType::bcUPC_E || !AllDigits(digits)) return std::nullopt;
  int sum = 0;
  int weight = 3;
  for (qsizetype i = digits.size() - 1; i >= 0; --i) {
    sum += (digits[i].unicode() - u'0') * weight;
    weight = 4 - weight;
  }
  return (10 - sum % 10) % 10;
}

bool TStBarCode::Accepts(const QString& code, const QString& supplemental) const {
  return EncodedSymbol::Make(*this, code, supplemental, false) != nullptr;
}

bool TStBarCode::AddItems(report::TQRPage& page, const QRectF& rect) const {
  if (!(rect.width() > 0) || !(rect.height() > 0)) return false;
  const std::unique_ptr<EncodedSymbol> encoded = EncodedSymbol::Make(*this, code_, supplemental_code_, true);
  if (!encoded) return false;
  const zint_vector& vector = encoded->Vector();
  const double sx = rect.width() / vector.width;
  const double sy = rect.height() / vector.height;

  using report::TQRBrush;
  using report::TQRPen;
  using report::TQRShapeItem;
  using report::TQRShapeKind;
  const TQRPen no_pen{vcl::clBlack, report::TPenStyle::psClear, report::TPenMode::pmCopy, 1};
  if (color_ != vcl::clNone) {
    page.Add(TQRShapeItem{TQRShapeKind::Rectangle, rect, no_pen, TQRBrush{color_, report::TBrushStyle::bsSolid}, 0});
  }
  const TQRBrush bars{bar_color_, report::TBrushStyle::bsSolid};
  for (const zint_vector_rect* r = vector.rectangles; r != nullptr; r = r->next) {
    const QRectF bar(rect.left() + r->x * sx, rect.top() + r->y * sy, r->width * sx, r->height * sy);
    page.Add(TQRShapeItem{TQRShapeKind::Rectangle, bar, no_pen, bars, 0});
  }

  // Text: zint gives each string's anchor (by its alignment), baseline and
  // size; the font keeps the component's family and style.
  if (vector.strings == nullptr) return true;
  const double text_scale = std::min(sx, sy);
  // Measured at 100 pixels to the em, independent of any screen.
  QFont measured = font_.font;
  measured.setPixelSize(kMeasureEm);
  const QFontMetricsF metrics(measured);
  for (const zint_vector_string* s = vector.strings; s != nullptr; s = s->next) {
    // The text is UTF-8 ending in a NUL.
    QString text = s->text != nullptr ? QString::fromUtf8(reinterpret_cast<const char*>(s->text)) : QString();
    if (!show_guard_chars_) text = WithoutGuardChars(type_, text);
    if (text.isEmpty() || !(s->fsize > 0)) continue;
    const double em = s->fsize * text_scale;
    QFont font = font_.font;
    font.setPointSizeF(em * 72.0 / kDesignDpi);
    const double to_page = em / kMeasureEm;
    const double ascent = metrics.ascent() * to_page;
    const double height = metrics.height() * to_page;
    const double width = std::max<double>(s->width * sx, metrics.horizontalAdvance(text) * to_page + em);
    const double anchor = rect.left() + s->x * sx;
    double left = anchor - width / 2;
    report::TAlignment alignment = report::TAlignment::taCenter;
    if (s->halign == 1) {
      left = anchor;
      alignment = report::TAlignment::taLeftJustify;
    } else if (s->halign == 2) {
      left = anchor - width;
      alignment = report::TAlignment::taRightJustify;
    }
    report::TQRTextRun run;
    run.Rect = QRectF(left, rect.top() + s->y * sy - ascent, width, height);
    run.Text = text;
    run.Font = font;
    run.FontColor = font_.color;
    run.Flags = report::TQRTextFlags{alignment, false};
    run.Transparent = true;
    page.Add(std::move(run));
  }
  return true;
}

bool TStBarCode::Paint(QPainter& painter, const QRectF& rect, double scale) const {
  report::TQRPage page;
  if (!AddItems(page, rect)) return false;
  page.Replay(painter, scale);
  return true;
}

QSizeF TStBarCode::NaturalSize() const {
  const std::unique_ptr<EncodedSymbol> encoded = EncodedSymbol::Make(*this, code_, supplemental_code_, true);
  if (!encoded) return QSizeF();
  const double module = bar_width_ / 1000.0 * kDesignDpi;
  return QSizeF(encoded->Vector().width / kUnitsPerModule * module,
                encoded->Vector().height / kUnitsPerModule * module);
}

QImage TStBarCode::ToImage(QSize size) const {
  if (size.isEmpty()) return QImage();
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const bool drawn = Paint(painter, QRectF(QPointF(0, 0), QSizeF(size)), 1);
  painter.end();
  return drawn ? image : QImage();
}

}  // namespace tabulon::barcode
