// Value kinds of the variant file: integers, Booleans, decimals, text with
// line breaks folded into a marker, and the decimal separator used.
#include "reports/editor/variant_keys.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/rtl/number_text.h"

namespace tabulon::reports::variant_keys {

namespace {

// Taken from the program's defaults once, on the first call; from then on only
// SetVariantNumberSettings changes it, for writing and reading alike.
vcl::TNumberSettings& Settings() {
  static vcl::TNumberSettings settings = vcl::DefaultNumberSettings();
  return settings;
}

}  // namespace

QString IntValue(int64_t value) { return vcl::IntToStr(value); }

// Zero also stands for unreadable text, so callers that cannot use 0 must test for it, as ReadFont
// does.
int ReadIntValue(const QString& text) { return vcl::TryStrToInt(text.trimmed()).value_or(0); }

QString BoolValue(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

// Only the listed words are False, so "no" or "2" reads as True.
bool ReadBoolValue(const QString& text) {
  const QString t = text.trimmed().toUpper();
  return !(t.isEmpty() || t == u"0" || t == u"FALSE" || t == u"F" || t == u".F.");
}

QString DecimalValue(double value) { return vcl::GeneralFloatText(value, Settings()); }

double ReadDecimalValue(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty() || t.size() > 64) return 0;
  const QChar separator = Settings().decimal_separator;
  std::string chars;
  chars.reserve(static_cast<size_t>(t.size()));
  for (const QChar c : t) {
    // With a comma as separator "2,5" becomes "2.5", the form from_chars takes in every locale,
    // while "2.5" itself gives 0.
    if (c == separator) {
      chars.push_back('.');
    } else if (c == u'.' || c.unicode() > 0x7F) {
      return 0;  // a point that is not the separator, or no number at all
    } else {
      chars.push_back(static_cast<char>(c.unicode()));
    }
  }
  const char* begin = chars.data();
  if (*begin == '+') ++begin;  // from_chars takes no plus sign
  double value = 0;
  const auto [end, error] = std::from_chars(begin, chars.data() + chars.size(), value);
  // The whole text must be used up, so "12mm" gives 0; from_chars also accepts "inf" and "nan",
  // which isfinite turns away.
  if (error != std::errc() || end != chars.data() + chars.size() || !std::isfinite(value)) return 0;
  return value;
}

QString TextValue(const QString& text) {
  QString result = text;
  const QString marker = QLatin1StringView(kEnterSeparator);
  // The pair goes first; otherwise CR LF would become two markers and come back as two line
  // breaks.
  result.replace(QStringLiteral("\r\n"), marker);
  result.replace(u'\n', marker);
  result.replace(u'\r', marker);
  return result;
}

QString ReadTextValue(const QString& text) {
  QString result = text;
  result.replace(QLatin1StringView(kEnterSeparator), QStringLiteral("\r\n"), Qt::CaseInsensitive);
  return result;
}

// Size 10 gives 13.33 and so -13; FontSizeOfHeight takes -13 to 9.75 and so back to 10.
int FontHeightOfSize(int size) { return -static_cast<int>(std::lround(size * 96.0 / 72.0)); }

int FontSizeOfHeight(int height) {
  return static_cast<int>(std::lround(std::abs(static_cast<double>(height)) * 72.0 / 96.0));
}

const vcl::TNumberSettings& VariantNumberSettings() { return Settings(); }

vcl::TNumberSettings SetVariantNumberSettings(const vcl::TNumberSettings& settings) {
  // Copied before the overwrite, so that a caller can put the old settings back.
  const vcl::TNumberSettings previous = Settings();
  Settings() = settings;
  return previous;
}

}  // namespace tabulon::reports::variant_keys
