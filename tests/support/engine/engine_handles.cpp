// Engine objects and packet moves for tests.
#include "tests/support/engine/engine_handles.h"

#include <gtest/gtest.h>

namespace tabulon::testing {
namespace {

// Creates engine objects through a class factory and carries packets between byte vectors and
// datasets. Failures are recorded with EXPECT and don't stop the test, so a failed creation
// returns a null pointer that the caller has to check.
template <class T>
ComPtr<T> Create(const CLSID& clsid, const IID& iid) {
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(DllGetClassObject(clsid, IID_IClassFactory, factory.PutVoid()), S_OK);
  ComPtr<T> object;
  if (factory) {
    EXPECT_EQ(factory->CreateInstance(nullptr, iid, object.PutVoid()), S_OK);
  }
  return object;
}

}  // namespace

ComPtr<IDSBase> NewDataset() { return Create<IDSBase>(CLSID_DSBase, IID_IDSBase); }

ComPtr<IDSCursor> NewCursor(IDSBase* dataset) {
  ComPtr<IDSCursor> cursor = Create<IDSCursor>(CLSID_DSCursor, IID_IDSCursor);
  if (dataset != nullptr && cursor) {
    EXPECT_EQ(cursor->AttachToDataset(dataset), 0u);
  }
  return cursor;
}

uint32_t Load(IDSBase* ds, const Packet& bytes, uint32_t complete) {
  SAFEARRAY* array = ToArray(bytes);
  const uint32_t rc = ds->LoadDataPacket(array, complete);
  // Destroying a locked array fails, so S_OK shows that no lock is left.
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);  // the dataset let go of it
  return rc;
}

Packet Save(IDSBase* ds, uint32_t* rc_out) {
  SAFEARRAY* array = nullptr;
  const uint32_t rc = ds->SaveToPacket(&array);
  // Set before the early return, so a caller can tell a failed save from an empty packet.
  if (rc_out != nullptr) *rc_out = rc;
  if (rc != 0 || array == nullptr) return {};
  return TakeArray(array);
}

}  // namespace tabulon::testing
