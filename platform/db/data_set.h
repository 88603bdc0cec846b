// TDataSet: the abstract dataset of the dataset framework. It owns the state
// machine (closed, browsing, editing, inserting), navigation with Bof/Eof,
// the current record buffer and edits, bookmarks, the fields, field defs and
// index defs, the events, and the notices to its data sources' links.
//
// A subclass supplies records through the protected record interface, which
// follows an engine cursor (IDSCursor) call for call; records travel in the
// engine's record-buffer layout (DSFLDDesc offsets, then one null byte per
// field: 0 value, 1 blank, 2 unchanged).
//
// A dataset is a component: it has an owner that frees it, a name and a
// class name, and components that keep a pointer to it ask for its free
// notice (FreeNotification) so they drop the pointer when it goes.
//
// Ownership: the dataset owns its fields (default fields from Open until
// Close; persistent ones added with AddField until the dataset goes), its
// field defs and index defs. Data sources attach themselves and are not
// owned. Field pointers handed out stay valid as stated above; a reference
// to FieldDefs()/IndexDefs()/Fields() for the dataset's life.
// Threads: GUI thread only; nothing here is synchronised. Event handlers
// (std::function members) run inside the operation; one that throws stops
// the operation at that point (the "Before" events thus abort it).
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "tabulon/engine/ds_types.h"
#include "platform/db/db_types.h"
#include "platform/db/field.h"
#include "platform/db/field_defs.h"
#include "platform/db/fields.h"
#include "platform/db/index_defs.h"
#include "platform/rtl/component.h"

namespace tabulon::db {

class TDataSet;
class TDataSource;
class TDataLink;

// Notices from a dataset to the links of its data sources.
enum class TDataEvent : uint8_t {
  deFieldChange,    // info: the TField* whose value changed
  deRecordChange,   // the current record was reloaded or its edit began
  deDataSetChange,  // records, order or position changed (a jump)
  deDataSetScroll,  // the position moved by MoveBy/Next/Prior
  deLayoutChange,   // a field's presentation changed
  deUpdateRecord,   // links write pending editor contents (before a post)
  deUpdateState,    // the state changed (open, close, edit, insert, browse)
};

// Raises EDatabaseError with `message`, prefixed by the dataset's name and
// ": " when it has one.
[[noreturn]] void DatabaseError(const QString& message, const TDataSet* dataset = nullptr);

class TDataSet : public vcl::TComponent {
 public:
  using TDataSetNotifyEvent = std::function<void(TDataSet&)>;

  explicit TDataSet(vcl::TComponent* owner = nullptr);
  // A subclass's destructor calls Close(): the record interface cannot be
  // reached from here. Attached data sources lose their dataset.
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TDataSet"); }

  // Opening and closing. Open fires BeforeOpen, opens the records, builds
  // FieldDefs and the fields, stands on the first record, tells the links,
  // then fires AfterOpen and, on a non-empty dataset, AfterScroll. Close
  // drops a pending edit, fires BeforeClose, tells the links, closes the
  // records, destroys the default fields and fires AfterClose. Bookmarks of
  // an opening are invalid once it is closed.
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  void SetActive(bool active);
  void Open();
  void Close();
  TDataSetState State() const { return state_; }

  // Navigation. Next at Eof and Prior at Bof do nothing. MoveBy returns the
  // number of records actually moved; going past an end stops on the last
  // (first) record and sets Eof (Bof). First sets Bof, Last sets Eof.
  // Pending edits are posted first (CheckBrowseMode).
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const;
  int RecordCount() const;
  // 1-based sequence number of the record the fields show: the current
  // record, the row a data link points at, or during an insert the place of
  // the new record; 0 when there is none (closed or empty).
  int RecNo() const;
  // Moves to record `rec_no`, clamped to 1..RecordCount.
  void SetRecNo(int rec_no);

  // Editing. Edit on an empty dataset inserts. Insert makes a new record in
  // front of the current one, Append one after the last. Post writes it
  // (BeforePost, AfterPost); Cancel drops it; Delete removes the current
  // record (Cancel during an insert) and stands on the next one, or the
  // last when it was the last. Errors of the record interface leave the
  // state as it was.
  virtual bool CanModify() const { return true; }
  bool Modified() const { return modified_; }
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // Posts a modified pending edit, cancels an unmodified one.
  void CheckBrowseMode();
  // Reads the current record again from the records and has every control
  // read them again (posting a pending edit first).
  void Refresh();
  // Has the links write pending editor contents into the fields.
  void UpdateRecord();

  // While controls are disabled (calls nest) the links get no notices except
  // the dataset opening or closing; the outermost EnableControls then sends
  // one change notice (preceded by a layout notice when the layout changed).
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disable_count_ > 0; }

  // Bookmarks. Bookmark() is empty without a current record (closed, empty,
  // inserting). A bookmark is valid only for the opening that made it and
  // while its record exists. GotoBookmark raises for an invalid one;
  // CompareBookmarks orders two bookmarks of the current opening (-1, 0, 1;
  // an empty one sorts after every other) and raises for others.
  TBookmark Bookmark() const;
  void GotoBookmark(const TBookmark& bookmark);
  bool BookmarkValid(const TBookmark& bookmark) const;
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;

  // Fields: default ones are made from FieldDefs at Open unless persistent
  // fields were added, which are then bound by name.
  TFields& Fields() { return fields_; }
  const TFields& Fields() const { return fields_; }
  TFieldDefs& FieldDefs() { return field_defs_; }
  const TFieldDefs& FieldDefs() const { return field_defs_; }
  TIndexDefs& IndexDefs() { return index_defs_; }
  TField* FindField(const QString& name) const { return fields_.FindField(name); }
  TField& FieldByName(const QString& name) const;
  // Adds a persistent field (closed dataset only; its name must be unique).
  TField& AddField(std::unique_ptr<TField> field);

  // The code page of ANSI string and memo values (the system ANSI code page
  // unless the subclass sets another; 65001 for UTF-8).
  uint32_t StringCodePage() const { return code_page_; }

  TDataSetNotifyEvent BeforeOpen;
  TDataSetNotifyEvent AfterOpen;
  TDataSetNotifyEvent BeforeClose;
  TDataSetNotifyEvent AfterClose;
  TDataSetNotifyEvent BeforeScroll;
  TDataSetNotifyEvent AfterScroll;
  TDataSetNotifyEvent BeforeEdit;
  TDataSetNotifyEvent AfterEdit;
  TDataSetNotifyEvent BeforeInsert;
  TDataSetNotifyEvent AfterInsert;
  TDataSetNotifyEvent BeforePost;
  TDataSetNotifyEvent AfterPost;
  TDataSetNotifyEvent BeforeCancel;
  TDataSetNotifyEvent AfterCancel;
  TDataSetNotifyEvent BeforeDelete;
  TDataSetNotifyEvent AfterDelete;

 protected:
  // ---- The record interface (one engine cursor call each, named after it).
  // Errors are raised as exceptions (EDatabaseError for engine codes).

  // Opens the records: calls SetRecordLayout and leaves the cursor before
  // the first record (AttachToDataset + ReadFieldDescs). InternalClose
  // releases them.
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  // CountRecords.
  virtual int InternalRecordCount() const = 0;
  // GoBeforeFirst / GoAfterLast.
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  // MoveBy: grOK on a record; grBOF/grEOF when it went past an end (the
  // cursor then stands before the first / after the last record).
  // InternalMoveBy(0) only tells whether the cursor stands on a record.
  virtual TGetResult InternalMoveBy(int distance) = 0;
  // GoToSeqNo (1-based): grBOF for 0, grEOF beyond the count.
  virtual TGetResult InternalGotoSeqNo(int seq_no) = 0;
  // ReadSeqNo of the record under the cursor.
  virtual int InternalSeqNo() const = 0;
  // ReadCurrentRecord into a buffer of RecordSize() bytes.
  virtual void InternalReadCurrent(uint8_t* record) = 0;
  // Reads record `seq_no` without moving the cursor (a second, private
  // cursor: GoToSeqNo + ReadCurrentRecord); false when there is none.
  virtual bool InternalReadRecordAt(int seq_no, uint8_t* record) const = 0;
  // ClearRecordBuffer: a new record's values (defaults applied).
  virtual void InternalInitRecord(uint8_t* record) = 0;
  // WriteField into an edit buffer; `value` in the engine's input form
  // (strings NUL-terminated, wide strings with their u16 byte length, BCD
  // already in the field's precision and scale), nullptr for blank.
  virtual void InternalWriteField(uint8_t* record, int field_no, const void* value) = 0;
  // ReadBlobSize + ReadBlob of a blob field in a record buffer, and
  // WriteBlob (empty `bytes` keep a present, empty value).
  virtual QByteArray InternalReadBlob(const uint8_t* record, int field_no) const = 0;
  virtual void InternalWriteBlob(uint8_t* record, int field_no, const QByteArray& bytes) = 0;
  // InsertNew (after GoAfterLast for AtEnd) / UpdateCurrent. Afterwards the
  // cursor stands on the posted record.
  virtual void InternalInsert(const uint8_t* record, TInsertPlace place) = 0;
  virtual void InternalUpdate(const uint8_t* record) = 0;
  // DeleteCurrent. Afterwards InternalMoveBy(1) reaches the record that
  // followed the deleted one and InternalMoveBy(-1) the one before it.
  virtual void InternalDelete() = 0;
  // ReadBookmark of record `seq_no` (the bookmark size given to
  // SetRecordLayout): the cursor's own record when it stands on `seq_no`,
  // else through the private cursor. GoToBookmark / CompareBookmarks;
  // InternalBookmarkValid: whether the record still exists (GoToBookmark on
  // the private cursor and a status check).
  virtual void InternalGetBookmark(int seq_no, uint8_t* bookmark) const = 0;
  virtual TGetResult InternalGotoBookmark(const uint8_t* bookmark) = 0;
  virtual int InternalCompareBookmarks(const uint8_t* a, const uint8_t* b) const = 0;
  virtual bool InternalBookmarkValid(const uint8_t* bookmark) const = 0;
  // Refresh FieldDefs / IndexDefs from the records (FieldDefs.Update and
  // IndexDefs.Update). The default field defs come from the record layout
  // while open; the default index defs stay as they are.
  virtual void UpdateFieldDefs();
  virtual void UpdateIndexDefs() {}
  // The name of layout field `index` (0-based) in its field def: the
  // descriptor's name unless the subclass keeps longer names than a
  // descriptor holds.
  virtual QString LayoutFieldName(size_t index) const;

  // ---- Helpers for subclasses.
  // The flattened field descriptors of the open records (iFldOffsInRec,
  // iNullOffsInRec and iFldLen set) and the size of the record interface's
  // bookmarks. Called from InternalOpen.
  void SetRecordLayout(std::vector<DSFLDDesc> fields, int bookmark_size);
  const std::vector<DSFLDDesc>& RecordLayout() const { return layout_; }
  int RecordSize() const { return record_size_; }
  void SetStringCodePage(uint32_t code_page) { code_page_ = code_page; }
  // Re-reads the current record after the subclass changed the order or the
  // records under the cursor (an index switch): the cursor's record stays
  // current when it still stands on one, else the first record.
  void Resync();
  void DataEvent(TDataEvent event, intptr_t info = 0);

 private:
  friend class TField;
  friend class TDataSource;
  friend class TDataLink;
  friend class TFieldDefs;
  friend class TIndexDefs;
  friend class TDataSetProvider;

  void CheckActive() const;
  void CheckEditing(const TField& field) const;
  void SetState(TDataSetState state);
  void Fire(const TDataSetNotifyEvent& event) {
    if (event) event(*this);
  }
  // Reads the cursor's record as the current one (grOK) or marks the
  // dataset empty.
  void TakeCursorRecord(TGetResult where);
  void StandOnEnd(bool last);
  void StartInsert(bool append);
  void FieldDefsFromLayout();
  void Send(TDataEvent event, intptr_t info);
  int RealSeq(int virtual_seq) const;
  bool BookmarkBelongs(const TBookmark& bookmark) const;
  void CreateFields();
  void BindField(TField& field);
  void ReleaseFields();
  void ClearPointedRow() {
    pointed_buffer_ = nullptr;
    pointing_link_ = nullptr;
  }
  bool HasRecord() const { return has_record_ || state_ == TDataSetState::dsInsert; }
  const uint8_t* ActiveBuffer() const;
  // Field access for TField.
  void SetFieldData(TField& field, const void* value);
  void SetBlobData(TField& field, const QByteArray& bytes);
  QByteArray BlobData(const TField& field) const;
  // The window seen by links: the records plus, while inserting, the new
  // one at its place (virtual sequence numbers).
  int WindowCount() const;
  int WindowCurrent() const;
  bool ReadWindowRecord(int virtual_seq, uint8_t* record) const;
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);

  TDataSetState state_ = TDataSetState::dsInactive;
  std::vector<DSFLDDesc> layout_;
  int record_size_ = 0;
  int bookmark_size_ = 0;
  std::vector<uint8_t> current_;  // the current record; the edit buffer while editing
  bool has_record_ = false;       // current_ holds a record of the cursor
  bool bof_ = true;
  bool eof_ = true;
  int cur_seq_ = 0;
  int insert_seq_ = 0;     // virtual place of the new record while inserting
  bool append_ = false;    // the new record goes after the last one
  bool saved_bof_ = true;  // Bof and Eof before the insert, for Cancel
  bool saved_eof_ = true;
  bool modified_ = false;
  int disable_count_ = 0;
  bool pending_layout_ = false;
  uint64_t open_serial_ = 0;                 // identifies the opening; 0 while closed
  uint64_t data_generation_ = 0;             // bumped whenever stored records or their order change
  const uint8_t* pointed_buffer_ = nullptr;  // a link's window row the fields show
  int pointed_seq_ = 0;
  const TDataLink* pointing_link_ = nullptr;
  uint32_t code_page_;
  std::vector<TDataSource*> sources_;
  TFields fields_;
  TFieldDefs field_defs_;
  TIndexDefs index_defs_;
};

}  // namespace tabulon::db
