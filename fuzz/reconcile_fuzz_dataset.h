// The dataset the reconcile fuzzer works on, shared with its seed program:
// masters (KEY, NAME, NOTE blob, DETAILS) with nested details (VAL, TEXT),
// a unique default order on KEY, committed rows and then pending changes
// at both levels (a master inserted, one modified, one deleted; details
// inserted, modified and deleted under another master). Also how the
// fuzzer reads its input. Header only; single-threaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "tabulon/engine/properties.h"
#include "tabulon/engine/type_words.h"
#include "tests/support/packets/packet_script.h"

namespace reconcile_fuzz {

using namespace tabulon::engine;
using Bytes = std::vector<uint8_t>;

// Field numbers: the master's, then the detail's (LINK added by the
// engine).
constexpr uint32_t kKey = 1, kName = 2, kNote = 3, kDetails = 4;
constexpr uint32_t kVal = 1, kText = 2;

// The input: a mode byte, the callback's action bytes, a record number
// byte for a refresh, then the packet.
enum class Mode : uint8_t { kReconcile = 0, kReconcileNested = 1, kRefreshByKey = 2, kRefreshRecord = 3 };
constexpr size_t kActionCount = 8;
constexpr size_t kPacketOffset = 1 + kActionCount + 1;

inline void Check(bool holds) {
  if (!holds) __builtin_trap();
}

// A hostile packet may be refused at any step: that is an answer too.
inline void EitherWay(DSResult result) { DropResult(result, "a refusal of hostile input is an answer too"); }

inline DSFLDDesc Field(const char* name, int32_t type, int32_t units1 = 0, int32_t sub_type = 0) {
  DSFLDDesc f{};
  std::snprintf(f.szName, sizeof f.szName, "%s", name);
  f.iFldType = type;
  f.iUnits1 = units1;
  f.iFldSubType = sub_type;
  return f;
}

// A cursor with a record buffer of its dataset's size.
struct Editor {
  explicit Editor(IDSBase* ds) : cursor(MakeObject<DSCursor>()) {
    Check(cursor->AttachToDataset(ds) == 0);
    DSProps props{};
    Check(cursor->ReadCursorProps(&props) == 0);
    record.resize(props.iRecBufSize);
  }
  void Clear() { Check(cursor->ClearRecordBuffer(record.data()) == 0); }
  void Read() { Check(cursor->ReadCurrentRecord(record.data()) == 0); }
  void Put(uint32_t field, int32_t value) { Check(cursor->WriteField(record.data(), field, &value) == 0); }
  void Put(uint32_t field, const std::string& text) {
    Check(cursor->WriteField(record.data(), field, text.c_str()) == 0);
  }
  void PutBlob(uint32_t field, const std::string& bytes) {
    Check(cursor->WriteBlob(record.data(), field, 0, bytes.data(), static_cast<uint32_t>(bytes.size())) == 0);
  }
  int32_t Int(uint32_t field) {
    int32_t value = 0;
    int32_t blank = 0;
    Check(cursor->ReadField(record.data(), field, &value, &blank) == 0);
    return blank != 0 ? 0 : value;
  }
  // Puts the cursor on the record whose field holds the value.
  void GoTo(uint32_t field, int32_t value) {
    Check(cursor->GoBeforeFirst() == 0);
    while (cursor->MoveBy(1) == 0) {
      Read();
      if (Int(field) == value) return;
    }
    Check(false);
  }
  ComPtr<DSCursor> cursor;
  std::vector<uint8_t> record;
};

inline void InsertMaster(Editor& master, int32_t key, const std::string& name) {
  Check(master.cursor->GoAfterLast() == 0);
  master.Clear();
  master.Put(kKey, key);
  master.Put(kName, name);
  master.PutBlob(kNote, "note of " + name);
  Check(master.cursor->InsertNew(master.record.data()) == 0);
}

inline void InsertDetail(Editor& detail, int32_t value) {
  detail.Clear();
  detail.Put(kVal, value);
  detail.Put(kText, "d" + std::to_string(value));
  Check(detail.cursor->InsertNew(detail.record.data()) == 0);
}

// Masters 1..4 ("m1".."m4") with k - 1 details k * 100 + j each, committed;
// then master 5 inserted with detail 501, master 2 renamed with a new note,
// master 1 deleted, and under master 3 detail 303 inserted, 301 changed and
// 302 deleted.
inline ComPtr<DSBASE> MakeDataset() {
  ComPtr<DSBASE> ds = MakeObject<DSBASE>();
  DSFLDDesc fields[] = {
      Field("KEY", kFldInt32),     Field("NAME", kFldZString, 20), Field("NOTE", kFldBlob, 0, kSubTypeText),
      Field("DETAILS", kFldTable), Field("VAL", kFldInt32),        Field("TEXT", kFldZString, 20)};
  fields[3].iUnits1 = fields[3].iUnits2 = 2;
  Check(ds->DefineDataset(6, fields, "MASTER") == 0);
  // KEY: the unique default order a refresh locates rows by.
  const uint8_t key_list[] = {1, 0, 0, 0, kKey, 0};
  Check(ds->WriteOptParam(0, "DEFAULT_ORDER", 0x820002, sizeof key_list, key_list) == 0);
  Check(ds->WriteOptParam(0, "UNIQUE_KEY", 0x820002, sizeof key_list, key_list) == 0);
  ComPtr<IDSBase> nested;
  Check(ds->GetNestedDataset(kDetails, nested.Put()) == 0);
  Editor master(ds.Get());
  Editor detail(nested.Get());
  Check(master.cursor->LinkToMaster(0, nullptr, nullptr, detail.cursor.Get()) == 0);
  for (int32_t k = 1; k <= 4; ++k) {
    InsertMaster(master, k, "m" + std::to_string(k));
    for (int32_t j = 1; j < k; ++j) InsertDetail(detail, k * 100 + j);
  }
  Check(ds->CommitChanges() == 0);

  InsertMaster(master, 5, "m5");
  InsertDetail(detail, 501);
  master.GoTo(kKey, 2);
  master.Put(kName, "m2 renamed");
  master.PutBlob(kNote, "a new note");
  Check(master.cursor->UpdateCurrent(master.record.data()) == 0);
  master.GoTo(kKey, 1);
  Check(master.cursor->DeleteCurrent() == 0);
  master.GoTo(kKey, 3);
  InsertDetail(detail, 303);
  detail.GoTo(kVal, 301);
  detail.Put(kText, "changed");
  Check(detail.cursor->UpdateCurrent(detail.record.data()) == 0);
  detail.GoTo(kVal, 302);
  Check(detail.cursor->DeleteCurrent() == 0);
  return ds;
}

// A dataset's binary packet (empty on failure).
inline Bytes Saved(IDSBase* ds) {
  SAFEARRAY* array = nullptr;
  if (ds->SaveToPacket(&array) != 0) return {};
  return tabulon::testing::TakeArray(array);
}

// The saved delta of the dataset's pending changes.
inline Bytes DeltaPacket(DSBASE* ds) {
  ComPtr<IDSBase> delta;
  Check(ds->ExtractDelta(delta.Put()) == 0);
  Bytes packet = Saved(delta.Get());
  Check(!packet.empty());
  return packet;
}

}  // namespace reconcile_fuzz
