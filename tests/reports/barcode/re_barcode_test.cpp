// Tests of the report's barcode element: the code texts prepared from
// expression values, printing outside and inside a report run (per record,
// aggregates, errors, refused codes, export hand-over), and design
// painting with its screenshot.
#include "reports/barcode/re_barcode.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/report/qr_band.h"
#include "platform/report/qr_print_context.h"
#include "platform/report/qr_printer.h"
#include "platform/report/quick_rep.h"
#include "platform/vcl/form.h"
#include "tests/platform/barcode/zbar_decode.h"
#include "tests/platform/report/report_layout_fixture.h"
#include "tests/support/qt/screenshots.h"

namespace tabulon::reports {
namespace {

using barcode::TStBarCodeType;
using report::TQREvResult;
using T = TStBarCodeType;

// Follows a barcode from expression value to scanned symbol. PrepareBarcodeTexts is tested alone
// first, then the element that evaluates its expressions, sets the code on its inner component and
// paints it, and finally the element inside a report run and on a design form. GraphicSink and
// PrintExporting stand in for an exporting report, so the page and the exported picture can be
// compared. Symbols are decoded with zbar where it is present; the other checks run without it.
TEST(BarcodeTextsTest, CodeAndSupplementalOfARecord) {
  struct Case {
    const char* name;
    TQREvResult value;
    std::optional<TQREvResult> supplemental;
    TBarcodeTextOptions options;
    TBarcodeTexts expected;
  };
  // The second field turns formatting to the type's length on; the third puts the filling zeros
  // before the digits instead of behind them.
  const TBarcodeTextOptions ean13{T::bcEAN_13, true, false};
  const TBarcodeTextOptions ean13_before{T::bcEAN_13, true, true};
  const TBarcodeTextOptions free_ean13{T::bcEAN_13, false, false};
  const TBarcodeTextOptions code128{T::bcCode128, true, false};
  const auto supp = [](TQREvResult r) { return std::optional<TQREvResult>(std::move(r)); };
  // EAN-13 takes twelve digits plus a check digit, weighted 1, 3, 1, 3 and so on. 123 filled
  // behind is 123000000000: 1 + 2*3 + 3 = 10, so the check digit is 0. Filled before, it is
  // 000000000123: 1*3 + 2*1 + 3*3 = 14, so it is 6. Both Booleans give "1". A code that raised or
  // has no integer gives "0" and drops the supplemental.
  const Case cases[] = {
      {"zeros behind", TQREvResult::Int(123), std::nullopt, ean13, {"1230000000000", ""}},
      {"zeros before", TQREvResult::Int(123), std::nullopt, ean13_before, {"0000000001236", ""}},
      {"cut to length", TQREvResult::String("4006381333939999"), std::nullopt, ean13, {"4006381333931", ""}},
      {"EAN-8", TQREvResult::Int(9638507), std::nullopt, {T::bcEAN_8, true, false}, {"96385074", ""}},
      {"UPC-A", TQREvResult::String("03600029145"), std::nullopt, {T::bcUPC_A, true, false}, {"036000291452", ""}},
      {"UPC-E no check digit", TQREvResult::Int(123), std::nullopt, {T::bcUPC_E, true, true}, {"000123", ""}},
      {"UPC-E behind", TQREvResult::Int(123), std::nullopt, {T::bcUPC_E, true, false}, {"123000", ""}},
      {"no format", TQREvResult::Int(123), std::nullopt, free_ean13, {"123", ""}},
      {"other types keep length", TQREvResult::String("  Tabulon 1 "), std::nullopt, code128, {"Tabulon 1", ""}},
      {"float rounded", TQREvResult::Double(12.6), std::nullopt, code128, {"13", ""}},
      {"float rounded down", TQREvResult::Double(12.4), std::nullopt, code128, {"12", ""}},
      {"float then formatted", TQREvResult::Double(12.6), std::nullopt, ean13_before, {"0000000000130", ""}},
      {"float without integer",
       TQREvResult::Double(std::numeric_limits<double>::infinity()),
       supp(TQREvResult::Int(5)),
       code128,
       {"0", ""}},
      {"Boolean code", TQREvResult::Bool(false), std::nullopt, free_ean13, {"1", ""}},
      {"Boolean code formatted", TQREvResult::Bool(true), std::nullopt, ean13, {"1000000000009", ""}},
      {"raised", TQREvResult::Error("Division by zero"), supp(TQREvResult::Int(12)), ean13, {"0", ""}},
      {"empty", TQREvResult::String(" "), std::nullopt, code128, {"0", ""}},
      {"empty formatted", TQREvResult::String(""), std::nullopt, ean13, {"0000000000000", ""}},
      {"non-digits left as they were", TQREvResult::String("12A"), std::nullopt, ean13, {"12A", ""}},
      {"supplemental integer", TQREvResult::Int(123), supp(TQREvResult::Int(12)), ean13, {"1230000000000", "12"}},
      {"supplemental float", TQREvResult::Int(123), supp(TQREvResult::Double(4.5)), ean13, {"1230000000000", "5"}},
      {"supplemental string", TQREvResult::Int(123), supp(TQREvResult::String(" 05 ")), ean13, {"1230000000000", "05"}},
      {"supplemental Boolean", TQREvResult::Int(123), supp(TQREvResult::Bool(false)), ean13, {"1230000000000", "1"}},
      {"supplemental empty text", TQREvResult::Int(123), supp(TQREvResult::String("")), ean13, {"1230000000000", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TBarcodeTexts texts = PrepareBarcodeTexts(c.value, c.supplemental, c.options);
    EXPECT_EQ(texts.Code, c.expected.Code);
    EXPECT_EQ(texts.Supplemental, c.expected.Supplemental);
  }
}

// Rounding a supplemental float with no integer fails the record, where
// the same value as the code gives "0".
TEST(BarcodeTextsTest, SupplementalFloatWithoutIntegerFailsTheRecord) {
  const TBarcodeTextOptions ean13{T::bcEAN_13, true, false};
  // Infinity and NaN have no integer at all; 1e300 is finite but far beyond any 64-bit integer, so
  // a range check is needed besides a finiteness check.
  for (const double v : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e300}) {
    SCOPED_TRACE(v);
    EXPECT_THROW((void)PrepareBarcodeTexts(TQREvResult::Int(123), TQREvResult::Double(v), ean13), TBarcodeTextError);
    // The supplemental 12 is valid by itself, yet it is dropped along with the unusable code.
    EXPECT_EQ(PrepareBarcodeTexts(TQREvResult::Double(v), TQREvResult::Int(12), ean13),
              (TBarcodeTexts{QStringLiteral("0"), QString()}));
  }
}

TEST(BarcodeElementTest, CreatedWithItsDefaultsAndPassesOptionsOn) {
  TREBarcode element(nullptr);
  EXPECT_EQ(element.Width(), 150);
  EXPECT_EQ(element.Height(), 50);
  EXPECT_TRUE(element.CheckFormat());
  EXPECT_FALSE(element.NullsBefore());
  EXPECT_TRUE(element.Value().isEmpty());
  EXPECT_TRUE(element.SupplementalValue().isEmpty());
  // The component starts with sample codes of its own, while both expressions are empty. Design
  // painting relies on these samples.
  EXPECT_EQ(element.BarCode().Code(), QStringLiteral("123"));
  EXPECT_EQ(element.BarCode().SupplementalCode(), QStringLiteral("1"));

  element.SetCheckFormat(false);
  element.SetNullsBefore(true);
  // Formatting was switched off two lines earlier; asking for leading zeros switches it on again,
  // so the order of these two setters matters.
  EXPECT_TRUE(element.CheckFormat());
  element.SetColor(vcl::clYellow);
  element.SetBarColor(vcl::clNavy);
  element.SetBarCodeType(T::bcCode93);
  element.SetCode128Subset(barcode::TStCode128CodeSubset::csCodeA);
  element.SetBarToSpaceRatio(2.5);
  element.SetBarWidth(20);
  element.SetBearerBars(true);
  // The values are read from the inner component, since that is what paints: a setter that kept
  // its value only in the element would fail here.
  EXPECT_EQ(element.BarCode().Color(), vcl::clYellow);
  EXPECT_EQ(element.BarCode().BarColor(), vcl::clNavy);
  EXPECT_EQ(element.BarCode().BarCodeType(), T::bcCode93);
  EXPECT_EQ(element.BarCode().Code128Subset(), barcode::TStCode128CodeSubset::csCodeA);
  EXPECT_EQ(element.BarCode().BarToSpaceRatio(), 2.5);
  EXPECT_EQ(element.BarCode().BarWidth(), 20);
  EXPECT_TRUE(element.BarCode().BearerBars());
}

// Captures what an exporting run hands to its filter.
class GraphicSink : public report::TQRExportFilter {
 public:
  // Both lists grow together, so index i in one belongs to index i in the other.
  void AcceptGraphic(const QRectF& rect, const QImage& picture) override {
    rects.push_back(rect);
    pictures.push_back(picture);
  }
  [[nodiscard]] bool AcceptsGraphics() const override { return accepts; }
  // Set this before printing; the element asks through AcceptsGraphics during the print.
  bool accepts = true;
  std::vector<QRectF> rects;
  std::vector<QImage> pictures;
};

// Prints `element` (bounds 10, 10, 300 x 100) on `page` in a band at
// (10, 10) while exporting to `sink`.
void PrintExporting(TREBarcode& element, report::TQRPage& page, GraphicSink& sink) {
  // The context only points at the page and the sink, and it lives for this one call; both stay
  // with the caller, who inspects them afterwards.
  report::TQRPrintContext context;
  context.Page = &page;
  context.Exporting = true;
  context.ExportFilter = &sink;
  element.Print(context, QPointF(10, 10), 100);
}

// The element printed on its own (no report): the code it ends with, what
// zbar reads on the page, and the export hand-over.
TEST(BarcodeElementTest, PrintsTheCodeOfItsExpressions) {
  struct Case {
    const char* name;
    T type;
    const char* value;
    const char* supplemental;
    const char* code;
    const char* supplemental_code;
    // What zbar finds, in string order: "01" comes before "4006381333931", which comes before
    // "42". The supplemental is a symbol of its own.
    QStringList decoded;
  };
  // Two kinds of failure differ here. An expression that raises gives the code "0" with an empty
  // supplemental. A text the component refuses, such as '~' in Code 39 or '+' in EAN-13, sets both
  // codes to "0", even when only the supplemental was bad. In EAN-13 the code "0" is painted as
  // thirteen zeros, and a one-digit supplemental reads back with two digits, "1" as "01".
  const Case cases[] = {
      {"formatted", T::bcEAN_13, "123", "", "1230000000000", "", {"1230000000000"}},
      {"float", T::bcCode128, "12.6", "", "13", "", {"13"}},
      {"supplemental", T::bcEAN_13, "'400638133393'", "7 * 6", "4006381333931", "42", {"4006381333931", "42"}},
      {"Boolean supplemental", T::bcEAN_13, "'400638133393'", "1 = 1", "4006381333931", "1", {"01", "4006381333931"}},
      {"raising", T::bcEAN_13, "1 / 0", "12", "0", "", {"0000000000000"}},
      {"refused code", T::bcCode39, "'A~B'", "", "0", "0", {"0"}},
      {"code with a plus", T::bcEAN_13, "'12+34'", "", "0", "0", {"00", "0000000000000"}},
      {"refused supplemental", T::bcEAN_13, "'400638133393'", "'X'", "0", "0", {"00", "0000000000000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TREBarcode element(nullptr);
    element.SetBounds(10, 10, 300, 100);
    element.SetBarCodeType(c.type);
    element.SetAddCheckChar(false);
    element.SetValue(QString::fromLatin1(c.value));
    element.SetSupplementalValue(QString::fromLatin1(c.supplemental));
    // The symbol covers 20 to 320 across and 20 to 120 down, which leaves 20 units blank on each
    // side; readers need such a quiet zone around the bars.
    report::TQRPage page(QSizeF(340, 140));
    GraphicSink sink;
    PrintExporting(element, page, sink);
    EXPECT_EQ(element.BarCode().Code(), QString::fromLatin1(c.code));
    EXPECT_EQ(element.BarCode().SupplementalCode(), QString::fromLatin1(c.supplemental_code));
    // Bars are vector shapes on the page, never a picture.
    EXPECT_TRUE(std::none_of(page.Items().begin(), page.Items().end(), [](const report::TQRPageItem& item) {
      return std::holds_alternative<report::TQRImageItem>(item);
    }));
    ASSERT_EQ(sink.rects.size(), 1u);
    // The band's offset (10, 10) plus the element's own (10, 10) gives (20, 20); the size is
    // passed on unchanged.
    EXPECT_EQ(sink.rects[0], QRectF(20, 20, 300, 100));
    ASSERT_FALSE(sink.pictures[0].isNull());
    // Without zbar only the decoding is skipped; the code texts and the hand-over have been
    // checked by now.
    if (!tabulon::testing::HaveZbar()) continue;
    // The page and the exported picture must hold the same symbols, though one is made of shapes
    // and the other is an image.
    EXPECT_EQ(tabulon::testing::DecodeSymbols(tabulon::testing::RenderPage(page, 3)), c.decoded);
    EXPECT_EQ(tabulon::testing::DecodeSymbols(sink.pictures[0]), c.decoded);
  }
}

// A record whose supplemental code fails prints nothing, not even a
// picture for an exporting filter.
TEST(BarcodeElementTest, FailedSupplementalPrintsNothing) {
  TREBarcode element(nullptr);
  element.SetBounds(10, 10, 300, 100);
  element.SetValue(QStringLiteral("'400638133393'"));
  // The value evaluates without an error; it is the rounding to an integer that fails.
  element.SetSupplementalValue(QStringLiteral("1e300"));
  report::TQRPage page(QSizeF(340, 140));
  GraphicSink sink;
  // The print has to return normally: an exception escaping from it would end the test here.
  PrintExporting(element, page, sink);
  EXPECT_TRUE(page.Items().empty());
  EXPECT_TRUE(sink.rects.empty());
}

// A filter that takes no pictures is handed none; the page still holds
// the symbol.
TEST(BarcodeElementTest, AFilterTakingNoPicturesGetsNone) {
  TREBarcode element(nullptr);
  element.SetBounds(10, 10, 300, 100);
  element.SetValue(QStringLiteral("'400638133393'"));
  report::TQRPage page(QSizeF(340, 140));
  GraphicSink sink;
  sink.accepts = false;
  PrintExporting(element, page, sink);
  EXPECT_FALSE(page.Items().empty());
  EXPECT_TRUE(sink.rects.empty());
}

// The report run's fixture (seven records, NAME Apple..Coconut, QTY 1..7)
// with a detail band for the symbols.
class BarcodeReportTest : public report::ReportLayoutTest {
 protected:
  void SetUp() override {
    // AddBand comes from the base fixture, so the base set-up has to run before it.
    ReportLayoutTest::SetUp();
    detail_ = AddBand(report::TQRBandType::rbDetail, 100);
  }

  TREBarcode* AddBarcode(T type, const QString& value, const QString& supplemental) {
    // From top 5 with height 90 the element ends at 95, inside the band's 100.
    auto* element = AddElement<TREBarcode>(detail_, 200, 5, 300, 90);
    element->SetBarCodeType(type);
    element->SetValue(value);
    element->SetSupplementalValue(supplemental);
    return element;
  }

  report::TQRCustomBand* detail_ = nullptr;
};

TEST_F(BarcodeReportTest, DetailBandPrintsASymbolPerRecord) {
  AddBarcode(T::bcCode128, QStringLiteral("NAME"), QString());
  TREBarcode* sums = AddBarcode(T::bcEAN_13, QStringLiteral("SUM(QTY)"), QStringLiteral("QTY"));
  // Moved to 10 to 190 so that it stays clear of the name symbol, which covers 200 to 500;
  // overlapping bars could not be decoded.
  sums->SetLeft(10);
  sums->SetWidth(180);
  // Leading zeros put the sum at a fixed place. A total of 28 becomes 000000000028 plus check
  // digit 4, and the two characters from index 10 are "28".
  sums->SetNullsBefore(true);
  const std::vector<report::TQRPage> pages = Pages();
  ASSERT_FALSE(pages.empty());

  QStringList names;
  QStringList totals;
  QStringList quantities;
  for (const report::TQRPage& page : pages) {
    if (!tabulon::testing::HaveZbar()) break;
    for (const QString& text : tabulon::testing::DecodeSymbols(tabulon::testing::RenderPage(page, 3))) {
      // One page yields three kinds of text in no useful order, so each is told by its shape:
      // thirteen characters with ten leading zeros is a total, two characters starting with a
      // digit is a quantity, and the rest are names.
      if (text.size() == 13 && text.startsWith(QStringLiteral("0000000000"))) {
        totals << text.mid(10, 2);
      } else if (text.size() == 2 && text.front().isDigit()) {
        quantities << text;
      } else {
        names << text;
      }
    }
  }
  if (tabulon::testing::HaveZbar()) {
    // Sorting removes the order in which the symbols were found. Totals and quantities all have
    // two digits, so string order is also numeric order.
    names.sort();
    totals.sort();
    quantities.sort();
    EXPECT_EQ(names, (QStringList{"Apple", "Apricot", "Avocado", "Banana", "Blueberry", "Cherry", "Coconut"}));
    // The sum runs on from record to record: 1, 1 + 2 = 3, 3 + 3 = 6, up to 28 after the seventh.
    // A total evaluated once for the whole report would repeat a single number.
    EXPECT_EQ(totals, (QStringList{"01", "03", "06", "10", "15", "21", "28"}));
    EXPECT_EQ(quantities, (QStringList{"01", "02", "03", "04", "05", "06", "07"}));
  }
  // The shown text is on the pages as text runs.
  for (const char* name : {"Apple", "Coconut"}) {
    // This needs no zbar, so the run's output is checked even where decoding is not available.
    EXPECT_TRUE(std::any_of(pages.begin(), pages.end(), [&](const report::TQRPage& page) {
      return page.Contains(QLatin1String(name), true);
    })) << name;
  }
  // After the run the evaluators are released: the report holds no link.
  EXPECT_TRUE(report_->NotifyClients().empty());
}

// Paints the element as the designer does, with no print run, so its expression is never given a
// record. The report, band and element are created with the form as their owner.
TEST(BarcodeDesignTest, DesignPaintingShowsTheSymbol) {
  vcl::TForm form(nullptr);
  auto* report = new report::TQuickRep(&form);
  report->SetParent(&form);
  report->Page().SetPaperSize(report::TQRPaperSize::A5);
  auto* detail = new report::TQRBand(&form);
  detail->SetBandType(report::TQRBandType::rbDetail);
  detail->SetHeight(130);
  detail->SetParent(report);
  auto* element = new TREBarcode(&form);
  element->SetParent(detail);
  element->SetBounds(20, 10, 300, 110);
  element->SetValue(QStringLiteral("ORDER_NO"));
  // The bands are arranged before the form takes the report's size and before the picture is cut
  // out, because both steps use the resulting geometry.
  report->ArrangeBands();
  form.resize(report->size());
  // The detail band with a little of the page around it.
  const QImage shot = report->grab().toImage().copy(detail->geometry().adjusted(-12, -12, 12, 12));
  EXPECT_TRUE(shot.save(tabulon::testing::ScreenshotPath("barcode_design.png")));
  // The designer shows the component's own code: "123" as an EAN-13 with
  // the supplemental code "1".
  if (tabulon::testing::HaveZbar()) {
    EXPECT_EQ(tabulon::testing::DecodeSymbols(shot), (QStringList{"0000000001236", "01"}));
  }
}

}  // namespace
}  // namespace tabulon::reports
