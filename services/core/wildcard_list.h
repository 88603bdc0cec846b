// Wildcard lists: a list of masks separated by a chosen character, each
// mask cut at a chosen wildcard character into a prefix, up to five middle
// parts and a suffix. Pure; thread-safe.
#pragma once

#include <QChar>
#include <QString>

namespace tabulon::services {

struct WildcardListOptions {
  bool case_sensitive = false;
  QChar wildcard = u'*';
  QChar list_separator = u';';  // #0: the whole text is one mask
};

// True when S (trimmed) matches one mask of `masks`. A mask without a
// wildcard matches only equal text; a mask of wildcards only matches
// nothing; otherwise S must begin with the prefix, end with the suffix and
// hold the middle parts in order (each at its first occurrence, never at
// the last position of S). Without case_sensitive both sides are compared
// in upper case. An empty S matches nothing.
bool MatchesWildcardList(const QString& masks, const QString& s, WildcardListOptions options = {});

}  // namespace tabulon::services
