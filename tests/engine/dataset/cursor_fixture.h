// A small table for cursor tests: ID (int32), NAME (string of 20), NOTE
// (text blob), defined and filled through IDSBase and IDSCursor only, and
// a cursor owner with helpers to read and edit the record it stands on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "tests/support/engine/engine_handles.h"

namespace tabulon::testing {

inline constexpr uint32_t kId = 1;
inline constexpr uint32_t kName = 2;
inline constexpr uint32_t kNote = 3;

struct Row {
  int32_t id;
  std::string name;
};

DSFLDDesc MakeField(const char* name, int32_t type, int32_t units1 = 0, int32_t sub_type = 0);
// The field descriptors a dataset reports.
std::vector<DSFLDDesc> FieldsOf(IDSBase* ds);

// Defines the table and inserts the rows through a cursor (logging on,
// then committed: the rows start unchanged).
void DefinePeople(IDSBase* ds, const std::vector<Row>& rows);

// Adds an index on the given fields.
uint32_t AddIndex(IDSBase* ds, const char* name, const std::vector<uint32_t>& fields, bool descending = false,
                  bool unique = false);

class CursorView {
 public:
  explicit CursorView(IDSBase* ds, const char* index = nullptr);
  IDSCursor* operator->() const { return cursor_.Get(); }
  IDSCursor* get() const { return cursor_.Get(); }

  // A record buffer prepared by ClearRecordBuffer.
  std::vector<uint8_t> Cleared() const;
  std::vector<uint8_t> Current(uint32_t* rc = nullptr) const;
  void Put(std::vector<uint8_t>& record, uint32_t field, int32_t value) const;
  void Put(std::vector<uint8_t>& record, uint32_t field, const std::string& text) const;
  int32_t IdOf(const std::vector<uint8_t>& record) const;
  std::string NameOf(const std::vector<uint8_t>& record) const;

  // Inserts a record; `append` puts it after the last one first (in
  // record order an insert goes before the current record).
  uint32_t Insert(int32_t id, const std::string& name, bool append = true) const;
  // Rewrites the name of the current record.
  uint32_t Rename(const std::string& name) const;
  // The ID of the current record, or -(status) when there is none.
  int32_t CurrentId() const;
  // Every ID in the cursor's order (the cursor ends after the last).
  std::vector<int32_t> Ids() const;

 private:
  ComPtr<IDSCursor> cursor_;
  uint32_t length_ = 0;
};

}  // namespace tabulon::testing
