// Writing one prepared page as a Windows metafile (placeable header, then
// 16-bit records). Objects (pen, brush, font) are made when a drawing needs
// one that differs from the selected one and the old one is deleted, so the
// handle table stays at a few slots.
#include "platform/report/qr_wmf_writer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/nls/code_page.h"
#include "platform/rtl/ansi_text.h"
#include "platform/vcl/colors.h"

namespace tabulon::report {
namespace {

constexpr int kLargestSide = 32000;    // logical units, inside a signed 16-bit coordinate
constexpr int kLargestPicture = 4096;  // picture pixels a side; larger ones are scaled down

// Record functions.
constexpr uint16_t kEof = 0x0000;
constexpr uint16_t kSetBkMode = 0x0102;
constexpr uint16_t kSetTextAlign = 0x012E;
constexpr uint16_t kSelectObject = 0x012D;
constexpr uint16_t kDeleteObject = 0x01F0;
constexpr uint16_t kSetTextColor = 0x0209;
constexpr uint16_t kSetWindowOrg = 0x020B;
constexpr uint16_t kSetWindowExt = 0x020C;
constexpr uint16_t kLineTo = 0x0213;
constexpr uint16_t kMoveTo = 0x0214;
constexpr uint16_t kCreatePenIndirect = 0x02FA;
constexpr uint16_t kCreateFontIndirect = 0x02FB;
constexpr uint16_t kCreateBrushIndirect = 0x02FC;
constexpr uint16_t kEllipse = 0x0418;
constexpr uint16_t kRectangle = 0x041B;
constexpr uint16_t kRoundRect = 0x061C;
constexpr uint16_t kExtTextOut = 0x0A32;
constexpr uint16_t kStretchDib = 0x0F43;

constexpr uint16_t kTransparent = 1;
constexpr uint16_t kTaLeft = 0;
constexpr uint16_t kTaRight = 2;
constexpr uint16_t kTaCenter = 6;
constexpr uint16_t kEtoClipped = 4;
constexpr uint16_t kPsNull = 5;
constexpr uint16_t kBsSolid = 0;
constexpr uint16_t kBsNull = 1;
constexpr uint16_t kBsHatched = 2;
constexpr uint32_t kSrcCopy = 0x00CC0020;

// Metafile numbers are little-endian, so the low byte goes first whatever the host's byte order.
void PutU16(QByteArray& out, uint16_t v) {
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>(v >> 8));
}
void PutU32(QByteArray& out, uint32_t v) {
  PutU16(out, static_cast<uint16_t>(v & 0xFFFF));
  PutU16(out, static_cast<uint16_t>(v >> 16));
}

// Values beyond the signed 16-bit range stop at its ends, and NaN or infinity becomes 0. The sign
// survives as a bit pattern: -1 is returned as 0xFFFF.
uint16_t Coord(double v) {
  if (!std::isfinite(v)) return 0;
  const long rounded = std::lround(std::clamp(v, -32768.0, 32767.0));
  return static_cast<uint16_t>(static_cast<int16_t>(rounded));
}

uint32_t ColorRef(TColor color) {
  return static_cast<uint32_t>(vcl::QColorToColor(vcl::ColorToQColor(color))) & 0x00FFFFFF;
}

// The font character set of an ANSI code page (DEFAULT_CHARSET otherwise).
uint8_t CharSet(uint32_t code_page) {
  switch (code_page) {
    case 1250: return 238;
    case 1251: return 204;
    case 1252: return 0;
    case 1253: return 161;
    case 1254: return 162;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    case 1258: return 163;
    case 874: return 222;
    case 932: return 128;
    case 936: return 134;
    case 949: return 129;
    case 950: return 136;
    default: return 1;
  }
}

// The key holds the parameters of the create record and also serves to tell whether the selected
// pen can be kept. The brush and font keys work the same way.
struct PenKey {
  uint16_t style;
  uint16_t width;
  uint32_t color;
  bool operator==(const PenKey&) const = default;
};
struct BrushKey {
  uint16_t style;
  uint32_t color;
  uint16_t hatch;
  bool operator==(const BrushKey&) const = default;
};
// The character set is not part of the key, so SelectFont would not notice a change of it alone;
// WriteWmfPage uses one set for the whole page.
struct FontKey {
  int16_t height;
  bool bold;
  bool italic;
  bool underline;
  bool strike;
  QByteArray face;
  bool operator==(const FontKey&) const = default;
};

// Collects records in body_ and tracks the state a player would have at that point, so that
// unchanged objects, colours and alignments are not written again. The headers need totals known
// only at the end, so Finish builds them and puts them in front.
class Metafile {
 public:
  explicit Metafile(double scale) : scale_(scale) {}

  void Record(uint16_t function, const std::vector<uint16_t>& words, const QByteArray& tail = {}) {
    // Sizes count 16-bit words, 3 of them for the size and function fields. Eight parameters and a
    // 5-byte tail give 3 + 8 + 3 = 14; the padding byte below makes the written length agree.
    const uint32_t size = 3 + static_cast<uint32_t>(words.size()) + static_cast<uint32_t>((tail.size() + 1) / 2);
    PutU32(body_, size);
    PutU16(body_, function);
    for (const uint16_t w : words) PutU16(body_, w);
    body_.append(tail);
    if (tail.size() % 2 != 0) body_.append('\0');
    max_record_ = std::max(max_record_, size);
  }

  // A page coordinate or length in logical units.
  [[nodiscard]] uint16_t Units(double page_value) const { return Coord(page_value * scale_); }
  [[nodiscard]] double Scale() const { return scale_; }

  void SelectPen(const PenKey& pen) {
    if (pen_ == pen) return;
    // The pen width is stored as a point, of which only x is used; hence the 0 after it. Replace
    // has to follow the create record directly, since it works out which slot the new object got.
    Record(kCreatePenIndirect, {pen.style, pen.width, 0, static_cast<uint16_t>(pen.color & 0xFFFF),
                                static_cast<uint16_t>(pen.color >> 16)});
    Replace(pen_slot_);
    pen_ = pen;
  }
  void SelectBrush(const BrushKey& brush) {
    if (brush_ == brush) return;
    Record(kCreateBrushIndirect, {brush.style, static_cast<uint16_t>(brush.color & 0xFFFF),
                                  static_cast<uint16_t>(brush.color >> 16), brush.hatch});
    Replace(brush_slot_);
    brush_ = brush;
  }
  // Writes a 16-bit LOGFONT of 50 bytes: 18 of numbers and flags, then the face name in a fixed
  // field of 32.
  void SelectFont(const FontKey& font, uint8_t char_set) {
    if (font_ == font) return;
    QByteArray log_font;
    PutU16(log_font, static_cast<uint16_t>(font.height));
    PutU16(log_font, 0);  // width
    PutU16(log_font, 0);  // escapement
    PutU16(log_font, 0);  // orientation
    PutU16(log_font, font.bold ? 700 : 400);
    log_font.append(static_cast<char>(font.italic ? 1 : 0));
    log_font.append(static_cast<char>(font.underline ? 1 : 0));
    log_font.append(static_cast<char>(font.strike ? 1 : 0));
    log_font.append(static_cast<char>(char_set));
    log_font.append('\0');  // out precision
    log_font.append('\0');  // clip precision
    log_font.append('\0');  // quality
    log_font.append('\0');  // pitch and family
    // At most 31 bytes of the name are used, so the field always ends in a zero byte.
    QByteArray face = font.face.left(31);
    face.append(QByteArray(32 - face.size(), '\0'));
    log_font.append(face);
    Record(kCreateFontIndirect, {}, log_font);
    Replace(font_slot_);
    font_ = font;
  }
  void SetTextColor(uint32_t color) {
    // The optional is empty at first, so the first call always writes its record, even for black.
    if (text_color_ == color) return;
    Record(kSetTextColor, {static_cast<uint16_t>(color & 0xFFFF), static_cast<uint16_t>(color >> 16)});
    text_color_ = color;
  }
  void SetTextAlign(uint16_t align) {
    if (text_align_ == align) return;
    Record(kSetTextAlign, {align, 0});
    text_align_ = align;
  }

  // Must be called once and last: it appends the end record to body_ and returns the complete
  // file.
  [[nodiscard]] QByteArray Finish(QSizeF page_size) {
    Record(kEof, {});
    // The scale comes from WmfUnitsPerPageUnit as a whole number of units per inch, so the
    // rounding loses nothing; a scale of 10 gives 960.
    const auto inch = static_cast<uint16_t>(std::lround(kDesignDpi * scale_));
    QByteArray out;
    // The placeable header takes 22 bytes: key, handle, bounding box, units per inch, a reserved
    // field and the checksum. The standard header follows it.
    PutU32(out, 0x9AC6CDD7);
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, Units(page_size.width()));
    PutU16(out, Units(page_size.height()));
    PutU16(out, inch);
    PutU32(out, 0);
    uint16_t checksum = 0;
    for (int i = 0; i < 20; i += 2) {
      // The checksum is the XOR of the ten words before it. The casts to uint8_t keep bytes above
      // 0x7F from being sign-extended into the high half.
      checksum ^= static_cast<uint16_t>(static_cast<uint8_t>(out[i]) | (static_cast<uint8_t>(out[i + 1]) << 8));
    }
    PutU16(out, checksum);
    PutU16(out, 1);       // memory metafile
    PutU16(out, 9);       // header words
    PutU16(out, 0x0300);  // version
    // The file size is in words and leaves out the placeable header. Record pads odd tails, so the
    // body length is always even.
    PutU32(out, static_cast<uint32_t>(9 + body_.size() / 2));
    // slots_ never shrinks, so its size is the largest number of objects that exist at one time.
    PutU16(out, static_cast<uint16_t>(slots_.size()));
    PutU32(out, max_record_);
    PutU16(out, 0);
    out.append(body_);
    return out;
  }

 private:
  // The object just made takes the lowest free slot; it is selected and
  // the one it replaces is deleted.
  void Replace(std::optional<uint16_t>& slot) {
    // This search repeats the player's own numbering, in which a new object takes the first free
    // handle. If the first pen has slot 0 and the brush slot 1, a second pen gets 2 and frees 0,
    // and the next new object gets 0 again.
    uint16_t made = 0;
    while (made < slots_.size() && slots_[made]) ++made;
    if (made == slots_.size()) slots_.push_back(false);
    slots_[made] = true;
    Record(kSelectObject, {made});
    if (slot) {
      // The old object may be deleted only after the new one is selected, because a selected
      // object must not be deleted.
      Record(kDeleteObject, {*slot});
      slots_[*slot] = false;
    }
    slot = made;
  }

  double scale_;
  QByteArray body_;
  uint32_t max_record_ = 0;
  // True where a slot holds a live object.
  std::vector<bool> slots_;
  // The slot of the selected object of each kind, empty until the first is made. It changes
  // together with the matching key below.
  std::optional<uint16_t> pen_slot_;
  std::optional<uint16_t> brush_slot_;
  std::optional<uint16_t> font_slot_;
  std::optional<PenKey> pen_;
  std::optional<BrushKey> brush_;
  std::optional<FontKey> font_;
  std::optional<uint32_t> text_color_;
  std::optional<uint16_t> text_align_;
};

// The style is passed on as its ordinal: TPenStyle runs in the order of the GDI pen styles, with
// psClear at 5 equal to kPsNull, so its values must not be reordered. A width below 1 counts as 1
// page unit; at scale 10 that is 10 logical units.
PenKey PenOf(const TQRPen& pen, double scale) {
  const auto width = static_cast<uint16_t>(std::max(1L, std::lround(std::max(1, pen.Width) * scale)));
  return {static_cast<uint16_t>(pen.Style), width, ColorRef(pen.Color)};
}
PenKey NullPen() { return {kPsNull, 1, 0}; }

BrushKey BrushOf(const TQRBrush& brush) {
  switch (brush.Style) {
    case TBrushStyle::bsSolid: return {kBsSolid, ColorRef(brush.Color), 0};
    case TBrushStyle::bsClear: return {kBsNull, 0, 0};
    // The hatch number counts from bsHorizontal, which gives 0, up to bsDiagCross, which gives 5;
    // this too depends on the order of the enumeration.
    default:
      return {kBsHatched, ColorRef(brush.Color),
              static_cast<uint16_t>(static_cast<int>(brush.Style) - static_cast<int>(TBrushStyle::bsHorizontal))};
  }
}

// Metafile records hold the parameters of a drawing call from last to first, hence bottom, right,
// top, left. Parameters that follow the rectangle in the call, such as the corner size of a round
// rectangle, go into `before`.
void Box(Metafile& wmf, uint16_t function, const QRectF& rect, std::initializer_list<uint16_t> before = {}) {
  std::vector<uint16_t> words(before);
  words.push_back(wmf.Units(rect.bottom()));
  words.push_back(wmf.Units(rect.right()));
  words.push_back(wmf.Units(rect.top()));
  words.push_back(wmf.Units(rect.left()));
  wmf.Record(function, words);
}

// Fills the background, selects font, colour and alignment, then writes one record per line. The
// background is drawn even when the text is empty.
void Text(Metafile& wmf, const TQRTextRun& run, uint8_t char_set) {
  const QRectF rect = run.Rect.normalized();
  if (!run.Transparent) {
    wmf.SelectPen(NullPen());
    wmf.SelectBrush({kBsSolid, ColorRef(run.Background), 0});
    Box(wmf, kRectangle, rect);
  }
  if (run.Text.isEmpty()) return;
  // Sizes are brought to page units, 96 per inch, with 8 points for a font without a size. At
  // scale 10, a 10-point font is 13.33 page units and 133 logical units high.
  double page_px = 8.0 * kDesignDpi / 72.0;
  if (run.Font.pointSizeF() > 0) {
    page_px = run.Font.pointSizeF() * kDesignDpi / 72.0;
  } else if (run.Font.pixelSize() > 0) {
    page_px = run.Font.pixelSize();
  }
  const int height = std::clamp(static_cast<int>(std::lround(page_px * wmf.Scale())), 1, 32767);
  QFont measured = run.Font;
  // Measuring at the logical height gives a line spacing already in logical units.
  measured.setPixelSize(height);
  const QFontMetricsF metrics(measured);
  // A negative height asks for the character height, without the internal leading a positive one
  // would include.
  wmf.SelectFont({static_cast<int16_t>(-height), run.Font.bold(), run.Font.italic(), run.Font.underline(),
                  run.Font.strikeOut(), vcl::ToAnsi(run.Font.family())},
                 char_set);
  wmf.SetTextColor(ColorRef(run.FontColor));
  // x stays in page units and is scaled when the record is written, whereas y below is already in
  // logical units. So x goes through Units and y straight through Coord; swapping them would scale
  // twice or not at all.
  double x = rect.left();
  switch (run.Flags.Alignment) {
    case TAlignment::taLeftJustify: wmf.SetTextAlign(kTaLeft); break;
    case TAlignment::taRightJustify:
      wmf.SetTextAlign(kTaRight);
      // The alignment says which point of the line x refers to, so x moves to the right edge here
      // and to the centre for centred text.
      x = rect.right();
      break;
    case TAlignment::taCenter:
      wmf.SetTextAlign(kTaCenter);
      x = rect.center().x();
      break;
  }
  // Lines are broken with the unscaled font and width, both in page units.
  const QStringList lines = TextRunLines(run.Font, run.Text, rect.width(), run.Flags);
  double y = rect.top() * wmf.Scale();
  for (const QString& line : lines) {
    // The limit keeps the byte count within 16 bits. An empty line writes no record but still
    // moves y down.
    const QByteArray bytes = vcl::ToAnsi(line).left(32000);
    if (!bytes.isEmpty()) {
      // The clip rectangle stands left, top, right, bottom, not reversed as in Box, and the text
      // bytes follow it.
      wmf.Record(kExtTextOut,
                 {Coord(y), wmf.Units(x), static_cast<uint16_t>(bytes.size()), kEtoClipped, wmf.Units(rect.left()),
                  wmf.Units(rect.top()), wmf.Units(rect.right()), wmf.Units(rect.bottom())},
                 bytes);
    }
    y += metrics.lineSpacing();
  }
}

// A 24-bit bottom-up DIB of `image` over white.
QByteArray Dib(const QImage& source, int* width, int* height) {
  QImage image = source;
  // The aspect ratio is kept, so 8192 x 2048 becomes 4096 x 1024.
  if (image.width() > kLargestPicture || image.height() > kLargestPicture)
    image = image.scaled(kLargestPicture, kLargestPicture, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QImage flat(image.size(), QImage::Format_RGB32);
  // The target has no alpha channel; painting over white is what turns transparent pixels white.
  flat.fill(Qt::white);
  {
    // The inner block ends the painter before the pixels are read.
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
  }
  *width = flat.width();
  *height = flat.height();
  // DIB rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
  const int stride = (flat.width() * 3 + 3) & ~3;
  QByteArray dib;
  PutU32(dib, 40);
  PutU32(dib, static_cast<uint32_t>(flat.width()));
  // A positive height marks the rows as bottom-up, which the loop below has to match by starting
  // at the last row.
  PutU32(dib, static_cast<uint32_t>(flat.height()));
  PutU16(dib, 1);
  PutU16(dib, 24);
  PutU32(dib, 0);
  PutU32(dib, static_cast<uint32_t>(stride * flat.height()));
  PutU32(dib, 0);
  PutU32(dib, 0);
  PutU32(dib, 0);
  PutU32(dib, 0);
  dib.reserve(dib.size() + stride * flat.height());
  for (int y = flat.height() - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(flat.constScanLine(y));
    for (int x = 0; x < flat.width(); ++x) {
      // A 24-bit DIB stores blue first.
      dib.append(static_cast<char>(qBlue(row[x])));
      dib.append(static_cast<char>(qGreen(row[x])));
      dib.append(static_cast<char>(qRed(row[x])));
    }
    dib.append(QByteArray(stride - flat.width() * 3, '\0'));
  }
  return dib;
}

void Picture(Metafile& wmf, const TQRImageItem& item) {
  if (item.Image.isNull()) return;
  int width = 0;
  int height = 0;
  // The source size must come from Dib, which may have scaled the picture down, not from the
  // item's image.
  const QByteArray dib = Dib(item.Image, &width, &height);
  const QRectF rect = item.Rect.normalized();
  const uint16_t dest_width = Coord(rect.width() * wmf.Scale());
  const uint16_t dest_height = Coord(rect.height() * wmf.Scale());
  // The parameters run backwards again: raster operation, colour use, source height, width, y and
  // x, then destination height, width, y and x.
  wmf.Record(kStretchDib,
             {static_cast<uint16_t>(kSrcCopy & 0xFFFF), static_cast<uint16_t>(kSrcCopy >> 16), 0,
              static_cast<uint16_t>(height), static_cast<uint16_t>(width), 0, 0, dest_height, dest_width,
              wmf.Units(rect.top()), wmf.Units(rect.left())},
             dib);
}

}  // namespace

// The scale is as fine as 16-bit coordinates allow, but at most 10 units. A longest side of 6400
// gives floor(32000 / 6400 * 96) = 480 per inch, so 5 units; sides up to 3200 reach the limit of
// 10. The 1.0 keeps an empty page from dividing by zero.
double WmfUnitsPerPageUnit(QSizeF page_size) {
  const double side = std::max({page_size.width(), page_size.height(), 1.0});
  // Whole units per inch, so the placeable header states the scale exactly.
  const double inch = std::clamp(std::floor(kLargestSide / side * kDesignDpi), 1.0, 10 * kDesignDpi);
  return inch / kDesignDpi;
}

// The window is set up first, then the page is painted white, then the items follow in list order,
// so later ones cover earlier ones.
QByteArray WriteWmfPage(const TQRPage& page) {
  Metafile wmf(WmfUnitsPerPageUnit(page.Size()));
  const uint8_t char_set = CharSet(nls::SystemAnsiCodePage());
  wmf.Record(kSetWindowOrg, {0, 0});
  wmf.Record(kSetWindowExt, {wmf.Units(page.Size().height()), wmf.Units(page.Size().width())});
  // Text fills its own background where one is wanted, so the character cells must not paint
  // another.
  wmf.Record(kSetBkMode, {kTransparent});
  wmf.SelectPen(NullPen());
  wmf.SelectBrush({kBsSolid, 0x00FFFFFF, 0});
  Box(wmf, kRectangle, QRectF(QPointF(0, 0), page.Size()));
  for (const TQRPageItem& item : page.Items()) {
    if (const auto* run = std::get_if<TQRTextRun>(&item)) {
      Text(wmf, *run, char_set);
    } else if (const auto* line = std::get_if<TQRLineItem>(&item)) {
      // An invisible line needs no records, but a shape with a clear pen still goes on below,
      // since its brush may fill it.
      if (line->Pen.Style == TPenStyle::psClear) continue;
      wmf.SelectPen(PenOf(line->Pen, wmf.Scale()));
      // y precedes x, as in the other reversed parameter lists.
      wmf.Record(kMoveTo, {wmf.Units(line->From.y()), wmf.Units(line->From.x())});
      wmf.Record(kLineTo, {wmf.Units(line->To.y()), wmf.Units(line->To.x())});
    } else if (const auto* shape = std::get_if<TQRShapeItem>(&item)) {
      wmf.SelectPen(PenOf(shape->Pen, wmf.Scale()));
      wmf.SelectBrush(BrushOf(shape->Brush));
      const QRectF rect = shape->Rect.normalized();
      switch (shape->Kind) {
        case TQRShapeKind::Rectangle: Box(wmf, kRectangle, rect); break;
        case TQRShapeKind::Ellipse: Box(wmf, kEllipse, rect); break;
        case TQRShapeKind::RoundRect: {
          // The record takes the full width and height of the corner ellipse, hence the factor 2:
          // a 100 x 40 rectangle with factor 0.25 gets 20 page units, a corner radius of 10.
          const double corner = 2 * std::min(rect.width(), rect.height()) * shape->RoundFactor;
          const uint16_t size = wmf.Units(corner);
          Box(wmf, kRoundRect, rect, {size, size});
          break;
        }
      }
    } else if (const auto* image = std::get_if<TQRImageItem>(&item)) {
      Picture(wmf, *image);
    }
  }
  return wmf.Finish(page.Size());
}

}  // namespace tabulon::report
