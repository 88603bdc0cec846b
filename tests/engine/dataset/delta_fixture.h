// Helpers of the delta and clone tests: a walk of every row of a dataset
// (in a delta, every slot) with statuses and record buffers, a small table
// (ID, NAME, NOTE blob, calculated CALC) with edits by ID, and lookups of
// names, parameters, references and nested datasets.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "tests/engine/dataset/cursor_fixture.h"

namespace tabulon::testing {

// Every row a cursor walks, with its status and record buffer; values are
// read out of the buffers. The cursor stays attached for blob reads.
class Walk {
 public:
  explicit Walk(IDSBase* ds);
  const std::vector<uint8_t>& statuses() const { return statuses_; }
  size_t size() const { return records_.size(); }
  const DSFLDDesc& field(uint32_t f) const { return fields_[f - 1]; }

  uint8_t Indicator(size_t row, uint32_t f) const { return records_[row][field(f).iNullOffsInRec]; }
  std::vector<uint8_t> Indicators(size_t row) const;
  int32_t Int(size_t row, uint32_t f) const;
  // The value bytes of a fixed-width field (a string's up to its NUL).
  std::string Bytes(size_t row, uint32_t f) const;
  std::string Blob(size_t row, uint32_t f) const;

 private:
  CursorView cursor_;
  std::vector<DSFLDDesc> fields_;
  std::vector<uint8_t> statuses_;
  std::vector<std::vector<uint8_t>> records_;
};

// The number of references an object holds.
uint32_t References(IUnknown* object);
// The name a dataset reports.
std::string NameOf(IDSBase* ds);
uint32_t Extract(IDSBase* ds, ComPtr<IDSBase>* delta);
// A stored dataset parameter's 32-bit value (its type word in *type_word),
// or nothing when absent.
std::optional<int32_t> ParamValue(IDSBase* ds, const char* name, uint32_t* type_word = nullptr);
// The nested dataset of a field (null, with a failure, when none).
ComPtr<IDSBase> NestedOf(IDSBase* ds, uint32_t field);
// Puts a detail cursor on the detail whose VAL field holds the value.
void GoToDetail(const CursorView& detail, uint32_t val_field, int32_t value);
// The VAL a delta's detail row stands for: a new version's is its older
// version's (the row before it), as a reloaded delta marks it unchanged.
int32_t ValueOfRow(const Walk& details, size_t row, uint32_t val_field);

inline constexpr uint32_t kTableId = 1, kTableName = 2, kTableNote = 3, kTableCalc = 4;

// A table (ID, NAME, NOTE blob, CALC = ID * 10 by a calculation callback)
// of committed rows, and a cursor on it; edits find records by ID.
class Table {
 public:
  struct Person {
    int32_t id;
    std::string name;
    std::string note;  // empty: blank
  };
  // Three people by default: 1 "ann" and 2 "bob" with notes, 3 "cy"
  // without.
  explicit Table(const char* name = "T");
  Table(const char* name, const std::vector<Person>& rows);
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  IDSBase* ds() const { return ds_.Get(); }
  const CursorView& cursor() const { return cursor_; }

  uint32_t Insert(const Person& p) const;
  void GoTo(int32_t id) const;
  uint32_t Modify(int32_t id, const std::function<void(std::vector<uint8_t>&)>& edit) const;
  uint32_t Rename(int32_t id, const std::string& name) const;
  uint32_t Renote(int32_t id, const std::string& note) const;
  uint32_t Delete(int32_t id) const;
  // An empty note makes the field blank.
  uint32_t WriteNote(std::vector<uint8_t>& record, const std::string& note) const;

 private:
  // Where the callback finds ID and puts CALC.
  struct CalcLayout {
    int32_t id_offset, id_null, calc_offset, calc_null;
  };
  static uint32_t TimesTen(void* context, uint8_t* record);
  ComPtr<IDSBase> Define(const char* name);

  CalcLayout calc_{};
  ComPtr<IDSBase> ds_;
  CursorView cursor_;
};

}  // namespace tabulon::testing
