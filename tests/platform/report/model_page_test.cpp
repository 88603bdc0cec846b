// Pages and page settings: the paper table in both orientations, units,
// clamped values, replay of every item kind into an image, text measured
// as it is drawn, the items each element emits, and a design screenshot.
#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <optional>

#include "platform/db/client_data_set.h"
#include "platform/report/qr_band.h"
#include "platform/report/qr_page.h"
#include "platform/report/qr_page_setup.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"
#include "platform/vcl/form.h"

namespace tabulon::report {
namespace {

// Follows a report page from its settings to its pixels. TQRPageSetup turns paper size, units and
// margins into millimetres; elements add text runs, lines, shapes and images to a TQRPage; Replay
// draws those items through a painter at a given scale. The replay tests render onto white and
// probe or count pixels, while the element tests read the item list and need no drawing. Measuring
// functions are held against drawn text, because a layout is right only if both agree. The last
// test grabs a whole report widget and saves the picture.
TEST(PaperSizeTest, EverySizeInBothOrientations) {
  struct Case {
    TQRPaperSize size;
    const char* name;
    double width;
    double length;
  };
  const Case cases[] = {
      {TQRPaperSize::Default, "Default", 210, 297},
      {TQRPaperSize::Letter, "Letter", 215.9, 279.4},
      {TQRPaperSize::LetterSmall, "LetterSmall", 215.9, 279.4},
      {TQRPaperSize::Tabloid, "Tabloid", 279.4, 431.8},
      {TQRPaperSize::Ledger, "Ledger", 431.8, 279.4},
      {TQRPaperSize::Legal, "Legal", 215.9, 355.6},
      {TQRPaperSize::Statement, "Statement", 139.7, 215.9},
      {TQRPaperSize::Executive, "Executive", 184.15, 266.7},
      {TQRPaperSize::A3, "A3", 297, 420},
      {TQRPaperSize::A4, "A4", 210, 297},
      {TQRPaperSize::A4Small, "A4Small", 210, 297},
      {TQRPaperSize::A5, "A5", 148, 210},
      {TQRPaperSize::B4, "B4", 257, 364},
      {TQRPaperSize::B5, "B5", 182, 257},
      {TQRPaperSize::Folio, "Folio", 215.9, 330.2},
      {TQRPaperSize::Quarto, "Quarto", 215, 275},
      {TQRPaperSize::qr10X14, "qr10X14", 254, 355.6},
      {TQRPaperSize::qr11X17, "qr11X17", 279.4, 431.8},
      {TQRPaperSize::Note, "Note", 215.9, 279.4},
      {TQRPaperSize::Env9, "Env9", 98.425, 225.425},
      {TQRPaperSize::Env10, "Env10", 104.775, 241.3},
      {TQRPaperSize::Env11, "Env11", 114.3, 263.525},
      {TQRPaperSize::Env12, "Env12", 120.65, 279.4},
      {TQRPaperSize::Env14, "Env14", 127, 292.1},
      {TQRPaperSize::CSheet, "CSheet", 431.8, 558.8},
      {TQRPaperSize::DSheet, "DSheet", 558.8, 863.6},
      {TQRPaperSize::ESheet, "ESheet", 863.6, 1117.6},
  };
  // Custom has no fixed size and so no row, hence the minus one. When kPaperSizeCount grows, the
  // build stops here until the new size gets its row.
  static_assert(std::size(cases) == kPaperSizeCount - 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PaperSizeName(c.size), QString::fromLatin1(c.name));
    TQRPageSetup page;
    page.SetPaperSize(c.size);
    EXPECT_EQ(page.PaperSize(), c.size);
    EXPECT_DOUBLE_EQ(page.Width(), c.width);
    EXPECT_DOUBLE_EQ(page.Length(), c.length);
    EXPECT_EQ(page.OrientedPaperMM(), QSizeF(c.width, c.length));
    // Landscape swaps the two sides and does not simply put the longer one first: A4 becomes 297
    // by 210, but Ledger, already wider than long, becomes 279.4 by 431.8.
    page.SetOrientation(TPrinterOrientation::poLandscape);
    EXPECT_EQ(page.OrientedPaperMM(), QSizeF(c.length, c.width));
  }
  // Custom keeps the size last set; setting a size's own width keeps it.
  TQRPageSetup page;
  page.SetPaperSize(TQRPaperSize::Letter);
  page.SetWidth(215.9);
  EXPECT_EQ(page.PaperSize(), TQRPaperSize::Letter);
  // A length that no longer fits Letter turns the size into Custom, while the width of 215.9
  // stays.
  page.SetLength(100);
  EXPECT_EQ(page.PaperSize(), TQRPaperSize::Custom);
  EXPECT_EQ(page.PaperMM(), QSizeF(215.9, 100));
  // PaperSizeMM gives 0 by 0 for Custom, and choosing Custom must not write that over the page's
  // real size.
  page.SetPaperSize(TQRPaperSize::Custom);
  EXPECT_EQ(page.PaperMM(), QSizeF(215.9, 100));
  EXPECT_EQ(PaperSizeName(TQRPaperSize::Custom), "Custom");
  EXPECT_EQ(PaperSizeMM(TQRPaperSize::Custom), QSizeF(0, 0));
}

// Each case is one length in its own unit and in millimetres. An inch is 25.4 mm, so 2 inches are
// 50.8; 96 pixels or 10 characters make one inch; a native unit is a tenth of a millimetre, so 125
// of them are 12.5.
TEST(PageSetupTest, UnitsConvertBothWays) {
  struct Case {
    TQRUnit unit;
    double value;
    double mm;
  };
  const Case cases[] = {
      {TQRUnit::MM, 12.5, 12.5},       {TQRUnit::Inches, 2, 50.8},   {TQRUnit::Pixels, 96, 25.4},
      {TQRUnit::Characters, 10, 25.4}, {TQRUnit::Native, 125, 12.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.unit));
    TQRPageSetup page;
    page.SetUnits(c.unit);
    page.SetTopMargin(c.value);
    page.SetColumnSpace(c.value);
    EXPECT_NEAR(page.TopMM(), c.mm, 1e-9);
    EXPECT_NEAR(page.ColumnSpaceMM(), c.mm, 1e-9);
    EXPECT_NEAR(page.TopMargin(), c.value, 1e-9);
    // Switching units shows the same length in the other unit.
    page.SetUnits(TQRUnit::MM);
    EXPECT_NEAR(page.TopMargin(), c.mm, 1e-9);
  }
  TQRPageSetup page;
  // The unit is changed before the paper is chosen, so the 215.9 by 279.4 mm of Letter must be
  // converted on reading and not taken for inches.
  page.SetUnits(TQRUnit::Inches);
  page.SetPaperSize(TQRPaperSize::Letter);
  EXPECT_NEAR(page.Width(), 8.5, 1e-9);
  EXPECT_NEAR(page.Length(), 11, 1e-9);
}

// Lengths are held between 0 and 10000 mm, so infinity stops at 10000 and 9999 passes unchanged.
// NaN needs handling of its own: it compares false with both bounds, so a plain clamp would let it
// through.
TEST(PageSetupTest, HostileValuesAreClamped) {
  struct Case {
    double set;
    double mm;
  };
  const Case cases[] = {{-1, 0}, {-1e300, 0}, {1e9, 10000}, {NAN, 0}, {INFINITY, 10000}, {9999, 9999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    TQRPageSetup page;
    page.SetBottomMargin(c.set);
    page.SetWidth(c.set);
    EXPECT_EQ(page.BottomMM(), c.mm);
    EXPECT_EQ(page.PaperMM().width(), c.mm);
  }
  // Column counts are held between 1 and 1000000, so code that divides by the count does not meet
  // 0.
  struct Columns {
    int set;
    int expected;
  };
  for (const Columns& c : {Columns{0, 1}, Columns{-5, 1}, Columns{3, 3}, Columns{2000000, 1000000}}) {
    TQRPageSetup page;
    page.SetColumns(c.set);
    EXPECT_EQ(page.Columns(), c.expected) << c.set;
  }
}

// ---- Replay

QImage Render(const TQRPage& page, QSize size, double scale) {
  QImage image(size, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it must be filled before a probe can expect white. The
  // caller has to enlarge the image along with the scale, since the two are passed separately.
  image.fill(Qt::white);
  QPainter painter(&image);
  page.Replay(painter, scale);
  return image;
}

// The weighted grey must be below 100 of 255. Black, pure red (87) and pure blue (39) count as
// dark; pure green (127), yellow and white do not.
bool IsDark(QRgb c) { return qGray(c) < 100; }

// Dark pixels inside `r` (image coordinates).
int DarkPixels(const QImage& image, const QRect& r) {
  int n = 0;
  // QRect's bottom and right are the last row and column inside it, hence the <=. The rectangle
  // must lie within the image, as pixel() needs valid coordinates.
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) n += IsDark(image.pixel(x, y)) ? 1 : 0;
  }
  return n;
}

// The rightmost column holding a dark pixel; -1 when none.
int RightmostDark(const QImage& image) {
  for (int x = image.width() - 1; x >= 0; --x) {
    for (int y = 0; y < image.height(); ++y) {
      if (IsDark(image.pixel(x, y))) return x;
    }
  }
  return -1;
}

// The family is named outright so that text sizes do not follow the desktop's default font. Qt
// substitutes another family where this one is not installed.
QFont TestFont(int points = 10) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSize(points);
  return font;
}

// Wrapping is off here. Tests that need wrapping, another font or a background change the returned
// run before adding it, since the page takes the run as it is at that moment.
TQRTextRun TextRun(QRectF rect, const QString& text, TAlignment alignment = TAlignment::taLeftJustify) {
  TQRTextRun run;
  run.Rect = rect;
  run.Text = text;
  run.Font = TestFont();
  run.Flags = TQRTextFlags{alignment, false};
  return run;
}

// The items lie apart on the page, so a probe sees one item only. Probes are given in page units
// and multiplied by the scale, which lets the same points serve both renderings.
TEST(PageReplayTest, EveryItemKindLandsWhereItBelongs) {
  TQRPage page(QSizeF(400, 300));
  TQRTextRun text = TextRun(QRectF(10, 10, 150, 30), QStringLiteral("WWWW"));
  text.Transparent = false;
  text.Background = vcl::clYellow;
  page.Add(text);
  page.Add(TQRLineItem{QPointF(10, 60), QPointF(390, 60), TQRPen{vcl::clRed, TPenStyle::psSolid, TPenMode::pmCopy, 3}});
  page.Add(TQRLineItem{QPointF(10, 70), QPointF(390, 70), TQRPen{vcl::clRed, TPenStyle::psClear, TPenMode::pmCopy, 3}});
  page.Add(TQRShapeItem{TQRShapeKind::Rectangle, QRectF(10, 100, 80, 60),
                        TQRPen{vcl::clBlack, TPenStyle::psSolid, TPenMode::pmCopy, 2},
                        TQRBrush{vcl::clBlue, TBrushStyle::bsSolid}, 0});
  page.Add(TQRShapeItem{TQRShapeKind::Ellipse, QRectF(110, 100, 80, 60),
                        TQRPen{vcl::clBlack, TPenStyle::psSolid, TPenMode::pmCopy, 1},
                        TQRBrush{vcl::clBlue, TBrushStyle::bsClear}, 0});
  QImage green(4, 4, QImage::Format_RGB32);
  green.fill(Qt::green);
  page.Add(TQRImageItem{QRectF(210, 100, 80, 60), green});

  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    const QImage img = Render(page, QSize(400, 300) * scale, scale);
    const auto at = [&](double x, double y) {
      return QColor(img.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale)));
    };
    // The run spans 10 to 160 by 10 to 40, and this point near its lower right corner is past the
    // four letters, so only the background can colour it.
    EXPECT_EQ(at(158, 38), QColor(Qt::yellow));  // the run's background
    EXPECT_GT(DarkPixels(img, QRect(QPoint(10, 10) * scale, QSize(150, 30) * scale)), 20);
    EXPECT_EQ(at(200, 60), QColor(Qt::red));
    EXPECT_EQ(at(200, 70), QColor(Qt::white));  // a clear pen draws nothing
    EXPECT_EQ(at(50, 130), QColor(Qt::blue));
    EXPECT_EQ(at(11, 101), QColor(Qt::black));  // the outline inside the rectangle
    // A pen of width 2 centred on the edge would cover 9 to 11 and blacken this pixel. It stays
    // white because the outline is drawn wholly inside the rectangle.
    EXPECT_EQ(at(9, 99), QColor(Qt::white));
    EXPECT_EQ(at(150, 130), QColor(Qt::white));  // a clear brush fills nothing
    // This is the ellipse's leftmost point. The half unit aims at the middle of the outline, which
    // is one unit wide: pixel 110 at scale 1 and pixel 221 at scale 2. Only darkness is asked for,
    // since a curved edge may be blended with the paper.
    EXPECT_TRUE(IsDark(at(110.5, 130).rgb()));
    EXPECT_EQ(at(250, 130), QColor(Qt::green));
  }
}

// Four narrow letters take up far less than the 200 units of the run, so each alignment has a
// strip that must hold ink and one that must stay blank.
TEST(PageReplayTest, TextIsAlignedAndClippedToItsRun) {
  struct Case {
    TAlignment alignment;
    QRect inked;  // where the glyphs must lie
    QRect blank;  // where none may be
  };
  const Case cases[] = {
      {TAlignment::taLeftJustify, QRect(0, 0, 60, 30), QRect(140, 0, 60, 30)},
      {TAlignment::taRightJustify, QRect(140, 0, 60, 30), QRect(0, 0, 60, 30)},
      {TAlignment::taCenter, QRect(70, 0, 60, 30), QRect(0, 0, 40, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.alignment));
    TQRPage page(QSizeF(200, 30));
    page.Add(TextRun(QRectF(0, 0, 200, 30), QStringLiteral("IIII"), c.alignment));
    const QImage img = Render(page, QSize(200, 30), 1);
    EXPECT_GT(DarkPixels(img, c.inked), 0);
    EXPECT_EQ(DarkPixels(img, c.blank), 0);
  }
  // A run wider than its rectangle is cut at its edges.
  TQRPage page(QSizeF(200, 60));
  // The rectangle ends at x 70 and y 18 and is lower than a line of text, so the run overflows to
  // the right and below. The blank checks start at 71 and 19, which leaves one pixel for a soft
  // edge.
  page.Add(TextRun(QRectF(20, 10, 50, 8), QStringLiteral("WWWWWWWWWWWWWWWWWWWW")));
  const QImage img = Render(page, QSize(200, 60), 1);
  EXPECT_GT(DarkPixels(img, QRect(20, 10, 50, 8)), 0);
  EXPECT_EQ(DarkPixels(img, QRect(71, 0, 129, 60)), 0);
  EXPECT_EQ(DarkPixels(img, QRect(0, 19, 200, 41)), 0);
}

// The leftmost column holding a dark pixel; -1 when none.
int LeftmostDark(const QImage& image) {
  for (int x = 0; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      if (IsDark(image.pixel(x, y))) return x;
    }
  }
  return -1;
}

// The width is measured once, without a scale, and the drawing runs at three. Dividing the found
// column by the scale brings it back to page units. Glyph advances rounded to whole pixels at each
// scale would add up over a line and break the agreement.
TEST(PageReplayTest, DrawingAgreesWithMeasuringAtEveryScale) {
  // Plain Latin, Cyrillic with digits, and letters that may form ligatures;
  // ink may stop short of the advance by a glyph's side bearing.
  const QString texts[] = {QStringLiteral("Measured line of text"), QStringLiteral("Итого по группе: 1 234,50"),
                           QStringLiteral("office fluffy affix")};
  for (const QString& text : texts) {
    const double width = TextRunWidth(TestFont(12), text);
    // A text shorter than 50 would let the tolerance of 3 hide a real error, and one longer than
    // 350 would come close to being clipped by the run's 400 units.
    ASSERT_GT(width, 50);
    ASSERT_LT(width, 350);
    for (const double scale : {1.0, 4.0, 12.5}) {
      SCOPED_TRACE(text.toStdString() + " at " + std::to_string(scale));
      const QSize size(static_cast<int>(400 * scale), static_cast<int>(40 * scale));
      TQRPage left(QSizeF(400, 40));
      TQRTextRun run = TextRun(QRectF(0, 0, 400, 40), text);
      run.Font = TestFont(12);
      left.Add(run);
      EXPECT_NEAR(RightmostDark(Render(left, size, scale)) / scale, width, 3.0);
      // Right-aligned, the text starts where the measured width says.
      TQRPage right(QSizeF(400, 40));
      run.Flags.Alignment = TAlignment::taRightJustify;
      right.Add(run);
      EXPECT_NEAR(LeftmostDark(Render(right, size, scale)) / scale, 400 - width, 3.0);
    }
  }
}

TEST(PageReplayTest, WrappedTextNeedsMoreLines) {
  const QFont font = TestFont();
  const TQRTextFlags wrap{TAlignment::taLeftJustify, true};
  const TQRTextFlags nowrap{TAlignment::taLeftJustify, false};
  // The height of a single letter serves as the unit, and the cases below expect whole multiples
  // of it.
  const double line = TextRunHeight(font, QStringLiteral("x"), 100, nowrap);
  ASSERT_GT(line, 10);
  struct Case {
    QString text;
    double width;
    TQRTextFlags flags;
    // Zero marks a case whose exact count depends on the font's glyph widths; it is only checked
    // for at least three lines.
    int lines;
  };
  const QString words = QStringLiteral("one two three four five six seven");
  double word = 0;  // the widest word
  // With one unit more than the widest word, every word fits but no two fit together, which gives
  // seven lines for the seven words.
  for (const QString& w : words.split(QLatin1Char(' '))) word = std::max(word, TextRunWidth(font, w));
  // A carriage return with its line feed is one break, so the text with both kinds gives 3 lines
  // and not 4, even without wrapping. The two rows around the exact width of "one two" show that
  // one unit less is enough to force a second line.
  const Case cases[] = {
      {words, 1000, wrap, 1},
      {words, 1000, nowrap, 1},
      {words, 10, nowrap, 1},
      {QStringLiteral("a\r\nb\nc"), 1000, nowrap, 3},
      {QStringLiteral("one two"), TextRunWidth(font, QStringLiteral("one two")) + 1, wrap, 1},
      {QStringLiteral("one two"), TextRunWidth(font, QStringLiteral("one two")) - 1, wrap, 2},
      {words, word + 1, wrap, 7},
      // A word longer than the line is broken.
      {QStringLiteral("abcdefghijklmnopqrstuvwxyz"), word, wrap, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString() + " at " + std::to_string(c.width));
    const double h = TextRunHeight(font, c.text, c.width, c.flags);
    if (c.lines > 0) {
      EXPECT_NEAR(h, line * c.lines, 1e-6);
    } else {
      EXPECT_GE(h, line * 3);
    }
  }
  // The width of a text with several lines is that of its widest line, not the sum.
  EXPECT_NEAR(TextRunWidth(font, QStringLiteral("ab\nabcdef")), TextRunWidth(font, QStringLiteral("abcdef")), 1e-9);
}

// At zero width no character fits, yet each line must still take one, or wrapping would never
// advance. The lengths are chosen so that measuring the rest of the text again for every line
// would take far too long.
TEST(PageReplayTest, HugeTextsWrapWithoutHanging) {
  const QFont font = TestFont();
  const TQRTextFlags wrap{TAlignment::taLeftJustify, true};
  const double line = TextRunHeight(font, QStringLiteral("x"), 100, wrap);
  // One character per line at no width; a long paragraph on one endless line.
  EXPECT_NEAR(TextRunHeight(font, QString(200000, QLatin1Char('x')), 0, wrap), line * 200000, 1e-3);
  EXPECT_NEAR(TextRunHeight(font, QStringLiteral("word ").repeated(100000), 1e9, wrap), line, 1e-6);
  // Every ordering comparison with NaN is false, so a loop that waits for the text to fit must not
  // rely on one to end.
  EXPECT_NEAR(TextRunHeight(font, QStringLiteral("x"), NAN, wrap), line, 1e-6);
}

// Items a damaged page file can hold (any finite number is read back)
// replay in bounded time and leave the paper blank where they cannot land.
TEST(PageReplayTest, HostileItemsReplayWithoutCrashOrHang) {
  const double huge = 1e300;
  // Dashes are the costly case: one every few units along 1e15 units would take practically
  // forever, so a line has to be cut to the paper before it is stroked.
  const TQRPen dashed{vcl::clBlack, TPenStyle::psDash, TPenMode::pmCopy, 1};
  // With the largest int as pen width, any int arithmetic that adds to it or scales it would
  // overflow.
  const TQRPen thick{vcl::clBlack, TPenStyle::psDot, TPenMode::pmCopy, std::numeric_limits<int>::max()};
  const TQRBrush solid{vcl::clBlack, TBrushStyle::bsCross};
  TQRTextRun wrapped = TextRun(QRectF(-huge, -huge, huge, huge), QStringLiteral("word ").repeated(20000));
  // The run reaches from -1e300 to 0, so it only touches the page's corner, and its 20000 words
  // must not cost time line by line for nothing.
  wrapped.Flags.WordWrap = true;
  const TQRPageItem items[] = {
      TQRLineItem{QPointF(-huge, 5), QPointF(huge, 5), dashed},
      TQRLineItem{QPointF(0, 0), QPointF(1e15, 1e15), dashed},
      TQRLineItem{QPointF(0, 0), QPointF(50, 50), thick},
      TQRShapeItem{TQRShapeKind::Ellipse, QRectF(-huge, -huge, huge, huge), dashed, solid, 0},
      TQRShapeItem{TQRShapeKind::RoundRect, QRectF(0, 0, huge, huge), thick, solid, 0.5},
      TQRShapeItem{TQRShapeKind::Rectangle, QRectF(0, 0, 1e15, 1e15), dashed, solid, 0},
      TextRun(QRectF(huge, huge, huge, huge), QStringLiteral("far away")),
      wrapped,
      TQRImageItem{QRectF(-huge, 0, huge, huge), QImage(2, 2, QImage::Format_RGB32)},
  };
  for (size_t i = 0; i < std::size(items); ++i) {
    SCOPED_TRACE(i);
    // Each item gets a page of its own, so the traced index names the one that fails. The image is
    // dropped, because returning at all is what is checked.
    TQRPage page(QSizeF(100, 100));
    page.Add(items[i]);
    (void)Render(page, QSize(100, 100), 1);
  }
}

// Text() takes the runs in the order they were added, ends each with a line feed and passes over
// the line item between them. The second argument of Contains asks for matching case; without it
// the search must fold Cyrillic letters as well as Latin ones.
TEST(PageTest, TextAndSearch) {
  TQRPage page(QSizeF(100, 100));
  page.Add(TextRun(QRectF(0, 0, 10, 10), QStringLiteral("Итого")));
  page.Add(TQRLineItem{});
  page.Add(TextRun(QRectF(0, 0, 10, 10), QStringLiteral("Total 42")));
  EXPECT_EQ(page.Text(), QStringLiteral("Итого\nTotal 42\n"));
  EXPECT_TRUE(page.Contains(QStringLiteral("итого"), false));
  EXPECT_FALSE(page.Contains(QStringLiteral("итого"), true));
  EXPECT_TRUE(page.Contains(QStringLiteral("al 4"), true));
  EXPECT_FALSE(page.Contains(QStringLiteral("43"), false));
}

// The lines come in the order top, bottom, left, right. Each is moved inwards by half its width of
// 4: the rectangle spans 10 to 110 and 20 to 70, so the lines run at y 22 and 68 and at x 12 and
// 108. Centred on the edge they would stick out by 2.
TEST(PageTest, FrameLinesLieInsideTheRectangle) {
  TQRPage page;
  AddFrameLines(page, QRectF(10, 20, 100, 50), TQRFrame{vcl::clRed, true, true, true, true, 4, TPenStyle::psDash});
  ASSERT_EQ(page.Items().size(), 4u);
  const auto line = [&](size_t i) { return std::get<TQRLineItem>(page.Items()[i]); };
  EXPECT_EQ(line(0).From, QPointF(10, 22));  // top
  EXPECT_EQ(line(1).From, QPointF(10, 68));  // bottom
  EXPECT_EQ(line(2).From, QPointF(12, 20));  // left
  EXPECT_EQ(line(3).To, QPointF(108, 70));   // right
  EXPECT_EQ(line(0).Pen, (TQRPen{vcl::clRed, TPenStyle::psDash, TPenMode::pmCopy, 4}));

  TQRPage none;
  // A default frame and one with a clear pen add no items at all, rather than items that draw
  // nothing.
  AddFrameLines(none, QRectF(0, 0, 10, 10), TQRFrame{});
  AddFrameLines(none, QRectF(0, 0, 10, 10), TQRFrame{vcl::clRed, true, true, true, true, 1, TPenStyle::psClear});
  EXPECT_TRUE(none.Items().empty());
}

// ---- Element items

TEST(ElementItemsTest, ShapesEmitTheirGeometry) {
  // The rectangle spans x 10 to 50 and y 20 to 50, so the middle lines fall on x 30 and y 35. The
  // paired lines lie half the pen's width of 2 inside the edges, at 21 and 49 or 11 and 49, while
  // the diagonals run from corner to corner.
  const QRectF r(10, 20, 40, 30);
  using Line = std::pair<QPointF, QPointF>;
  struct Case {
    TQRShapeType type;
    // A value means the type gives one shape item; an empty optional means it gives the listed
    // lines instead.
    std::optional<TQRShapeKind> kind;
    std::vector<Line> lines;
  };
  const Case cases[] = {
      {TQRShapeType::qrsRectangle, TQRShapeKind::Rectangle, {}},
      {TQRShapeType::qrsCircle, TQRShapeKind::Ellipse, {}},
      {TQRShapeType::qrsRoundRect, TQRShapeKind::RoundRect, {}},
      {TQRShapeType::qrsVertLine, std::nullopt, {{QPointF(30, 20), QPointF(30, 50)}}},
      {TQRShapeType::qrsHorLine, std::nullopt, {{QPointF(10, 35), QPointF(50, 35)}}},
      {TQRShapeType::qrsTopAndBottom,
       std::nullopt,
       {{QPointF(10, 21), QPointF(50, 21)}, {QPointF(10, 49), QPointF(50, 49)}}},
      {TQRShapeType::qrsRightAndLeft,
       std::nullopt,
       {{QPointF(11, 20), QPointF(11, 50)}, {QPointF(49, 20), QPointF(49, 50)}}},
      {TQRShapeType::qrsLeftDiagonal, std::nullopt, {{QPointF(10, 20), QPointF(50, 50)}}},
      {TQRShapeType::qrsRightDiagonal, std::nullopt, {{QPointF(50, 20), QPointF(10, 50)}}},
  };
  TQRShape shape(nullptr);
  const TQRPen pen{vcl::clRed, TPenStyle::psSolid, TPenMode::pmCopy, 2};
  shape.SetPen(pen);
  shape.SetRoundFactor(0.3);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    shape.SetShape(c.type);
    TQRPage page;
    shape.AddItems(page, r, QString());
    if (c.kind) {
      ASSERT_EQ(page.Items().size(), 1u);
      const auto& item = std::get<TQRShapeItem>(page.Items()[0]);
      EXPECT_EQ(item.Kind, *c.kind);
      EXPECT_EQ(item.Rect, r);
      EXPECT_EQ(item.Pen, pen);
      // The factor 0.3 stays set on the shape through all cases, yet only the RoundRect item may
      // carry it; the other kinds must report 0.
      EXPECT_EQ(item.RoundFactor, c.kind == TQRShapeKind::RoundRect ? 0.3 : 0.0);
    } else {
      ASSERT_EQ(page.Items().size(), c.lines.size());
      for (size_t i = 0; i < c.lines.size(); ++i) {
        const auto& item = std::get<TQRLineItem>(page.Items()[i]);
        EXPECT_EQ(Line(item.From, item.To), c.lines[i]);
        EXPECT_EQ(item.Pen, pen);
      }
    }
  }
}

// Items are painted in the order they were added, so the background has to come first, then the
// text, then the frame, or the later parts would be covered.
TEST(ElementItemsTest, LabelAndPictureItems) {
  TQRLabel label(nullptr);
  vcl::TFont font;
  font.font = TestFont(14);
  font.color = vcl::clNavy;
  label.SetFont(font);
  label.SetAlignment(TAlignment::taCenter);
  label.SetWordWrap(true);
  label.SetFrame(TQRFrame{vcl::clBlack, true, false, false, false, 1, TPenStyle::psSolid});
  const QRectF r(5, 5, 80, 20);
  TQRPage opaque;
  label.AddItems(opaque, r, QStringLiteral("Caption"));
  ASSERT_EQ(opaque.Items().size(), 3u);  // background, text, frame top
  EXPECT_EQ(std::get<TQRShapeItem>(opaque.Items()[0]).Brush, (TQRBrush{vcl::clWhite, TBrushStyle::bsSolid}));
  const auto& run = std::get<TQRTextRun>(opaque.Items()[1]);
  EXPECT_EQ(run.Rect, r);
  EXPECT_EQ(run.Font, font.font);
  EXPECT_EQ(run.FontColor, vcl::clNavy);
  EXPECT_EQ(run.Flags, (TQRTextFlags{TAlignment::taCenter, true}));
  EXPECT_TRUE(std::holds_alternative<TQRLineItem>(opaque.Items()[2]));
  label.SetTransparent(true);
  TQRPage clear;
  label.AddItems(clear, r, QString());
  // A transparent label adds no background and an empty text adds no run, which leaves the top
  // line of the frame.
  EXPECT_EQ(clear.Items().size(), 1u);  // the frame alone

  struct Case {
    TQRPictureOptions options;
    QRectF target;
    QSize image;
  };
  // The first option stretches the target to the element while the image keeps its own 20 by 10
  // pixels, so scaling is left to the drawing. The second centres it: (100 - 20) / 2 is 40 and (50
  // - 10) / 2 is 20. With neither, the picture sits unscaled at the top left.
  const Case cases[] = {
      {TQRPictureOptions{true, false, false}, QRectF(0, 0, 100, 50), QSize(20, 10)},
      {TQRPictureOptions{false, false, false}, QRectF(0, 0, 20, 10), QSize(20, 10)},
      {TQRPictureOptions{false, true, false}, QRectF(40, 20, 20, 10), QSize(20, 10)},
  };
  QImage picture(20, 10, QImage::Format_RGB32);
  picture.fill(Qt::red);
  for (const Case& c : cases) {
    TQRPage page;
    AddPictureItems(page, QRectF(0, 0, 100, 50), picture, c.options);
    ASSERT_EQ(page.Items().size(), 1u);
    const auto& item = std::get<TQRImageItem>(page.Items()[0]);
    EXPECT_EQ(item.Rect, c.target);
    EXPECT_EQ(item.Image.size(), c.image);
  }
  // A picture larger than the element is cut to it.
  TQRPage cut;
  AddPictureItems(cut, QRectF(0, 0, 8, 6), picture, TQRPictureOptions{});
  ASSERT_EQ(cut.Items().size(), 1u);
  EXPECT_EQ(std::get<TQRImageItem>(cut.Items()[0]).Image.size(), QSize(8, 6));

  TQRImage image(nullptr);
  // The third option makes the element take the picture's size. It is set first, so the new bounds
  // follow from SetPicture alone.
  image.SetOptions(TQRPictureOptions{false, false, true});
  image.SetPicture(picture);
  EXPECT_EQ(image.BoundsRect().size(), QSize(20, 10));
}

// ---- Design

TEST(ReportDesignTest, DesignScreenshotShowsBandsAndElements) {
  // Builds a small design with two bands and checks two things by pixel, the label's ink and the
  // circle's colour. The ruler, the frame and the disabled label can only be judged in the saved
  // picture.
  vcl::TForm form(nullptr);
  auto* report = new TQuickRep(&form);
  report->SetParent(&form);
  auto* data = new db::TClientDataSet(&form);
  data->SetName(QStringLiteral("Orders"));
  report->SetDataSet(data);
  report->Page().SetPaperSize(TQRPaperSize::A5);
  report->Page().SetRuler(true);

  auto* title = new TQRBand(&form);
  title->SetName(QStringLiteral("TitleBand"));
  title->SetBandType(TQRBandType::rbTitle);
  title->SetHeight(40);
  title->SetParent(report);
  auto* label = new TQRLabel(&form);
  label->SetParent(title);
  label->SetCaption(QStringLiteral("Orders by date"));
  label->SetLeft(20);
  label->SetTop(10);

  auto* detail = new TQRBand(&form);
  detail->SetBandType(TQRBandType::rbDetail);
  detail->SetHeight(30);
  detail->SetParent(report);
  auto* field = new TQRDBText(&form);
  field->SetParent(detail);
  field->SetDataSet(data);
  // The dataset is named but never opened and has no field AMOUNT, so the design view must draw
  // this element without reading data.
  field->SetDataField(QStringLiteral("AMOUNT"));
  field->SetBounds(20, 5, 100, 17);
  field->SetFrame(TQRFrame{vcl::clBlack, true, true, true, true, 1, TPenStyle::psSolid});
  auto* shape = new TQRShape(&form);
  shape->SetParent(detail);
  shape->SetShape(TQRShapeType::qrsCircle);
  shape->SetBrush(TQRBrush{vcl::clSkyBlue, TBrushStyle::bsSolid});
  shape->SetBounds(200, 2, 26, 26);
  auto* off = new TQRLabel(&form);
  off->SetParent(detail);
  off->SetCaption(QStringLiteral("disabled"));
  off->SetLeft(300);
  off->SetTop(5);
  off->SetEnabled(false);

  // Arranging places the bands at zoom 100 and the zoom then scales the widgets, so from here on
  // geometry() is in the same zoomed pixels as the shot.
  report->ArrangeBands();
  report->SetZoom(150);
  form.resize(report->size());
  const QImage shot = report->grab().toImage();
  // The probes below use widget coordinates as image coordinates, which holds only while both
  // sizes are equal. A device pixel ratio other than 1 would stop the test here.
  ASSERT_EQ(shot.size(), report->size());
  // The label's caption is inked inside the label, the circle's fill shows.
  const QRect caption = label->geometry().translated(title->pos());
  // A label's geometry is relative to its band, so the band's position is added to get report
  // coordinates. The circle below is located in the same way.
  EXPECT_GT(DarkPixels(shot, caption), 20);
  const QPoint centre = shape->geometry().translated(detail->pos()).center();
  EXPECT_EQ(QColor(shot.pixel(centre)), vcl::ColorToQColor(vcl::clSkyBlue));

  // mkpath creates missing parent directories and also succeeds when the path exists, so repeated
  // runs pass. The directory must be a string literal macro, since it is joined to the file name
  // at compile time.
  QDir().mkpath(QStringLiteral(TABULON_SCREENSHOT_DIR));
  EXPECT_TRUE(shot.save(QStringLiteral(TABULON_SCREENSHOT_DIR "/report_design.png")));
}

}  // namespace
}  // namespace tabulon::report
