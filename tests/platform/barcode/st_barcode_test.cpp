// Tests of the barcode component: the EAN/UPC check digit, codes zint
// refuses, every type drawn as page items and read back by zbar, and the
// options' effect on the drawn items.
#include "platform/barcode/st_barcode.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "tests/platform/barcode/zbar_decode.h"

namespace tabulon::barcode {
namespace {

using report::TQRPage;
using report::TQRShapeItem;
using report::TQRTextRun;
using T = TStBarCodeType;

constexpr QRectF kSymbolRect(20, 20, 300, 100);

std::vector<TQRShapeItem> Shapes(const TQRPage& page) {
  std::vector<TQRShapeItem> shapes;
  for (const auto& item : page.Items()) {
    if (const auto* shape = std::get_if<TQRShapeItem>(&item)) shapes.push_back(*shape);
  }
  return shapes;
}

QStringList Texts(const TQRPage& page) {
  QStringList texts;
  for (const auto& item : page.Items()) {
    if (const auto* run = std::get_if<TQRTextRun>(&item)) texts << run->Text;
  }
  return texts;
}

// The component's symbol on a page with room around it.
TQRPage Drawn(const TStBarCode& bar_code, QRectF rect = kSymbolRect) {
  TQRPage page(QSizeF(rect.right() + 20, rect.bottom() + 20));
  EXPECT_TRUE(bar_code.AddItems(page, rect));
  return page;
}

TEST(StBarCodeTest, CheckDigitOfEanAndUpc) {
  struct Case {
    T type;
    const char* digits;
    std::optional<int> check;
  };
  const Case cases[] = {
      {T::bcEAN_13, "400638133393", 1},
      {T::bcEAN_13, "000000000000", 0},
      {T::bcEAN_13, "123000000000", 0},
      {T::bcEAN_13, "000000000123", 6},
      {T::bcEAN_8, "9638507", 4},
      {T::bcUPC_A, "03600029145", 2},
      {T::bcUPC_E, "123456", std::nullopt},  // its check digit is the expanded UPC-A's
      {T::bcEAN_13, "40063813339X", std::nullopt},
      {T::bcEAN_13, "", std::nullopt},
      {T::bcEAN_13, " 12", std::nullopt},
      {T::bcCode39, "123", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(TStBarCode::GetCheckCharacter(c.type, QString::fromLatin1(c.digits)), c.check);
  }
}

TEST(StBarCodeTest, RefusesWhatZintCannotEncode) {
  struct Case {
    T type;
    const char* code;
    const char* supplemental;
    bool accepted;
  };
  const Case cases[] = {
      {T::bcEAN_13, "4006381333931", "", true},
      {T::bcEAN_13, "4006381333932", "", false},  // wrong check digit
      {T::bcEAN_13, "123", "", true},             // padded to an EAN-13, not an add-on symbol
      {T::bcEAN_13, "4006381333931", "12", true},
      {T::bcEAN_13, "4006381333931", "12345", true},
      {T::bcEAN_13, "4006381333931", "123456", false},
      {T::bcEAN_13, "4006381333931", "1A", false},
      {T::bcEAN_13, "40063813339311", "", false},
      {T::bcEAN_13, "12+34", "", false},  // not a code with an add-on
      {T::bcEAN_13, "12+", "", false},
      {T::bcUPC_A, "12+34", "", false},
      {T::bcUPC_E, "12+34", "12", false},
      {T::bcEAN_8, "12+34", "", false},
      {T::bcEAN_8, "96385074", "", true},
      {T::bcEAN_8, "963850741", "", false},
      {T::bcEAN_8, "96385075", "", false},  // wrong check digit
      {T::bcEAN_8, "9638507", "", true},
      {T::bcUPC_A, "ABC", "", false},
      {T::bcUPC_E, "123456", "", true},
      {T::bcUPC_E, "1123000", "", true},
      {T::bcUPC_E, "9123000", "", false},  // number system 0 or 1 only
      {T::bcUPC_E, "91230004", "", false},
      {T::bcInterleaved2of5, "12A4", "", false},
      {T::bcCodabar, "12-34", "", true},
      {T::bcCodabar, "12X4", "", false},
      {T::bcCode11, "12-3", "", true},
      {T::bcCode39, "CODE 39", "", true},
      {T::bcCode39, "A~B", "", false},
      {T::bcCode93, "a~b", "", true},  // full ASCII
      {T::bcCode128, "Hello, 128!", "", true},
      {T::bcCode128, "", "", false},
      {T::bcCode39, "CODE39", "ABC", true},  // other types ignore the supplemental code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + "+" + c.supplemental);
    TStBarCode bar_code;
    bar_code.SetBarCodeType(c.type);
    EXPECT_EQ(bar_code.Accepts(QString::fromLatin1(c.code), QString::fromLatin1(c.supplemental)), c.accepted);
  }
}

TEST(StBarCodeTest, RefusedCodeDrawsNothing) {
  TStBarCode bar_code;
  bar_code.SetBarCodeType(T::bcInterleaved2of5);
  bar_code.SetCode(QStringLiteral("12A4"));
  TQRPage page(QSizeF(400, 200));
  EXPECT_FALSE(bar_code.AddItems(page, kSymbolRect));
  EXPECT_TRUE(page.Items().empty());
  EXPECT_TRUE(bar_code.NaturalSize().isEmpty());
  EXPECT_TRUE(bar_code.ToImage(QSize(100, 50)).isNull());
}

// Every type drawn as page items, rendered and read by zbar. zbar reads no
// Code 11: its symbol is checked for bars and text only. zbar gives UPC-A
// and UPC-E in their EAN-13 form, and an add-on as a symbol of its
// own.
TEST(StBarCodeTest, EveryTypeReadsBack) {
  if (!tabulon::testing::HaveZbar()) GTEST_SKIP() << "zbarimg is not installed";
  struct Case {
    T type;
    const char* code;
    const char* supplemental;
    TStCode128CodeSubset subset;
    QStringList decoded;  // empty: zbar cannot read the type
  };
  const auto cs = TStCode128CodeSubset::csCodeB;
  const Case cases[] = {
      {T::bcUPC_A, "036000291452", "", cs, {"0036000291452"}},
      {T::bcUPC_E, "123456", "", cs, {"0012345000065"}},
      {T::bcEAN_8, "96385074", "", cs, {"96385074"}},
      {T::bcEAN_13, "4006381333931", "", cs, {"4006381333931"}},
      {T::bcEAN_13, "4006381333931", "12", cs, {"12", "4006381333931"}},
      {T::bcInterleaved2of5, "12345678", "", cs, {"12345678"}},
      {T::bcCodabar, "A40156B", "", cs, {"A40156B"}},
      {T::bcCode11, "123-45", "", cs, {}},
      {T::bcCode39, "CODE 39", "", cs, {"CODE 39"}},
      {T::bcCode93, "Code-93", "", cs, {"Code-93"}},
      {T::bcCode128, "Tabulon, 128!", "", cs, {"Tabulon, 128!"}},
      {T::bcCode128, "12345678901234", "", TStCode128CodeSubset::csCodeC, {"12345678901234"}},
      {T::bcCode128, "ABC-12", "", TStCode128CodeSubset::csCodeA, {"ABC-12"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " type " + std::to_string(static_cast<int>(c.type)));
    TStBarCode bar_code;
    bar_code.SetBarCodeType(c.type);
    bar_code.SetCode128Subset(c.subset);
    bar_code.SetAddCheckChar(false);
    bar_code.SetCode(QString::fromLatin1(c.code));
    bar_code.SetSupplementalCode(QString::fromLatin1(c.supplemental));
    const TQRPage page = Drawn(bar_code);
    EXPECT_GT(Shapes(page).size(), 10u);
    EXPECT_FALSE(Texts(page).isEmpty());
    if (c.decoded.isEmpty()) continue;
    EXPECT_EQ(tabulon::testing::DecodeSymbols(tabulon::testing::RenderPage(page, 4)), c.decoded);
  }
}

// Bars fill the rectangle and keep exact widths: every bar is a whole
// number of narrow bars wide, however the symbol is scaled.
TEST(StBarCodeTest, BarsFillTheRectangleInWholeModules) {
  TStBarCode bar_code;
  bar_code.SetBarCodeType(T::bcCode128);
  bar_code.SetCode(QStringLiteral("Exact widths"));
  for (const QRectF rect : {QRectF(0, 0, 150, 50), QRectF(33.3, 7, 517, 91)}) {
    const std::vector<TQRShapeItem> shapes = Shapes(Drawn(bar_code, rect));
    ASSERT_GT(shapes.size(), 2u);
    EXPECT_EQ(shapes.front().Rect, rect);  // the background
    double narrow = rect.width();
    for (size_t i = 1; i < shapes.size(); ++i) narrow = std::min(narrow, shapes[i].Rect.width());
    for (size_t i = 1; i < shapes.size(); ++i) {
      const QRectF bar = shapes[i].Rect;
      EXPECT_TRUE(rect.contains(bar)) << bar.x() << " " << bar.width();
      const double modules = bar.width() / narrow;
      EXPECT_NEAR(modules, std::round(modules), 1e-6);
    }
  }
}

TEST(StBarCodeTest, OptionsChangeTheDrawing) {
  TStBarCode ean;
  ean.SetCode(QStringLiteral("4006381333931"));
  ean.SetColor(vcl::clYellow);
  ean.SetBarColor(vcl::clNavy);

  // Colours: the background first, then bars in BarColor.
  std::vector<TQRShapeItem> shapes = Shapes(Drawn(ean));
  EXPECT_EQ(shapes.front().Brush.Color, vcl::clYellow);
  EXPECT_TRUE(
      std::all_of(shapes.begin() + 1, shapes.end(), [](const auto& s) { return s.Brush.Color == vcl::clNavy; }));

  // Tall guards reach below the other bars; without them all bars end alike.
  const auto bottoms = [](const std::vector<TQRShapeItem>& bars) {
    std::vector<double> b;
    for (size_t i = 1; i < bars.size(); ++i) b.push_back(bars[i].Rect.bottom());
    std::sort(b.begin(), b.end());
    b.erase(std::unique(b.begin(), b.end(), [](double x, double y) { return std::abs(x - y) < 1e-6; }), b.end());
    return b.size();
  };
  ean.SetTallGuardbars(true);
  EXPECT_EQ(bottoms(Shapes(Drawn(ean))), 2u);
  ean.SetTallGuardbars(false);
  EXPECT_EQ(bottoms(Shapes(Drawn(ean))), 1u);

  // The shown code.
  EXPECT_EQ(Texts(Drawn(ean)).join(QString()), QStringLiteral("4006381333931"));
  ean.SetShowCode(false);
  EXPECT_TRUE(Texts(Drawn(ean)).isEmpty());

  // Bearer bars span the symbol's width above and below.
  TStBarCode itf;
  itf.SetBarCodeType(T::bcInterleaved2of5);
  itf.SetCode(QStringLiteral("12345678"));
  const auto widest = [](const std::vector<TQRShapeItem>& bars) {
    double w = 0;
    for (size_t i = 1; i < bars.size(); ++i) w = std::max(w, bars[i].Rect.width());
    return w;
  };
  EXPECT_LT(widest(Shapes(Drawn(itf))), kSymbolRect.width() / 10);
  itf.SetBearerBars(true);
  EXPECT_GT(widest(Shapes(Drawn(itf))), kSymbolRect.width() * 0.9);

  // Guard characters in the text.
  TStBarCode code39;
  code39.SetBarCodeType(T::bcCode39);
  code39.SetAddCheckChar(false);
  code39.SetCode(QStringLiteral("AB12"));
  EXPECT_EQ(Texts(Drawn(code39)), QStringList{QStringLiteral("AB12")});
  code39.SetShowGuardChars(true);
  EXPECT_EQ(Texts(Drawn(code39)), QStringList{QStringLiteral("*AB12*")});
  // Text beyond ASCII is shown whole.
  TStBarCode latin;
  latin.SetBarCodeType(T::bcCode128);
  latin.SetCode(QStringLiteral("Grüße"));
  EXPECT_EQ(Texts(Drawn(latin)), QStringList{QStringLiteral("Grüße")});
  // The check character is drawn as a bar pattern (more bars) only.
  const size_t without = Shapes(Drawn(code39)).size();
  code39.SetAddCheckChar(true);
  EXPECT_GT(Shapes(Drawn(code39)).size(), without);
}

// Painting on a QPainter replays the very items the page gets.
TEST(StBarCodeTest, PaintDrawsWhatThePageHolds) {
  TStBarCode bar_code;
  bar_code.SetCode(QStringLiteral("4006381333931"));
  bar_code.SetSupplementalCode(QStringLiteral("12345"));
  const TQRPage page = Drawn(bar_code);
  const QImage replayed = tabulon::testing::RenderPage(page, 2);
  QImage painted(replayed.size(), QImage::Format_RGB32);
  painted.fill(Qt::white);
  {
    QPainter painter(&painted);
    EXPECT_TRUE(bar_code.Paint(painter, kSymbolRect, 2));
  }
  EXPECT_EQ(painted, replayed);

  const QImage image = bar_code.ToImage(QSize(600, 200));
  ASSERT_FALSE(image.isNull());
  if (tabulon::testing::HaveZbar()) {
    EXPECT_EQ(tabulon::testing::DecodeSymbols(image),
              (QStringList{QStringLiteral("12345"), QStringLiteral("4006381333931")}));
  }
  // 12 mils a module: 95 modules and the quiet zones of an EAN-13 with a
  // 5-digit add-on are about two inches.
  EXPECT_NEAR(bar_code.NaturalSize().width() / 96, 2.0, 0.4);
}

}  // namespace
}  // namespace tabulon::barcode
