// EAN-13 barcode font text: the check digit and the letters of the number
// sets that the font draws as bars.
#include "reports/functions/ean13_font.h"

namespace tabulon::reports {
namespace {

// Number set of digits 2 to 7 by the first digit: 'A' or 'B'.
constexpr const char* kParity[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                     "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};

}  // namespace

QString EncodeEAN13Font(const QString& code) {
  if (code.size() != 12) return QString();
  int digits[12];
  for (int i = 0; i < 12; ++i) {
    const QChar c = code[i];
    if (c < u'0' || c > u'9') return QString();
    digits[i] = c.unicode() - u'0';
  }
  int even = 0;  // positions 2, 4, ..., 12 counted from 1
  int odd = 0;
  for (int i = 0; i < 12; ++i) (i % 2 == 1 ? even : odd) += digits[i];
  const int check = (10 - (3 * even + odd) % 10) % 10;

  QString r;
  r.reserve(15);
  r.append(code[0]);
  const char* parity = kParity[digits[0]];
  for (int i = 1; i <= 6; ++i) r.append(QChar((parity[i - 1] == 'A' ? u'A' : u'K') + digits[i]));
  r.append(u'*');
  for (int i = 7; i <= 11; ++i) r.append(QChar(u'a' + digits[i]));
  r.append(QChar(u'a' + check));
  r.append(u'+');
  return r;
}

QString PadEAN13Code(const QString& code) {
  if (code.size() < 12) return EncodeEAN13Font(QString(12 - code.size(), u'0') + code);
  return EncodeEAN13Font(code);
}

}  // namespace tabulon::reports
