// The component library's string routines: character replacement,
// splitting, quoting tests, integer and Boolean tests, padding, tokens and
// appending with a separator. Positions are 1-based; to trim means to drop
// blanks and control characters (codes below 33) at both ends. Pure
// functions of their arguments; thread-safe.
#pragma once

#include "platform/rtl/string_list.h"

#include <QChar>
#include <QString>
#include <QStringList>

namespace tabulon::services {

// Trims blanks and control characters (codes below 33) at both ends.
QString TrimStr(const QString& s);

// S with every character that occurs in `chars` replaced by `new_char`;
// a `new_char` of #0 removes them.
QString ReplaceChars(const QString& s, const QString& chars, QChar new_char);

struct SplitOptions {
  bool trim_items = false;
};
// S cut at every character of `delims`: consecutive delimiters give empty
// items, a trailing one a trailing empty item; "" gives no item; an empty
// `delims` gives S as the only item.
QStringList SplitStr(const QString& s, const QString& delims, SplitOptions options = {});

struct StrToListOptions {
  bool append = false;
  bool trim_items = false;
};
// The items of SplitStr added to `list` (emptied first unless `append`);
// an empty `delims` means ";".
void StrToList(const QString& s, vcl::TStringList& list, const QString& delims, StrToListOptions options = {});

struct IntegerCheckOptions {
  bool raise_on_error = false;
};
// True when S trimmed is empty or S is a 64-bit integer (leading blanks and
// a sign allowed, "$" or "0x" for hexadecimal, nothing after the digits).
// Otherwise False, or with raise_on_error MyNumberConvError with the
// shared text "Неправильный формат целого".
bool IsIntegerStr(const QString& s, IntegerCheckOptions options = {});

// True when S trimmed has at least two characters, each end being a single
// or a double quote (not necessarily the same).
bool IsQuotedStr(const QString& s);
// S without one pair of equal outer quotes; otherwise S unchanged.
QString DequoteStr(const QString& s);

struct AlphaNumOptions {
  bool letters_only = false;
  bool upper_only = false;
};
// True for a decimal digit (unless letters_only) or a letter (an upper-case
// one with upper_only), in the Unicode sense.
bool IsAlphaNumChar(QChar ch, AlphaNumOptions options = {});

QString IfEmptyStr(const QString& s, const QString& default_value);

// False for "", "0", "-", "FALSE", "НЕТ", "ЛОЖЬ", "NO", "NONE", "NULL" (trimmed,
// any letter case); True for everything else.
bool StrToBoolean(const QString& s);

// Position of the last occurrence of `sub` in S, 0 when none.
int LastPos(const QString& sub, const QString& s);

struct PadOptions {
  bool pad_left = false;
};
// S made exactly `len` characters long: cut when longer, else filled with
// `pad_with` repeated (" " when empty) on the chosen side.
QString PadStr(const QString& s, int len, const QString& pad_with, PadOptions options = {});

// Appends `add` to S with `delim` between when S was not empty; an empty
// `add` changes nothing.
void AddDelimited(QString& s, const QString& add, const QString& delim);

// The n-th field (from 1) of S cut at the string `delim`; "" when n < 1 or
// S has fewer fields.
QString GetToken(const QString& s, int n, const QString& delim);

}  // namespace tabulon::services
