// Writes seed inputs of the reconcile fuzzer into the folder given: error
// packets made the way an applier answers the fuzzer's delta (an error
// dataset filled with rows naming the delta's rows, at the top level and
// for nested rows), refresh packets of current rows (a plain copy holding
// changed and new masters with details, the dataset's own packet), each
// with several action choices and record numbers.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/reconcile_fuzz_dataset.h"

namespace {

using namespace reconcile_fuzz;

constexpr uint32_t kShift = 6;  // the error fields in front
constexpr uint32_t kRecordNo = 1, kResponse = 2, kMessage = 3, kContext = 4, kCode = 6;

// An error row for delta row `row` (1-based) of `delta_rows`, whose data
// fields come from that row with the text field rewritten (the server's
// values).
void PutErrorRow(Editor& errors, Editor& delta_rows, uint32_t row, uint32_t text_field, uint32_t code,
                 uint32_t response) {
  Check(delta_rows.cursor->GoBeforeFirst() == 0 && delta_rows.cursor->MoveBy(static_cast<int32_t>(row)) == 0);
  delta_rows.Read();
  errors.Clear();
  errors.Put(kRecordNo, static_cast<int32_t>(row));
  errors.Put(kResponse, static_cast<int32_t>(response));
  errors.Put(kMessage, "error at row " + std::to_string(row));
  errors.Put(kContext, "context");
  errors.Put(kCode, static_cast<int32_t>(code));
  std::vector<DSFLDDesc> fields(64);
  Check(delta_rows.cursor->ReadFieldInfo(fields.data()) == 0);
  std::vector<uint8_t> value(4096);
  for (uint32_t f = 1; f <= text_field; ++f) {
    int32_t blank = 0;
    Check(delta_rows.cursor->ReadField(delta_rows.record.data(), f, value.data(), &blank) == 0);
    if (blank != 0) continue;
    if (fields[f - 1].iFldType == kFldBlob) continue;
    Check(errors.cursor->WriteField(errors.record.data(), f + kShift, value.data()) == 0);
  }
  errors.Put(text_field + kShift, "server " + std::to_string(row));
  Check(errors.cursor->InsertNew(errors.record.data()) == 0);
}

uint32_t RowCount(Editor& rows) {
  uint32_t count = 0;
  Check(rows.cursor->CountRecords(&count) == 0);
  return count;
}

// Error packets: every top row errored (9729), one stopping the reconcile
// (response 2), errors at both levels (the nested rows' under the row of
// the nested change), and every other top row errored.
std::vector<Bytes> ErrorPackets() {
  ComPtr<DSBASE> ds = MakeDataset();
  ComPtr<IDSBase> delta;
  Check(ds->ExtractDelta(delta.Put()) == 0);
  ComPtr<IDSBase> nested_delta;
  Check(delta->GetNestedDataset(kDetails, nested_delta.Put()) == 0);
  std::vector<Bytes> packets;
  for (int variant = 0; variant < 4; ++variant) {
    ComPtr<IDSBase> errors;
    Check(ds->CloneDataset(2, 1, 0, errors.Put()) == 0);
    ComPtr<IDSBase> nested_errors;
    Check(errors->GetNestedDataset(kDetails + kShift, nested_errors.Put()) == 0);
    Editor top(errors.Get());
    Editor below(nested_errors.Get());
    Check(top.cursor->LinkToMaster(0, nullptr, nullptr, below.cursor.Get()) == 0);
    Editor delta_rows(delta.Get());
    Editor nested_rows(nested_delta.Get());
    const uint32_t rows = RowCount(delta_rows);
    for (uint32_t row = 1; row <= rows; ++row) {
      if (variant == 3 && row % 2 == 0) continue;
      const uint32_t response = variant == 1 && row == 2 ? 2 : 0;
      PutErrorRow(top, delta_rows, row, kName, 9729, response);
      uint8_t status = 0;
      Check(delta_rows.cursor->ReadRecordStatus(&status) == 0);
      if (variant == 2 && status == kStatusNestedChange) {
        // The nested rows' errors, under the error row just added.
        for (uint32_t n = 1; n <= RowCount(nested_rows); ++n) PutErrorRow(below, nested_rows, n, kText, 1, 0);
      }
    }
    packets.push_back(Saved(errors.Get()));
  }
  return packets;
}

// A packet of current rows: a plain copy of the dataset holding masters
// with new names and a detail each (none for master 3: its field blank).
Bytes CurrentRows(DSBASE* ds, const std::vector<int32_t>& keys) {
  ComPtr<IDSBase> copy;
  Check(ds->CloneDataset(4, 1, 0, copy.Put()) == 0);
  ComPtr<IDSBase> nested;
  Check(copy->GetNestedDataset(kDetails, nested.Put()) == 0);
  Editor master(copy.Get());
  Editor detail(nested.Get());
  Check(master.cursor->LinkToMaster(0, nullptr, nullptr, detail.cursor.Get()) == 0);
  for (const int32_t key : keys) {
    InsertMaster(master, key, "fresh " + std::to_string(key));
    if (key != 3) InsertDetail(detail, key * 100 + 9);
  }
  return Saved(copy.Get());
}

// Refresh packets located by key: masters 2, 3 and 6, and the dataset's
// own packet.
std::vector<Bytes> RefreshPackets() {
  ComPtr<DSBASE> ds = MakeDataset();
  return {CurrentRows(ds.Get(), {2, 3, 6}), Saved(ds.Get())};
}

void Write(const std::string& path, Mode mode, const std::vector<uint8_t>& actions, uint8_t record,
           const Bytes& packet) {
  Bytes input = {static_cast<uint8_t>(mode)};
  for (size_t k = 0; k < kActionCount; ++k) input.push_back(actions[k % actions.size()]);
  input.push_back(record);
  input.insert(input.end(), packet.begin(), packet.end());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  // Each action alone, and a mix of them.
  const std::vector<std::vector<uint8_t>> action_sets = {{1}, {2}, {3}, {4}, {5}, {6}, {3, 4, 6, 1, 5, 2, 7, 0}};
  const std::vector<Bytes> errors = ErrorPackets();
  for (size_t p = 0; p < errors.size(); ++p) {
    for (size_t a = 0; a < action_sets.size(); ++a) {
      for (const Mode mode : {Mode::kReconcile, Mode::kReconcileNested}) {
        Write(folder + "/errors_" + std::to_string(p) + "_actions_" + std::to_string(a) + "_mode_" +
                  std::to_string(static_cast<int>(mode)),
              mode, action_sets[a], 0, errors[p]);
      }
    }
  }
  const std::vector<Bytes> refreshes = RefreshPackets();
  for (size_t p = 0; p < refreshes.size(); ++p)
    Write(folder + "/refresh_" + std::to_string(p) + "_by_key", Mode::kRefreshByKey, {1}, 0, refreshes[p]);
  // One row onto a given record: of each record number, plain, modified,
  // inserted, deleted or none.
  ComPtr<DSBASE> ds = MakeDataset();
  for (const int32_t key : {2, 3}) {
    const Bytes row = CurrentRows(ds.Get(), {key});
    for (uint8_t record = 1; record <= 7; ++record) {
      Write(folder + "/refresh_" + std::to_string(key) + "_onto_record_" + std::to_string(record), Mode::kRefreshRecord,
            {1}, record, row);
    }
  }
  // The delta itself as an error packet (of another shape) and as rows.
  const Bytes delta = DeltaPacket(MakeDataset().Get());
  for (const Mode mode : {Mode::kReconcile, Mode::kReconcileNested, Mode::kRefreshByKey}) {
    Write(folder + "/delta_mode_" + std::to_string(static_cast<int>(mode)), mode, {1}, 0, delta);
  }
  return 0;
}
