// The tables of the index sort benchmark: one 30-character string column
// under the Russian locale (1049) whose rows come in one of several orders,
// from random to the input that is worst for the build's quicksort.
#pragma once

#include "engine/dataset/ds_base.h"

namespace tabulon::engine {

enum class SortOrder {
  kRandom,       // "Row 0000001 …" texts, shuffled
  kAscending,    // the same texts in order
  kDescending,   // and in reverse
  kInterleaved,  // by threes: an ascending text, a Cyrillic name with a number, a blank
  kManyBlanks,   // nine rows of ten blank, the tenth an ascending text
  kAllEqual,     // one text in every row
  kKiller,       // a median-of-three killer
};
inline constexpr SortOrder kSortOrders[] = {SortOrder::kRandom,      SortOrder::kAscending,  SortOrder::kDescending,
                                            SortOrder::kInterleaved, SortOrder::kManyBlanks, SortOrder::kAllEqual,
                                            SortOrder::kKiller};

const char* SortOrderName(SortOrder order);

// The 1-based number of the table's string column.
inline constexpr int32_t kSortTableField = 1;

// A new dataset of `rows` rows in the order.
ComPtr<DSBASE> LoadedSortTable(SortOrder order, int rows);

}  // namespace tabulon::engine
