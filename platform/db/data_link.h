// TDataLink: what a data-aware control (grid, label) attaches to a data
// source. It follows the dataset's state and keeps a window of BufferCount
// consecutive records around the current one, as a grid shows them: the
// window moves only as far as needed to keep the current record in it and
// stays full when the dataset has enough records. While the dataset
// inserts, the new record takes its place in the window.
//
// Pointing ActiveRecord at a row of the window makes the dataset's fields
// (and RecNo, Bookmark) show that row until it is pointed back at the
// current record's row or the dataset moves; rows other than the current
// one are read through the record interface's private cursor and kept
// until the records change. DisplayText(row, field) does the pointing and
// the restoring for one cell.
//
// Ownership: the link does not own its data source; it detaches itself
// when destroyed, and the source detaches it when the source goes.
// Threads: GUI thread only. Subclasses override the notifications, which
// run inside the dataset's operations.
#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <vector>

#include "platform/db/data_set.h"

namespace tabulon::db {

class TDataSource;
class TField;

class TDataLink {
 public:
  TDataLink();
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return source_; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const;
  // The dataset is open.
  bool Active() const { return active_; }
  // The dataset edits or inserts and the link is not read-only.
  bool Editing() const { return editing_; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only);

  // The window: BufferCount rows wanted (at least 1), RecordCount rows
  // filled, TopRecNo the record number of row 0 (0 when empty).
  int BufferCount() const { return buffer_count_; }
  void SetBufferCount(int count);
  int RecordCount() const { return record_count_; }
  int TopRecNo() const { return record_count_ > 0 ? top_ : 0; }
  // The row the fields show: the current record's row unless pointed
  // elsewhere. Pointing outside 0..RecordCount-1 raises EDatabaseError.
  int ActiveRecord() const;
  void SetActiveRecord(int row);
  // The display text of `field` in window row `row`; the active record is
  // restored afterwards.
  QString DisplayText(int row, const TField& field);

 protected:
  // The dataset opened or closed (or the link changed its data source).
  virtual void ActiveChanged() {}
  // Records, order or position changed: redraw every row.
  virtual void DataSetChanged() {}
  // The position moved; `distance` is how far the window moved (rows).
  virtual void DataSetScrolled(int /*distance*/) { DataSetChanged(); }
  // A value of the current record changed (`field`), or the whole record
  // (nullptr).
  virtual void RecordChanged(TField* /*field*/) {}
  virtual void EditingChanged() {}
  // A field's presentation changed.
  virtual void LayoutChanged() {}
  // Write pending editor contents into the fields (before a post).
  virtual void UpdateData() {}

 private:
  friend class TDataSource;
  void DataEvent(TDataEvent event, intptr_t info);
  void UpdateState();
  // Moves the window to hold the current record; the rows it moved by.
  int SyncWindow();
  void Invalidate();
  void ReleasePointer();
  const uint8_t* RowBuffer(int row);

  TDataSource* source_ = nullptr;
  bool active_ = false;
  bool editing_ = false;
  bool read_only_ = false;
  int buffer_count_ = 1;
  int top_ = 1;  // record number (virtual while inserting) of row 0
  int record_count_ = 0;
  int record_size_ = 0;
  std::vector<uint8_t> rows_;  // buffer_count_ record buffers
  std::vector<int> row_seq_;   // the record each row buffer holds; 0 none
  uint64_t generation_ = 0;    // the dataset's data generation the rows belong to
};

// Points a link's active record at a window row for the life of the
// object, then back at the row that was active before. A failure to point
// back (the window changed meanwhile) is dropped: there is nothing left to
// point back at.
class TPointedRecord {
 public:
  TPointedRecord(TDataLink& link, int row) : link_(link), back_(link.ActiveRecord()) { link.SetActiveRecord(row); }
  ~TPointedRecord() {
    try {
      link_.SetActiveRecord(back_);
    } catch (const std::exception&) {  // see above
    }
  }
  TPointedRecord(const TPointedRecord&) = delete;
  TPointedRecord& operator=(const TPointedRecord&) = delete;

 private:
  TDataLink& link_;
  int back_;
};

}  // namespace tabulon::db
