// The change log's version lookups stay right through appending, removing
// the last entry or one before it, replacing and clearing, with lookups
// made between the steps (so the lookup maps are current when a step
// comes).
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "engine/dataset/change_log.h"

namespace tabulon::engine {
namespace {

TEST(ChangeLog, VersionLookupsFollowEveryChangeOfTheLog) {
  ChangeLog log;
  // (record, older) pairs of kind-8 entries that NewerVersion and
  // OlderVersion must answer after the step; records not listed answer 0.
  using Links = std::vector<std::pair<uint32_t, uint32_t>>;
  const struct {
    const char* step;
    std::function<void()> act;
    Links links;
  } steps[] = {
      {"appended",
       [&] {
         for (const ChangeEntry& e : {ChangeEntry{2, 1, kChangeModify}, ChangeEntry{3, 2, kChangeModify},
                                      ChangeEntry{4, 0, kChangeInsert}, ChangeEntry{6, 2, kChangeModify}})
           ASSERT_TRUE(log.Append(e));
       },
       // 2 was replaced twice: the first replacement is its newer version.
       {{2, 1}, {3, 2}, {6, 2}}},
      {"last removed", [&] { log.Erase(3); }, {{2, 1}, {3, 2}}},
      {"first removed", [&] { log.Erase(0); }, {{3, 2}}},
      {"appended again",
       [&] {
         ASSERT_TRUE(log.Append({7, 3, kChangeModify}));
       },
       {{3, 2}, {7, 3}}},
      {"last removed again", [&] { log.Erase(log.size() - 1); }, {{3, 2}}},
      {"replaced",
       [&] {
         log.Replace({{9, 8, kChangeModify}, {8, 0, kChangeDelete}});
       },
       {{9, 8}}},
      {"cleared", [&] { log.Clear(); }, {}},
      {"appended after clearing",
       [&] {
         ASSERT_TRUE(log.Append({5, 4, kChangeModify}));
       },
       {{5, 4}}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    s.act();
    for (uint32_t r = 1; r <= 9; ++r) {
      uint32_t older = 0, newer = 0;
      for (const auto& [record, old] : s.links) {
        if (record == r && older == 0) older = old;
        if (old == r && newer == 0) newer = record;
      }
      EXPECT_EQ(log.OlderVersion(r), older) << r;
      EXPECT_EQ(log.NewerVersion(r), newer) << r;
    }
  }
}

}  // namespace
}  // namespace tabulon::engine
