// Conversion of form-text property values to the report classes' values.
#include "reports/templates/template_values.h"

#include <algorithm>
#include <cmath>

#include "platform/vcl/color_boxes.h"
#include "reports/editor/variant_keys.h"

namespace tabulon::reports::template_values {
namespace {

using formtext::TFormValueKind;

// The position of a name is the number cast to TPenStyle for both frames and pens, so "psDot"
// gives 2. Reordering the names would change the styles of loaded templates.
constexpr std::array<const char*, 7> kPenStyleNames = {"psSolid",      "psDash",  "psDot",        "psDashDot",
                                                       "psDashDotDot", "psClear", "psInsideFrame"};
// Positions become TBrushStyle values, so "bsClear" gives 1; the order must match that
// enumeration.
constexpr std::array<const char*, 8> kBrushStyleNames = {"bsSolid",     "bsClear",     "bsHorizontal", "bsVertical",
                                                         "bsFDiagonal", "bsBDiagonal", "bsCross",      "bsDiagCross"};
// Positions become TPenMode values, so "pmCopy" gives 4; the order must match that enumeration.
constexpr std::array<const char*, 16> kPenModeNames = {
    "pmBlack",       "pmWhite",      "pmNop",   "pmNot",      "pmCopy", "pmNotCopy", "pmMergePenNot", "pmMaskPenNot",
    "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask", "pmNotMask", "pmXor",         "pmNotXor"};
constexpr std::array<const char*, 3> kPitchNames = {"fpDefault", "fpVariable", "fpFixed"};

// Character sets by the names the framework writes.
struct NamedCharset {
  const char* name;
  int value;
};
// The numbers have gaps, so each name carries its own value and AsOrdinal can't serve here:
// "RUSSIAN_CHARSET" gives 204, not its position in the table.
constexpr NamedCharset kCharsets[] = {
    {"ANSI_CHARSET", 0},          {"DEFAULT_CHARSET", 1},      {"SYMBOL_CHARSET", 2},    {"MAC_CHARSET", 77},
    {"SHIFTJIS_CHARSET", 128},    {"HANGEUL_CHARSET", 129},    {"JOHAB_CHARSET", 130},   {"GB2312_CHARSET", 134},
    {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161},      {"TURKISH_CHARSET", 162}, {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},      {"ARABIC_CHARSET", 178},     {"BALTIC_CHARSET", 186},  {"RUSSIAN_CHARSET", 204},
    {"THAI_CHARSET", 222},        {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255}};

// Upper limit in points, applied to a written Size and to the size computed from a Height.
constexpr int kMaxFontSize = 1000;
// Upper limit for frame and pen widths; a written 250 is stored as 100.
constexpr int kMaxLineWidth = 100;

}  // namespace

// The message names the property only, not the value. As the function never returns, the
// converters can end with it and need no return value after it.
void FailValue(const TFormProperty& property) {
  throw vcl::Exception(QStringLiteral("Недопустимое значение свойства %1").arg(property.Name));
}

bool Is(const QString& name, const char* expected) {
  return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// The length test comes first because it keeps at() within the name. It also refuses an empty
// remainder: "Font." has 5 characters, which is not more than 4 + 1, so it gives nothing.
// "Font.Name" passes and is cut from position 5.
std::optional<QString> SubName(const QString& name, const char* prefix) {
  const QLatin1String p(prefix);
  if (name.size() <= p.size() + 1 || name.at(p.size()) != QLatin1Char('.') ||
      !name.startsWith(p, Qt::CaseInsensitive)) {
    return std::nullopt;
  }
  return name.mid(p.size() + 1);
}

// Takes only the identifiers True and False in any letter case; a number such as 1, or a quoted
// 'True', raises.
bool AsBool(const TFormProperty& property) {
  if (property.Value.Kind == TFormValueKind::vaIdent) {
    if (Is(property.Value.Text, "True")) return true;
    if (Is(property.Value.Text, "False")) return false;
  }
  FailValue(property);
}

int AsInt(const TFormProperty& property, int low, int high) {
  if (property.Value.Kind != TFormValueKind::vaInteger) FailValue(property);
  // Clamps in 64 bits before narrowing, so 5000000000 with a high of INT_MAX gives INT_MAX and not
  // a wrapped number. The caller must pass low <= high, as std::clamp requires.
  return static_cast<int>(std::clamp<int64_t>(property.Value.Integer, low, high));
}

double AsNumber(const TFormProperty& property) {
  if (property.Value.Kind == TFormValueKind::vaInteger) return static_cast<double>(property.Value.Integer);
  // Infinity and NaN are refused, so callers get a finite number.
  if (property.Value.Kind == TFormValueKind::vaFloat && std::isfinite(property.Value.Float)) {
    return property.Value.Float;
  }
  FailValue(property);
}

QString AsText(const TFormProperty& property) {
  if (property.Value.Kind != TFormValueKind::vaString) FailValue(property);
  return property.Value.Text;
}

// One item that is not a string fails the whole property; an empty list gives an empty result.
QStringList AsStrings(const TFormProperty& property) {
  if (property.Value.Kind != TFormValueKind::vaList) FailValue(property);
  QStringList lines;
  for (const formtext::TFormValue& item : property.Value.List) {
    if (item.Kind != TFormValueKind::vaString) FailValue(property);
    lines.append(item.Text);
  }
  return lines;
}

report::TColor AsColor(const TFormProperty& property) {
  if (property.Value.Kind == TFormValueKind::vaInteger) {
    // Keeps the low 32 bits, so a negative number keeps its bit pattern: -1 becomes FFFFFFFF in
    // hexadecimal before the cast to TColor.
    return static_cast<report::TColor>(static_cast<uint32_t>(property.Value.Integer));
  }
  if (property.Value.Kind == TFormValueKind::vaIdent) {
    // The list is built on the first colour given by name and reused by later calls.
    static const std::vector<vcl::TNamedColor> named =
        vcl::ColorBoxEntries(vcl::cbStandardColors | vcl::cbExtendedColors | vcl::cbSystemColors | vcl::cbIncludeNone |
                             vcl::cbIncludeDefault);
    for (const vcl::TNamedColor& entry : named) {
      if (entry.name.compare(property.Value.Text, Qt::CaseInsensitive) == 0) return entry.color;
    }
  }
  FailValue(property);
}

// An integer outside the names raises, unlike in AsInt, which clamps. With three names, 2 is
// accepted and 3 is refused, so a cast of the result stays within the listed names.
int AsOrdinal(const TFormProperty& property, std::span<const char* const> names) {
  const int count = static_cast<int>(names.size());
  if (property.Value.Kind == TFormValueKind::vaInteger && property.Value.Integer >= 0 &&
      property.Value.Integer < count) {
    return static_cast<int>(property.Value.Integer);
  }
  if (property.Value.Kind == TFormValueKind::vaIdent) {
    for (int i = 0; i < count; ++i) {
      if (Is(property.Value.Text, names[static_cast<size_t>(i)])) return i;
    }
  }
  FailValue(property);
}

// An empty set is valid and holds nothing; a value that is not a set raises, even if it is the
// member's bare identifier.
bool SetHas(const TFormProperty& property, const char* member) {
  if (property.Value.Kind != TFormValueKind::vaSet) FailValue(property);
  return std::any_of(property.Value.Items.cbegin(), property.Value.Items.cend(),
                     [member](const QString& item) { return Is(item, member); });
}

// Changes only the part of the font that the sub-name selects. An empty name or a zero size
// changes nothing but still returns true, because the property itself is known.
bool ApplyFont(vcl::TFont& font, const QString& sub, const TFormProperty& property) {
  if (Is(sub, "Name")) {
    const QString family = AsText(property);
    if (!family.isEmpty()) font.font.setFamily(family);
  } else if (Is(sub, "Height")) {
    const int height = AsInt(property, -100000, 100000);
    // The height is converted to points and the result held within 1 to 1000, since Qt takes only
    // point sizes above zero.
    if (height != 0) font.font.setPointSize(std::clamp(variant_keys::FontSizeOfHeight(height), 1, kMaxFontSize));
  } else if (Is(sub, "Size")) {
    const int size = AsInt(property, -kMaxFontSize, kMaxFontSize);
    // The sign is dropped, so -12 and 12 both give 12 points.
    if (size != 0) font.font.setPointSize(std::abs(size));
  } else if (Is(sub, "Color")) {
    font.color = AsColor(property);
  } else if (Is(sub, "Style")) {
    // The set replaces the whole style: a member that is missing turns its flag off, and an empty
    // set clears all four.
    font.font.setBold(SetHas(property, "fsBold"));
    font.font.setItalic(SetHas(property, "fsItalic"));
    font.font.setUnderline(SetHas(property, "fsUnderline"));
    font.font.setStrikeOut(SetHas(property, "fsStrikeOut"));
  } else if (Is(sub, "Charset")) {
    if (property.Value.Kind == TFormValueKind::vaInteger) {
      // A numeric charset is clamped to 0 to 255, so 300 becomes 255; it need not be in the table.
      font.charset = static_cast<vcl::TFontCharset>(AsInt(property, 0, 255));
    } else {
      // The kind is tested inside the predicate, so a value that is not an identifier matches no
      // entry and fails just like an unknown name.
      const auto* it = std::find_if(std::begin(kCharsets), std::end(kCharsets), [&](const NamedCharset& c) {
        return property.Value.Kind == TFormValueKind::vaIdent && Is(property.Value.Text, c.name);
      });
      if (it == std::end(kCharsets)) FailValue(property);
      font.charset = static_cast<vcl::TFontCharset>(it->value);
    }
  } else if (Is(sub, "Pitch")) {
    font.pitch = static_cast<vcl::TFontPitch>(AsOrdinal(property, kPitchNames));
  } else {
    return false;
  }
  return true;
}

// Each side of the frame is switched on its own, while colour, width and style apply to the frame
// as a whole. The style uses the same names as a pen.
bool ApplyFrame(report::TQRFrame& frame, const QString& sub, const TFormProperty& property) {
  if (Is(sub, "Color")) {
    frame.Color = AsColor(property);
  } else if (Is(sub, "DrawTop")) {
    frame.DrawTop = AsBool(property);
  } else if (Is(sub, "DrawBottom")) {
    frame.DrawBottom = AsBool(property);
  } else if (Is(sub, "DrawLeft")) {
    frame.DrawLeft = AsBool(property);
  } else if (Is(sub, "DrawRight")) {
    frame.DrawRight = AsBool(property);
  } else if (Is(sub, "Width")) {
    frame.Width = AsInt(property, 0, kMaxLineWidth);
  } else if (Is(sub, "Style")) {
    frame.Style = static_cast<report::TPenStyle>(AsOrdinal(property, kPenStyleNames));
  } else {
    return false;
  }
  return true;
}

// A name or number outside the lists raises for Style and Mode, whereas Width is clamped to 0 to
// 100.
bool ApplyPen(report::TQRPen& pen, const QString& sub, const TFormProperty& property) {
  if (Is(sub, "Color")) {
    pen.Color = AsColor(property);
  } else if (Is(sub, "Style")) {
    pen.Style = static_cast<report::TPenStyle>(AsOrdinal(property, kPenStyleNames));
  } else if (Is(sub, "Mode")) {
    pen.Mode = static_cast<report::TPenMode>(AsOrdinal(property, kPenModeNames));
  } else if (Is(sub, "Width")) {
    pen.Width = AsInt(property, 0, kMaxLineWidth);
  } else {
    return false;
  }
  return true;
}

// False is kept for an unknown sub-name; a bad value of a known one raises.
bool ApplyBrush(report::TQRBrush& brush, const QString& sub, const TFormProperty& property) {
  if (Is(sub, "Color")) {
    brush.Color = AsColor(property);
  } else if (Is(sub, "Style")) {
    brush.Style = static_cast<report::TBrushStyle>(AsOrdinal(property, kBrushStyleNames));
  } else {
    return false;
  }
  return true;
}

}  // namespace tabulon::reports::template_values
