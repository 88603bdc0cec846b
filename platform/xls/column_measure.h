// What the widths of a column's values need to know, gathered cell by cell
// (the widest text, the range of the numbers and their decimals), and the
// width in characters those values show in a number format. Plain value
// types of TXlsFile's auto-fit.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

namespace tabulon::xls {

class TColumnMeasure {
 public:
  void AddText(QStringView text);
  void AddNumber(double value);

  // The widest value in characters as `number_format` shows the numbers
  // ("0", "#0.00", "#.###", "@", "dd/mm/yyyy", "HH:MM:SS" rendered, other
  // formats as the numbers' shortest text); strings count only with
  // `include_strings`. 0 when nothing counts.
  [[nodiscard]] int WidestChars(const QString& number_format, bool include_strings) const;

 private:
  int widest_text_ = 0;
  int64_t numbers_ = 0;
  double min_ = 0;
  double max_ = 0;
  int widest_shortest_ = 0;  // the numbers' shortest text
  int most_decimals3_ = 0;   // decimals of a number rounded to three, zeros dropped
};

// The shortest text that reads back as `value` ("." as the separator).
[[nodiscard]] int ShortestNumberChars(double value);

}  // namespace tabulon::xls
