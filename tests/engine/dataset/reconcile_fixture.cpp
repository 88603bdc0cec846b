// The reconcile test helpers: error packets, dataset states as text and
// the recording callback.
#include "tests/engine/dataset/reconcile_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tabulon/engine/properties.h"
#include "tabulon/engine/type_words.h"
#include "tests/engine/dataset/cursor_fixture.h"

namespace tabulon::testing {

using engine::kFldBlob;
using engine::kFldInt32;
using engine::kFldTable;
using engine::kFldUInt32;
using engine::kFldZString;
using engine::kNullBlank;
using engine::kNullUnchanged;

namespace {

// Field numbers of the error dataset: its six fields, then the data.
constexpr uint32_t kRecNo = 1, kResponse = 2, kMessage = 3, kContext = 4, kCode = 6;

// The properties give the field count, which must size the vector before ReadFieldInfo fills it.
// Field numbers start at 1, so callers find field f at fields[f - 1].
std::vector<DSFLDDesc> CursorFields(IDSCursor* cursor) {
  DSProps props{};
  EXPECT_EQ(cursor->ReadCursorProps(&props), 0u);
  std::vector<DSFLDDesc> fields(props.iFields);
  EXPECT_EQ(cursor->ReadFieldInfo(fields.data()), 0u);
  return fields;
}

size_t RecordSize(IDSCursor* cursor) {
  DSProps props{};
  EXPECT_EQ(cursor->ReadCursorProps(&props), 0u);
  return props.iRecBufSize;
}

// Writes a text field, "~" marking it unchanged and "" blank.
void PutText(IDSCursor* cursor, std::vector<uint8_t>& record, const DSFLDDesc& d, uint32_t f, const std::string& text) {
  // The mark goes straight into the field's null indicator byte; the value bytes keep whatever the
  // buffer already held.
  if (text == "~") {
    record[d.iNullOffsInRec] = kNullUnchanged;
  } else if (text.empty()) {
    EXPECT_EQ(cursor->WriteField(record.data(), f, nullptr), 0u);
  } else if (d.iFldType == kFldBlob) {
    // A blob is written by offset and byte count, without a terminator, while the other text
    // fields go in as a C string.
    EXPECT_EQ(cursor->WriteBlob(record.data(), f, 0, text.data(), static_cast<uint32_t>(text.size())), 0u);
  } else {
    EXPECT_EQ(cursor->WriteField(record.data(), f, text.c_str()), 0u);
  }
}

// Writes a person into the fields from `first` on (ID, NAME, NOTE).
void PutPerson(IDSCursor* cursor, std::vector<uint8_t>& record, uint32_t first, const std::optional<Person>& p) {
  const std::vector<DSFLDDesc> fields = CursorFields(cursor);
  // The three fields must be adjacent and in the order ID, NAME, NOTE. With `first` 7 they land in
  // fields 7, 8 and 9; with `first` 1 in 1, 2 and 3.
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t f = first + k;
    const DSFLDDesc& d = fields[f - 1];
    // Without a person the three fields are written blank. With one, the ID is written as a
    // number, so "~" and "" have their special meaning for the name and note alone.
    if (!p) {
      EXPECT_EQ(cursor->WriteField(record.data(), f, nullptr), 0u);
    } else if (k == 0) {
      EXPECT_EQ(cursor->WriteField(record.data(), f, &p->id), 0u);
    } else {
      PutText(cursor, record, d, f, k == 1 ? p->name : p->note);
    }
  }
}

std::string Text(const char* text) { return text == nullptr ? "null" : std::string(text); }

}  // namespace

Packet ErrorPacket(IDSBase* ds, const std::vector<ErrorRow>& rows, const ErrorPacketOptions& options) {
  ComPtr<IDSBase> errors;
  EXPECT_EQ(ds->CloneDataset(2, 0, 0, errors.Put()), 0u);
  // EXPECT_EQ does not leave the function, so a failed clone has to be stopped here, before a
  // cursor is opened on a null dataset. The empty packet returned then reaches ReconcileErrors as
  // a null array.
  if (!errors) return {};
  CursorView cursor(errors.Get());
  const std::vector<DSFLDDesc> fields = CursorFields(cursor.get());
  for (const ErrorRow& row : rows) {
    // Each row starts from a freshly cleared buffer, so no value or null mark carries over from
    // the row before.
    std::vector<uint8_t> record = cursor.Cleared();
    if (row.blank_recno) {
      EXPECT_EQ(cursor->WriteField(record.data(), kRecNo, nullptr), 0u);
    } else {
      EXPECT_EQ(cursor->WriteField(record.data(), kRecNo, &row.recno), 0u);
    }
    EXPECT_EQ(cursor->WriteField(record.data(), kResponse, &row.response), 0u);
    PutText(cursor.get(), record, fields[kMessage - 1], kMessage, row.message);
    PutText(cursor.get(), record, fields[kContext - 1], kContext, row.context);
    const uint32_t category = 0;
    EXPECT_EQ(cursor->WriteField(record.data(), 5, &category), 0u);
    EXPECT_EQ(cursor->WriteField(record.data(), kCode, &row.code), 0u);
    // The data fields follow the six error fields, hence 7. A row without data still passes
    // through here, to have them written blank.
    PutPerson(cursor.get(), record, 7, row.data);
    // Going to the end before each insert keeps the records in the order of `rows`, which the
    // positions in `options.deleted` count on.
    EXPECT_EQ(cursor->GoAfterLast(), 0u);
    EXPECT_EQ(cursor->InsertNew(record.data()), 0u);
  }
  for (const size_t k : options.deleted) {
    // Rows appended in order: the k-th row is the k-th record.
    EXPECT_EQ(cursor->GoBeforeFirst(), 0u);
    // From before the first record, a move by 1 reaches the first one, so the 0-based position k
    // needs k + 1: position 0 moves by 1, position 2 by 3.
    EXPECT_EQ(cursor->MoveBy(static_cast<int32_t>(k + 1)), 0u);
    EXPECT_EQ(cursor->DeleteCurrent(), 0u);
  }
  // This comes after the deletions, so that the commit settles them together with the insertions.
  // When it is skipped, the packet is saved with the change log still pending.
  if (!options.keep_change_log) {
    EXPECT_EQ(errors->CommitChanges(), 0u);
  }
  return Save(errors.Get());
}

Packet DeltaPacket(IDSBase* ds) {
  ComPtr<IDSBase> delta;
  // Every failure code gives an empty packet here, not just the one for no changes; StateOf is
  // where the code itself is checked.
  if (ds->ExtractDelta(delta.Put()) != 0) return {};
  return Save(delta.Get());
}

// Values are read from the raw buffer at the offsets the cursor reports, so `record` must have
// that cursor's layout. A person 3 named "ann" with a blank note gives "3,ann,-".
std::string FormatRecord(IDSCursor* cursor, const uint8_t* record, uint32_t first) {
  std::string out;
  const std::vector<DSFLDDesc> fields = CursorFields(cursor);
  for (uint32_t f = first; f <= fields.size(); ++f) {
    const DSFLDDesc& d = fields[f - 1];
    // Left out before the comma is added, so a skipped field leaves no empty place in the text.
    if (d.iFldType == kFldTable || (d.iFldAttr & engine::kAttrLinkField) != 0) continue;
    if (!out.empty()) out += ',';
    // The indicator is looked at before the value, because a blank or unchanged field has no
    // meaningful value bytes to print.
    const uint8_t indicator = record[d.iNullOffsInRec];
    if (indicator == kNullBlank) {
      out += '-';
      continue;
    }
    if (indicator == kNullUnchanged) {
      out += '~';
      continue;
    }
    switch (d.iFldType) {
      case kFldInt32: {
        int32_t v;
        // Copied bytewise, since nothing here guarantees that a field's offset in the record is
        // aligned for an integer.
        std::memcpy(&v, record + d.iFldOffsInRec, 4);
        out += std::to_string(v);
        break;
      }
      case kFldUInt32: {
        uint32_t v;
        std::memcpy(&v, record + d.iFldOffsInRec, 4);
        out += std::to_string(v);
        break;
      }
      case kFldZString:
        // The length is capped at iFldLen, so a value that fills its field without a terminator is
        // not read past that length.
        out += std::string(
            reinterpret_cast<const char*>(record + d.iFldOffsInRec),
            strnlen(reinterpret_cast<const char*>(record + d.iFldOffsInRec), static_cast<size_t>(d.iFldLen)));
        break;
      case kFldBlob: {
        uint32_t size = 0;
        // A blob whose size can't be read becomes visible text, so the comparison in the test
        // shows which field it was.
        if (cursor->ReadBlobSize(record, f, &size) != 0) {
          out += "?blob";
          break;
        }
        std::string bytes(size, '\0');
        // `length` goes in as the room available and comes back as the bytes read; the string is
        // then cut to it.
        uint32_t length = size;
        EXPECT_EQ(cursor->ReadBlob(record, f, 0, bytes.data(), &length), 0u);
        bytes.resize(length);
        out += bytes;
        break;
      }
      default: out += '?';
    }
  }
  return out;
}

std::vector<std::string> StateOf(IDSBase* ds) {
  std::vector<std::string> state;
  CursorView rows(ds);
  EXPECT_EQ(rows->GoBeforeFirst(), 0u);
  // The cursor starts before the first record, so the first move lands on it; any nonzero result
  // ends the walk.
  while (rows->MoveBy(1) == 0) {
    uint8_t status = 0;
    EXPECT_EQ(rows->ReadRecordStatus(&status), 0u);
    // The status follows the fields here but precedes them in the delta rows below. A renamed
    // master 3 reads "3,M3@8" as a row, then "1:3,m3" and "8:~,M3" as its two delta rows.
    state.push_back(FormatRecord(rows.get(), rows.Current().data()) + "@" + std::to_string(status));
  }
  // Where a record brought back goes in the order of a dataset without
  // keys is the index's business: the rows are compared sorted.
  std::sort(state.begin(), state.end());
  ComPtr<IDSBase> delta;
  const uint32_t rc = ds->ExtractDelta(delta.Put());
  if (rc != 0) {
    // 16385 is the one failure accepted as having no pending changes; any other code fails the
    // test, though the rows are still returned.
    EXPECT_EQ(rc, 16385u);
    return state;
  }
  // The delta is read through a cursor of its own, and its rows are not sorted, because their
  // order is part of what the tests compare.
  CursorView changes(delta.Get());
  EXPECT_EQ(changes->GoBeforeFirst(), 0u);
  while (changes->MoveBy(1) == 0) {
    uint8_t status = 0;
    EXPECT_EQ(changes->ReadRecordStatus(&status), 0u);
    state.push_back(std::to_string(status) + ":" + FormatRecord(changes.get(), changes.Current().data()));
  }
  return state;
}

std::ostream& operator<<(std::ostream& out, const Call& c) {
  out << "{status " << c.status << ", kind " << c.kind << ", response " << c.response << ", code " << c.code << ", '"
      << c.message << "', '" << c.context << "', new " << c.new_record << ", old " << c.old_record << ", error "
      << c.error_record << ", depth " << c.depth << ", fields";
  for (const uint32_t f : c.field_numbers) out << ' ' << f;
  return out << '}';
}

// One cursor is opened, for depth 0. A nested test must add the cursors of deeper levels itself,
// in order of depth, before reconciling.
Recorder::Recorder(IDSBase* ds, std::vector<uint32_t> script) : actions(std::move(script)) {
  cursors.push_back(NewCursor(ds));
}

uint32_t Recorder::Answer(Call call, uint8_t* new_record) {
  const size_t k = calls.size();
  // With the script {5, 6, 4}, call 0 answers 5, call 1 answers 6, and call 2 and later ones
  // answer 4. An empty script answers 1 throughout.
  const uint32_t action = actions.empty() ? 1 : actions[std::min(k, actions.size() - 1)];
  calls.push_back(std::move(call));
  // A runaway reconcile ends the test instead of hanging it.
  if (calls.size() > 1000) return 2;
  if (action == 4 && new_record != nullptr) {
    // `call` has been moved from, so the depth is read from the stored copy. A depth without its
    // own cursor uses the last one.
    IDSCursor* cursor = cursors[std::min<size_t>(calls.back().depth, cursors.size() - 1)].Get();
    uint32_t name_field = 0;
    const std::vector<DSFLDDesc> fields = CursorFields(cursor);
    // Looked up by name because the number depends on the layout: NAME is field 2 of the people
    // table but comes after the error fields in a work dataset. Nested detail rows have TEXT
    // instead.
    for (uint32_t f = 1; f <= fields.size(); ++f)
      if (std::strcmp(fields[f - 1].szName, "NAME") == 0 || std::strcmp(fields[f - 1].szName, "TEXT") == 0)
        name_field = f;
    EXPECT_EQ(cursor->WriteField(new_record, name_field, "fix"), 0u);
  }
  return action;
}

namespace {

// The records become text during the callback, before Answer runs. A corrected record is therefore
// logged as the engine passed it, without the "fix" written afterwards.
Call MakeCall(Recorder& r, uint32_t depth, uint32_t status, uint32_t kind, uint32_t response, uint32_t code,
              const char* message, const char* context, const uint8_t* new_record, const uint8_t* old_record,
              const uint8_t* error_record) {
  IDSCursor* cursor = r.cursors[std::min<size_t>(depth, r.cursors.size() - 1)].Get();
  auto format = [cursor, &r](const uint8_t* record) {
    return record == nullptr ? std::string("null") : FormatRecord(cursor, record, r.first_field);
  };
  Call call;
  call.status = status;
  call.kind = kind;
  call.response = response;
  call.code = code;
  call.message = Text(message);
  call.context = Text(context);
  call.new_record = format(new_record);
  call.old_record = format(old_record);
  call.error_record = format(error_record);
  call.depth = depth;
  return call;
}

}  // namespace

uint32_t RecordCall(void* context, uint32_t status, uint32_t kind, uint32_t error_response, uint32_t error_code,
                    const char* message, const char* error_context, uint8_t* new_record, uint8_t* old_record,
                    uint8_t* error_record) {
  // `context` is the pointer given to the reconcile call and must be a live Recorder.
  auto& r = *static_cast<Recorder*>(context);
  return r.Answer(MakeCall(r, 0, status, kind, error_response, error_code, message, error_context, new_record,
                           old_record, error_record),
                  new_record);
}

uint32_t RecordNestedCall(void* context, uint32_t status, uint32_t kind, uint32_t error_response, uint32_t error_code,
                          const char* message, const char* error_context, uint8_t* new_record, uint8_t* old_record,
                          uint8_t* error_record, uint32_t depth, const uint32_t* field_numbers) {
  auto& r = *static_cast<Recorder*>(context);
  Call call = MakeCall(r, depth, status, kind, error_response, error_code, message, error_context, new_record,
                       old_record, error_record);
  // The array holds one field number per level below the top, so `depth` is also its length: depth
  // 1 might give {9}, and depth 0 gives an empty list.
  if (field_numbers != nullptr) call.field_numbers.assign(field_numbers, field_numbers + depth);
  return r.Answer(std::move(call), new_record);
}

uint32_t Reconcile(IDSBase* ds, const Packet& delta, const Packet& errors, Recorder* recorder) {
  SAFEARRAY* delta_array = delta.empty() ? nullptr : ToArray(delta);
  SAFEARRAY* error_array = errors.empty() ? nullptr : ToArray(errors);
  // The result is held until both arrays are destroyed, as they belong to this function and not to
  // the engine. Without a recorder the callback is null too.
  const uint32_t rc = ds->ReconcileErrors(delta_array, error_array, recorder, recorder ? RecordCall : nullptr);
  if (delta_array != nullptr) {
    // SafeArrayDestroy fails on an array that is still locked, so this also checks that the engine
    // released its access to the data.
    EXPECT_EQ(SafeArrayDestroy(delta_array), S_OK);
  }
  if (error_array != nullptr) {
    EXPECT_EQ(SafeArrayDestroy(error_array), S_OK);
  }
  return rc;
}

std::vector<uint8_t> PersonRecord(IDSCursor* cursor, const Person& p) {
  std::vector<uint8_t> record(RecordSize(cursor));
  EXPECT_EQ(cursor->ClearRecordBuffer(record.data()), 0u);
  PutPerson(cursor, record, 1, p);
  return record;
}

uint32_t InsertPerson(IDSCursor* cursor, const Person& p) {
  const std::vector<uint8_t> record = PersonRecord(cursor, p);
  EXPECT_EQ(cursor->GoAfterLast(), 0u);
  // The insert's result is returned unchecked, so a test can also expect a refusal.
  return cursor->InsertNew(record.data());
}

void GoToId(IDSCursor* cursor, int32_t id) {
  // ASSERT_EQ and FAIL return from this function only, which is why it is void. A caller that must
  // stop on a missing ID has to wrap the call in ASSERT_NO_FATAL_FAILURE.
  ASSERT_EQ(cursor->GoBeforeFirst(), 0u);
  std::vector<uint8_t> record(RecordSize(cursor));
  while (cursor->MoveBy(1) == 0) {
    ASSERT_EQ(cursor->ReadCurrentRecord(record.data()), 0u);
    int32_t value = 0;
    ASSERT_EQ(cursor->ReadField(record.data(), 1, &value, nullptr), 0u);
    // The cursor stays on the first record with this ID, ready for the caller's edit.
    if (value == id) return;
  }
  FAIL() << "no record " << id;
}

ComPtr<IDSBase> People(const std::vector<Person>& rows) {
  ComPtr<IDSBase> ds = NewDataset();
  // The order of these fields is the one PutPerson writes by position, so the two must change
  // together.
  DSFLDDesc fields[] = {MakeField("ID", kFldInt32), MakeField("NAME", kFldZString, 20),
                        MakeField("NOTE", kFldBlob, 0, 22)};
  EXPECT_EQ(ds->DefineDataset(3, fields, "PEOPLE"), 0u);
  // Older versions and deletions carry their notes in deltas.
  EXPECT_EQ(ds->AssignProperty(engine::kPropBlobLimit, 1000), 0u);
  ComPtr<IDSCursor> cursor = NewCursor(ds.Get());
  for (const Person& p : rows) EXPECT_EQ(InsertPerson(cursor.Get(), p), 0u) << p.id;
  // Committing makes the rows the starting state: they show status 0 in StateOf, and deltas hold
  // just the edits a test makes afterwards.
  EXPECT_EQ(ds->CommitChanges(), 0u);
  return ds;
}

}  // namespace tabulon::testing
