// The designer's editing logic (see frx_designer_model.h): names, adding
// and deleting nodes, property rows as text and their parsing. The layout
// is in frx_designer_layout.cpp.
#include "platform/frx/frx_designer_model.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "platform/frx/frx_designer.h"
#include "platform/report/qr_types.h"
#include "platform/vcl/colors.h"

namespace tabulon::frx {

namespace {

// Largest coordinate or size the designer takes, in design pixels (some
// 26 metres), and largest paper side or margin in millimetres: beyond them
// nothing can be laid out or drawn.
constexpr double kMaxDesignPixels = 100000;
constexpr double kMaxMillimetres = 10000;

// ---- Text of values.

QString NumberText(double value) {
  // Without a format to_chars writes the shortest text that reads back as the same double, with a
  // point in every locale: 12.5 gives "12.5". Such text takes at most 24 characters, so the buffer
  // suffices.
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return QString::fromLatin1(buffer.data(), static_cast<qsizetype>(result.ptr - buffer.data()));
}

// The whole text must be a number with a decimal point, whatever the locale: "12,5" stops at the
// comma and is refused. On false `value` keeps what it had.
bool ParseNumber(const QString& text, double* value) {
  const QByteArray bytes = text.trimmed().toLatin1();
  if (bytes.isEmpty()) return false;
  const char* first = bytes.constData();
  const char* last = first + bytes.size();
  // from_chars takes no leading plus, so it is skipped to let "+5" through.
  if (*first == '+') ++first;
  double parsed = 0;
  const auto result = std::from_chars(first, last, parsed);
  // from_chars also reads "inf" and "nan"; the finite test keeps them out of the layout.
  if (result.ec != std::errc() || result.ptr != last || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

// Refuses "12.0", where reading stops at the point, and numbers too large for an int, for which
// from_chars reports an error.
bool ParseInt(const QString& text, int* value) {
  const QByteArray bytes = text.trimmed().toLatin1();
  if (bytes.isEmpty()) return false;
  const char* first = bytes.constData();
  const char* last = first + bytes.size();
  int parsed = 0;
  const auto result = std::from_chars(first, last, parsed);
  if (result.ec != std::errc() || result.ptr != last) return false;
  *value = parsed;
  return true;
}

QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

// Writes `value` only on success. SetProperty relies on this when it passes the model's own field
// as the target.
bool ParseBool(const QString& text, bool* value) {
  const QString t = text.trimmed();
  if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) {
    *value = true;
    return true;
  }
  if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) {
    *value = false;
    return true;
  }
  return false;
}

// Colours show as "$00BBGGRR" (the framework's encoding) or "clNone".
QString ColorText(uint32_t color) {
  if (color == kNoColor) return QStringLiteral("clNone");
  // Eight digits padded with zeros, red in the lowest byte: pure red, 0x000000FF, shows as
  // "$000000FF".
  return QStringLiteral("$") + QStringLiteral("%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

// Accepts "clNone", "$BBGGRR" in up to eight hex digits and "#RRGGBB".
bool ParseColor(const QString& text, uint32_t* color) {
  const QString t = text.trimmed();
  if (t.compare(QStringLiteral("clNone"), Qt::CaseInsensitive) == 0) {
    *color = kNoColor;
    return true;
  }
  static const QRegularExpression framework(QStringLiteral("^\\$([0-9A-Fa-f]{1,8})$"));
  static const QRegularExpression web(QStringLiteral("^#([0-9A-Fa-f]{6})$"));
  if (const auto m = framework.match(t); m.hasMatch()) {
    const uint32_t value = m.captured(1).toUInt(nullptr, 16);
    // Eight digits fit the pattern, but the top byte must be zero: "$000000FF" passes and
    // "$01000000" does not. "No colour" is entered by its name.
    if (value > 0x00FFFFFFu) return false;
    *color = value;
    return true;
  }
  if (const auto m = web.match(t); m.hasMatch()) {
    // Swaps red and blue, leaving green in place: "#3366CC" becomes 0x00CC6633.
    const uint32_t rgb = m.captured(1).toUInt(nullptr, 16);
    *color = ((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16);
    return true;
  }
  return false;
}

// An enumeration's values by name, in the enumeration's order.
template <typename E, size_t N>
QString EnumText(E value, const std::array<const char*, N>& names) {
  // A value beyond the names gives empty text instead of reading past the array.
  const auto index = static_cast<size_t>(value);
  return index < N ? QString::fromLatin1(names[index]) : QString();
}

// The position of the name becomes the value, so a name list must follow its enumeration from zero
// without gaps. E may be a plain int too: "Landscape" gives 1.
template <typename E, size_t N>
bool ParseEnum(const QString& text, const std::array<const char*, N>& names, E* value) {
  for (size_t i = 0; i < N; ++i) {
    if (text.trimmed().compare(QString::fromLatin1(names[i]), Qt::CaseInsensitive) == 0) {
      *value = static_cast<E>(i);
      return true;
    }
  }
  return false;
}

// These names are both shown and parsed. Reordering a list would make the same text set a
// different value.
constexpr std::array<const char*, 4> kHAlignNames{"Left", "Right", "Center", "Justify"};
constexpr std::array<const char*, 3> kVAlignNames{"Top", "Center", "Bottom"};
constexpr std::array<const char*, 3> kShapeNames{"Rectangle", "RoundRectangle", "Ellipse"};
constexpr std::array<const char*, 2> kOrientationNames{"Portrait", "Landscape"};

// Takes "Memo1" and "_x"; refuses an empty name, "1Memo", and letters outside A to Z.
bool IsIdentifier(const QString& name) {
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  return identifier.match(name).hasMatch();
}

// Where a band kind comes among a page's bands: titles and headers first,
// data in the middle, footers and the summary last.
int BandRank(TfrxBandKind kind) {
  // AddBand compares these ranks with one another, so their order counts and not their size.
  switch (kind) {
    case TfrxBandKind::PageHeader: return 0;
    case TfrxBandKind::ReportTitle: return 1;
    case TfrxBandKind::ColumnHeader: return 2;
    case TfrxBandKind::Header: return 3;
    case TfrxBandKind::GroupHeader: return 4;
    case TfrxBandKind::MasterData: return 5;
    case TfrxBandKind::DetailData: return 6;
    case TfrxBandKind::SubdetailData: return 7;
    case TfrxBandKind::Child: return 8;
    case TfrxBandKind::GroupFooter: return 9;
    case TfrxBandKind::Footer: return 10;
    case TfrxBandKind::ColumnFooter: return 11;
    case TfrxBandKind::ReportSummary: return 12;
    case TfrxBandKind::PageFooter: return 13;
    case TfrxBandKind::Overlay: return 14;
  }
  // Reached for a value outside the enumeration, which is placed like an overlay, at the end.
  return 14;
}

// The size a new object of a kind has, in design pixels.
QSizeF NewObjectSize(TfrxObjectKind kind) {
  switch (kind) {
    case TfrxObjectKind::Memo: return {94, 19};
    case TfrxObjectKind::Picture: return {64, 64};
    // Zero height makes the line horizontal; Footprint lends it a thickness where overlaps are
    // tested.
    case TfrxObjectKind::Line: return {100, 0};
    case TfrxObjectKind::Shape: return {64, 32};
    case TfrxObjectKind::Barcode: return {120, 40};
  }
  return {94, 19};
}

// An object's rectangle for overlap tests: lines count a pixel thick.
QRectF Footprint(const QRectF& bounds) {
  // QRectF::intersects is false for a rectangle without width or height, so a bare line would seem
  // to overlap nothing. A line of 100 by 0 counts as 100 by 1.
  return QRectF(bounds.left(), bounds.top(), std::max(bounds.width(), 1.0), std::max(bounds.height(), 1.0));
}

}  // namespace

// Turns the designer's settings into plain values for the model. Without a designer the built-in
// defaults stay.
TfrxDesignerDefaults DesignerDefaults(const TfrxDesigner* designer) {
  TfrxDesignerDefaults defaults;
  if (designer == nullptr) return defaults;
  const QFont& font = designer->DefaultFont.font;
  defaults.Font.Name = font.family();
  const int points = vcl::FontPointSize(font);
  // A font without a positive point size keeps the default size.
  if (points > 0) defaults.Font.Size = points;
  defaults.Font.Bold = font.bold();
  defaults.Font.Italic = font.italic();
  defaults.Font.Underline = font.underline();
  defaults.Font.StrikeOut = font.strikeOut();
  // Reduced to the 24 bits that ParseColor also accepts, so the colour shown in the table can be
  // typed back in.
  defaults.Font.Color = static_cast<uint32_t>(vcl::ColorToRGB(designer->DefaultFont.color)) & 0x00FFFFFFu;
  defaults.PaperSize = designer->DefaultPaperSize;
  defaults.Landscape = designer->DefaultLandscape;
  return defaults;
}

// Cuts the four-letter class prefix, leaving names such as "MasterData". They serve as menu text,
// in action names and as the stem of new band names.
QString BandKindName(TfrxBandKind kind) { return BandClassName(kind).mid(4); }

QString ObjectKindName(TfrxObjectKind kind) {
  QString name = ObjectClassName(kind).mid(4);
  // The "View" ending goes as well, so a new memo is named "Memo1" and not "MemoView1".
  if (name.endsWith(QStringLiteral("View"))) name.chop(4);
  return name;
}

TfrxDesignerModel::TfrxDesignerModel(TfrxReportModel& model, const TfrxDesignerDefaults& defaults)
    : model_(model), defaults_(defaults) {}

// A negative Band means the page itself, so {0, -1, 3} is invalid; a negative Object means the
// band itself. The sizes are cast to int because -1 compared with an unsigned size would become a
// huge number.
bool TfrxDesignerModel::IsValid(const TfrxDesignerItem& item) const {
  if (item.Page < 0 || item.Page >= static_cast<int>(model_.Pages.size())) return false;
  if (item.Band < 0) return item.Object < 0;
  const auto& bands = model_.Pages[item.Page].Bands;
  if (item.Band >= static_cast<int>(bands.size())) return false;
  return item.Object < static_cast<int>(bands[item.Band].Objects.size());
}

QString TfrxDesignerModel::NameOf(const TfrxDesignerItem& item) const {
  if (!IsValid(item)) return {};
  const TfrxPage& page = model_.Pages[item.Page];
  if (item.IsPage()) return page.Name;
  const TfrxBand& band = page.Bands[item.Band];
  if (item.IsBand()) return band.Name;
  return band.Objects[item.Object].Name;
}

// Pages, bands and objects share one set of names, compared without regard to case. `except`
// leaves out the node being renamed, so "Memo1" can become "memo1".
bool TfrxDesignerModel::NameTaken(const QString& name, const TfrxDesignerItem& except) const {
  const auto same = [&](const QString& other) { return other.compare(name, Qt::CaseInsensitive) == 0; };
  for (int p = 0; p < static_cast<int>(model_.Pages.size()); ++p) {
    const TfrxPage& page = model_.Pages[p];
    if (same(page.Name) && !(except == TfrxDesignerItem{p, -1, -1})) return true;
    for (int b = 0; b < static_cast<int>(page.Bands.size()); ++b) {
      const TfrxBand& band = page.Bands[b];
      if (same(band.Name) && !(except == TfrxDesignerItem{p, b, -1})) return true;
      for (int o = 0; o < static_cast<int>(band.Objects.size()); ++o) {
        if (same(band.Objects[o].Name) && !(except == TfrxDesignerItem{p, b, o})) return true;
      }
    }
  }
  return false;
}

// Takes the lowest free number, so gaps are filled again: with Memo1 and Memo3 present the next is
// Memo2. The loop ends because the model holds finitely many names.
QString TfrxDesignerModel::UniqueName(const QString& prefix) const {
  for (int n = 1;; ++n) {
    const QString name = prefix + QString::number(n);
    if (!NameTaken(name, TfrxDesignerItem{})) return name;
  }
}

TfrxDesignerItem TfrxDesignerModel::AddPage() {
  TfrxPage page;
  page.Name = UniqueName(QStringLiteral("Page"));
  const auto size = static_cast<report::TQRPaperSize>(defaults_.PaperSize);
  // The number is checked before it is used as a paper size. One out of range gives an empty size,
  // and the page then keeps its own default paper.
  const QSizeF mm = defaults_.PaperSize > 0 && defaults_.PaperSize < static_cast<int>(report::TQRPaperSize::Custom)
                        ? report::PaperSizeMM(size)
                        : QSizeF();
  if (!mm.isEmpty()) {
    page.PaperSize = defaults_.PaperSize;
    page.PaperWidth = mm.width();
    page.PaperHeight = mm.height();
  }
  // Width and height stay as the paper size gives them; the layout swaps them for a landscape
  // page.
  page.Landscape = defaults_.Landscape;
  model_.Pages.push_back(page);
  return {static_cast<int>(model_.Pages.size()) - 1, -1, -1};
}

TfrxDesignerItem TfrxDesignerModel::AddBand(int page, TfrxBandKind kind) {
  if (!IsValid({page, -1, -1})) return {};
  TfrxBand band;
  band.Kind = kind;
  band.Name = UniqueName(BandKindName(kind));
  auto& bands = model_.Pages[page].Bands;
  // Steps past the bands whose rank is not above the new one, so a band lands after those of its
  // own kind. With a page header, master data and a page footer (0, 5, 13), a Header (3) goes to
  // index 1 and a second MasterData to index 2.
  auto at = bands.begin();
  while (at != bands.end() && BandRank(at->Kind) <= BandRank(kind)) ++at;
  // Taken before the insertion, which invalidates the iterator.
  const auto index = static_cast<int>(at - bands.begin());
  bands.insert(at, band);
  Restack(page);
  return {page, index, -1};
}

// Puts the object on a free spot inside the band, or below its other objects, and makes the band
// taller if needed. An item that names no band adds nothing.
TfrxDesignerItem TfrxDesignerModel::AddObject(const TfrxDesignerItem& item, TfrxObjectKind kind) {
  if (!IsValid(item) || item.Band < 0) return {};
  TfrxBand& band = model_.Pages[item.Page].Bands[item.Band];
  TfrxObject object;
  object.Kind = kind;
  object.Name = UniqueName(ObjectKindName(kind));
  if (kind == TfrxObjectKind::Memo) object.Font = defaults_.Font;
  const QSizeF size = NewObjectSize(kind);
  // At least the object's own width, so that x = 0 is tried even on a page narrower than the
  // object.
  const double width = std::max(PageArea(item.Page).width(), size.width());

  // The first spot, row by row, where the object meets no other one; below
  // all of them when the band has none.
  constexpr double kStep = 4;
  // Keeps a pixel of distance on all sides. With a memo of 94 by 19 at the corner, x = 92 still
  // collides, as 91 lies inside it; x = 96 is free, so the next memo goes there if the page is
  // wide enough.
  const auto free_at = [&](QPointF at) {
    const QRectF wanted = Footprint(QRectF(at, size)).adjusted(-1, -1, 1, 1);
    return std::none_of(band.Objects.begin(), band.Objects.end(),
                        [&](const TfrxObject& other) { return Footprint(other.Bounds).intersects(wanted); });
  };
  bool placed = false;
  // An object taller than the band fails this condition at once and goes to the fallback below.
  for (double y = 0; !placed && y + size.height() <= band.Height; y += kStep) {
    for (double x = 0; x + size.width() <= width; x += kStep) {
      if (free_at({x, y})) {
        object.Bounds = QRectF(QPointF(x, y), size);
        placed = true;
        break;
      }
    }
  }
  if (!placed) {
    double bottom = 0;
    // With one memo 19 high at the top, the next object starts at 23; in a band without objects it
    // starts at 0.
    for (const TfrxObject& other : band.Objects) bottom = std::max(bottom, Footprint(other.Bounds).bottom() + kStep);
    object.Bounds = QRectF(QPointF(0, bottom), size);
  }
  // The band grows to hold the object but does not shrink. In a band 10 high a first memo lands at
  // 0 and the height becomes 19.
  band.Height = std::max(band.Height, object.Bounds.bottom());
  band.Objects.push_back(object);
  Restack(item.Page);
  return {item.Page, item.Band, static_cast<int>(band.Objects.size()) - 1};
}

// On success `next` receives the node to select: the page before a deleted page, or the first, and
// otherwise the parent of what was deleted. On refusal it is not written. It must not be null.
bool TfrxDesignerModel::Delete(const TfrxDesignerItem& item, TfrxDesignerItem* next) {
  if (!IsValid(item)) return false;
  auto& pages = model_.Pages;
  if (item.IsPage()) {
    // The last page is kept, so the designer still has a page to show.
    if (pages.size() < 2) return false;
    pages.erase(pages.begin() + item.Page);
    *next = {std::max(item.Page - 1, 0), -1, -1};
    return true;
  }
  auto& bands = pages[item.Page].Bands;
  if (item.IsBand()) {
    bands.erase(bands.begin() + item.Band);
    *next = {item.Page, -1, -1};
  } else {
    auto& objects = bands[item.Band].Objects;
    objects.erase(objects.begin() + item.Object);
    *next = {item.Page, item.Band, -1};
  }
  // Not needed after deleting a page, as a band's Top is measured within its own page.
  Restack(item.Page);
  return true;
}

// The rows do two jobs: they fill the table in this order, and they are the list of names
// SetProperty accepts. A name added here also needs a branch there, or its edits are refused.
std::vector<TfrxPropertyRow> TfrxDesignerModel::Properties(const TfrxDesignerItem& item) const {
  std::vector<TfrxPropertyRow> rows;
  if (!IsValid(item)) return rows;
  const auto add = [&](const char* name, const QString& value) {
    rows.push_back(TfrxPropertyRow{QString::fromLatin1(name), value});
  };
  const TfrxPage& page = model_.Pages[item.Page];
  if (item.IsPage()) {
    add("Name", page.Name);
    add("PaperSize", QString::number(page.PaperSize));
    add("PaperWidth", NumberText(page.PaperWidth));
    add("PaperHeight", NumberText(page.PaperHeight));
    add("Orientation", EnumText(page.Landscape ? 1 : 0, kOrientationNames));
    add("LeftMargin", NumberText(page.LeftMargin));
    add("TopMargin", NumberText(page.TopMargin));
    add("RightMargin", NumberText(page.RightMargin));
    add("BottomMargin", NumberText(page.BottomMargin));
    add("Columns", QString::number(page.Columns));
    return rows;
  }
  const TfrxBand& band = page.Bands[item.Band];
  if (item.IsBand()) {
    add("Name", band.Name);
    add("Height", NumberText(band.Height));
    add("DataSet", band.DataSet);
    add("Condition", band.Condition);
    add("StartNewPage", BoolText(band.StartNewPage));
    return rows;
  }
  const TfrxObject& object = band.Objects[item.Object];
  add("Name", object.Name);
  add("Left", NumberText(object.Bounds.left()));
  add("Top", NumberText(object.Bounds.top()));
  add("Width", NumberText(object.Bounds.width()));
  add("Height", NumberText(object.Bounds.height()));
  add("Text", object.Text);
  add("DataSet", object.DataSet);
  add("DataField", object.DataField);
  add("Font.Name", object.Font.Name);
  add("Font.Size", NumberText(object.Font.Size));
  add("Font.Bold", BoolText(object.Font.Bold));
  add("Font.Italic", BoolText(object.Font.Italic));
  add("Font.Color", ColorText(object.Font.Color));
  add("HAlign", EnumText(object.HAlign, kHAlignNames));
  add("VAlign", EnumText(object.VAlign, kVAlignNames));
  add("WordWrap", BoolText(object.WordWrap));
  add("FillColor", ColorText(object.FillColor));
  add("Frame.Left", BoolText(object.Frame.Left));
  add("Frame.Top", BoolText(object.Frame.Top));
  add("Frame.Right", BoolText(object.Frame.Right));
  add("Frame.Bottom", BoolText(object.Frame.Bottom));
  add("Frame.Color", ColorText(object.Frame.Color));
  add("Frame.Width", NumberText(object.Frame.Width));
  // The rows from here on depend on the object's kind, so setting LineWidth on a memo is refused
  // because a memo lists no such row.
  if (object.Kind == TfrxObjectKind::Shape) add("Shape", EnumText(object.Shape, kShapeNames));
  if (object.Kind == TfrxObjectKind::Line || object.Kind == TfrxObjectKind::Shape) {
    add("LineColor", ColorText(object.LineColor));
    add("LineWidth", NumberText(object.LineWidth));
  }
  if (object.Kind == TfrxObjectKind::Barcode) add("BarcodeType", object.BarcodeType);
  return rows;
}

// Parses the text and stores it if it is valid; on false the model is unchanged. PropertyEdited
// then shows the old value again.
bool TfrxDesignerModel::SetProperty(const TfrxDesignerItem& item, const QString& name, const QString& value) {
  if (!IsValid(item)) return false;
  // A property is set only when it is one the node's rows list.
  const auto rows = Properties(item);
  if (std::none_of(rows.begin(), rows.end(), [&](const TfrxPropertyRow& row) { return row.Name == name; })) {
    return false;
  }
  const auto is = [&](const char* property) { return name == QLatin1String(property); };
  double number = 0;
  // Leaves the parsed value in `number` for the code that follows, so it has to run before
  // `number` is read.
  const auto in_range = [&](double low, double high) {
    return ParseNumber(value, &number) && number >= low && number <= high;
  };
  // Sizes and positions in design pixels; paper and margins in millimetres.
  const auto non_negative = [&] { return in_range(0, kMaxDesignPixels); };
  const auto millimetres = [&] { return in_range(0, kMaxMillimetres); };
  // The `valid` argument is evaluated before the body runs, so `number` already holds the new
  // value when it is stored.
  const auto set_double = [&](double* target, bool valid) {
    if (!valid) return false;
    *target = number;
    return true;
  };
  const auto set_bool = [&](bool* target) { return ParseBool(value, target); };
  const auto set_color = [&](uint32_t* target) { return ParseColor(value, target); };

  if (is("Name")) {
    const QString new_name = value.trimmed();
    // Passing the node itself lets it keep its name or change just the case of its letters.
    if (!IsIdentifier(new_name) || NameTaken(new_name, item)) return false;
    TfrxPage& page = model_.Pages[item.Page];
    if (item.IsPage()) {
      page.Name = new_name;
    } else if (item.IsBand()) {
      page.Bands[item.Band].Name = new_name;
    } else {
      page.Bands[item.Band].Objects[item.Object].Name = new_name;
    }
    return true;
  }

  TfrxPage& page = model_.Pages[item.Page];
  if (item.IsPage()) {
    bool ok = false;
    if (is("PaperSize")) {
      int size = 0;
      // The custom size cannot be chosen by number. A known one also replaces the page's width and
      // height, with portrait or landscape left as set.
      if (!ParseInt(value, &size) || size <= 0 || size >= static_cast<int>(report::TQRPaperSize::Custom)) return false;
      const QSizeF mm = report::PaperSizeMM(static_cast<report::TQRPaperSize>(size));
      if (mm.isEmpty()) return false;
      page.PaperSize = size;
      page.PaperWidth = mm.width();
      page.PaperHeight = mm.height();
      ok = true;
    } else if (is("PaperWidth")) {
      // A side of the paper must be above zero, while the margins below may be zero. millimetres()
      // stands first because it sets `number`.
      ok = set_double(&page.PaperWidth, millimetres() && number > 0);
    } else if (is("PaperHeight")) {
      ok = set_double(&page.PaperHeight, millimetres() && number > 0);
    } else if (is("Orientation")) {
      int orientation = 0;
      ok = ParseEnum(value, kOrientationNames, &orientation);
      if (ok) page.Landscape = orientation == 1;
    } else if (is("LeftMargin")) {
      ok = set_double(&page.LeftMargin, millimetres());
    } else if (is("TopMargin")) {
      ok = set_double(&page.TopMargin, millimetres());
    } else if (is("RightMargin")) {
      ok = set_double(&page.RightMargin, millimetres());
    } else if (is("BottomMargin")) {
      ok = set_double(&page.BottomMargin, millimetres());
    } else if (is("Columns")) {
      int columns = 0;
      // Parsed into a local, so that 0 or 101 is turned away before it reaches the page.
      ok = ParseInt(value, &columns) && columns >= 1 && columns <= 100;
      if (ok) page.Columns = columns;
    }
    if (ok) Restack(item.Page);
    return ok;
  }

  TfrxBand& band = page.Bands[item.Band];
  if (item.IsBand()) {
    bool ok = false;
    if (is("Height")) {
      ok = set_double(&band.Height, non_negative());
    } else if (is("DataSet")) {
      band.DataSet = value.trimmed();
      ok = true;
    } else if (is("Condition")) {
      band.Condition = value;
      ok = true;
    } else if (is("StartNewPage")) {
      ok = set_bool(&band.StartNewPage);
    }
    // A new height moves the bands below: going from 40 to 60 adds 20 to the Top of the later
    // ones.
    if (ok) Restack(item.Page);
    return ok;
  }

  TfrxObject& object = band.Objects[item.Object];
  // Position and size are changed on a copy, which is written back at the end only if it differs.
  QRectF bounds = object.Bounds;
  bool ok = false;
  if (is("Left") || is("Top")) {
    // Positions may be negative, so an object can start left of its band or above it.
    ok = in_range(-kMaxDesignPixels, kMaxDesignPixels);
    // Moving keeps the size: setLeft would hold the right edge still and change the width instead.
    if (ok) is("Left") ? bounds.moveLeft(number) : bounds.moveTop(number);
  } else if (is("Width") || is("Height")) {
    ok = non_negative();
    if (ok) is("Width") ? bounds.setWidth(number) : bounds.setHeight(number);
  } else if (is("Text")) {
    // Kept as typed, spaces included, while the dataset and field names below are trimmed.
    object.Text = value;
    ok = true;
  } else if (is("DataSet")) {
    object.DataSet = value.trimmed();
    ok = true;
  } else if (is("DataField")) {
    object.DataField = value.trimmed();
    ok = true;
  } else if (is("Font.Name")) {
    // An empty family name is refused, so the object keeps its previous font.
    ok = !value.trimmed().isEmpty();
    if (ok) object.Font.Name = value.trimmed();
  } else if (is("Font.Size")) {
    // Zero passes the range test, so it is excluded separately.
    ok = set_double(&object.Font.Size, in_range(0, 1000) && number > 0);
  } else if (is("Font.Bold")) {
    ok = set_bool(&object.Font.Bold);
  } else if (is("Font.Italic")) {
    ok = set_bool(&object.Font.Italic);
  } else if (is("Font.Color")) {
    ok = set_color(&object.Font.Color);
  } else if (is("HAlign")) {
    ok = ParseEnum(value, kHAlignNames, &object.HAlign);
  } else if (is("VAlign")) {
    ok = ParseEnum(value, kVAlignNames, &object.VAlign);
  } else if (is("WordWrap")) {
    ok = set_bool(&object.WordWrap);
  } else if (is("FillColor")) {
    ok = set_color(&object.FillColor);
  } else if (is("Frame.Left")) {
    ok = set_bool(&object.Frame.Left);
  } else if (is("Frame.Top")) {
    ok = set_bool(&object.Frame.Top);
  } else if (is("Frame.Right")) {
    ok = set_bool(&object.Frame.Right);
  } else if (is("Frame.Bottom")) {
    ok = set_bool(&object.Frame.Bottom);
  } else if (is("Frame.Color")) {
    ok = set_color(&object.Frame.Color);
  } else if (is("Frame.Width")) {
    ok = set_double(&object.Frame.Width, non_negative());
  } else if (is("Shape")) {
    ok = ParseEnum(value, kShapeNames, &object.Shape);
  } else if (is("LineColor")) {
    ok = set_color(&object.LineColor);
  } else if (is("LineWidth")) {
    ok = set_double(&object.LineWidth, non_negative());
  } else if (is("BarcodeType")) {
    ok = !value.trimmed().isEmpty();
    if (ok) object.BarcodeType = value.trimmed();
  }
  // Branches that do not touch position or size leave the copy equal and skip this. Setting the
  // same position again is still reported as accepted.
  if (ok && bounds != object.Bounds) {
    object.Bounds = bounds;
    Restack(item.Page);
  }
  return ok;
}

}  // namespace tabulon::frx
