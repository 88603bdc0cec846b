// String routines of the component library.
#include "services/core/string_helpers.h"

#include "platform/rtl/number_text.h"
#include "services/core/number_conv_error.h"
#include "services/core/user_texts.h"

namespace tabulon::services {

// Offers small text routines that take their input by value of its content and keep no state
// between calls. TrimStr defines what counts as blank for the others, and SplitStr does the
// cutting for StrToList. Most return a new string, whereas StrToList and AddDelimited change the
// object passed in.
QString TrimStr(const QString& s) {
  qsizetype b = 0;
  qsizetype e = s.size();
  while (b < e && s[b].unicode() < 33) ++b;
  while (e > b && s[e - 1].unicode() < 33) --e;
  return s.mid(b, e - b);
}

QString ReplaceChars(const QString& s, const QString& chars, QChar new_char) {
  QString out;
  out.reserve(s.size());
  for (QChar c : s) {
    // Characters not listed are copied as they are; a listed one is replaced, or dropped when
    // new_char is zero.
    if (!chars.contains(c)) out.append(c);
    else if (new_char.unicode() != 0) out.append(new_char);
  }
  return out;
}

QStringList SplitStr(const QString& s, const QString& delims, SplitOptions options) {
  QStringList items;
  if (s.isEmpty()) return items;
  qsizetype start = 0;
  for (qsizetype i = 0; i < s.size(); ++i) {
    // Each character of `delims` cuts on its own, unlike GetToken, where the whole string is one
    // delimiter.
    if (delims.contains(s[i])) {
      items.append(s.mid(start, i - start));
      start = i + 1;
    }
  }
  // The rest is added even when empty, so "a;" gives "a" and "".
  items.append(s.mid(start));
  if (options.trim_items) {
    for (QString& item : items) item = TrimStr(item);
  }
  return items;
}

void StrToList(const QString& s, vcl::TStringList& list, const QString& delims, StrToListOptions options) {
  // Clearing comes before splitting, so an empty text still empties the list.
  if (!options.append) list.Clear();
  const QString used = delims.isEmpty() ? QStringLiteral(";") : delims;
  for (const QString& item : SplitStr(s, used, SplitOptions{.trim_items = options.trim_items})) {
    list.Add(item);
  }
}

bool IsIntegerStr(const QString& s, IntegerCheckOptions options) {
  // Blank text passes as an integer, so callers that need a value must test for emptiness
  // themselves.
  if (TrimStr(s).isEmpty() || vcl::TryStrToInt64(s).has_value()) return true;
  if (options.raise_on_error) throw MyNumberConvError(LoadUserText(kTextBadIntegerFormat));
  return false;
}

namespace {
bool IsQuote(QChar c) { return c == u'\'' || c == u'"'; }
}  // namespace

bool IsQuotedStr(const QString& s) {
  const QString t = TrimStr(s);
  return t.size() >= 2 && IsQuote(t.front()) && IsQuote(t.back());
}

QString DequoteStr(const QString& s) {
  // The length test keeps a lone quote, which is both first and last character, from being taken
  // as a pair.
  if (s.size() >= 2 && IsQuote(s.front()) && s.front() == s.back()) return s.mid(1, s.size() - 2);
  return s;
}

bool IsAlphaNumChar(QChar ch, AlphaNumOptions options) {
  // Digits are accepted before the case test, so upper_only restricts letters alone.
  if (!options.letters_only && ch.category() == QChar::Number_DecimalDigit) return true;
  if (!ch.isLetter()) return false;
  return !options.upper_only || ch.isUpper();
}

QString IfEmptyStr(const QString& s, const QString& default_value) { return s.isEmpty() ? default_value : s; }

bool StrToBoolean(const QString& s) {
  // The empty entry makes blank text false, since the input is trimmed before comparing.
  static const QStringList kFalse = {QString(),
                                     QStringLiteral("0"),
                                     QStringLiteral("-"),
                                     QStringLiteral("FALSE"),
                                     QStringLiteral("НЕТ"),
                                     QStringLiteral("ЛОЖЬ"),
                                     QStringLiteral("NO"),
                                     QStringLiteral("NONE"),
                                     QStringLiteral("NULL")};
  const QString t = TrimStr(s);
  for (const QString& f : kFalse) {
    if (t.compare(f, Qt::CaseInsensitive) == 0) return false;
  }
  return true;
}

int LastPos(const QString& sub, const QString& s) {
  // An empty `sub` is handled apart because lastIndexOf would report a match for it.
  if (sub.isEmpty()) return 0;
  // lastIndexOf gives -1 when nothing is found, which the added 1 turns into 0.
  return static_cast<int>(s.lastIndexOf(sub)) + 1;
}

QString PadStr(const QString& s, int len, const QString& pad_with, PadOptions options) {
  if (len <= 0) return QString();
  if (s.size() >= len) return s.left(len);
  const QString unit = pad_with.isEmpty() ? QStringLiteral(" ") : pad_with;
  const qsizetype missing = len - s.size();
  QString fill;
  while (fill.size() < missing) fill += unit;
  // Whole units may overshoot: padding "7" to 4 with "ab" needs 3 characters, so "abab" is cut to
  // "aba" and the result is "7aba", or "aba7" with pad_left.
  fill.truncate(missing);
  return options.pad_left ? fill + s : s + fill;
}

void AddDelimited(QString& s, const QString& add, const QString& delim) {
  if (add.isEmpty()) return;
  if (!s.isEmpty()) s += delim;
  s += add;
}

QString GetToken(const QString& s, int n, const QString& delim) {
  if (n < 1) return QString();
  if (delim.isEmpty()) return n == 1 ? s : QString();
  qsizetype start = 0;
  // Skips n - 1 delimiters; for field 2 of "a;b;c" start becomes 2, the next delimiter is at 3,
  // and "b" is returned.
  for (int field = 1; field < n; ++field) {
    const qsizetype p = s.indexOf(delim, start);
    if (p < 0) return QString();
    start = p + delim.size();
  }
  const qsizetype end = s.indexOf(delim, start);
  return end < 0 ? s.mid(start) : s.mid(start, end - start);
}

}  // namespace tabulon::services
