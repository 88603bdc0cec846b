// Fuzzes loading packets into a dataset: any bytes go through LoadDataPacket;
// whatever loads is walked by a cursor (every field and blob read, every
// record updated unchanged and with one field rewritten, some deleted, all
// undone), its nested datasets walked through detail cursors and a master
// deleted with its details, and saved again. Whatever loads must, saved in
// any format, load again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "engine/packets/packet_array.h"
#include "tabulon/engine/properties.h"
#include "tabulon/engine/type_words.h"

namespace {

using namespace tabulon::engine;

// At most this many records are visited, so one input stays fast.
constexpr int kMaxVisited = 64;
// At most this many nested datasets are linked, this many masters walked
// and this many details of each read.
constexpr uint32_t kMaxNested = 8;
constexpr int kMaxMasters = 4;
constexpr int kMaxDetails = 8;

// Hostile input may be refused at any step: a refusal is as good an outcome
// as success here, since the fuzzer looks for faults, not for answers.
void EitherWay(DSResult result) { DropResult(result, "a refusal of hostile input is an answer too"); }

void WalkAndEdit(DSBASE* ds) {
  ComPtr<DSCursor> cursor = MakeObject<DSCursor>();
  if (cursor->AttachToDataset(ds) == 0) {
    DSProps props{};
    EitherWay(cursor->ReadCursorProps(&props));
    const uint32_t fields = ds->field_count();
    std::vector<uint8_t> record(props.iRecBufSize + 1);
    std::vector<uint8_t> value(props.iRecBufSize + 1);
    int visited = 0;
    while (visited++ < kMaxVisited && cursor->MoveBy(1) == 0) {
      if (cursor->ReadCurrentRecord(record.data()) != 0) break;
      for (uint32_t f = 1; f <= fields; ++f) {
        int32_t blank = 0;
        EitherWay(cursor->ReadField(record.data(), f, value.data(), &blank));
        uint32_t size = 0;
        if (cursor->ReadBlobSize(record.data(), f, &size) == 0 && size != 0) {
          std::vector<uint8_t> blob(size < 4096 ? size : 4096);
          uint32_t length = static_cast<uint32_t>(blob.size());
          EitherWay(cursor->ReadBlob(record.data(), f, 0, blob.data(), &length));
        }
      }
      EitherWay(cursor->UpdateCurrent(record.data()));
      if (fields != 0 && cursor->ReadField(record.data(), 1, value.data(), nullptr) == 0) {
        EitherWay(cursor->WriteField(record.data(), 1, value.data()));
        EitherWay(cursor->UpdateCurrent(record.data()));
      }
      if (visited % 3 == 0) EitherWay(cursor->DeleteCurrent());
    }
    DSBookmark mark{};
    EitherWay(cursor->ReadBookmark(&mark));
    EitherWay(cursor->GoToBookmark(&mark));
    while (cursor->UndoLast(1) == 0) {
    }
  }
}

// A detail cursor on the nested dataset of `field`, linked to `master`
// through the nested link: a few masters' details counted and read, then
// the first master deleted with its details (cascaded deletes on) and
// every change undone.
void WalkDetails(DSBASE* ds, DSCursor* master, uint32_t field) {
  ComPtr<IDSBase> nested;
  if (ds->GetNestedDataset(field, nested.Put()) != 0 || !nested) return;
  ComPtr<DSCursor> detail = MakeObject<DSCursor>();
  if (detail->AttachToDataset(nested.Get()) != 0) return;
  EitherWay(master->LinkToMaster(0, nullptr, nullptr, detail.Get()));
  DSProps props{};
  EitherWay(detail->ReadCursorProps(&props));
  std::vector<uint8_t> record(props.iRecBufSize + 1);
  EitherWay(master->GoBeforeFirst());
  for (int m = 0; m < kMaxMasters && master->MoveBy(1) == 0; ++m) {
    uint32_t count = 0;
    EitherWay(detail->CountRecords(&count));
    EitherWay(detail->GoBeforeFirst());
    for (int d = 0; d < kMaxDetails && detail->MoveBy(1) == 0; ++d) EitherWay(detail->ReadCurrentRecord(record.data()));
  }
  EitherWay(ds->AssignProperty(kPropFlags, kFlagCascadeDeletes));
  EitherWay(master->GoBeforeFirst());
  if (master->MoveBy(1) == 0) EitherWay(master->DeleteCurrent());
  uint32_t left = 0;
  EitherWay(detail->CountRecords(&left));
  while (master->UndoLast(1) == 0) {
  }
  while (detail->UndoLast(1) == 0) {
  }
}

void WalkNested(DSBASE* ds) {
  std::vector<DSFLDDesc> fields(ds->field_count());
  if (fields.empty() || ds->ReadFieldDescs(fields.data()) != 0) return;
  ComPtr<DSCursor> master = MakeObject<DSCursor>();
  if (master->AttachToDataset(ds) != 0) return;
  uint32_t linked = 0;
  for (const DSFLDDesc& field : fields) {
    if (field.iFldType != kFldTable) continue;
    if (linked++ == kMaxNested) break;
    WalkDetails(ds, master.Get(), field.iFieldID);
  }
}

// A save that reports success must give a packet that loads again, in
// every format.
void SavesLoadAgain(DSBASE* ds) {
  for (const uint32_t format : {kPacketFormatBinary, kPacketFormatXml, kPacketFormatXmlUtf8}) {
    if (ds->AssignProperty(kPropPacketFormat, format) != 0) continue;
    SAFEARRAY* saved = nullptr;
    if (ds->SaveToPacket(&saved) != 0) continue;
    ComPtr<DSBASE> again = MakeObject<DSBASE>();
    const DSResult rc = again->LoadDataPacket(saved, 1);
    again.Reset();
    if (SafeArrayDestroy(saved) != S_OK || rc != 0) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t* bytes = nullptr;
  SAFEARRAY* packet = MakePacketArray(static_cast<uint32_t>(size), &bytes);
  if (size != 0) std::memcpy(bytes, data, size);
  UnlockPacketArray(packet);
  ComPtr<DSBASE> ds = MakeObject<DSBASE>();
  if (ds->LoadDataPacket(packet, 1) == 0) {
    SavesLoadAgain(ds.Get());
    WalkAndEdit(ds.Get());
    WalkNested(ds.Get());
    SAFEARRAY* saved = nullptr;
    if (ds->SaveToPacket(&saved) == 0) SafeArrayDestroy(saved);
  }
  ds.Reset();
  // The dataset must have let go of the caller's array.
  if (SafeArrayDestroy(packet) != S_OK) __builtin_trap();
  return 0;
}
