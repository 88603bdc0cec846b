// The installed result viewers.
#include "viewer/tablesaver/result_viewers.h"

#include <utility>

namespace tabulon::viewer {
namespace {
// Holds the program's single set of viewers, created on first use with both functions empty, so
// test one before calling it.
TResultViewers& Installed() {
  static TResultViewers viewers;
  return viewers;
}
}  // namespace

TResultViewers SetResultViewers(TResultViewers viewers) { return std::exchange(Installed(), std::move(viewers)); }

const TResultViewers& ResultViewers() { return Installed(); }

}  // namespace tabulon::viewer
