// Fuzzes reconcile and refresh: the input's packet bytes go, against a
// dataset with pending changes at two levels, to ReconcileErrors or
// ReconcileNestedErrors as the error packet (with the dataset's real delta
// packet) or to RefreshFromPacket as the refresh packet; the callbacks
// read every record they are handed and answer the actions the input
// chooses. Whatever the answer, the dataset must afterwards walk, extract
// a delta, save, and load again from what it saved.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "fuzz/reconcile_fuzz_dataset.h"

namespace {

using namespace reconcile_fuzz;

// A reconcile that asks more often than this never ends.
constexpr uint32_t kMaxCalls = 100000;

struct CallbackState {
  const uint8_t* actions = nullptr;
  uint32_t calls = 0;
  size_t record_size = 0;  // of the flat callback's records
};

// Reads a record buffer whole, so that the sanitizers see one that is too
// short or freed.
uint32_t Touch(const uint8_t* record, size_t size) {
  uint32_t sum = 0;
  if (record != nullptr) {
    for (size_t i = 0; i < size; ++i) sum += record[i];
  }
  return sum;
}

uint32_t TouchText(const char* text) { return text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0; }

uint32_t NextAction(CallbackState& state, uint32_t seen) {
  Check(++state.calls < kMaxCalls);
  // Actions 1 to 6, and now and then one that is none of them.
  const uint8_t byte = state.actions[(state.calls + seen % 2) % kActionCount];
  return byte % 8;
}

uint32_t FlatCallback(void* context, uint32_t /*status*/, uint32_t /*kind*/, uint32_t /*response*/, uint32_t /*code*/,
                      const char* message, const char* error_context, uint8_t* new_record, uint8_t* old_record,
                      uint8_t* error_record) {
  auto& state = *static_cast<CallbackState*>(context);
  uint32_t seen = TouchText(message) + TouchText(error_context);
  seen += Touch(new_record, state.record_size) + Touch(old_record, state.record_size) +
          Touch(error_record, state.record_size);
  return NextAction(state, seen);
}

uint32_t NestedCallback(void* context, uint32_t /*status*/, uint32_t /*kind*/, uint32_t /*response*/, uint32_t /*code*/,
                        const char* message, const char* error_context, uint8_t* new_record, uint8_t* old_record,
                        uint8_t* error_record, uint32_t depth, const uint32_t* field_numbers) {
  auto& state = *static_cast<CallbackState*>(context);
  uint32_t seen = TouchText(message) + TouchText(error_context);
  // The records lie in the work dataset, whose layout differs by level:
  // only their first bytes are certain.
  seen += Touch(new_record, 1) + Touch(old_record, 1) + Touch(error_record, 1);
  Check(depth < 64);
  for (uint32_t k = 0; k < depth; ++k) seen += field_numbers[k];
  return NextAction(state, seen);
}

// Every record walked and read, each master's details counted and read;
// every detail belongs to a master.
void Walk(DSBASE* ds) {
  ComPtr<IDSBase> nested;
  Check(ds->GetNestedDataset(kDetails, nested.Put()) == 0);
  Editor master(ds);
  Editor detail(nested.Get());
  std::unordered_set<int32_t> ids;  // of the masters' details
  while (master.cursor->MoveBy(1) == 0) {
    master.Read();
    ids.insert(master.Int(kDetails));
  }
  const uint32_t link = static_cast<DSBASE*>(nested.Get())->link_field();
  while (detail.cursor->MoveBy(1) == 0) {
    detail.Read();
    Check(ids.count(detail.Int(link)) != 0);
  }
  Check(master.cursor->GoBeforeFirst() == 0);
  Check(master.cursor->LinkToMaster(0, nullptr, nullptr, detail.cursor.Get()) == 0);
  while (master.cursor->MoveBy(1) == 0) {
    master.Read();
    uint8_t status = 0;
    EitherWay(master.cursor->ReadRecordStatus(&status));
    uint32_t size = 0;
    if (master.cursor->ReadBlobSize(master.record.data(), kNote, &size) == 0 && size != 0) {
      std::vector<uint8_t> blob(size);
      uint32_t length = size;
      EitherWay(master.cursor->ReadBlob(master.record.data(), kNote, 0, blob.data(), &length));
    }
    uint32_t count = 0;
    EitherWay(detail.cursor->CountRecords(&count));
    while (detail.cursor->MoveBy(1) == 0) detail.Read();
  }
}

// What any outcome must leave: a dataset that walks, whose delta (if it
// has one) and whose own packet load again.
void StillWhole(DSBASE* ds) {
  Walk(ds);
  ComPtr<IDSBase> delta;
  const DSResult rc = ds->ExtractDelta(delta.Put());
  Check(rc == 0 || rc == kDeltaEmpty);
  for (IDSBase* saved_one : {static_cast<IDSBase*>(ds), delta.Get()}) {
    if (saved_one == nullptr) continue;
    const Bytes packet = Saved(saved_one);
    Check(!packet.empty());
    SAFEARRAY* array = tabulon::testing::ToArray(packet);
    ComPtr<DSBASE> again = MakeObject<DSBASE>();
    Check(again->LoadDataPacket(array, 1) == 0);
    again.Reset();
    Check(SafeArrayDestroy(array) == S_OK);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kPacketOffset) return 0;
  // The delta of every input's dataset: they are all made alike.
  static const Bytes kDelta = DeltaPacket(MakeDataset().Get());

  ComPtr<DSBASE> ds = MakeDataset();
  const auto mode = static_cast<Mode>(data[0] % 4);
  CallbackState state;
  state.actions = data + 1;
  DSProps props{};
  Check(ds->ReadDatasetProps(&props) == 0);
  state.record_size = props.iRecBufSize;
  const uint32_t record_no = data[1 + kActionCount];

  SAFEARRAY* packet = tabulon::testing::ToArray(Bytes(data + kPacketOffset, data + size));
  SAFEARRAY* delta = tabulon::testing::ToArray(kDelta);
  switch (mode) {
    case Mode::kReconcile: EitherWay(ds->ReconcileErrors(delta, packet, &state, FlatCallback)); break;
    case Mode::kReconcileNested: {
      ComPtr<IDSBase> work;
      Check(ds->CloneDataset(2, 1, 0, work.Put()) == 0);
      EitherWay(ds->ReconcileNestedErrors(work.Get(), delta, packet, &state, NestedCallback));
      break;
    }
    case Mode::kRefreshByKey: EitherWay(ds->RefreshFromPacket(packet, 0)); break;
    case Mode::kRefreshRecord: EitherWay(ds->RefreshFromPacket(packet, record_no)); break;
  }
  // The dataset let go of both arrays.
  Check(SafeArrayDestroy(packet) == S_OK);
  Check(SafeArrayDestroy(delta) == S_OK);
  StillWhole(ds.Get());
  return 0;
}
