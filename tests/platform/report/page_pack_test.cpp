// Page packing: seeded random pages of every item kind come back equal
// after a round trip, runs share an interned font table, and damaged or
// hostile packed bytes (truncated, flipped, false lengths and counts, out of
// range indexes and enumerations) are refused without a crash.
#include <QImage>
#include <QString>

#include <gtest/gtest.h>
#include <zlib.h>

#include <bit>
#include <random>
#include <string>

#include "platform/report/qr_page_codec.h"
#include "platform/report/qr_printer.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::report {
namespace {

// ---- Random pages.

class PageMaker {
 public:
  explicit PageMaker(uint32_t seed) : rng_(seed) {}

  TQRPage Make(int items) {
    TQRPage page(QSizeF(Coord(), Coord()));
    for (int i = 0; i < items; ++i) {
      switch (Int(0, 3)) {
        case 0: page.Add(Run()); break;
        case 1: page.Add(TQRLineItem{QPointF(Coord(), Coord()), QPointF(Coord(), Coord()), Pen()}); break;
        case 2:
          page.Add(TQRShapeItem{static_cast<TQRShapeKind>(Int(0, 2)), Rect(), Pen(),
                                TQRBrush{Color(), static_cast<TBrushStyle>(Int(0, 7))}, Coord()});
          break;
        default: page.Add(TQRImageItem{Rect(), Picture()}); break;
      }
    }
    return page;
  }

 private:
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  // Whole 1/64 steps (stored short), arbitrary doubles and negatives.
  double Coord() {
    if (Int(0, 1) == 0) return Int(-20000, 200000) / 64.0;
    return std::uniform_real_distribution<double>(-1e4, 1e6)(rng_);
  }
  QRectF Rect() { return {Coord(), Coord(), Coord(), Coord()}; }
  TColor Color() {
    static const TColor kColors[] = {vcl::clBlack, vcl::clRed,          vcl::clWhite,
                                     vcl::clNone,  vcl::SystemColor(5), static_cast<TColor>(0x7FFFFFFF)};
    return kColors[Int(0, std::size(kColors) - 1)];
  }
  TQRPen Pen() { return {Color(), static_cast<TPenStyle>(Int(0, 6)), static_cast<TPenMode>(Int(0, 15)), Int(-3, 40)}; }
  QFont Font() {
    static const char* const kFamilies[] = {"DejaVu Sans", "Liberation Serif", "Шрифт"};
    QFont font(QString::fromUtf8(kFamilies[Int(0, 2)]));
    font.setPointSizeF(Int(12, 96) / 4.0);
    font.setWeight(Int(0, 1) ? QFont::Bold : QFont::Normal);
    font.setItalic(Int(0, 1));
    font.setUnderline(Int(0, 1));
    font.setStrikeOut(Int(0, 1));
    return font;
  }
  QString Text() {
    static const char* const kTexts[] = {"", "Итого по группе", "a\tb\nc", "Total 1 250,00", "ЁЖЯ ёжя"};
    QString text = QString::fromUtf8(kTexts[Int(0, 4)]);
    if (Int(0, 5) == 0) text += QChar(0xD800);  // a lone surrogate stays as it is
    return text;
  }
  TQRTextRun Run() {
    TQRTextRun run;
    run.Rect = Rect();
    run.Text = Text();
    run.Font = Font();
    run.FontColor = Color();
    run.Flags = TQRTextFlags{static_cast<TAlignment>(Int(0, 2)), Int(0, 1) == 1};
    run.Transparent = Int(0, 1);
    run.Background = Color();
    return run;
  }
  QImage Picture() {
    if (Int(0, 3) == 0) return {};
    QImage image(Int(1, 9), Int(1, 9), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, static_cast<uint32_t>(rng_()));
    }
    return image;
  }

  std::mt19937 rng_;
};

void ExpectSameFont(const QFont& a, const QFont& b) {
  EXPECT_EQ(a.family(), b.family());
  EXPECT_EQ(a.pointSizeF(), b.pointSizeF());
  EXPECT_EQ(a.weight(), b.weight());
  EXPECT_EQ(a.italic(), b.italic());
  EXPECT_EQ(a.underline(), b.underline());
  EXPECT_EQ(a.strikeOut(), b.strikeOut());
}

void ExpectSameItem(const TQRPageItem& a, const TQRPageItem& b) {
  ASSERT_EQ(a.index(), b.index());
  if (const auto* x = std::get_if<TQRTextRun>(&a)) {
    const auto& y = std::get<TQRTextRun>(b);
    EXPECT_EQ(x->Rect, y.Rect);
    EXPECT_EQ(x->Text, y.Text);
    ExpectSameFont(x->Font, y.Font);
    EXPECT_EQ(x->FontColor, y.FontColor);
    EXPECT_EQ(x->Flags, y.Flags);
    EXPECT_EQ(x->Transparent, y.Transparent);
    EXPECT_EQ(x->Background, y.Background);
  } else if (const auto* x = std::get_if<TQRLineItem>(&a)) {
    const auto& y = std::get<TQRLineItem>(b);
    EXPECT_EQ(x->From, y.From);
    EXPECT_EQ(x->To, y.To);
    EXPECT_EQ(x->Pen, y.Pen);
  } else if (const auto* x = std::get_if<TQRShapeItem>(&a)) {
    const auto& y = std::get<TQRShapeItem>(b);
    EXPECT_EQ(x->Kind, y.Kind);
    EXPECT_EQ(x->Rect, y.Rect);
    EXPECT_EQ(x->Pen, y.Pen);
    EXPECT_EQ(x->Brush, y.Brush);
    EXPECT_EQ(x->RoundFactor, y.RoundFactor);
  } else {
    const auto& p = std::get<TQRImageItem>(a);
    const auto& q = std::get<TQRImageItem>(b);
    EXPECT_EQ(p.Rect, q.Rect);
    EXPECT_EQ(p.Image.isNull(), q.Image.isNull());
    if (!p.Image.isNull()) {
      EXPECT_EQ(p.Image.convertToFormat(QImage::Format_ARGB32), q.Image.convertToFormat(QImage::Format_ARGB32));
    }
  }
}

TEST(PagePackTest, RandomPagesComeBackEqual) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    const TQRPage page = PageMaker(seed).Make(static_cast<int>(seed % 7) * 9);
    TQRPage back;
    ASSERT_TRUE(UnpackPage(PackPage(page), &back));
    EXPECT_EQ(back.Size(), page.Size());
    ASSERT_EQ(back.Items().size(), page.Items().size());
    for (size_t i = 0; i < page.Items().size(); ++i) ExpectSameItem(page.Items()[i], back.Items()[i]);
  }
}

TEST(PagePackTest, NumbersThatAreNotFiniteAreStoredAsZero) {
  TQRPage page(QSizeF(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()));
  page.Add(TQRLineItem{QPointF(-std::numeric_limits<double>::infinity(), 1.5), QPointF(2, 3), TQRPen{}});
  TQRPage back;
  ASSERT_TRUE(UnpackPage(PackPage(page), &back));
  EXPECT_EQ(back.Size(), QSizeF(0, 0));
  EXPECT_EQ(std::get<TQRLineItem>(back.Items()[0]).From, QPointF(0, 1.5));
}

// A long page of runs in two fonts keeps one table entry per font, and the
// packed page stays a small share of its text.
TEST(PagePackTest, RunsShareTheFontTable) {
  TQRPage page(QSizeF(794, 1123));
  const QFont fonts[] = {QFont(QStringLiteral("DejaVu Sans"), 9), QFont(QStringLiteral("DejaVu Sans"), 9, QFont::Bold)};
  for (int i = 0; i < 700; ++i) {
    TQRTextRun run;
    run.Rect = QRectF((i % 10) * 75.0, (i / 10) * 15.0, 75, 15);
    run.Text = QStringLiteral("Строка %1").arg(i);
    run.Font = fonts[i % 2];
    page.Add(run);
  }
  const QByteArray packed = PackPage(page);
  page_codec::Page neutral;
  ASSERT_TRUE(page_codec::Decode(std::string_view(packed.constData(), size_t(packed.size())), &neutral));
  EXPECT_EQ(neutral.fonts.size(), 2u);
  EXPECT_LT(packed.size(), 700 * 12);
}

// ---- Damaged data.

TEST(PagePackTest, EveryTruncationAndEveryFlippedByteIsRefused) {
  const QByteArray packed = PackPage(PageMaker(7).Make(30));
  TQRPage back;
  for (qsizetype n = 0; n < packed.size(); ++n) {
    EXPECT_FALSE(UnpackPage(packed.left(n), &back)) << "prefix " << n;
  }
  for (qsizetype i = 0; i < packed.size(); ++i) {
    QByteArray damaged = packed;
    damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    EXPECT_FALSE(UnpackPage(damaged, &back)) << "byte " << i;
  }
  EXPECT_FALSE(UnpackPage(packed + QByteArray(1, '\0'), &back));
}

// Hand-made bodies in the stored form.
class Body {
 public:
  Body& Byte(uint8_t b) {
    bytes_.push_back(static_cast<char>(b));
    return *this;
  }
  Body& Varint(uint64_t v) {
    for (; v >= 0x80; v >>= 7) Byte(static_cast<uint8_t>(v | 0x80));
    return Byte(static_cast<uint8_t>(v));
  }
  // A whole number of pixels.
  Body& Whole(int64_t n) {
    const int64_t steps = n * 64;
    return Varint(((static_cast<uint64_t>(steps) << 1) ^ static_cast<uint64_t>(steps >> 63)) << 1);
  }
  // A raw double after `tag` (1 is the only tag for one).
  Body& Raw(double v, uint64_t tag = 1) {
    Varint(tag);
    const auto bits = std::bit_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(bits >> (8 * i)));
    return *this;
  }
  Body& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Body& Append(const std::string& s) {
    bytes_ += s;
    return *this;
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The packed page of `body`, its header stating `stated` bytes (the real
// size when negative).
QByteArray Packed(const std::string& body, int64_t stated = -1, uint8_t version = page_codec::kVersion) {
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  std::string stream(size, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(body.data()),
                     static_cast<uLong>(body.size())),
            Z_OK);
  stream.resize(size);
  const auto length = static_cast<uint32_t>(stated < 0 ? body.size() : stated);
  std::string out("QRPG");
  out.push_back(static_cast<char>(version));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(length >> (8 * i)));
  out += stream;
  return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

// Page 100 x 50, one font "A" 10 pt, colours {0}, and then `items`.
Body PageWith(uint64_t item_count) {
  Body b;
  b.Whole(100).Whole(50).Varint(1).Varint(1).Byte('A').Byte(0).Whole(10).Varint(400).Byte(0);
  b.Varint(1).U32(0).Varint(item_count);
  return b;
}

// A text run with `text_units` stated, font `font`, flags `flags`.
Body& TextRun(Body& b, uint64_t text_units, uint64_t font, uint8_t flags) {
  b.Byte(1).Whole(1).Whole(2).Whole(3).Whole(4).Varint(text_units);
  for (uint64_t i = 0; i < std::min<uint64_t>(text_units, 2); ++i) b.Byte('x').Byte(0);
  return b.Varint(font).Varint(0).Byte(flags).Varint(0);
}

TEST(PagePackTest, HandMadeBodies) {
  struct Case {
    const char* what;
    QByteArray packed;
    bool valid;
  };
  Body one_run = PageWith(1);
  TextRun(one_run, 2, 0, 0x0A);
  Body two_stated_one_there = PageWith(2);
  TextRun(two_stated_one_there, 2, 0, 0x0A);
  Body huge_text = PageWith(1);
  TextRun(huge_text, uint64_t{1} << 40, 0, 0);
  Body bad_font = PageWith(1);
  TextRun(bad_font, 2, 1, 0);
  Body bad_alignment = PageWith(1);
  TextRun(bad_alignment, 2, 0, 3);
  Body bad_flags = PageWith(1);
  TextRun(bad_flags, 2, 0, 0x10);
  Body line_bad_colour = PageWith(1);
  line_bad_colour.Byte(2).Whole(0).Whole(0).Whole(5).Whole(5).Varint(1).Byte(0).Byte(4).Varint(2);
  Body line_bad_style = PageWith(1);
  line_bad_style.Byte(2).Whole(0).Whole(0).Whole(5).Whole(5).Varint(0).Byte(7).Byte(4).Varint(2);
  Body line_wide_pen = PageWith(1);
  line_wide_pen.Byte(2).Whole(0).Whole(0).Whole(5).Whole(5).Varint(0).Byte(0).Byte(4).Varint(uint64_t{1} << 33);
  Body shape_bad_kind = PageWith(1);
  shape_bad_kind.Byte(3).Byte(3).Whole(0).Whole(0).Whole(5).Whole(5).Varint(0).Byte(0).Byte(4).Varint(2);
  shape_bad_kind.Varint(0).Byte(0).Whole(0);
  Body shape_bad_brush = PageWith(1);
  shape_bad_brush.Byte(3).Byte(2).Whole(0).Whole(0).Whole(5).Whole(5).Varint(0).Byte(0).Byte(4).Varint(2);
  shape_bad_brush.Varint(0).Byte(8).Whole(0);
  Body huge_image = PageWith(1);
  huge_image.Byte(4).Whole(0).Whole(0).Whole(5).Whole(5).Varint(uint64_t{1} << 50);
  Body unknown_kind = PageWith(1);
  unknown_kind.Byte(5).Whole(0).Whole(0).Whole(5).Whole(5).Varint(0);
  Body nan_coordinate = Body().Raw(std::numeric_limits<double>::quiet_NaN()).Whole(50).Varint(0).Varint(0).Varint(0);
  Body odd_tag = Body().Raw(1.0, 3).Whole(50).Varint(0).Varint(0).Varint(0);
  Body overlong_varint = Body().Whole(100).Whole(50);
  for (int i = 0; i < 10; ++i) overlong_varint.Byte(0xFF);
  overlong_varint.Byte(0x01).Varint(0).Varint(0);
  Body weight_zero = Body().Whole(1).Whole(1).Varint(1).Varint(0).Whole(10).Varint(0).Byte(0);
  weight_zero.Varint(0).Varint(0);
  Body negative_point_size = Body().Whole(1).Whole(1).Varint(1).Varint(0).Whole(-10).Varint(400).Byte(0);
  negative_point_size.Varint(0).Varint(0);
  const std::string empty_page = Body().Whole(1).Whole(1).Varint(0).Varint(0).Varint(0).Bytes();
  const std::string raw_page = Body().Raw(1.0).Raw(0.1).Varint(0).Varint(0).Varint(0).Bytes();

  const Case cases[] = {
      {"an empty page", Packed(empty_page), true},
      {"one run", Packed(one_run.Bytes()), true},
      {"raw doubles", Packed(raw_page), true},
      {"font count 2^40", Packed(Body().Whole(1).Whole(1).Varint(uint64_t{1} << 40).Bytes()), false},
      {"colour count 2^40", Packed(Body().Whole(1).Whole(1).Varint(0).Varint(uint64_t{1} << 40).Bytes()), false},
      {"item count 2^40", Packed(PageWith(uint64_t{1} << 40).Bytes()), false},
      {"item count one too many", Packed(two_stated_one_there.Bytes()), false},
      {"text length 2^40", Packed(huge_text.Bytes()), false},
      {"font index past the table", Packed(bad_font.Bytes()), false},
      {"alignment 3", Packed(bad_alignment.Bytes()), false},
      {"unknown text flag", Packed(bad_flags.Bytes()), false},
      {"colour index past the table", Packed(line_bad_colour.Bytes()), false},
      {"pen style 7", Packed(line_bad_style.Bytes()), false},
      {"pen width beyond 32 bits", Packed(line_wide_pen.Bytes()), false},
      {"shape kind 3", Packed(shape_bad_kind.Bytes()), false},
      {"brush style 8", Packed(shape_bad_brush.Bytes()), false},
      {"image length 2^50", Packed(huge_image.Bytes()), false},
      {"item kind 5", Packed(unknown_kind.Bytes()), false},
      {"not a number", Packed(nan_coordinate.Bytes()), false},
      {"odd coordinate tag", Packed(odd_tag.Bytes()), false},
      {"varint past 64 bits", Packed(overlong_varint.Bytes()), false},
      {"font weight 0", Packed(weight_zero.Bytes()), false},
      {"negative point size", Packed(negative_point_size.Bytes()), false},
      {"bytes after the items", Packed(empty_page + "x"), false},
      {"length stated too long", Packed(empty_page, int64_t(empty_page.size()) + 1), false},
      {"length stated too short", Packed(empty_page, int64_t(empty_page.size()) - 1), false},
      {"length 4 GiB", Packed(empty_page, 0xFFFFFFFF), false},
      {"version 2", Packed(empty_page, -1, 2), false},
      {"wrong magic", QByteArray("QRPX") + Packed(empty_page).mid(4), false},
      {"no stream", Packed(empty_page).left(int(page_codec::kHeaderSize)), false},
  };
  for (const Case& c : cases) {
    TQRPage page;
    EXPECT_EQ(UnpackPage(c.packed, &page), c.valid) << c.what;
  }
  TQRPage page;
  ASSERT_TRUE(UnpackPage(Packed(one_run.Bytes()), &page));
  EXPECT_EQ(page.Size(), QSizeF(100, 50));
  const auto& run = std::get<TQRTextRun>(page.Items().at(0));
  EXPECT_EQ(run.Rect, QRectF(1, 2, 3, 4));
  EXPECT_EQ(run.Text, QStringLiteral("xx"));
  EXPECT_EQ(run.Font.family(), QStringLiteral("A"));
  EXPECT_EQ(run.Flags, (TQRTextFlags{TAlignment::taCenter, false}));
  EXPECT_TRUE(run.Transparent);
}

// A packed picture Qt cannot read leaves the image empty; the page holds.
TEST(PagePackTest, UnreadablePictureBecomesEmpty) {
  Body b = PageWith(1);
  b.Byte(4).Whole(0).Whole(0).Whole(5).Whole(5).Varint(4).Append("\x89PNX");
  TQRPage page;
  ASSERT_TRUE(UnpackPage(Packed(b.Bytes()), &page));
  EXPECT_TRUE(std::get<TQRImageItem>(page.Items().at(0)).Image.isNull());
}

}  // namespace
}  // namespace tabulon::report
