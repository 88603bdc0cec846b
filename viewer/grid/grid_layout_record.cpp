// Writing and reading the column records of a grid layout.
#include "viewer/grid/grid_layout_record.h"

#include <QHash>

#include "platform/rtl/number_text.h"
#include "services/core/string_helpers.h"
#include "viewer/grid/grid_layout_options.h"

namespace tabulon::viewer {
namespace {

// Turns a column's settings into one line of key=value text and back. FormatColumnRecord joins the
// parts and leaves both font groups to AppendFont; ParseColumnRecord splits the text into
// RecordParts first and then looks each key up, so the order of parts matters only when a key
// repeats. Fonts come back as TRecordFont, whose gaps last until ApplyTo lays the stored parts
// over an existing font. Writer and reader agree on keys by spelling but not by case, so a renamed
// key must change on both sides.
const QString kComma = QStringLiteral("<COMMA>");
const QString kSemicolon = QStringLiteral("<SEMICOLON>");

// The prefix keeps two fonts apart in one flat record: "Font_" gives "Font_Size", "TitleFont_"
// gives "TitleFont_Size". ReadFont looks up the same suffixes.
void AppendFont(QString& out, const QString& prefix, const vcl::TFont& font) {
  out += QStringLiteral(",%1Charset=%2").arg(prefix, vcl::IntToStr(font.charset));
  out += QStringLiteral(",%1Color=%2").arg(prefix, vcl::IntToStr(static_cast<int32_t>(font.color)));
  out += QStringLiteral(",%1Size=%2").arg(prefix, vcl::IntToStr(vcl::FontPointSize(font.font)));
  // The two-argument arg() fills both places in one pass, so a "%1" inside a family name is not
  // substituted again.
  out += QStringLiteral(",%1Name=%2").arg(prefix, font.font.family());
  out += QStringLiteral(",%1Style_Bold=%2").arg(prefix, FlagText(font.font.bold()));
  out += QStringLiteral(",%1Style_Italic=%2").arg(prefix, FlagText(font.font.italic()));
  out += QStringLiteral(",%1Style_Underline=%2").arg(prefix, FlagText(font.font.underline()));
  out += QStringLiteral(",%1Style_StrikeOut=%2").arg(prefix, FlagText(font.font.strikeOut()));
}

// A trimmed whole number; 0 when the text is none.
int WholeNumber(const QString& text) { return vcl::TryStrToInt(text.trimmed()).value_or(0); }

int NonNegative(const QString& text) { return std::max(0, WholeNumber(text)); }

// Keeps the cast within 0 to 2: "2" is cast as it stands, "3" falls back to left, and "-1" has
// already become 0 in NonNegative.
vcl::TAlignment AlignmentOf(const QString& text) {
  const int value = NonNegative(text);
  return value <= 2 ? static_cast<vcl::TAlignment>(value) : vcl::TAlignment::taLeftJustify;
}

// The record's parts by lower-case key; the value of a part without "="
// is empty.
class RecordParts {
 public:
  explicit RecordParts(const QString& value) {
    for (const QString& part : services::SplitStr(value, QStringLiteral(";,"))) {
      // Only the first "=" separates key from value, so "Column=a=b" gives the value "a=b".
      const qsizetype eq = part.indexOf(u'=');
      const QString key = (eq < 0 ? part : part.left(eq)).toLower();
      // The first of several parts with the same key wins; later ones are dropped.
      if (!parts_.contains(key)) parts_.insert(key, eq < 0 ? QString() : part.mid(eq + 1));
    }
  }
  [[nodiscard]] std::optional<QString> Find(const QString& key) const {
    const auto it = parts_.constFind(key.toLower());
    if (it == parts_.constEnd()) return std::nullopt;
    return *it;
  }
  [[nodiscard]] QString Value(const QString& key) const { return Find(key).value_or(QString()); }

 private:
  QHash<QString, QString> parts_;
};

// A stored colour: none for the default (absent or "0"); false when the
// text is no number.
bool ReadColor(const RecordParts& parts, const QString& key, vcl::TColor& color, bool& is_default) {
  const std::optional<QString> text = parts.Find(key);
  is_default = true;
  // The caller's colour is left untouched here, so is_default must be checked before the colour is
  // used.
  if (!text || text->trimmed() == u"0") return true;
  const std::optional<int32_t> value = vcl::TryStrToInt(text->trimmed());
  if (!value) return false;
  color = static_cast<vcl::TColor>(*value);
  is_default = false;
  return true;
}

// Keeps an absent key apart from an unreadable number: without "Font_Size" the size stays empty,
// while "Font_Size=abc" gives 0.
TRecordFont ReadFont(const RecordParts& parts, const QString& prefix) {
  TRecordFont font;
  const auto number = [&](const QString& key) -> std::optional<int> {
    const std::optional<QString> text = parts.Find(prefix + key);
    if (!text) return std::nullopt;
    return WholeNumber(*text);
  };
  const auto flag = [&](const QString& key) -> std::optional<bool> {
    const std::optional<QString> text = parts.Find(prefix + key);
    if (!text) return std::nullopt;
    return services::StrToBoolean(*text);
  };
  font.Charset = number(QStringLiteral("Charset"));
  font.Color = number(QStringLiteral("Color"));
  font.Size = number(QStringLiteral("Size"));
  if (const std::optional<QString> name = parts.Find(prefix + QStringLiteral("Name"))) font.Name = name->trimmed();
  font.Bold = flag(QStringLiteral("Style_Bold"));
  font.Italic = flag(QStringLiteral("Style_Italic"));
  font.Underline = flag(QStringLiteral("Style_Underline"));
  font.StrikeOut = flag(QStringLiteral("Style_StrikeOut"));
  return font;
}

}  // namespace

// Index 7 gives "Column007"; 1234 is not cut and gives "Column1234".
QString ColumnRecordName(int nomer) {
  return QStringLiteral("Column") + QStringLiteral("%1").arg(nomer, 3, 10, QLatin1Char('0'));
}

QString FormatColumnRecord(const TColumnValues& v) {
  QString caption = v.ColumnName;
  // Must happen before the caption joins the record, where a bare comma or semicolon would end the
  // part: "A,B" is stored as "A<COMMA>B".
  caption.replace(u',', kComma).replace(u';', kSemicolon);
  QString out = QStringLiteral(" Field=") + v.FieldName.trimmed();
  out += QStringLiteral(",ID=") + vcl::IntToStr(v.ID);
  out += QStringLiteral(",Column=") + caption.trimmed();
  out += QStringLiteral(",Width=") + vcl::IntToStr(v.Width);
  out += QStringLiteral(",Visible=") + FlagText(v.pVisible);
  out += QStringLiteral(",AlignMent=") + vcl::IntToStr(static_cast<int>(v.AlignMent));
  out += QStringLiteral(",ReadOnly=") + FlagText(v.ReadOnly);
  out += QStringLiteral(",Title_AlignMent=") + vcl::IntToStr(static_cast<int>(v.Title_AlignMent));
  // An inherited colour leaves no key, which ReadColor reports as the default. Colours are written
  // as signed 32-bit decimals, the form TryStrToInt reads back.
  if (v.Color != v.ParentColor) out += QStringLiteral(",Color=") + vcl::IntToStr(static_cast<int32_t>(v.Color));
  if (v.TitleColor != v.ParentTitleColor) {
    out += QStringLiteral(",TitleColor=") + vcl::IntToStr(static_cast<int32_t>(v.TitleColor));
  }
  AppendFont(out, QStringLiteral("Font_"), v.Font);
  AppendFont(out, QStringLiteral("TitleFont_"), v.TitleFont);
  if (v.FInserted) out += QStringLiteral(",Inserted=1");
  return out;
}

std::optional<TColumnRecord> ParseColumnRecord(const QString& value) {
  if (value.isEmpty()) return std::nullopt;
  const RecordParts parts(value);
  TColumnRecord record;
  record.ID = NonNegative(parts.Value(QStringLiteral("ID")));
  // FormatColumnRecord starts the record with a blank, so the key may have been stored as "
  // field"; the plain key is tried first.
  record.FieldName = parts.Find(QStringLiteral("Field")).value_or(parts.Value(QStringLiteral(" Field")));
  QString caption = parts.Value(QStringLiteral("Column")).trimmed();
  // The marks are turned back only after the split, so restored commas and semicolons stay inside
  // the caption.
  record.ColumnName = caption.replace(kComma, QStringLiteral(",")).replace(kSemicolon, QStringLiteral(";"));
  record.Width = NonNegative(parts.Value(QStringLiteral("Width")));
  record.pVisible = services::StrToBoolean(parts.Value(QStringLiteral("Visible")));
  record.AlignMent = AlignmentOf(parts.Value(QStringLiteral("Alignment")));
  record.ReadOnly = services::StrToBoolean(parts.Value(QStringLiteral("ReadOnly")));
  record.Title_AlignMent = AlignmentOf(parts.Value(QStringLiteral("Title_Alignment")));
  record.FInserted = parts.Value(QStringLiteral("Inserted")).trimmed() == u"1";
  // A colour that is no number rejects the whole record, unlike the other numbers, which fall back
  // to 0.
  if (!ReadColor(parts, QStringLiteral("Color"), record.thColor, record.IsColorDefault) ||
      !ReadColor(parts, QStringLiteral("TitleColor"), record.thTitleColor, record.IsTitleColorDefault)) {
    return std::nullopt;
  }
  record.Font = ReadFont(parts, QStringLiteral("Font_"));
  record.TitleFont = ReadFont(parts, QStringLiteral("TitleFont_"));
  return record;
}

void TRecordFont::ApplyTo(vcl::TFont& font) const {
  if (Charset) font.charset = static_cast<vcl::TFontCharset>(*Charset);
  if (Color) font.color = static_cast<vcl::TColor>(*Color);
  // Unreadable sizes were read as 0, and Qt accepts only point sizes above zero, so such a size
  // keeps the font's current one.
  if (Size && *Size > 0) font.font.setPointSize(*Size);
  if (Name && !Name->isEmpty()) font.font.setFamily(*Name);
  if (Bold) font.font.setBold(*Bold);
  if (Italic) font.font.setItalic(*Italic);
  if (Underline) font.font.setUnderline(*Underline);
  if (StrikeOut) font.font.setStrikeOut(*StrikeOut);
}

}  // namespace tabulon::viewer
