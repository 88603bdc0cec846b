// The data link's state tracking and record window.
#include "platform/db/data_link.h"

#include <algorithm>

#include "platform/db/data_source.h"
#include "platform/db/field.h"

namespace tabulon::db {

// Keeps a movable window of record rows in step with a dataset and lends single rows to it for
// reading. Dataset notices enter through DataEvent, which brings the state or window up to date
// where the event calls for it and then runs the overridable notification. SetActiveRecord fetches
// a row through RowBuffer and leaves a raw pointer to it in the dataset, so ReleasePointer must
// run before the row storage or the data source changes. Cached rows are matched by record number
// and dropped when the dataset's data generation moves on.
TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
  ReleasePointer();
  if (source_) std::erase(source_->links_, this);
}

TDataSet* TDataLink::DataSet() const { return source_ ? source_->DataSet() : nullptr; }

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == source_) return;
  ReleasePointer();
  if (source_) std::erase(source_->links_, this);
  source_ = source;
  if (source_) source_->links_.push_back(this);
  UpdateState();
}

void TDataLink::SetReadOnly(bool read_only) {
  if (read_only == read_only_) return;
  read_only_ = read_only;
  UpdateState();
}

void TDataLink::SetBufferCount(int count) {
  count = std::max(count, 1);
  if (count == buffer_count_) return;
  // The dataset may still point into rows_, so the pointer goes before the storage does. Clearing
  // rows_ also makes SyncWindow find a wrong size and allocate afresh while the link is active.
  ReleasePointer();
  buffer_count_ = count;
  rows_.clear();
  row_seq_.clear();
  SyncWindow();
}

void TDataLink::DataEvent(TDataEvent event, intptr_t info) {
  if (event == TDataEvent::deUpdateState) {
    UpdateState();
    return;
  }
  if (!active_) return;
  switch (event) {
    case TDataEvent::deDataSetChange:
      Invalidate();
      SyncWindow();
      DataSetChanged();
      break;
    case TDataEvent::deDataSetScroll: DataSetScrolled(SyncWindow()); break;
    case TDataEvent::deRecordChange: RecordChanged(nullptr); break;
    case TDataEvent::deFieldChange: RecordChanged(reinterpret_cast<TField*>(info)); break;
    case TDataEvent::deLayoutChange: LayoutChanged(); break;
    case TDataEvent::deUpdateRecord: UpdateData(); break;
    case TDataEvent::deUpdateState: break;
  }
}

void TDataLink::UpdateState() {
  const TDataSet* ds = DataSet();
  const bool active = ds != nullptr && ds->Active();
  if (active != active_) {
    ReleasePointer();
    active_ = active;
    top_ = 1;
    Invalidate();
    SyncWindow();
    ActiveChanged();
  }
  const bool editing =
      active_ && !read_only_ && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert);
  if (editing != editing_) {
    editing_ = editing;
    // Starting or ending an insert adds or removes a window row, so the window is fitted again
    // before the override runs.
    SyncWindow();
    EditingChanged();
  }
}

int TDataLink::SyncWindow() {
  const TDataSet* ds = DataSet();
  if (!active_ || ds == nullptr) {
    top_ = 1;
    record_count_ = 0;
    return 0;
  }
  if (record_size_ != ds->RecordSize() || rows_.size() != static_cast<size_t>(buffer_count_ * ds->RecordSize())) {
    record_size_ = ds->RecordSize();
    rows_.assign(static_cast<size_t>(buffer_count_ * record_size_), 0);
    row_seq_.assign(static_cast<size_t>(buffer_count_), 0);
  }
  const int total = ds->WindowCount();
  const int current = ds->WindowCurrent();
  const int old_top = top_;
  if (current > 0) {
    if (current < top_) {
      top_ = current;
    } else if (current >= top_ + buffer_count_) {
      // Scrolls down just far enough: with 5 rows, top_ 1 and current 8, top_ becomes 4 and the
      // method returns 3.
      top_ = current - buffer_count_ + 1;
    }
  }
  // Pulls the window back when records went away: with 6 records left, 5 rows and top_ 4, top_
  // becomes 2 and all 5 rows stay filled.
  top_ = std::clamp(top_, 1, std::max(1, total - buffer_count_ + 1));
  record_count_ = std::clamp(total - top_ + 1, 0, buffer_count_);
  return top_ - old_top;
}

void TDataLink::Invalidate() { std::fill(row_seq_.begin(), row_seq_.end(), 0); }

void TDataLink::ReleasePointer() {
  TDataSet* ds = DataSet();
  if (ds != nullptr && ds->pointing_link_ == this) ds->ClearPointedRow();
}

const uint8_t* TDataLink::RowBuffer(int row) {
  const TDataSet* ds = DataSet();
  if (generation_ != ds->data_generation_) {
    Invalidate();
    generation_ = ds->data_generation_;
  }
  const int seq = ds->RealSeq(top_ + row);
  uint8_t* buffer = rows_.data() + static_cast<size_t>(row) * static_cast<size_t>(record_size_);
  int& held = row_seq_[static_cast<size_t>(row)];
  if (held != seq) {
    // Marked empty before the read, which writes into the buffer, so a failed read cannot leave
    // the row claiming a record it does not hold.
    held = 0;
    if (!ds->InternalReadRecordAt(seq, buffer)) return nullptr;
    held = seq;
  }
  return buffer;
}

int TDataLink::ActiveRecord() const {
  const TDataSet* ds = DataSet();
  if (!active_ || record_count_ == 0) return 0;
  if (ds->pointing_link_ == this) return ds->pointed_seq_ - top_;
  return std::clamp(ds->WindowCurrent() - top_, 0, record_count_ - 1);
}

void TDataLink::SetActiveRecord(int row) {
  TDataSet* ds = DataSet();
  if (!active_) return;
  if (row < 0 || row >= record_count_) {
    DatabaseError(QStringLiteral("Row %1 lies outside the window of %2 rows").arg(row).arg(record_count_), ds);
  }
  const int seq = top_ + row;
  // The current record, which may be an unposted insert, is shown from the dataset's own buffer
  // and needs no cached row.
  if (seq == ds->WindowCurrent()) {
    ReleasePointer();
    return;
  }
  const uint8_t* buffer = RowBuffer(row);
  if (buffer == nullptr) {
    ReleasePointer();
    return;
  }
  ds->pointed_buffer_ = buffer;
  ds->pointed_seq_ = seq;
  ds->pointing_link_ = this;
}

QString TDataLink::DisplayText(int row, const TField& field) {
  TDataSet* ds = DataSet();
  const bool was_pointing = ds != nullptr && ds->pointing_link_ == this;
  const int old_row = was_pointing ? ds->pointed_seq_ - top_ : -1;
  SetActiveRecord(row);
  struct Restore {
    TDataLink* link;
    bool was_pointing;
    int old_row;
    ~Restore() {
      try {
        if (was_pointing) {
          link->SetActiveRecord(old_row);
          return;
        }
      } catch (...) {  // the text event moved the dataset: nothing to restore
      }
      link->ReleasePointer();
    }
  } restore{this, was_pointing, old_row};
  // The text is built before restore is destroyed, so the row stays pointed at throughout and is
  // let go even if this throws.
  return field.DisplayText();
}

}  // namespace tabulon::db
