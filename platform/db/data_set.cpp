// The dataset's state machine, navigation, edits, bookmarks and notices.
// Invariant while open: in dsBrowse and dsEdit the cursor of the record
// interface stands on the current record (cur_seq_) when has_record_ is
// set; an insert leaves the cursor where it was until the post.
#include "platform/db/data_set.h"

#include <algorithm>
#include <cstring>

#include "platform/db/data_link.h"
#include "platform/db/data_source.h"
#include "platform/db/field.h"
#include "platform/db/field_type_map.h"
#include "platform/nls/code_page.h"

namespace tabulon::db {
namespace {

// Each opening of any dataset gets the next number; bookmarks carry it.
uint64_t g_last_open_serial = 0;
// A bookmark is this many bytes of opening serial followed by bookmark_size_ bytes from the record
// interface; the bookmark methods skip the prefix by this amount.
constexpr int kSerialSize = sizeof(uint64_t);

bool IsEditState(TDataSetState s) { return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert; }

}  // namespace

// Does not return: both paths throw, so callers such as FieldByName use their pointer afterwards
// without another check.
void DatabaseError(const QString& message, const TDataSet* dataset) {
  if (dataset != nullptr && !dataset->Name().isEmpty())
    throw EDatabaseError(dataset->Name() + QStringLiteral(": ") + message);
  throw EDatabaseError(message);
}

TDataSet::TDataSet(vcl::TComponent* owner)
    : vcl::TComponent(owner), code_page_(nls::SystemAnsiCodePage()), field_defs_(this), index_defs_(this) {}

TDataSet::~TDataSet() {
  // The subclass is gone: no record-interface call may happen from here.
  ClearPointedRow();
  // Set directly, because Close would call InternalClose, which the destroyed subclass can no
  // longer serve. The loop below relies on SetDataSet(nullptr) taking the source out of sources_;
  // without that it would not end.
  state_ = TDataSetState::dsInactive;
  while (!sources_.empty()) sources_.back()->SetDataSet(nullptr);
  fields_.Clear();
}

// ---- Opening and closing

void TDataSet::SetActive(bool active) {
  if (active) {
    Open();
  } else {
    Close();
  }
}

void TDataSet::Open() {
  if (Active()) return;
  Fire(BeforeOpen);
  layout_.clear();
  record_size_ = 0;
  // Has to deliver the layout through SetRecordLayout, since everything below reads layout_ and
  // record_size_. It stands outside the try block: if it throws, no fields are bound yet and
  // InternalClose is not called.
  InternalOpen();
  try {
    open_serial_ = ++g_last_open_serial;
    ++data_generation_;
    FieldDefsFromLayout();
    CreateFields();
    current_.assign(static_cast<size_t>(record_size_), 0);
    StandOnEnd(false);
  } catch (...) {
    // The state is still dsInactive here, so the links were not told of the opening and only the
    // fields, the layout and the engine side need undoing.
    ReleaseFields();
    open_serial_ = 0;
    layout_.clear();
    InternalClose();
    throw;
  }
  SetState(TDataSetState::dsBrowse);
  Fire(AfterOpen);
  if (!IsEmpty()) Fire(AfterScroll);
}

void TDataSet::Close() {
  if (!Active()) return;
  Fire(BeforeClose);
  ClearPointedRow();
  SetState(TDataSetState::dsInactive);  // links let go of the fields first
  ReleaseFields();
  open_serial_ = 0;
  has_record_ = false;
  bof_ = eof_ = true;
  cur_seq_ = 0;
  try {
    // A failed close still leaves the dataset inactive with its fields released; the error goes on
    // to the caller and AfterClose does not run.
    InternalClose();
  } catch (...) {
    layout_.clear();
    current_.clear();
    throw;
  }
  layout_.clear();
  record_size_ = 0;
  current_.clear();
  Fire(AfterClose);
}

void TDataSet::SetRecordLayout(std::vector<DSFLDDesc> fields, int bookmark_size) {
  record_size_ = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    DSFLDDesc& f = fields[i];
    if (f.iFieldID == 0) f.iFieldID = static_cast<uint16_t>(i + 1);
    // The record ends at the furthest byte that a value or its null flag reaches. A field at
    // offset 8 of length 4 with its null flag at 12 gives max(12, 13), so 13 bytes.
    record_size_ = std::max({record_size_, f.iFldOffsInRec + f.iFldLen, f.iNullOffsInRec + 1});
  }
  layout_ = std::move(fields);
  bookmark_size_ = bookmark_size;
}

// Keeps field_defs_ parallel to layout_: entry i of one describes entry i of the other.
// CreateFields and BindField use an index from one list in the other, so no entry may be skipped
// here.
void TDataSet::FieldDefsFromLayout() {
  field_defs_.Clear();
  for (size_t i = 0; i < layout_.size(); ++i) {
    TFieldDef def = FieldDefOf(layout_[i]);
    def.Name = LayoutFieldName(i);
    field_defs_.Add(def);
  }
}

QString TDataSet::LayoutFieldName(size_t index) const {
  const DSFLDDesc& desc = layout_.at(index);
  return EngineName(desc.szName, sizeof desc.szName);
}

void TDataSet::UpdateFieldDefs() {
  if (Active()) FieldDefsFromLayout();
}

// Without fields of its own the dataset gets one default field per column. If fields were added
// beforehand, only those are bound, and columns without a field stay unreachable through the field
// list.
void TDataSet::CreateFields() {
  if (fields_.Count() == 0) {
    for (size_t i = 0; i < layout_.size(); ++i) {
      const TFieldDef& def = field_defs_[static_cast<int>(i)];
      std::unique_ptr<TField> field = CreateField(def.DataType);
      if (!field) continue;  // an engine type the framework has no field for
      field->field_name_ = def.Name;
      field->InitFromDef(def);
      field->default_field_ = true;
      field->dataset_ = this;
      field->desc_ = layout_[i];
      field->bound_ = true;
      fields_.Add(std::move(field));
    }
    return;
  }
  for (TField* field : fields_) BindField(*field);
}

// Ties an existing data field to its column by name and insists on the same type. An error raised
// here makes Open roll back; fields of other kinds have no column and are left alone.
void TDataSet::BindField(TField& field) {
  if (field.FieldKind() != TFieldKind::fkData) return;
  const int index = field_defs_.IndexOf(field.FieldName());
  if (index < 0) DatabaseError(QStringLiteral("Field '%1' not found").arg(field.FieldName()), this);
  const TFieldDef& def = field_defs_[index];
  if (def.DataType != field.DataType()) {
    DatabaseError(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                      .arg(field.FieldName(), FieldTypeName(field.DataType()), FieldTypeName(def.DataType)),
                  this);
  }
  field.desc_ = layout_[static_cast<size_t>(index)];
  field.bound_ = true;
}

// Unbinds before removing, so the fields that outlast the close keep no column description from
// the old layout and can be bound again by the next Open.
void TDataSet::ReleaseFields() {
  for (TField* field : fields_) {
    field->bound_ = false;
    field->desc_ = DSFLDDesc{};
  }
  fields_.RemoveDefaultFields();
}

// Takes ownership only after the checks pass. The dataset must be closed because binding to the
// layout happens in CreateFields, during Open.
TField& TDataSet::AddField(std::unique_ptr<TField> field) {
  if (Active()) DatabaseError(QStringLiteral("Cannot add a field to an open dataset"), this);
  if (field->FieldName().isEmpty()) DatabaseError(QStringLiteral("Field name missing"), this);
  if (FindField(field->FieldName()) != nullptr) {
    DatabaseError(QStringLiteral("Duplicate field name '%1'").arg(field->FieldName()), this);
  }
  field->dataset_ = this;
  field->default_field_ = false;
  return fields_.Add(std::move(field));
}

TField& TDataSet::FieldByName(const QString& name) const {
  TField* field = FindField(name);
  if (field == nullptr) DatabaseError(QStringLiteral("Field '%1' not found").arg(name), this);
  return *field;
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"), this);
}

void TDataSet::SetState(TDataSetState state) {
  if (state == state_) return;
  const bool active_changed = (state_ == TDataSetState::dsInactive) != (state == TDataSetState::dsInactive);
  state_ = state;
  // Every real state change starts with no pending edits; CheckBrowseMode later reads this flag to
  // choose between posting and cancelling.
  modified_ = false;
  // Opening and closing reach the links even while controls are disabled,
  // so that none keeps a field of a closed dataset.
  if (ControlsDisabled() && !active_changed) return;
  Send(TDataEvent::deUpdateState, 0);
}

// ---- Navigation

void TDataSet::TakeCursorRecord(TGetResult where) {
  // The cursor must already stand on the record when grOK is passed. Any other result means there
  // is no record: the buffer is zeroed and both end flags are set, which makes MoveBy return 0 in
  // either direction.
  if (where == TGetResult::grOK) {
    InternalReadCurrent(current_.data());
    cur_seq_ = InternalSeqNo();
    has_record_ = true;
    bof_ = eof_ = false;
  } else {
    std::fill(current_.begin(), current_.end(), uint8_t{0});
    cur_seq_ = 0;
    has_record_ = false;
    bof_ = eof_ = true;
  }
}

// InternalFirst and InternalLast put the cursor outside the rows, so one step inward reaches the
// end record. If that step fails, the dataset is treated as empty.
void TDataSet::StandOnEnd(bool last) {
  TGetResult where;
  if (last) {
    InternalLast();
    where = InternalMoveBy(-1);
  } else {
    InternalFirst();
    where = InternalMoveBy(1);
  }
  TakeCursorRecord(where);
  // Comes after TakeCursorRecord, which clears both flags; only the end that was asked for is
  // marked, even when there is a single record.
  if (has_record_) (last ? eof_ : bof_) = true;
}

void TDataSet::First() {
  CheckActive();
  CheckBrowseMode();
  ClearPointedRow();
  Fire(BeforeScroll);
  StandOnEnd(false);
  DataEvent(TDataEvent::deDataSetChange);
  Fire(AfterScroll);
}

void TDataSet::Last() {
  CheckActive();
  CheckBrowseMode();
  ClearPointedRow();
  Fire(BeforeScroll);
  StandOnEnd(true);
  DataEvent(TDataEvent::deDataSetChange);
  Fire(AfterScroll);
}

void TDataSet::Next() { MoveBy(1); }

void TDataSet::Prior() { MoveBy(-1); }

// Returns the distance really covered, which can be shorter than asked. At record 8 of 10,
// MoveBy(5) that ends in grEOF stands on record 10, sets eof_ and returns 2. A pending edit is
// posted or cancelled first, even for distance 0.
int TDataSet::MoveBy(int distance) {
  CheckActive();
  CheckBrowseMode();
  if (distance == 0 || (distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
  ClearPointedRow();
  Fire(BeforeScroll);
  const int old_seq = cur_seq_;
  const TGetResult where = InternalMoveBy(distance);
  if (where == TGetResult::grOK) {
    TakeCursorRecord(where);
  } else {
    StandOnEnd(where == TGetResult::grEOF);
  }
  const int moved = cur_seq_ - old_seq;
  DataEvent(TDataEvent::deDataSetScroll, moved);
  Fire(AfterScroll);
  return moved;
}

bool TDataSet::IsEmpty() const { return !Active() || (!has_record_ && state_ != TDataSetState::dsInsert); }

int TDataSet::RecordCount() const { return Active() ? InternalRecordCount() : 0; }

// The order of the tests matters: a row pointed at by a link wins over an insert, and an insert
// reports the number its row takes in the window, not that of the record under the cursor.
int TDataSet::RecNo() const {
  if (!Active()) return 0;
  if (pointed_buffer_ != nullptr) return pointed_seq_;
  if (state_ == TDataSetState::dsInsert) return insert_seq_;
  return has_record_ ? cur_seq_ : 0;
}

void TDataSet::SetRecNo(int rec_no) {
  CheckActive();
  // Comes before the count is read, since posting a pending insert adds a record.
  CheckBrowseMode();
  const int count = RecordCount();
  if (count == 0) return;
  rec_no = std::clamp(rec_no, 1, count);
  ClearPointedRow();
  if (has_record_ && rec_no == cur_seq_) return;
  Fire(BeforeScroll);
  TakeCursorRecord(InternalGotoSeqNo(rec_no));
  DataEvent(TDataEvent::deDataSetChange);
  Fire(AfterScroll);
}

void TDataSet::Resync() {
  CheckActive();
  ClearPointedRow();
  // Makes each link drop its cached rows at the next RowBuffer call, as their contents may have
  // changed even where the record numbers did not.
  ++data_generation_;
  // A move by 0 tests whether the cursor still has a record under it; if not, the dataset falls
  // back to the first one.
  if (InternalMoveBy(0) == TGetResult::grOK) {
    TakeCursorRecord(TGetResult::grOK);
  } else {
    StandOnEnd(false);
  }
  DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  Resync();
}

// ---- Editing

void TDataSet::Edit() {
  CheckActive();
  if (IsEditState(state_)) return;
  // There is nothing to edit without a record, so the call turns into an insert.
  if (!has_record_) {
    Insert();
    return;
  }
  if (!CanModify()) DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), this);
  ClearPointedRow();
  Fire(BeforeEdit);
  SetState(TDataSetState::dsEdit);
  DataEvent(TDataEvent::deRecordChange);
  Fire(AfterEdit);
}

void TDataSet::Insert() { StartInsert(false); }

void TDataSet::Append() { StartInsert(true); }

void TDataSet::StartInsert(bool append) {
  CheckActive();
  CheckBrowseMode();
  if (!CanModify()) DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), this);
  ClearPointedRow();
  Fire(BeforeInsert);
  Fire(BeforeScroll);
  const int count = RecordCount();
  if (append && count > 0 && !(has_record_ && cur_seq_ == count)) StandOnEnd(true);
  // Saved after the possible move to the last record, so that Cancel restores flags that match
  // where the cursor stands then, not where it stood before Append.
  saved_bof_ = bof_;
  saved_eof_ = eof_;
  append_ = append;
  // The new row takes the current record's place: with 5 records and record 3 current, Insert
  // gives 3 and the old record 3 shows as 4, while Append gives 6. In an empty dataset both give
  // 1.
  insert_seq_ = append ? count + 1 : (has_record_ ? cur_seq_ : 1);
  // Only the buffer is overwritten. The cursor, cur_seq_ and has_record_ keep naming the old
  // record, which Cancel needs to read it back.
  InternalInitRecord(current_.data());
  bof_ = false;
  eof_ = append;
  SetState(TDataSetState::dsInsert);
  DataEvent(TDataEvent::deDataSetChange);
  Fire(AfterInsert);
  Fire(AfterScroll);
}

// Asks the links to write pending editor contents into the fields. This can set modified_, so it
// has to run before that flag is tested or a record is posted.
void TDataSet::UpdateRecord() {
  if (!IsEditState(state_)) DatabaseError(QStringLiteral("Dataset not in edit or insert mode"), this);
  DataEvent(TDataEvent::deUpdateRecord);
}

void TDataSet::Post() {
  CheckActive();
  UpdateRecord();
  Fire(BeforePost);
  // Runs after BeforePost, so a handler can still fill in a required value. A missing one raises
  // with the state unchanged, and the user can go on editing.
  for (TField* field : fields_) {
    if (field->Required() && field->bound_ && field->FieldKind() == TFieldKind::fkData && field->IsNull()) {
      DatabaseError(QStringLiteral("Field '%1' must have a value").arg(field->FieldName()), this);
    }
  }
  ClearPointedRow();
  if (state_ == TDataSetState::dsInsert) {
    InternalInsert(current_.data(), append_ ? TInsertPlace::AtEnd : TInsertPlace::BeforeCurrent);
  } else {
    InternalUpdate(current_.data());
  }
  ++data_generation_;
  // Counts on InternalInsert and InternalUpdate leaving the cursor on the posted record; its
  // number is read anew because an index may have placed it elsewhere.
  TakeCursorRecord(TGetResult::grOK);
  SetState(TDataSetState::dsBrowse);
  DataEvent(TDataEvent::deDataSetChange);
  Fire(AfterPost);
}

void TDataSet::Cancel() {
  if (!IsEditState(state_)) return;
  Fire(BeforeCancel);
  ClearPointedRow();
  const bool was_insert = state_ == TDataSetState::dsInsert;
  // The cursor did not move during the edit, so reading its record again discards the changes.
  // Without a record, as after an insert into an empty dataset, the buffer goes back to zeros.
  if (has_record_) {
    InternalReadCurrent(current_.data());
  } else {
    std::fill(current_.begin(), current_.end(), uint8_t{0});
  }
  if (was_insert) {
    bof_ = saved_bof_;
    eof_ = saved_eof_;
  }
  SetState(TDataSetState::dsBrowse);
  DataEvent(TDataEvent::deDataSetChange);
  Fire(AfterCancel);
}

void TDataSet::Delete() {
  CheckActive();
  // The new row was not stored yet, so dropping it is all there is to delete; the delete events do
  // not run.
  if (state_ == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  if (!has_record_) DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"), this);
  if (!CanModify()) DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), this);
  ClearPointedRow();
  Fire(BeforeDelete);
  Fire(BeforeScroll);
  InternalDelete();
  ++data_generation_;
  // Prefers the record after the deleted one and takes the one before only when there is none. If
  // both moves fail, TakeCursorRecord leaves the dataset empty.
  TGetResult where = InternalMoveBy(1);
  if (where != TGetResult::grOK) where = InternalMoveBy(-1);
  TakeCursorRecord(where);
  SetState(TDataSetState::dsBrowse);
  DataEvent(TDataEvent::deDataSetChange);
  Fire(AfterDelete);
  Fire(AfterScroll);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  if (!IsEditState(state_)) return;
  // Must come first: text still sitting in an editor sets modified_ only once it reaches a field,
  // and without this call it would be cancelled as no change.
  UpdateRecord();
  if (modified_) {
    Post();
  } else {
    Cancel();
  }
}

// ---- Field values

const uint8_t* TDataSet::ActiveBuffer() const {
  if (!Active()) return nullptr;
  // While a link points at a row, field reads come from the link's buffer instead of current_.
  if (pointed_buffer_ != nullptr) return pointed_buffer_;
  return HasRecord() ? current_.data() : nullptr;
}

void TDataSet::CheckEditing(const TField& field) const {
  CheckActive();
  if (!IsEditState(state_)) DatabaseError(QStringLiteral("Dataset not in edit or insert mode"), this);
  if (field.ReadOnly() || !field.bound_ || field.FieldKind() != TFieldKind::fkData) {
    DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field.FieldName()), this);
  }
}

void TDataSet::SetFieldData(TField& field, const void* value) {
  CheckEditing(field);
  InternalWriteField(current_.data(), field.FieldNo(), value);
  // Set after the write, so a value that the record interface refuses with an exception does not
  // count as a change.
  modified_ = true;
  DataEvent(TDataEvent::deFieldChange, reinterpret_cast<intptr_t>(&field));
}

void TDataSet::SetBlobData(TField& field, const QByteArray& bytes) {
  CheckEditing(field);
  InternalWriteBlob(current_.data(), field.FieldNo(), bytes);
  modified_ = true;
  DataEvent(TDataEvent::deFieldChange, reinterpret_cast<intptr_t>(&field));
}

QByteArray TDataSet::BlobData(const TField& field) const {
  const uint8_t* record = ActiveBuffer();
  return record == nullptr ? QByteArray() : InternalReadBlob(record, field.FieldNo());
}

// ---- Controls and notices

void TDataSet::DisableControls() { ++disable_count_; }

void TDataSet::EnableControls() {
  // Calls nest: after two DisableControls the first call here only lowers the count and the second
  // sends the notices. A surplus call does nothing.
  if (disable_count_ == 0 || --disable_count_ > 0) return;
  const bool layout = pending_layout_;
  pending_layout_ = false;
  if (!Active()) return;
  Send(TDataEvent::deUpdateState, 0);  // links compare their editing flag
  if (layout) Send(TDataEvent::deLayoutChange, 0);
  Send(TDataEvent::deDataSetChange, 0);
}

// While controls are disabled only a layout change is remembered; EnableControls sends a state
// update and a full data change in place of the rest. SetState calls Send directly when opening or
// closing, to get past this check.
void TDataSet::DataEvent(TDataEvent event, intptr_t info) {
  if (ControlsDisabled()) {
    if (event == TDataEvent::deLayoutChange) pending_layout_ = true;
    return;
  }
  Send(event, info);
}

void TDataSet::Send(TDataEvent event, intptr_t info) {
  const std::vector<TDataSource*> sources = sources_;  // a notice may detach a source
  for (TDataSource* source : sources) {
    // Looks the source up in the live list before calling it, because an earlier notice may have
    // detached it and the copied pointer may be stale.
    if (std::find(sources_.begin(), sources_.end(), source) != sources_.end()) source->NotifyLinks(event, info);
  }
}

void TDataSet::AddDataSource(TDataSource* source) { sources_.push_back(source); }

void TDataSet::RemoveDataSource(TDataSource* source) {
  // A row a link of the source pointed the fields at goes with the source.
  if (pointing_link_ != nullptr && pointing_link_->DataSource() == source) ClearPointedRow();
  std::erase(sources_, source);
}

int TDataSet::WindowCount() const { return RecordCount() + (state_ == TDataSetState::dsInsert ? 1 : 0); }

int TDataSet::WindowCurrent() const {
  if (state_ == TDataSetState::dsInsert) return insert_seq_;
  return has_record_ ? cur_seq_ : 0;
}

// Turns a window number into a stored record number. With insert_seq_ 3, row 2 stays 2 and row 5
// becomes 4. Row 3 is the new record and has no stored counterpart, so callers must handle it
// beforehand, as SetActiveRecord does.
int TDataSet::RealSeq(int virtual_seq) const {
  return state_ == TDataSetState::dsInsert && virtual_seq > insert_seq_ ? virtual_seq - 1 : virtual_seq;
}

bool TDataSet::ReadWindowRecord(int virtual_seq, uint8_t* record) const {
  return InternalReadRecordAt(RealSeq(virtual_seq), record);
}

// ---- Bookmarks

TBookmark TDataSet::Bookmark() const {
  if (!Active()) return {};
  int seq;
  if (pointed_buffer_ != nullptr) {
    // pointed_seq_ counts the row being inserted, while the record interface knows only stored
    // records.
    seq = RealSeq(pointed_seq_);
  } else if (has_record_ && state_ != TDataSetState::dsInsert) {
    seq = cur_seq_;
  } else {
    return {};
  }
  TBookmark bookmark(kSerialSize + bookmark_size_, '\0');
  std::memcpy(bookmark.data(), &open_serial_, kSerialSize);
  InternalGetBookmark(seq, reinterpret_cast<uint8_t*>(bookmark.data()) + kSerialSize);
  return bookmark;
}

bool TDataSet::BookmarkBelongs(const TBookmark& bookmark) const {
  // The size test also guarantees that the serial can be copied out below. A bookmark from before
  // a close and reopen has the right size but another serial, and is refused.
  if (!Active() || bookmark.size() != kSerialSize + bookmark_size_) return false;
  uint64_t serial = 0;
  std::memcpy(&serial, bookmark.constData(), kSerialSize);
  return serial == open_serial_;
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const {
  // The ownership test short-circuits, so bytes from another opening do not reach the record
  // interface.
  return BookmarkBelongs(bookmark) &&
         InternalBookmarkValid(reinterpret_cast<const uint8_t*>(bookmark.constData()) + kSerialSize);
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  CheckActive();
  CheckBrowseMode();
  // Checked before any scroll event or move, so an unusable bookmark leaves the position alone,
  // though a pending edit has been settled by then.
  if (!BookmarkValid(bookmark)) DatabaseError(QStringLiteral("Record not found"), this);
  ClearPointedRow();
  Fire(BeforeScroll);
  const TGetResult where = InternalGotoBookmark(reinterpret_cast<const uint8_t*>(bookmark.constData()) + kSerialSize);
  if (where != TGetResult::grOK) {
    StandOnEnd(false);  // the cursor must stand on a record again
    DataEvent(TDataEvent::deDataSetChange);
    DatabaseError(QStringLiteral("Record not found"), this);
  }
  TakeCursorRecord(where);
  DataEvent(TDataEvent::deDataSetChange);
  Fire(AfterScroll);
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  // An empty bookmark sorts after any other, and two empty ones are equal; this is settled before
  // the ownership test, which would refuse them.
  if (a.isEmpty() || b.isEmpty()) return a.isEmpty() == b.isEmpty() ? 0 : a.isEmpty() ? 1 : -1;
  if (!BookmarkBelongs(a) || !BookmarkBelongs(b)) DatabaseError(QStringLiteral("Invalid bookmark"), this);
  const int r = InternalCompareBookmarks(reinterpret_cast<const uint8_t*>(a.constData()) + kSerialSize,
                                         reinterpret_cast<const uint8_t*>(b.constData()) + kSerialSize);
  // Reduces the result to -1, 0 or 1, so callers need not depend on the size of the number the
  // record interface returns.
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

}  // namespace tabulon::db
