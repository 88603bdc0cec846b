// The text an EAN-13 barcode font draws as a symbol: the first digit, six
// digits in number sets A/B by the first digit's parity pattern, the
// centre guard, five digits and the check digit in set C, the end guard.
// Pure functions; thread-safe.
#pragma once

#include <QString>

namespace tabulon::reports {

// The font text of exactly 12 digits "0"-"9"; empty for any other text.
[[nodiscard]] QString EncodeEAN13Font(const QString& code);

// A code shorter than 12 characters padded with leading "0" to 12, then
// encoded; a longer one is encoded as it is (and so gives "").
[[nodiscard]] QString PadEAN13Code(const QString& code);

}  // namespace tabulon::reports
