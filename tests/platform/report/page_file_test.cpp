// Page files: seeded random page sets saved and loaded back equal through
// files and streams, and damaged files (cut short, wrong magic, version or
// codes, a corrupt page, a wrong end record, trailing bytes) refused with a
// message naming the place while the printer object stays as it was.
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "platform/report/qr_page_codec.h"
#include "platform/report/qr_page_file.h"
#include "platform/report/qr_printer.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::report {
namespace {

namespace pc = page_codec;

// ---- Random page sets.

class RandomPages {
 public:
  explicit RandomPages(uint32_t seed) : rng_(seed) {}

  pc::Page Make() {
    pc::Page page;
    page.width = Coord();
    page.height = Coord();
    const int fonts = Int(0, 3);
    for (int i = 0; i < fonts; ++i) {
      page.fonts.push_back(pc::Font{Int(0, 1) ? u"DejaVu Sans" : u"Шрифт Ёж", Int(0, 80) / 4.0,
                                    static_cast<uint16_t>(Int(1, 1000)), Int(0, 1) == 1, Int(0, 1) == 1,
                                    Int(0, 1) == 1});
    }
    const int items = Int(0, 40);
    for (int i = 0; i < items; ++i) {
      switch (Int(fonts > 0 ? 0 : 1, 3)) {
        case 0:
          page.items.push_back(pc::TextRun{Rect(), Text(), static_cast<uint32_t>(Int(0, fonts - 1)), Color(),
                                           static_cast<uint8_t>(Int(0, pc::kMaxAlignment)), Int(0, 1) == 1,
                                           Int(0, 1) == 1, Color()});
          break;
        case 1: page.items.push_back(pc::Line{Coord(), Coord(), Coord(), Coord(), Pen()}); break;
        case 2:
          page.items.push_back(pc::Shape{static_cast<uint8_t>(Int(0, pc::kMaxShapeKind)), Rect(), Pen(),
                                         pc::Brush{Color(), static_cast<uint8_t>(Int(0, pc::kMaxBrushStyle))},
                                         Coord()});
          break;
        default: page.items.push_back(pc::Image{Rect(), Picture()}); break;
      }
    }
    return page;
  }

 private:
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  double Coord() {
    if (Int(0, 1) == 0) return Int(-2000, 100000) / 64.0;
    return std::uniform_real_distribution<double>(-1e3, 1e5)(rng_);
  }
  pc::Rect Rect() { return {Coord(), Coord(), Coord(), Coord()}; }
  int32_t Color() { return static_cast<int32_t>(rng_()); }
  pc::Pen Pen() {
    return {Color(), static_cast<uint8_t>(Int(0, pc::kMaxPenStyle)), static_cast<uint8_t>(Int(0, pc::kMaxPenMode)),
            Int(-3, 40)};
  }
  std::u16string Text() {
    static const char16_t* const kTexts[] = {u"", u"Итого по группе", u"Страница 1 из 7", u"a\tb\r\nc",
                                             u"ЁЖЯ ёжя 1 250,00"};
    return kTexts[Int(0, 4)];
  }
  std::string Picture() {
    if (Int(0, 2) == 0) return {};
    QImage image(Int(1, 6), Int(1, 6), QImage::Format_RGB32);
    image.fill(static_cast<QRgb>(rng_()));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
  }

  std::mt19937 rng_;
};

struct PageSet {
  QString title;
  TPrinterOrientation orientation;
  TQRPaperSize paper;
  QSizeF paper_mm;
};

// Fills `printer` as a finished run of `count` random pages.
std::vector<pc::Page> Fill(TQRPrinter& printer, const PageSet& set, uint32_t seed, int count) {
  printer.SetTitle(set.title);
  printer.SetOrientation(set.orientation);
  printer.SetPaperSize(set.paper);
  printer.SetPaperMM(set.paper_mm);
  printer.BeginDoc();
  RandomPages random(seed);
  std::vector<pc::Page> pages;
  for (int i = 0; i < count; ++i) {
    pages.push_back(random.Make());
    const std::string packed = pc::Encode(pages.back(), 6);
    printer.AddPackedPage(QByteArray(packed.data(), static_cast<qsizetype>(packed.size())));
  }
  printer.EndDoc();
  return pages;
}

void ExpectSameSetup(const TQRPrinter& got, const TQRPrinter& want) {
  EXPECT_EQ(got.Title(), want.Title());
  EXPECT_EQ(got.Orientation(), want.Orientation());
  EXPECT_EQ(got.PaperSize(), want.PaperSize());
  EXPECT_EQ(got.PaperMM(), want.PaperMM());
}

void ExpectSamePages(const TQRPrinter& got, const TQRPrinter& want) {
  ASSERT_EQ(got.PageCount(), want.PageCount());
  for (int n = 1; n <= want.PageCount(); ++n) {
    EXPECT_EQ(got.PackedPage(n), want.PackedPage(n)) << "page " << n;
    EXPECT_EQ(got.Page(n).Text(), want.Page(n).Text()) << "page " << n;
  }
}

QByteArray SavedBytes(const TQRPrinter& printer) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  SavePageFile(printer, buffer);
  return bytes;
}

// ---- Round trips.

TEST(PageFile, RoundTripsRandomPageSetsThroughFiles) {
  struct Case {
    uint32_t seed;
    int pages;
    PageSet set;
  };
  const Case cases[] = {
      {1, 0, {QString(), TPrinterOrientation::poPortrait, TQRPaperSize::A4, QSizeF(210, 297)}},
      {2, 1, {QStringLiteral("Отчёт о продажах"), TPrinterOrientation::poLandscape, TQRPaperSize::A3, {297, 420}}},
      {3, 7, {QStringLiteral("Sales ✓ 2026"), TPrinterOrientation::poPortrait, TQRPaperSize::Letter, {215.9, 279.4}}},
      {4, 25, {QStringLiteral("Т"), TPrinterOrientation::poLandscape, TQRPaperSize::Custom, {123.456789, 0.5}}},
      {5, 3, {QString(QChar(0xD800)), TPrinterOrientation::poPortrait, TQRPaperSize::Default, {0, 0}}},
      {6, 2, {QStringLiteral("ESheet"), TPrinterOrientation::poPortrait, TQRPaperSize::ESheet, {863.6, 1117.6}}},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "seed " << c.seed);
    TQRPrinter original;
    const std::vector<pc::Page> pages = Fill(original, c.set, c.seed, c.pages);
    const QString path = dir.filePath(QStringLiteral("pages_%1.qrp").arg(c.seed));
    SavePageFile(original, path);

    TQRPrinter loaded;
    loaded.SetTitle(QStringLiteral("before"));
    loaded.AddPage(TQRPage(QSizeF(10, 10)));
    QSignalSpy finished(&loaded, &TQRPrinter::Finished);
    LoadPageFile(loaded, path);
    ExpectSameSetup(loaded, original);
    ExpectSamePages(loaded, original);
    for (int n = 1; n <= c.pages; ++n) {
      pc::Page decoded;
      const QByteArray& packed = loaded.PackedPage(n);
      ASSERT_TRUE(pc::Decode(std::string_view(packed.constData(), static_cast<size_t>(packed.size())), &decoded));
      EXPECT_EQ(decoded, pages[static_cast<size_t>(n - 1)]) << "page " << n;
    }
    EXPECT_EQ(loaded.Status(), TQRPrinterStatus::mpFinished);
    EXPECT_EQ(loaded.Progress(), 100);
    EXPECT_TRUE(loaded.LoadedFromFile());
    EXPECT_EQ(finished.count(), 1);
  }
}

TEST(PageFile, PagesPreparedByARunKeepTheirItems) {
  TQRPrinter original;
  original.BeginDoc();
  TQRPage page(QSizeF(793.7, 1122.5));
  TQRTextRun run;
  run.Rect = QRectF(10, 20, 300, 18);
  run.Text = QStringLiteral("Итого: 1 250,00");
  run.Font = QFont(QStringLiteral("DejaVu Sans"), 10);
  page.Add(run);
  page.Add(TQRShapeItem{TQRShapeKind::Ellipse, QRectF(5, 5, 50, 20), TQRPen{}, TQRBrush{}, 0});
  original.AddPage(page);
  original.EndDoc();

  TQRPrinter loaded;
  QBuffer buffer;
  buffer.setData(SavedBytes(original));
  buffer.open(QIODevice::ReadOnly);
  LoadPageFile(loaded, buffer);
  ASSERT_EQ(loaded.PageCount(), 1);
  EXPECT_EQ(loaded.Page(1).Text().trimmed(), QStringLiteral("Итого: 1 250,00"));
  EXPECT_EQ(loaded.Page(1).Items().size(), 2u);
  EXPECT_EQ(loaded.Page(1).Size(), QSizeF(793.7, 1122.5));
}

TEST(PageFile, StreamsAndFilesHoldTheSameBytes) {
  TQRPrinter original;
  Fill(original, {QStringLiteral("Поток"), TPrinterOrientation::poLandscape, TQRPaperSize::A5, {148, 210}}, 11, 4);
  const QByteArray streamed = SavedBytes(original);

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("x.qrp"));
  SavePageFile(original, path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), streamed);

  TQRPrinter loaded;
  QBuffer in;
  in.setData(streamed);
  in.open(QIODevice::ReadOnly);
  LoadPageFile(loaded, in);
  ExpectSameSetup(loaded, original);
  ExpectSamePages(loaded, original);
  EXPECT_TRUE(loaded.LoadedFromFile());
}

TEST(PageFile, SavingOverAFileReplacesItAndAFailedSaveLeavesNone) {
  TQRPrinter printer;
  Fill(printer, {QStringLiteral("t"), TPrinterOrientation::poPortrait, TQRPaperSize::A4, {210, 297}}, 21, 2);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("x.qrp"));
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file, longer than nothing");
  }
  SavePageFile(printer, path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), SavedBytes(printer));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("x.qrp")});

  EXPECT_THROW(SavePageFile(printer, dir.filePath(QStringLiteral("missing/x.qrp"))), vcl::Exception);
  EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("missing"))).exists());

  QBuffer read_only;
  read_only.open(QIODevice::ReadOnly);
  EXPECT_THROW(SavePageFile(printer, read_only), vcl::Exception);
}

// ---- Damaged files.

// Byte offsets in the saved file of the printer DamagedFiles makes: the
// header is 27 bytes plus 2 a title unit, each page 4 plus its packed size.
struct Layout {
  qsizetype title_at;
  qsizetype first_page_at;
  std::vector<qsizetype> page_at;
  qsizetype end_at;
};

Layout LayoutOf(const TQRPrinter& printer) {
  Layout layout;
  layout.title_at = 23;
  layout.first_page_at = 27 + 2 * printer.Title().size();
  qsizetype at = layout.first_page_at;
  for (int n = 1; n <= printer.PageCount(); ++n) {
    layout.page_at.push_back(at);
    at += 4 + printer.PackedPage(n).size();
  }
  layout.end_at = at;
  return layout;
}

void PutU32(QByteArray& bytes, qsizetype at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

TEST(PageFile, DamagedFilesAreRefusedAndLeaveThePrinterAsItWas) {
  TQRPrinter source;
  Fill(source, {QStringLiteral("Три"), TPrinterOrientation::poPortrait, TQRPaperSize::A4, {210, 297}}, 31, 3);
  const QByteArray good = SavedBytes(source);
  const Layout at = LayoutOf(source);
  ASSERT_EQ(at.end_at + 8, good.size());

  using Damage = std::function<QByteArray(QByteArray)>;
  const auto cut = [](qsizetype n) { return Damage([n](QByteArray b) { return b.left(n); }); };
  const auto set_byte = [](qsizetype i, char v) {
    return Damage([i, v](QByteArray b) {
      b[i] = v;
      return b;
    });
  };
  const auto set_u32 = [](qsizetype i, uint32_t v) {
    return Damage([i, v](QByteArray b) {
      PutU32(b, i, v);
      return b;
    });
  };
  // The paper width is at byte 6, the length at byte 14.
  const auto set_mm = [](qsizetype at, double mm) {
    return Damage([at, mm](QByteArray b) {
      const auto bits = std::bit_cast<uint64_t>(mm);
      for (int i = 0; i < 8; ++i) b[at + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
      return b;
    });
  };
  struct Case {
    const char* name;
    Damage damage;
    QString message;  // a part of the error
  };
  const Case cases[] = {
      {"empty", cut(0), QStringLiteral("byte 0: the file is too short")},
      {"cut in the magic", cut(3), QStringLiteral("too short")},
      {"cut in the paper", cut(10), QStringLiteral("the header is cut short")},
      {"cut in the title", cut(at.first_page_at - 1), QStringLiteral("the title is cut short")},
      {"cut in a page length", cut(at.page_at[1] + 2), QStringLiteral("without its end record")},
      {"cut in a page", cut(at.page_at[1] + 20), QStringLiteral("page 2 at byte %1").arg(at.page_at[1])},
      {"cut between pages", cut(at.page_at[2]), QStringLiteral("without its end record")},
      {"cut before the end", cut(at.end_at), QStringLiteral("without its end record")},
      {"cut in the count", cut(at.end_at + 6), QStringLiteral("the end record is cut short")},
      {"bad magic", set_byte(0, 'X'), QStringLiteral("byte 0: it is not a page file")},
      {"bad version", set_byte(4, 2), QStringLiteral("byte 4: unknown version 2")},
      {"paper size code", set_byte(5, 28), QStringLiteral("unknown paper size")},
      {"paper not a number", set_mm(6, std::numeric_limits<double>::quiet_NaN()),
       QStringLiteral("byte 6: bad paper size")},
      {"negative paper", set_mm(6, -1), QStringLiteral("byte 6: bad paper size")},
      {"huge paper", set_mm(6, 1e9), QStringLiteral("byte 6: bad paper size")},
      {"huge paper length", set_mm(14, 1e9), QStringLiteral("byte 14: bad paper size")},
      {"orientation", set_byte(22, 2), QStringLiteral("byte 22: unknown orientation")},
      {"title longer than the file", set_u32(at.title_at, 0xFFFFFFFFu), QStringLiteral("the title is cut short")},
      {"corrupt page", set_byte(at.page_at[1] + 4 + 12, 0x55),
       QStringLiteral("page 2 at byte %1: the page is damaged").arg(at.page_at[1])},
      {"page with a bad magic", set_byte(at.page_at[2] + 4, 'X'),
       QStringLiteral("page 3 at byte %1: the page is damaged").arg(at.page_at[2])},
      {"page longer than the file", set_u32(at.page_at[0], 0x7FFFFFFFu),
       QStringLiteral("page 1 at byte %1: the page is cut short").arg(at.page_at[0])},
      {"page shorter than stated", set_u32(at.page_at[0], static_cast<uint32_t>(source.PackedPage(1).size() - 1)),
       QStringLiteral("page 1")},
      {"end counts too few", set_u32(at.end_at + 4, 2), QStringLiteral("counts 2 pages, the file holds 3")},
      {"end counts too many", set_u32(at.end_at + 4, 4), QStringLiteral("counts 4 pages")},
      {"trailing bytes", [](QByteArray b) { return b + "x"; }, QStringLiteral("bytes follow the end record")},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray bad = c.damage(good);
    ASSERT_NE(bad, good);

    TQRPrinter printer;
    printer.SetTitle(QStringLiteral("Старый"));
    printer.SetOrientation(TPrinterOrientation::poLandscape);
    printer.SetPaperSize(TQRPaperSize::Letter);
    printer.SetPaperMM(QSizeF(215.9, 279.4));
    printer.BeginDoc();
    printer.AddPage(TQRPage(QSizeF(20, 30)));
    const QByteArray page_before = printer.PackedPage(1);

    QBuffer in;
    in.setData(bad);
    in.open(QIODevice::ReadOnly);
    try {
      LoadPageFile(printer, in);
      ADD_FAILURE() << "loaded";
    } catch (const vcl::Exception& e) {
      const QString message = e.Message();
      EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
      EXPECT_TRUE(message.contains(QStringLiteral("from the stream"))) << message.toStdString();
    }
    EXPECT_EQ(printer.Title(), QStringLiteral("Старый"));
    EXPECT_EQ(printer.Orientation(), TPrinterOrientation::poLandscape);
    EXPECT_EQ(printer.PaperSize(), TQRPaperSize::Letter);
    EXPECT_EQ(printer.PaperMM(), QSizeF(215.9, 279.4));
    EXPECT_EQ(printer.Status(), TQRPrinterStatus::mpBusy);
    EXPECT_FALSE(printer.LoadedFromFile());
    ASSERT_EQ(printer.PageCount(), 1);
    EXPECT_EQ(printer.PackedPage(1), page_before);

    const QString path = dir.filePath(QStringLiteral("bad.qrp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bad);
    file.close();
    try {
      LoadPageFile(printer, path);
      ADD_FAILURE() << "loaded from the file";
    } catch (const vcl::Exception& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1Char('"') + path + QLatin1Char('"'))) << e.what();
    }
    EXPECT_EQ(printer.PageCount(), 1);
  }
}

TEST(PageFile, AMissingFileIsAnErrorNamingIt) {
  TQRPrinter printer;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("nothing.qrp"));
  try {
    LoadPageFile(printer, path);
    ADD_FAILURE() << "loaded";
  } catch (const vcl::EFileError& e) {
    EXPECT_TRUE(e.Message().contains(path)) << e.what();
  }
  EXPECT_EQ(printer.Status(), TQRPrinterStatus::mpReady);
}

}  // namespace
}  // namespace tabulon::report
