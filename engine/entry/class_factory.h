// The class factories of the four engine objects and the class-object
// entry DllGetClassObject (declared in ds_interfaces.h) that hands them
// out by class id.
//
// Ownership: a factory from DllGetClassObject carries one reference; the
// caller releases it. Thread rules: counts are plain, not interlocked.
#pragma once

#include "platform/com/com_ptr.h"

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "engine/packets/packet_reader.h"
#include "engine/packets/packet_writer.h"
#include "tabulon/engine/ds_interfaces.h"

namespace tabulon::engine {

// The shared factory: COM class-factory shape and a signed 32-bit count.
class DS_Factory : public IClassFactory {
 public:
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  [[nodiscard]] HRESULT LockServer(BOOL32 lock) override;

 protected:
  DS_Factory() = default;
  virtual ~DS_Factory() = default;

  // Constructs, hands out and (on failure) destroys an object of the
  // factory's class, with the checks every factory makes.
  template <class Object>
  [[nodiscard]] static HRESULT CreateObject(IUnknown* outer, REFIID riid, void** out);

 private:
  int32_t ref_count_ = 0;
};

template <class Object>
HRESULT DS_Factory::CreateObject(IUnknown* outer, REFIID riid, void** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  // An outer object is never used; it is refused unless only IUnknown is
  // asked for, in which case a plain object is made.
  if (outer != nullptr && !IsEqualGUID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  // A failed QueryInterface leaves only the holder's reference, whose
  // release destroys the object.
  ComPtr<Object> object = MakeObject<Object>();
  if (!object) return E_OUTOFMEMORY;
  return object->QueryInterface(riid, out);
}

template <class Object>
class ObjectFactory final : public DS_Factory {
 public:
  [[nodiscard]] HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    return CreateObject<Object>(outer, riid, out);
  }
};

using DSBASE_Factory = ObjectFactory<DSBASE>;
using DSCursor_Factory = ObjectFactory<DSCursor>;
using DATAPACKETWRITE_Factory = ObjectFactory<DSDATAPACKET>;
using DATAPACKETREAD_Factory = ObjectFactory<DSEXTRACT>;

}  // namespace tabulon::engine
