// TStBarCode: the barcode component. It keeps the symbol's settings (type,
// options, colours, font, code and supplemental code), encodes the code with
// libzint and draws the symbol from zint's vector output as page items
// (filled rectangles and text runs), so bars keep exact widths in PDF and
// print. A plain value object: one thread at a time.
#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>

#include "platform/report/qr_page.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/font.h"

class QPainter;

namespace tabulon::barcode {

// Symbologies, in their stored order (0 to 9).
enum class TStBarCodeType : uint8_t {
  bcUPC_A,
  bcUPC_E,
  bcEAN_8,
  bcEAN_13,
  bcInterleaved2of5,
  bcCodabar,
  bcCode11,
  bcCode39,
  bcCode93,
  bcCode128,
};
inline constexpr int kBarCodeTypeCount = 10;

// Code 128 subsets. B is drawn as Code 128 subset B; A and C are kept and
// stored, and drawn with the subsets zint picks (zint cannot force A).
enum class TStCode128CodeSubset : uint8_t { csCodeA, csCodeB, csCodeC };

// True for the UPC and EAN types (they take a supplemental code).
[[nodiscard]] bool IsEanUpc(TStBarCodeType type);

class TStBarCode {
 public:
  TStBarCode();

  [[nodiscard]] TStBarCodeType BarCodeType() const { return type_; }
  void SetBarCodeType(TStBarCodeType type) { type_ = type; }
  // Check characters where the symbology makes them optional (Code 11,
  // Code 39, Codabar, Interleaved 2 of 5); EAN/UPC and Code 93/128
  // always carry theirs.
  [[nodiscard]] bool AddCheckChar() const { return add_check_char_; }
  void SetAddCheckChar(bool on) { add_check_char_ = on; }
  // Bars above and below the symbol.
  [[nodiscard]] bool BearerBars() const { return bearer_bars_; }
  void SetBearerBars(bool on) { bearer_bars_ = on; }
  // The human-readable text under the bars.
  [[nodiscard]] bool ShowCode() const { return show_code_; }
  void SetShowCode(bool on) { show_code_ = on; }
  // Start and stop characters in the text (Code 39 "*", Codabar A-D);
  // without it they are left out of the text (the bars keep them).
  [[nodiscard]] bool ShowGuardChars() const { return show_guard_chars_; }
  void SetShowGuardChars(bool on) { show_guard_chars_ = on; }
  // EAN/UPC guard bars reach down beside the text.
  [[nodiscard]] bool TallGuardbars() const { return tall_guard_bars_; }
  void SetTallGuardbars(bool on) { tall_guard_bars_ = on; }
  [[nodiscard]] TStCode128CodeSubset Code128Subset() const { return code128_subset_; }
  void SetCode128Subset(TStCode128CodeSubset subset) { code128_subset_ = subset; }
  // Ratio of wide to narrow elements: kept and stored; zint draws its
  // symbologies' own ratios.
  [[nodiscard]] double BarToSpaceRatio() const { return bar_to_space_ratio_; }
  void SetBarToSpaceRatio(double ratio) { bar_to_space_ratio_ = ratio; }
  // Narrow bar width in mils (thousandths of an inch): the symbol's natural
  // size (NaturalSize); drawing fills the rectangle it is given.
  [[nodiscard]] double BarWidth() const { return bar_width_; }
  void SetBarWidth(double width) { bar_width_ = width; }
  // Background, and the colour of the bars.
  [[nodiscard]] vcl::TColor Color() const { return color_; }
  void SetColor(vcl::TColor color) { color_ = color; }
  [[nodiscard]] vcl::TColor BarColor() const { return bar_color_; }
  void SetBarColor(vcl::TColor color) { bar_color_ = color; }
  // Family and style of the text; the size follows the symbol's size.
  [[nodiscard]] const vcl::TFont& Font() const { return font_; }
  void SetFont(const vcl::TFont& font) { font_ = font; }
  [[nodiscard]] const QString& Code() const { return code_; }
  void SetCode(const QString& code) { code_ = code; }
  // The add-on of EAN/UPC symbols (2 or 5 digits); empty for none.
  // Other types ignore it.
  [[nodiscard]] const QString& SupplementalCode() const { return supplemental_code_; }
  void SetSupplementalCode(const QString& code) { supplemental_code_ = code; }

  // The check digit of `digits` for the EAN/UPC types UPC_A, EAN_8 and
  // EAN_13 (modulo 10, weights 3 and 1 from the right); nullopt for other
  // types, for UPC_E, and when `digits` is empty or holds a non-digit.
  [[nodiscard]] static std::optional<int> GetCheckCharacter(TStBarCodeType type, const QString& digits);

  // True when the symbol of this type takes `code` with `supplemental`
  // (zint encodes them without error).
  [[nodiscard]] bool Accepts(const QString& code, const QString& supplemental) const;

  // Adds the symbol of Code and SupplementalCode filling `rect` (page
  // coordinates): the background in Color, the bars as solid rectangles
  // in BarColor, the text as runs. False (nothing added) when the code is
  // refused.
  [[nodiscard]] bool AddItems(report::TQRPage& page, const QRectF& rect) const;
  // Draws what AddItems adds, on `painter` at `scale` device units per
  // page unit.
  [[nodiscard]] bool Paint(QPainter& painter, const QRectF& rect, double scale) const;
  // The symbol's size at BarWidth in design pixels (96 per inch); empty
  // when the code is refused.
  [[nodiscard]] QSizeF NaturalSize() const;
  // The symbol drawn into an image of `size` pixels (a null image when the
  // code is refused or the size is empty).
  [[nodiscard]] QImage ToImage(QSize size) const;

 private:
  TStBarCodeType type_ = TStBarCodeType::bcEAN_13;
  bool add_check_char_ = true;
  bool bearer_bars_ = false;
  bool show_code_ = true;
  bool show_guard_chars_ = false;
  bool tall_guard_bars_ = true;
  TStCode128CodeSubset code128_subset_ = TStCode128CodeSubset::csCodeB;
  double bar_to_space_ratio_ = 1;
  double bar_width_ = 12;
  vcl::TColor color_ = vcl::clWhite;
  vcl::TColor bar_color_ = vcl::clBlack;
  vcl::TFont font_;
  QString code_;
  QString supplemental_code_;
};

}  // namespace tabulon::barcode
