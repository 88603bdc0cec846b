// Counter characters and counter strings.
#include "services/core/sequence_counter.h"

#include "services/core/user_texts.h"

#include <algorithm>

namespace tabulon::services {
namespace {

// Advances a counter string like a number whose digits run on into letters. IncSequenceStr works
// from the right and asks NextSequenceChar for each successor, which picks the Latin or Cyrillic
// step by kind. A successor that isn't greater signals the end of the alphabet and moves the carry
// one place left.
QChar NextCyrillic(QChar ch) {
  const QString alphabet = LoadUserText(kTextCyrillicAlphabet);
  if (alphabet.isEmpty()) return ch;
  const qsizetype i = alphabet.indexOf(ch);
  // Characters outside the alphabet, such as "9" or "Z", enter it at its first letter.
  if (i < 0) return alphabet.front();
  if (i + 1 >= alphabet.size()) return ch;
  return alphabet[i + 1];
}

QChar NextLatin(QChar ch) {
  if (ch.unicode() <= u'@') return u'A';
  if (ch.unicode() < u'Z') return QChar(static_cast<char16_t>(ch.unicode() + 1));
  return ch;
}

}  // namespace

SequenceKind SequenceKindFromByte(int value) {
  return value >= 1 && value <= 3 ? static_cast<SequenceKind>(value) : SequenceKind::kLatinThenCyrillic;
}

QChar NextSequenceChar(QChar ch, SequenceKind kind) {
  const char16_t c = ch.unicode();
  if (c < u'0') return u'0';
  if (c <= u'8') return QChar(static_cast<char16_t>(c + 1));
  switch (kind) {
    // "0" is not greater than "9", so the caller sees a carry.
    case SequenceKind::kDigits: return u'0';
    case SequenceKind::kLatin: return NextLatin(ch);
    case SequenceKind::kCyrillic: return NextCyrillic(ch);
    case SequenceKind::kLatinThenCyrillic:
    default: return c < u'Z' ? NextLatin(ch) : NextCyrillic(ch);
  }
}

QString IncSequenceStr(const QString& s, SequenceLengths lengths, SequenceKind kind) {
  QString r = s.toUpper();
  const QString orig = r;
  const int min_len = std::max(lengths.min_len, 1);
  const int max_len = lengths.max_len;
  while (r.size() < min_len - 1) r += u'0';
  while (r.size() < std::min(lengths.pad_len, max_len)) r += u'0';
  // With kLatin and max_len 2, "AZ" finds no successor for "Z", raises "A" to "B" and resets the
  // tail, giving "B0".
  for (qsizetype i = std::min<qsizetype>(r.size(), max_len); i >= min_len; --i) {
    const QChar current = r[i - 1];
    const QChar next = NextSequenceChar(current, kind);
    if (next > current) {
      r[i - 1] = next;
      for (qsizetype j = i; j < r.size(); ++j) r[j] = u'0';
    }
    // Padding alone also makes r differ, so the loop then stops after one position.
    if (r != orig) break;
  }
  if (r == orig && r.size() < max_len) r += u'0';
  return r;
}

}  // namespace tabulon::services
