// Factory reference counting and the class-object entry.
#include "engine/entry/class_factory.h"

namespace tabulon::engine {

HRESULT DS_Factory::QueryInterface(REFIID riid, void** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IClassFactory)) {
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  // Factories answer an unknown interface this way, not with E_NOINTERFACE.
  return CLASS_E_CLASSNOTAVAILABLE;
}

ULONG DS_Factory::AddRef() { return static_cast<ULONG>(++ref_count_); }

ULONG DS_Factory::Release() {
  if (ref_count_ != 0) --ref_count_;
  const int32_t count = ref_count_;
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT DS_Factory::LockServer(BOOL32) { return S_OK; }

namespace {

template <class Factory>
[[nodiscard]] HRESULT HandOutFactory(REFIID riid, void** out) {
  // A failed QueryInterface leaves only the holder's reference, whose
  // release destroys the factory.
  ComPtr<Factory> factory = MakeObject<Factory>();
  if (!factory) return E_OUTOFMEMORY;
  return factory->QueryInterface(riid, out);
}

}  // namespace
}  // namespace tabulon::engine

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  using namespace tabulon::engine;
  if (out == nullptr) return E_INVALIDARG;
  if (IsEqualGUID(clsid, CLSID_DSBase)) return HandOutFactory<DSBASE_Factory>(iid, out);
  if (IsEqualGUID(clsid, CLSID_DSCursor)) return HandOutFactory<DSCursor_Factory>(iid, out);
  if (IsEqualGUID(clsid, CLSID_DSWriter)) return HandOutFactory<DATAPACKETWRITE_Factory>(iid, out);
  if (IsEqualGUID(clsid, CLSID_DSReader)) return HandOutFactory<DATAPACKETREAD_Factory>(iid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}
