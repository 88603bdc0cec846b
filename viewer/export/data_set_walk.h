// What every writer of the export does around its walk over a dataset:
// open it when closed and disable its controls for the walk, restoring
// both on every path; count the records into the progress and honour a
// stop request. GUI thread only.
#pragma once

#include <cstdint>

namespace tabulon::db {
class TDataSet;
}

namespace tabulon::viewer {

class TWriteProgress;

// Opens `dataset` when it is closed and disables its controls; the
// destructor enables them and closes the dataset again when it was closed.
class TDataSetWalkGuard {
 public:
  explicit TDataSetWalkGuard(db::TDataSet& dataset);
  ~TDataSetWalkGuard();
  TDataSetWalkGuard(const TDataSetWalkGuard&) = delete;
  TDataSetWalkGuard& operator=(const TDataSetWalkGuard&) = delete;

 private:
  db::TDataSet& dataset_;
  bool was_active_;
};

// Records done × 100 / record count into `progress` (null: none). The bar
// is set when its percentage changes; a stop request, asked then and
// every few hundred records, raises vcl::EAbort.
class TRecordProgress {
 public:
  TRecordProgress(int record_count, TWriteProgress* progress) : count_(record_count), progress_(progress) {}
  // Counts one record (before it is written).
  void Step();

 private:
  int64_t count_;
  TWriteProgress* progress_;
  int64_t done_ = 0;
  int shown_ = -1;
};

}  // namespace tabulon::viewer
