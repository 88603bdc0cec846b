// The column measure of the workbook's auto-fit (see column_measure.h).
#include "platform/xls/column_measure.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tabulon::xls {
namespace {

// Digits of the whole part of a non-negative value ("0" for below one).
int WholeDigits(double magnitude) {
  if (!(magnitude >= 1)) return 1;
  if (magnitude >= 1e300) return 301;
  return static_cast<int>(std::floor(std::log10(magnitude))) + 1;
}

// The text of `value` with `decimals` fixed decimals, in characters.
int FixedChars(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double rounded = std::round(std::fabs(value) * scale) / scale;
  const bool negative = value < 0 && rounded != 0;
  return (negative ? 1 : 0) + WholeDigits(rounded) + (decimals > 0 ? decimals + 1 : 0);
}

}  // namespace

int ShortestNumberChars(double value) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  return r.ec == std::errc() ? static_cast<int>(r.ptr - buffer) : 1;
}

void TColumnMeasure::AddText(QStringView text) {
  widest_text_ = std::max(widest_text_, static_cast<int>(std::min<qsizetype>(text.size(), 1 << 20)));
}

void TColumnMeasure::AddNumber(double value) {
  if (numbers_++ == 0) {
    min_ = max_ = value;
  } else {
    min_ = std::min(min_, value);
    max_ = std::max(max_, value);
  }
  widest_shortest_ = std::max(widest_shortest_, ShortestNumberChars(value));
  const double thousandths = std::round(std::fabs(value) * 1000);
  if (thousandths < 9e15) {
    auto fraction = static_cast<int64_t>(std::fmod(thousandths, 1000));
    int decimals = 3;
    while (decimals > 0 && fraction % 10 == 0) {
      fraction /= 10;
      --decimals;
    }
    most_decimals3_ = std::max(most_decimals3_, decimals);
  }
}

int TColumnMeasure::WidestChars(const QString& number_format, bool include_strings) const {
  int widest = include_strings ? widest_text_ : 0;
  if (numbers_ == 0) return widest;
  int numbers = 0;
  // The width of each rendered format grows with the magnitude on either
  // side of zero, so the smallest and the largest number are the widest.
  if (number_format == u"0") {
    numbers = std::max(FixedChars(min_, 0), FixedChars(max_, 0));
  } else if (number_format == u"#0.00" || number_format == u"0.00") {
    numbers = std::max(FixedChars(min_, 2), FixedChars(max_, 2));
  } else if (number_format == u"#.###") {
    // "#" shows no zero whole part; the point always shows.
    const double magnitude = std::max(std::fabs(min_), std::fabs(max_));
    const int whole = magnitude < 1 ? 0 : WholeDigits(std::round(magnitude * 1000) / 1000);
    numbers = (min_ < 0 ? 1 : 0) + whole + 1 + most_decimals3_;
  } else if (number_format.compare(u"dd/mm/yyyy", Qt::CaseInsensitive) == 0) {
    numbers = 10;
  } else if (number_format.compare(u"HH:MM:SS", Qt::CaseInsensitive) == 0) {
    numbers = 8;
  } else {
    numbers = widest_shortest_;  // General, "@" and formats not rendered here
  }
  return std::max(widest, numbers);
}

}  // namespace tabulon::xls
