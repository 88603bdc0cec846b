// Reconcile test helpers: an applier's error packet made with the engine's
// own error dataset, a dataset's state (rows with their statuses and the
// pending changes as delta rows) as text, and a callback that records every
// call and answers from a script of actions.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "tests/support/engine/engine_handles.h"

namespace tabulon::testing {

// A record of the people table (ID, NAME, NOTE): an empty note is blank.
struct Person {
  int32_t id = 0;
  std::string name;
  std::string note;
};

// One row of an error packet. Without data every data field is blank; a
// data field given as "~" (name or note) is marked unchanged.
struct ErrorRow {
  uint32_t recno = 0;  // 0 writes ERROR_RECORDNO blank when `blank_recno`
  uint32_t response = 1;
  uint32_t code = 1;
  std::string message = "msg";  // "" blank
  std::string context = "ctx";
  std::optional<Person> data = std::nullopt;
  bool blank_recno = false;
};

// The error packet an applier answers with for `ds`'s layout: the rows put
// through a cursor into the dataset's error clone, which is then committed
// and saved. An applier may also save its rows as pending insertions, some
// of them deleted again (0-based positions).
struct ErrorPacketOptions {
  bool keep_change_log = false;
  std::vector<size_t> deleted = {};
};
Packet ErrorPacket(IDSBase* ds, const std::vector<ErrorRow>& rows, const ErrorPacketOptions& options = {});
// The pending changes of `ds` as a saved delta (empty when there are none).
Packet DeltaPacket(IDSBase* ds);

// A record buffer of `ds`'s layout as text: each field's value joined by
// ',' ('-' blank, '~' unchanged; blobs by content, nested and link fields
// left out), from field `first` on.
std::string FormatRecord(IDSCursor* cursor, const uint8_t* record, uint32_t first = 1);
// The rows of `ds` as "fields@status" (sorted), then each pending change
// as a delta row "status:fields" in delta order.
std::vector<std::string> StateOf(IDSBase* ds);

// One callback call as the callback saw it; records are text or "null".
struct Call {
  uint32_t status = 0;
  uint32_t kind = 0;
  uint32_t response = 0;
  uint32_t code = 0;
  std::string message = {};  // "null" when the pointer was null
  std::string context = {};
  std::string new_record = {};
  std::string old_record = {};
  std::string error_record = {};
  uint32_t depth = 0;
  std::vector<uint32_t> field_numbers = {};
  bool operator==(const Call&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Call& call);

// The callback's script: call k answers actions[k] (the last one
// repeats). A correct (4) answer writes "fix" into the new record's NAME
// first when the record is there.
struct Recorder {
  explicit Recorder(IDSBase* ds, std::vector<uint32_t> actions = {1});
  // Format the records of depth k (the dataset's cursor at 0).
  std::vector<ComPtr<IDSCursor>> cursors;
  uint32_t first_field = 1;  // 7 for records of a work dataset's layout
  std::vector<uint32_t> actions;
  std::vector<Call> calls;
  uint32_t Answer(Call call, uint8_t* new_record);
};
uint32_t RecordCall(void* context, uint32_t status, uint32_t kind, uint32_t error_response, uint32_t error_code,
                    const char* message, const char* error_context, uint8_t* new_record, uint8_t* old_record,
                    uint8_t* error_record);
uint32_t RecordNestedCall(void* context, uint32_t status, uint32_t kind, uint32_t error_response, uint32_t error_code,
                          const char* message, const char* error_context, uint8_t* new_record, uint8_t* old_record,
                          uint8_t* error_record, uint32_t depth, const uint32_t* field_numbers);

// ReconcileErrors with packets as bytes (an empty one passes null).
uint32_t Reconcile(IDSBase* ds, const Packet& delta, const Packet& errors, Recorder* recorder);

// The people table holding `rows`, committed; its deltas carry the notes
// of older versions and deletions.
ComPtr<IDSBase> People(const std::vector<Person>& rows);
// Edits of the people table through a cursor: a record buffer of a person
// (every field written), an insert after the last record, a move to the
// record of an ID.
std::vector<uint8_t> PersonRecord(IDSCursor* cursor, const Person& p);
uint32_t InsertPerson(IDSCursor* cursor, const Person& p);
void GoToId(IDSCursor* cursor, int32_t id);

}  // namespace tabulon::testing
