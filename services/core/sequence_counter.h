// Alphanumeric counters: the successor of one counter character and the
// next value of a counter string, over digits, Latin capitals and the
// Cyrillic capitals of the shared user text 64414. Pure; thread-safe.
#pragma once

#include <QChar>
#include <QString>

#include <cstdint>

namespace tabulon::services {

// Counter kinds: which characters follow the digits.
enum class SequenceKind : uint8_t {
  kLatinThenCyrillic = 0,  // digits, Latin capitals, Cyrillic capitals
  kCyrillic = 1,           // digits, Cyrillic capitals
  kLatin = 2,              // digits, Latin capitals
  kDigits = 3,             // digits only
};
// A counter-kind byte as stored; any value other than 1 to 3 acts as 0.
SequenceKind SequenceKindFromByte(int value);

// The successor of `ch`; a result that is not greater than `ch` means that
// the character has none.
QChar NextSequenceChar(QChar ch, SequenceKind kind);

struct SequenceLengths {
  int min_len = 1;  // first position that may change (the ones before are a fixed prefix)
  int max_len = 1;  // the counter never grows beyond this length
  int pad_len = 0;  // a shorter string is first padded with "0" to this length
};
// The next value of the counter string S (upper-cased first); S unchanged
// when it is at its maximum.
QString IncSequenceStr(const QString& s, SequenceLengths lengths, SequenceKind kind);

}  // namespace tabulon::services
