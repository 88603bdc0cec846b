// The printer object's run state and signals, page packing (TQRPage to and
// from the plain packed form of qr_page_codec.h: fonts by family, point
// size, weight and style; pictures as PNG) and the preview interface
// registry.
#include "platform/report/qr_printer.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <string_view>

#include "platform/report/qr_page_codec.h"

namespace tabulon::report {

namespace {

namespace pc = page_codec;

// Fast packing: a report of many pages packs each as it is made.
constexpr int kPackLevel = 1;
// A point is 1/72 inch, so this factor turns a font size in design pixels into points.
constexpr double kPointsPerPixel = 72.0 / kDesignDpi;

// The length is passed explicitly, here and in FromU16, so text holding a null character is copied
// whole instead of ending there.
std::u16string ToU16(const QString& s) { return {reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())}; }
QString FromU16(const std::u16string& s) {
  return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

pc::Rect ToRect(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }
QRectF FromRect(const pc::Rect& r) { return {r.x, r.y, r.width, r.height}; }

// The packed form stores sizes in points only. QFont reports -1 as the point size of a font that
// was sized in pixels, so such a font is converted through kPointsPerPixel. When neither size is
// positive, point_size keeps the default of pc::Font.
pc::Font ToFont(const QFont& font) {
  pc::Font f;
  f.family = ToU16(font.family());
  if (font.pointSizeF() > 0) {
    f.point_size = font.pointSizeF();
  } else if (font.pixelSize() > 0) {
    f.point_size = font.pixelSize() * kPointsPerPixel;
  }
  // Clamping comes before the narrowing cast, so the stored weight stays within the codec's range
  // and cannot wrap.
  f.weight =
      static_cast<uint16_t>(std::clamp(static_cast<int>(font.weight()), int(pc::kMinWeight), int(pc::kMaxWeight)));
  f.italic = font.italic();
  f.underline = font.underline();
  f.strike_out = font.strikeOut();
  return f;
}

// The reverse of ToFont, except that a font sized in pixels comes back sized in points. Without a
// positive stored size the font keeps the default size of QFont, because setPointSizeF needs a
// value above zero.
QFont FromFont(const pc::Font& f) {
  QFont font;
  font.setFamily(FromU16(f.family));
  if (f.point_size > 0) font.setPointSizeF(f.point_size);
  font.setWeight(static_cast<QFont::Weight>(f.weight));
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  font.setStrikeOut(f.strike_out);
  return font;
}

// Style and mode are stored as the plain numbers of their enums and cast straight back in FromPen.
// Renumbering those enums would change the meaning of pages that are already packed.
pc::Pen ToPen(const TQRPen& p) {
  return {p.Color, static_cast<uint8_t>(p.Style), static_cast<uint8_t>(p.Mode), p.Width};
}
TQRPen FromPen(const pc::Pen& p) {
  return {p.color, static_cast<TPenStyle>(p.style), static_cast<TPenMode>(p.mode), p.width};
}

// Gives an empty string both for a null image and for one that fails to encode. UnpackPage turns
// the empty string back into a null picture, so the item keeps its place and rectangle.
std::string PngOf(const QImage& image) {
  if (image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {};
  return bytes.toStdString();
}

// Fonts of one page in a small table: runs mostly share a handful.
class FontTable {
 public:
  // The search is linear, and seen_ and *fonts grow together, so a position in one is valid in the
  // other. That holds only if *fonts starts empty and the same vector is passed on each call for a
  // page. Runs in fonts A, B, A get 0, 1, 0 and leave two table entries.
  uint32_t Index(const QFont& font, std::vector<pc::Font>* fonts) {
    for (size_t i = 0; i < seen_.size(); ++i) {
      if (seen_[i] == font) return static_cast<uint32_t>(i);
    }
    seen_.push_back(font);
    fonts->push_back(ToFont(font));
    return static_cast<uint32_t>(fonts->size() - 1);
  }

 private:
  std::vector<QFont> seen_;
};

}  // namespace

// ---- Page packing.

QByteArray PackPage(const TQRPage& page) {
  pc::Page p;
  p.width = page.Size().width();
  p.height = page.Size().height();
  p.items.reserve(page.Items().size());
  FontTable fonts;
  // Items keep their order, and UnpackPage adds them back in the same order. A new kind of item
  // needs a branch in both functions, since an item that matches no branch is passed over
  // silently.
  for (const TQRPageItem& item : page.Items()) {
    if (const auto* run = std::get_if<TQRTextRun>(&item)) {
      p.items.push_back(pc::TextRun{ToRect(run->Rect), ToU16(run->Text), fonts.Index(run->Font, &p.fonts),
                                    run->FontColor, static_cast<uint8_t>(run->Flags.Alignment), run->Flags.WordWrap,
                                    run->Transparent, run->Background});
    } else if (const auto* line = std::get_if<TQRLineItem>(&item)) {
      p.items.push_back(pc::Line{line->From.x(), line->From.y(), line->To.x(), line->To.y(), ToPen(line->Pen)});
    } else if (const auto* shape = std::get_if<TQRShapeItem>(&item)) {
      p.items.push_back(pc::Shape{static_cast<uint8_t>(shape->Kind), ToRect(shape->Rect), ToPen(shape->Pen),
                                  pc::Brush{shape->Brush.Color, static_cast<uint8_t>(shape->Brush.Style)},
                                  shape->RoundFactor});
    } else if (const auto* image = std::get_if<TQRImageItem>(&item)) {
      p.items.push_back(pc::Image{ToRect(image->Rect), PngOf(image->Image)});
    }
  }
  const std::string packed = pc::Encode(p, kPackLevel);
  return QByteArray(packed.data(), static_cast<qsizetype>(packed.size()));
}

// The page is built in a local and moved into *page at the very end, so data that fails to decode
// leaves the caller's page untouched.
bool UnpackPage(const QByteArray& packed, TQRPage* page) {
  pc::Page p;
  if (!pc::Decode(std::string_view(packed.constData(), static_cast<size_t>(packed.size())), &p)) return false;
  // Each stored font is converted once, and the text runs then pick theirs by index.
  std::vector<QFont> fonts;
  fonts.reserve(p.fonts.size());
  for (const pc::Font& f : p.fonts) fonts.push_back(FromFont(f));

  TQRPage result(QSizeF(p.width, p.height));
  for (const pc::Item& item : p.items) {
    if (const auto* run = std::get_if<pc::TextRun>(&item)) {
      TQRTextRun r;
      r.Rect = FromRect(run->rect);
      r.Text = FromU16(run->text);
      r.Font = fonts[run->font];
      r.FontColor = run->color;
      r.Flags = TQRTextFlags{static_cast<TAlignment>(run->alignment), run->word_wrap};
      r.Transparent = run->transparent;
      r.Background = run->background;
      result.Add(std::move(r));
    } else if (const auto* line = std::get_if<pc::Line>(&item)) {
      result.Add(TQRLineItem{QPointF(line->x1, line->y1), QPointF(line->x2, line->y2), FromPen(line->pen)});
    } else if (const auto* shape = std::get_if<pc::Shape>(&item)) {
      result.Add(TQRShapeItem{static_cast<TQRShapeKind>(shape->kind), FromRect(shape->rect), FromPen(shape->pen),
                              TQRBrush{shape->brush.color, static_cast<TBrushStyle>(shape->brush.style)},
                              shape->round_factor});
    } else if (const auto* image = std::get_if<pc::Image>(&item)) {
      QImage picture;
      if (!image->png.empty()) {
        // A picture Qt cannot read stays empty; the rest of the page holds.
        picture = QImage::fromData(reinterpret_cast<const uchar*>(image->png.data()),
                                   static_cast<int>(std::min<size_t>(image->png.size(), INT32_MAX)), "PNG");
      }
      result.Add(TQRImageItem{FromRect(image->rect), std::move(picture)});
    }
  }
  *page = std::move(result);
  return true;
}

// ---- The printer object.

TQRPrinter::TQRPrinter(QObject* parent) : QObject(parent) {}
TQRPrinter::~TQRPrinter() = default;

// The status is set before SetProgress, so a slot on ProgressUpdate already sees a busy printer.
// On a new object progress is 0 already and no signal goes out; after an earlier run that ended at
// 100 the reset to 0 is announced.
void TQRPrinter::BeginDoc() {
  pages_.clear();
  cancelled_ = false;
  loaded_from_file_ = false;
  status_ = TQRPrinterStatus::mpBusy;
  SetProgress(0);
}

// The page is stored before the signal is sent, so a slot can call Page with the number it
// receives. That number is the new page count, which is also the 1-based number of the page just
// added.
void TQRPrinter::AddPage(const TQRPage& page) {
  pages_.push_back(PackPage(page));
  emit PageAvailable(PageCount());
}

// The comparison uses the clamped value: a call with 130 when progress is 100 changes nothing and
// sends nothing. The new value is stored before the signal, so Progress agrees with it inside a
// slot.
void TQRPrinter::SetProgress(int percent) {
  percent = std::clamp(percent, 0, 100);
  if (percent == progress_) return;
  progress_ = percent;
  emit ProgressUpdate(percent);
}

// Listeners get the last ProgressUpdate, if progress was below 100, before Finished, and both find
// the status already finished. The cancelled flag is kept, so Cancelled can still be asked after
// the run.
void TQRPrinter::EndDoc() {
  status_ = TQRPrinterStatus::mpFinished;
  SetProgress(100);
  emit Finished();
}

// Each call unpacks the page again, so a caller that needs it repeatedly should hold on to the
// result. Packed data that cannot be decoded gives an empty page, just as a number out of range
// does.
TQRPage TQRPrinter::Page(int number) const {
  TQRPage page;
  if (number >= 1 && number <= PageCount() && UnpackPage(pages_[static_cast<size_t>(number - 1)], &page)) {
    return page;
  }
  return TQRPage();
}

// The reference points into pages_ and is good only until pages are added or dropped. A number out
// of range yields a static empty array, so there is still an object to refer to.
const QByteArray& TQRPrinter::PackedPage(int number) const {
  static const QByteArray kNone;
  if (number < 1 || number > PageCount()) return kNone;
  return pages_[static_cast<size_t>(number - 1)];
}

// Stores the bytes without decoding them and sends no PageAvailable. Damaged data shows up only
// when Page tries to unpack it.
void TQRPrinter::AddPackedPage(QByteArray packed) { pages_.push_back(std::move(packed)); }

// Progress is reset directly and not through SetProgress, so no signal is sent, unlike in
// BeginDoc.
void TQRPrinter::Clear() {
  pages_.clear();
  cancelled_ = false;
  status_ = TQRPrinterStatus::mpReady;
  progress_ = 0;
}

size_t TQRPrinter::PackedSize() const {
  size_t size = 0;
  for (const QByteArray& page : pages_) size += static_cast<size_t>(page.size());
  return size;
}

// ---- The preview interface registry.

namespace {
// The factory is a local static, built on first use, so registering from another file's static
// initialiser works in whatever order those run.
TQRPreviewInterfaceFactory& PreviewFactory() {
  static TQRPreviewInterfaceFactory factory;
  return factory;
}
}  // namespace

// A later registration replaces the earlier one, and an empty function removes it.
void RegisterPreviewInterface(TQRPreviewInterfaceFactory factory) { PreviewFactory() = std::move(factory); }

std::unique_ptr<TQRPreviewInterface> CreatePreviewInterface() {
  const TQRPreviewInterfaceFactory& factory = PreviewFactory();
  return factory ? factory() : nullptr;
}

}  // namespace tabulon::report
