// The COM behaviour every engine object shares: a plain (not interlocked)
// signed reference count starting at 0, QueryInterface answering the
// object's own interface and IUnknown, and Release destroying the object
// when the count reaches 0.
#pragma once

#include <cstdint>

#include "platform/com/com_types.h"

namespace tabulon::engine {

// Derived is the concrete object class; Interface its engine interface,
// whose id is passed as the template's third argument.
template <class Derived, class Interface, const IID& kIid>
class EngineObject : public Interface {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (IsEqualGUID(riid, kIid) || IsEqualGUID(riid, IID_IUnknown)) {
      if (out != nullptr) *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    if (out != nullptr) *out = nullptr;
    return E_NOINTERFACE;
  }

  ULONG AddRef() override { return static_cast<ULONG>(++ref_count_); }

  ULONG Release() override {
    if (ref_count_ != 0) --ref_count_;
    const int32_t count = ref_count_;
    if (count == 0) delete static_cast<Derived*>(this);
    return static_cast<ULONG>(count);
  }

 protected:
  EngineObject() = default;
  ~EngineObject() = default;

 private:
  int32_t ref_count_ = 0;
};

}  // namespace tabulon::engine
