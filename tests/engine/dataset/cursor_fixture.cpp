// The cursor test table and its helpers.
#include "tests/engine/dataset/cursor_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tabulon/engine/type_words.h"

namespace tabulon::testing {

// Defines, fills and indexes a three-field table through the dataset interface, and wraps a cursor
// so tests can work on whole record buffers. The table must be defined before a CursorView is made
// on it, because the view reads the record size once and gives that length to each buffer it
// creates. Insert, Rename and AddIndex return their status to the caller, while the other calls
// are checked here and a failure is recorded without stopping the test.
std::vector<DSFLDDesc> FieldsOf(IDSBase* ds) {
  DSProps props{};
  EXPECT_EQ(ds->ReadDatasetProps(&props), 0u);
  std::vector<DSFLDDesc> fields(props.iFields);
  EXPECT_EQ(ds->ReadFieldDescs(fields.data()), 0u);
  return fields;
}

DSFLDDesc MakeField(const char* name, int32_t type, int32_t units1, int32_t sub_type) {
  DSFLDDesc f{};
  std::snprintf(f.szName, sizeof f.szName, "%s", name);
  f.iFldType = type;
  f.iUnits1 = units1;
  f.iFldSubType = sub_type;
  return f;
}

// A failed ASSERT returns from this function only, so the calling test runs on with a partly
// filled table.
void DefinePeople(IDSBase* ds, const std::vector<Row>& rows) {
  DSFLDDesc fields[] = {MakeField("ID", engine::kFldInt32), MakeField("NAME", engine::kFldZString, 20),
                        MakeField("NOTE", engine::kFldBlob, 0, 22)};
  ASSERT_EQ(ds->DefineDataset(3, fields, "PEOPLE"), 0u);
  CursorView cursor(ds);
  for (const Row& row : rows) ASSERT_EQ(cursor.Insert(row.id, row.name), 0u) << row.id;
  ASSERT_EQ(ds->CommitChanges(), 0u);
}

// The order of `fields` is the key order, field numbers start at 1, and `descending` applies to
// each key field alike.
uint32_t AddIndex(IDSBase* ds, const char* name, const std::vector<uint32_t>& fields, bool descending, bool unique) {
  DSIDXDesc desc{};
  std::snprintf(desc.szName, sizeof desc.szName, "%s", name);
  desc.iFields = static_cast<int32_t>(fields.size());
  for (size_t k = 0; k < fields.size(); ++k) {
    desc.iKeyFields[k] = static_cast<int32_t>(fields[k]);
    desc.bDescending[k] = descending ? 1 : 0;
  }
  desc.bUnique = unique ? 1 : 0;
  return ds->AddIndex(&desc);
}

CursorView::CursorView(IDSBase* ds, const char* index) : cursor_(NewCursor(ds)) {
  DSProps props{};
  EXPECT_EQ(cursor_->ReadCursorProps(&props), 0u);
  length_ = props.iRecBufSize;
  if (index != nullptr) {
    EXPECT_EQ(cursor_->SelectIndex(index), 0u) << index;
  }
}

std::vector<uint8_t> CursorView::Cleared() const {
  std::vector<uint8_t> record(length_);
  EXPECT_EQ(cursor_->ClearRecordBuffer(record.data()), 0u);
  return record;
}

// The buffer comes back even when the read fails. With a null `rc` the failure is dropped, so
// callers that may stand on no record pass one.
std::vector<uint8_t> CursorView::Current(uint32_t* rc) const {
  std::vector<uint8_t> record(length_);
  const uint32_t code = cursor_->ReadCurrentRecord(record.data());
  if (rc != nullptr) *rc = code;
  return record;
}

void CursorView::Put(std::vector<uint8_t>& record, uint32_t field, int32_t value) const {
  EXPECT_EQ(cursor_->WriteField(record.data(), field, &value), 0u);
}

void CursorView::Put(std::vector<uint8_t>& record, uint32_t field, const std::string& text) const {
  EXPECT_EQ(cursor_->WriteField(record.data(), field, text.c_str()), 0u);
}

// A blank ID reads as 0, the same as a stored 0.
int32_t CursorView::IdOf(const std::vector<uint8_t>& record) const {
  int32_t id = 0;
  int32_t blank = 0;
  EXPECT_EQ(cursor_->ReadField(record.data(), kId, &id, &blank), 0u);
  return blank != 0 ? 0 : id;
}

std::string CursorView::NameOf(const std::vector<uint8_t>& record) const {
  // Room for the 20 characters of NAME and a terminator.
  char name[21] = {};
  EXPECT_EQ(cursor_->ReadField(record.data(), kName, name, nullptr), 0u);
  return std::string(name, strnlen(name, sizeof name));
}

uint32_t CursorView::Insert(int32_t id, const std::string& name, bool append) const {
  if (append) {
    EXPECT_EQ(cursor_->GoAfterLast(), 0u);
  }
  std::vector<uint8_t> record = Cleared();
  Put(record, kId, id);
  Put(record, kName, name);
  return cursor_->InsertNew(record.data());
}

uint32_t CursorView::Rename(const std::string& name) const {
  uint32_t rc = 0;
  std::vector<uint8_t> record = Current(&rc);
  if (rc != 0) return rc;
  Put(record, kName, name);
  return cursor_->UpdateCurrent(record.data());
}

// The sign tells an ID from a status, so this suits tables whose IDs are not negative.
int32_t CursorView::CurrentId() const {
  uint32_t rc = 0;
  const std::vector<uint8_t> record = Current(&rc);
  return rc != 0 ? -static_cast<int32_t>(rc) : IdOf(record);
}

std::vector<int32_t> CursorView::Ids() const {
  std::vector<int32_t> ids;
  EXPECT_EQ(cursor_->GoBeforeFirst(), 0u);
  while (cursor_->MoveBy(1) == 0) ids.push_back(CurrentId());
  return ids;
}

}  // namespace tabulon::testing
