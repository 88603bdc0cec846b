// Matching a text against a list of wildcard masks.
#include "services/core/wildcard_list.h"

#include "services/core/string_helpers.h"

#include <QStringList>

namespace tabulon::services {
namespace {

// Tests a trimmed text against a separated list of masks and stops at the first that fits.
// MatchesWildcardList takes the items off the list one at a time, and MatchesItem cuts each at the
// wildcard into a prefix, middle parts and a suffix. Case is levelled once for both sides, so the
// item test compares exactly.
constexpr qsizetype kMaxParts = 7;  // prefix, five middle parts, suffix

bool MatchesItem(const QString& item, const QString& s, QChar wildcard) {
  if (!item.contains(wildcard)) return !item.isEmpty() && item == s;
  QStringList parts = item.split(wildcard);
  if (parts.size() > kMaxParts) parts = parts.mid(0, kMaxParts);
  bool all_empty = true;
  for (const QString& p : parts) all_empty = all_empty && p.isEmpty();
  // A mask of wildcards alone, such as "*", matches nothing.
  if (all_empty) return false;

  const QString& prefix = parts.front();
  const QString& suffix = parts.back();
  if (!prefix.isEmpty() && !s.startsWith(prefix)) return false;
  if (!suffix.isEmpty() && !s.endsWith(suffix)) return false;

  qsizetype previous = 0;  // 1-based position of the previous middle part
  bool first = true;
  for (qsizetype i = 1; i + 1 < parts.size(); ++i) {
    const QString& middle = parts[i];
    if (middle.isEmpty()) continue;
    const qsizetype pos = s.indexOf(middle) + 1;
    // Positions count from 1: for "A*B*C" and "AXBYC" the "B" is at 3, behind the prefix and
    // before the last character.
    if (pos == 0 || pos >= s.size()) return false;
    if (first) {
      if (!(pos > 1 || prefix.isEmpty())) return false;
      first = false;
    } else if (pos <= previous) {
      return false;
    }
    previous = pos;
  }
  return true;
}

}  // namespace

bool MatchesWildcardList(const QString& masks, const QString& s, WildcardListOptions options) {
  QString text = TrimStr(s);
  QString list = masks;
  if (!options.case_sensitive) {
    text = text.toUpper();
    list = list.toUpper();
  }
  if (text.isEmpty()) return false;
  while (!list.isEmpty()) {
    QString item;
    // A zero separator makes the whole list one mask.
    const qsizetype sep = options.list_separator.unicode() == 0 ? -1 : list.indexOf(options.list_separator);
    if (sep < 0) {
      item = list;
      list.clear();
    } else {
      item = list.left(sep);
      list.remove(0, sep + 1);
    }
    if (MatchesItem(TrimStr(item), text, options.wildcard)) return true;
  }
  return false;
}

}  // namespace tabulon::services
