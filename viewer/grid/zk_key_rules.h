// The data grid's own key rules, decided without a window: inserting
// guarded by CanInsert, deleting records by key, and keeping the cursor out
// of the frozen columns. The grid fills the context from its state and acts
// on the answer. Pure; thread-safe.
#pragma once

namespace tabulon::viewer {

struct TzkKeyContext {
  int key = 0;                     // Qt key code
  bool ctrl = false;               // Ctrl held
  bool can_insert = true;          // CanInsert
  bool at_end = false;             // at the end of the dataset, or record number = record count
  bool editing_cell = false;       // the in-place editor is up
  bool can_delete_record = false;  // CanDelete, grid not read-only, a current record, dataset modifiable
  int frozen_cols = 0;             // frozen data columns (FixedCols)
  int data_cols = 0;               // grid columns besides the indicator
  bool row_select = false;         // row-select option
  int current_col = 0;             // grid column of the current cell
  int left_col = 0;                // CalcLeftColumn: first grid column after the frozen area
};

enum class TzkKeyAction {
  kPass,              // on to the platform grid's key handling
  kSwallow,           // the key does nothing
  kDeleteRecords,     // delete the selected or current records (after confirming), then swallow
  kJumpToLeftColumn,  // make left_col the current column, then swallow
};

TzkKeyAction DecideKey(const TzkKeyContext& context);

}  // namespace tabulon::viewer
