// The delta and clone test helpers.
#include "tests/engine/dataset/delta_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tabulon/engine/properties.h"
#include "tabulon/engine/type_words.h"
#include "tests/engine/dataset/master_detail_fixture.h"
#include "tests/support/engine/engine_handles.h"

namespace tabulon::testing {

using engine::kFldBlob;
using engine::kFldInt32;
using engine::kFldZString;
using engine::kNullBlank;
using engine::kNullValue;
using engine::kStatusModified;
using engine::kSubTypeText;

// cursor_ is declared before fields_, so it is attached first. The loop stops at the first nonzero
// MoveBy, and statuses_ and records_ grow together, so one zero-based row number indexes both.
Walk::Walk(IDSBase* ds) : cursor_(ds), fields_(FieldsOf(ds)) {
  EXPECT_EQ(cursor_->GoBeforeFirst(), 0u);
  while (cursor_->MoveBy(1) == 0) {
    uint8_t status = 0xFF;
    EXPECT_EQ(cursor_->ReadRecordStatus(&status), 0u);
    statuses_.push_back(status);
    records_.push_back(cursor_.Current());
  }
}

// Rows count from 0 but fields from 1, so the mark of field f lands at out[f - 1].
std::vector<uint8_t> Walk::Indicators(size_t row) const {
  std::vector<uint8_t> out;
  for (uint32_t f = 1; f <= fields_.size(); ++f) out.push_back(Indicator(row, f));
  return out;
}

// Copies the four bytes, since a field's offset need not be aligned for an int32_t. The blank mark
// is not consulted; callers check Indicator when it matters.
int32_t Walk::Int(size_t row, uint32_t f) const {
  int32_t v = 0;
  std::memcpy(&v, records_[row].data() + field(f).iFldOffsInRec, 4);
  return v;
}

std::string Walk::Bytes(size_t row, uint32_t f) const {
  const auto* at = reinterpret_cast<const char*>(records_[row].data() + field(f).iFldOffsInRec);
  const auto width = static_cast<size_t>(field(f).iFldLen);
  // strnlen bounds the search, so a string filling its whole width without a NUL ends at the
  // width.
  return field(f).iFldType == kFldZString ? std::string(at, strnlen(at, width)) : std::string(at, width);
}

std::string Walk::Blob(size_t row, uint32_t f) const {
  const uint8_t* record = records_[row].data();
  uint32_t size = 0;
  EXPECT_EQ(cursor_->ReadBlobSize(record, f, &size), 0u);
  std::string bytes(size, '\0');
  // Passed in as the room in the buffer; the text is then cut to the length the call leaves here.
  uint32_t length = size;
  if (size != 0) {
    EXPECT_EQ(cursor_->ReadBlob(record, f, 0, bytes.data(), &length), 0u);
  }
  bytes.resize(length);
  return bytes;
}

// Release returns the count left after undoing the AddRef, so the object ends as it began.
uint32_t References(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

std::string NameOf(IDSBase* ds) {
  DSProps props{};
  EXPECT_EQ(ds->ReadDatasetProps(&props), 0u);
  return props.szName;
}

uint32_t Extract(IDSBase* ds, ComPtr<IDSBase>* delta) { return ds->ExtractDelta(delta->Put()); }

std::optional<int32_t> ParamValue(IDSBase* ds, const char* name, uint32_t* type_word) {
  char text[260] = {};
  std::snprintf(text, sizeof text, "%s", name);
  uint32_t type = 0, length = 0;
  void* value = nullptr;
  if (ds->ReadOptParam(0, 0, text, &type, &length, &value) != 0) return std::nullopt;
  if (type_word != nullptr) *type_word = type;
  int32_t v = 0;
  // At most four bytes are copied over a zeroed v: a 2-byte value leaves the other two zero and is
  // not sign-extended.
  std::memcpy(&v, value, std::min<uint32_t>(length, 4));
  return v;
}

ComPtr<IDSBase> NestedOf(IDSBase* ds, uint32_t field) {
  ComPtr<IDSBase> nested;
  EXPECT_EQ(ds->GetNestedDataset(field, nested.Put()), 0u) << field;
  return nested;
}

// Returns void because ASSERT_EQ and FAIL need it. With duplicate values the cursor stops at the
// first one.
void GoToDetail(const CursorView& detail, uint32_t val_field, int32_t value) {
  ASSERT_EQ(detail->GoBeforeFirst(), 0u);
  while (detail->MoveBy(1) == 0) {
    if (IntOf(detail, detail.Current(), val_field) == value) return;
  }
  FAIL() << "no detail " << value;
}

int32_t ValueOfRow(const Walk& details, size_t row, uint32_t val_field) {
  // For statuses older version, modified, row 1 reads its value from row 0; rows of other statuses
  // read their own.
  if (details.statuses()[row] == kStatusModified && row > 0) --row;
  return details.Int(row, val_field);
}

Table::Table(const char* name) : Table(name, {{1, "ann", "ann's note"}, {2, "bob", "bob's note"}, {3, "cy", ""}}) {}

// Define fills calc_ while ds_ is being initialized. That works because calc_ is declared before
// ds_; declared later, its own initializer would wipe the offsets. The commit makes the rows the
// starting point, so later edits are the only changes.
Table::Table(const char* name, const std::vector<Person>& rows) : ds_(Define(name)), cursor_(ds_.Get()) {
  for (const Person& p : rows) EXPECT_EQ(Insert(p), 0u);
  EXPECT_EQ(ds_->CommitChanges(), 0u);
}

// Works only from the offsets in the context, being static. ID 3 gives CALC 30; an ID not marked
// as a value makes CALC blank, whatever bytes were written.
uint32_t Table::TimesTen(void* context, uint8_t* record) {
  const auto* at = static_cast<const CalcLayout*>(context);
  int32_t id = 0;
  std::memcpy(&id, record + at->id_offset, 4);
  const int32_t calc = id * 10;
  std::memcpy(record + at->calc_offset, &calc, 4);
  record[at->calc_null] = record[at->id_null] == kNullValue ? kNullValue : kNullBlank;
  return 0;
}

ComPtr<IDSBase> Table::Define(const char* name) {
  ComPtr<IDSBase> ds = NewDataset();
  DSFLDDesc fields[] = {MakeField("ID", kFldInt32), MakeField("NAME", kFldZString, 20),
                        MakeField("NOTE", kFldBlob, 0, kSubTypeText), MakeField("CALC", kFldInt32)};
  fields[kTableCalc - 1].bCalculated = 1;
  EXPECT_EQ(ds->DefineDataset(4, fields, name), 0u);
  // The offsets are read back after DefineDataset, from the fields as the dataset reports them.
  const std::vector<DSFLDDesc> laid = FieldsOf(ds.Get());
  calc_ = {laid[kTableId - 1].iFldOffsInRec, laid[kTableId - 1].iNullOffsInRec, laid[kTableCalc - 1].iFldOffsInRec,
           laid[kTableCalc - 1].iNullOffsInRec};
  // The callback gets the address of calc_, a member, so the Table must stay where it is; its
  // copying is deleted.
  EXPECT_EQ(ds->SetCalcCallback(&calc_, TimesTen), 0u);
  return ds;
}

// CALC is left to the callback. The result of InsertNew is returned unchecked, so a test can
// expect a refusal.
uint32_t Table::Insert(const Person& p) const {
  EXPECT_EQ(cursor_->GoAfterLast(), 0u);
  std::vector<uint8_t> record = cursor_.Cleared();
  cursor_.Put(record, kTableId, p.id);
  cursor_.Put(record, kTableName, p.name);
  EXPECT_EQ(WriteNote(record, p.note), 0u);
  return cursor_->InsertNew(record.data());
}

void Table::GoTo(int32_t id) const {
  ASSERT_EQ(cursor_->GoBeforeFirst(), 0u);
  while (cursor_->MoveBy(1) == 0) {
    if (cursor_.CurrentId() == id) return;
  }
  FAIL() << "no record " << id;
}

// The edit changes a copy of the current record; UpdateCurrent then hands it to the dataset, with
// the cursor still on the row GoTo found.
uint32_t Table::Modify(int32_t id, const std::function<void(std::vector<uint8_t>&)>& edit) const {
  GoTo(id);
  std::vector<uint8_t> record = cursor_.Current();
  edit(record);
  return cursor_->UpdateCurrent(record.data());
}

uint32_t Table::Rename(int32_t id, const std::string& name) const {
  return Modify(id, [&](std::vector<uint8_t>& r) { cursor_.Put(r, kTableName, name); });
}

uint32_t Table::Renote(int32_t id, const std::string& note) const {
  return Modify(id, [&](std::vector<uint8_t>& r) { EXPECT_EQ(WriteNote(r, note), 0u); });
}

uint32_t Table::Delete(int32_t id) const {
  GoTo(id);
  return cursor_->DeleteCurrent();
}

uint32_t Table::WriteNote(std::vector<uint8_t>& record, const std::string& note) const {
  if (note.empty()) return cursor_->WriteBlob(record.data(), kTableNote, 0, nullptr, 0);
  // The size excludes the terminating NUL, so "ann's note" is stored as 10 bytes.
  return cursor_->WriteBlob(record.data(), kTableNote, 0, note.data(), static_cast<uint32_t>(note.size()));
}

}  // namespace tabulon::testing
