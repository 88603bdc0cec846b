// File-mask matching with backtracking over the last "*".
#include "services/core/file_mask.h"

#include "services/core/string_helpers.h"

#include <algorithm>

namespace tabulon::services {
namespace {

// Compares a whole name with a mask in one forward scan that remembers just the latest star
// instead of recursing. On a mismatch the scan goes back to that star and lets it swallow one more
// character. MatchesMaskList splits its list and passes each item to MatchesFileMask, which runs
// the scan once or, for a name without a dot, up to twice.
bool Glob(QStringView name, QStringView mask, Qt::CaseSensitivity cs) {
  qsizetype n = 0, m = 0;
  qsizetype star = -1, star_n = 0;
  const auto same = [&](QChar a, QChar b) {
    return cs == Qt::CaseSensitive ? a == b : QStringView(&a, 1).compare(QStringView(&b, 1), cs) == 0;
  };
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == u'*') {
      star = m++;
      star_n = n;
    } else if (m < mask.size() && (mask[m] == u'?' || same(mask[m], name[n]))) {
      ++m;
      ++n;
    } else if (star >= 0) {
      // For "aab" against "*ab" the star first takes nothing, "b" then fails on the second "a",
      // and the retry with star_n at 1 matches.
      m = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  // Mask characters still left here, other than stars, had no name character to match.
  return m == mask.size();
}

}  // namespace

bool MatchesFileMask(const QString& file_name, const QString& mask, FileMaskOptions options) {
  if (mask == u"*" || mask == u"*.*") return true;
  // Only the last path component decides whether the name has a dot.
  const qsizetype slash = std::max(file_name.lastIndexOf(u'/'), file_name.lastIndexOf(u'\\'));
  const bool has_dot = file_name.indexOf(u'.', slash + 1) >= 0;
  const Qt::CaseSensitivity cs = options.case_sensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  return Glob(file_name, mask, cs) || (!has_dot && Glob(QString(file_name + u'.'), mask, cs));
}

bool MatchesMaskList(const QString& file_name, const QString& masks, FileMaskOptions options) {
  if (TrimStr(masks).isEmpty()) return true;
  for (const QString& mask : SplitStr(masks, QStringLiteral(";"))) {
    if (MatchesFileMask(file_name, mask, options)) return true;
  }
  return false;
}

}  // namespace tabulon::services
