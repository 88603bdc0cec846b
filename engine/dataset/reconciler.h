// One dataset level of a reconcile: maps the delta's rows to the pending
// changes, checks the error packet against them, carries out the action
// the caller picks for each error row and merges the changes left.
//
// Ownership: borrows the dataset, the loaded delta and error datasets for
// its lifetime. Thread rules: the dataset's lock, held by the caller. The
// record buffers handed to the callback stay valid until the next Visit.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

#include "engine/dataset/ds_base.h"

namespace tabulon::engine {

// What the callback of one error row receives (see DSReconcileCallback).
struct ReconcileCall {
  uint32_t status = 0;  // 0, then the code of the action that failed
  uint32_t kind = 0;    // the delta row's status
  uint32_t response = 0;
  uint32_t code = 0;
  const char* message = nullptr;
  const char* context = nullptr;
  uint8_t* new_record = nullptr;
  uint8_t* old_record = nullptr;
  uint8_t* error_record = nullptr;
};

class Reconciler {
 public:
  // The caller's action for an error row.
  using Callback = std::function<uint32_t(const ReconcileCall&)>;
  // The error fields an error dataset starts with.
  static constexpr uint32_t kErrorFields = 6;

  Reconciler(DSBASE& dataset, DSBASE& delta, DSBASE& errors);
  // Makes this the level of a nested dataset (entry `entry` of the
  // master's level): its delta rows stand grouped under their master rows,
  // and it may have nothing pending.
  void SetMaster(const Reconciler* master, uint32_t entry) {
    master_ = master;
    entry_ = entry;
    aborted_ = master->aborted_;  // an abort ends the calls at every level
  }

  // Locates the error columns and the data, maps the delta's rows to the
  // net changes and checks every error row before anything changes: 0,
  // 16385 (nothing pending) or 16389 (the packets do not match).
  [[nodiscard]] uint32_t Prepare();
  // Whether a row of the error dataset is one (an error dataset saved with
  // its own change log holds older versions and deleted rows too).
  [[nodiscard]] bool IsErrorRow(uint32_t error_row) const;
  // The 1-based delta row an error row names (0 for none).
  [[nodiscard]] uint32_t DeltaRowOf(uint32_t error_row) const;
  // Calls back for one error row and carries out the action; *stop when
  // the row asks that nothing follow it.
  [[nodiscard]] uint32_t Visit(uint32_t error_row, const Callback& callback, bool* stop);
  // Commits the changes of the rows no action held, then rebuilds the
  // change view.
  [[nodiscard]] uint32_t MergeUnhandled();
  // Commits every change of a dataset level but those of the records held
  // (every version of them); marks of nested changes still pending stay,
  // on the version of their master that stays. Rebuilds the change view.
  [[nodiscard]] static uint32_t MergeLevel(DSBASE& ds, const std::unordered_set<uint32_t>& held);
  // The first data column of the error dataset, less one.
  [[nodiscard]] uint32_t offset() const { return offset_; }
  // The error code of an error row (0 when blank).
  [[nodiscard]] uint32_t ErrorCodeOf(uint32_t error_row) const;
  // Overwrites the record of an error row's change with the row's data
  // (an error row with data but no code): false in *applied when the row
  // names no change or carries no data.
  [[nodiscard]] uint32_t ApplyErrorData(uint32_t error_row, bool* applied);

 private:
  struct DeltaRow {
    uint8_t kind;     // the status the delta row must have
    uint32_t record;  // the change's record (the newest version of a modification)
    uint32_t older;   // a modification's older version
  };
  // One error row's records, as the actions use them.
  struct Attempt {
    uint8_t kind = 0;
    uint32_t code = 0;
    uint32_t current = 0;  // the record's current (or deleted) version
    uint32_t old = 0;      // a modification's older version
    uint8_t* fresh = nullptr;
    uint8_t* error = nullptr;
  };

  [[nodiscard]] uint32_t LocateColumns();
  [[nodiscard]] uint32_t MapDeltaRows();
  bool ReadNumber(uint32_t row, uint32_t column, uint64_t* value) const;
  const char* ReadText(uint32_t row, uint32_t column) const;
  [[nodiscard]] static uint32_t Newest(const DSBASE& ds, uint32_t record);
  // The nested-rows id a delta row's record holds for an entry of this
  // level's dataset, and the id a nested level's row is linked to.
  [[nodiscard]] int32_t NestedIdOfRow(size_t row, uint32_t entry) const;
  [[nodiscard]] int32_t MasterIdOfRow(size_t row) const;
  // Orders a nested level's rows as a saved delta holds them: under their
  // master rows, in the master rows' order.
  void GroupUnderMasters();
  [[nodiscard]] uint32_t BuildErrorRecord(uint32_t error_row, bool* present);
  // Fills a buffer's fields marked unchanged from a stored record.
  void FillUnchanged(uint8_t* buffer, uint32_t from) const;
  [[nodiscard]] uint32_t Cancel(uint32_t current, uint32_t* restored);
  [[nodiscard]] uint32_t CommitInsertion(uint32_t current);
  // Takes back the detail rows of an inserted master record.
  [[nodiscard]] static uint32_t CancelDetailsOf(DSBASE& master, uint32_t record);
  // Carries out an action; the record whose change stays pending in *kept.
  [[nodiscard]] uint32_t Perform(const Attempt& attempt, uint32_t action, uint32_t* kept);
  void AddVersions(uint32_t record, std::unordered_set<uint32_t>* versions) const;

  DSBASE& ds_;
  DSBASE& delta_;
  DSBASE& errors_;
  uint32_t recno_ = 0, response_ = 0, message_ = 0, context_ = 0, category_ = 0, code_ = 0;
  uint32_t offset_ = 0;
  std::vector<DeltaRow> rows_;
  std::vector<bool> handled_;
  // Records whose changes an action held back from the final merge.
  std::vector<uint32_t> kept_;
  // Set once the callback aborted: no more calls (shared by the levels of
  // a nested reconcile).
  bool own_aborted_ = false;
  bool* aborted_ = &own_aborted_;
  const Reconciler* master_ = nullptr;
  uint32_t entry_ = 0;
  std::vector<uint8_t> new_record_, old_record_, error_record_;
};

}  // namespace tabulon::engine
