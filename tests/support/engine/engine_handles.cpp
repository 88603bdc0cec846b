// Engine objects and packet moves for tests.
#include "tests/support/engine/engine_handles.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/packets/packet_array.h"

namespace tabulon::testing {
namespace {

void* Create(const CLSID& clsid, const IID& iid) {
  void* factory = nullptr;
  EXPECT_EQ(DllGetClassObject(clsid, IID_IClassFactory, &factory), S_OK);
  void* out = nullptr;
  if (factory == nullptr) return nullptr;
  static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, iid, &out);
  static_cast<IClassFactory*>(factory)->Release();
  return out;
}

}  // namespace

Dataset::Dataset() : ds(static_cast<IDSBase*>(Create(CLSID_DSBase, IID_IDSBase))) {}

Dataset::~Dataset() {
  if (ds != nullptr) ds->Release();
}

Cursor::Cursor(IDSBase* dataset)
    : cur(static_cast<IDSCursor*>(Create(CLSID_DSCursor, IID_IDSCursor))) {
  if (dataset != nullptr && cur != nullptr) {
    EXPECT_EQ(cur->AttachToDataset(dataset), 0u);
  }
}

Cursor::~Cursor() {
  if (cur != nullptr) cur->Release();
}

SAFEARRAY* ToArray(const Packet& bytes) {
  uint8_t* data = nullptr;
  SAFEARRAY* array = engine::MakePacketArray(static_cast<uint32_t>(bytes.size()), &data);
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  engine::UnlockPacketArray(array);
  return array;
}

uint32_t Load(IDSBase* ds, const Packet& bytes, uint32_t complete) {
  SAFEARRAY* array = ToArray(bytes);
  const uint32_t rc = ds->LoadDataPacket(array, complete);
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);  // the dataset let go of it
  return rc;
}

Packet Save(IDSBase* ds, uint32_t* rc_out) {
  SAFEARRAY* array = nullptr;
  const uint32_t rc = ds->SaveToPacket(&array);
  if (rc_out != nullptr) *rc_out = rc;
  if (rc != 0 || array == nullptr) return {};
  const uint32_t n = engine::PacketArrayLength(array);
  uint8_t* data = engine::LockPacketArray(array);
  Packet out(data, data + n);
  engine::UnlockPacketArray(array);
  SafeArrayDestroy(array);
  return out;
}

}  // namespace tabulon::testing
