// TComObject: the reference counting and QueryInterface of a COM class
// `Derived` that implements one interface (with IUnknown below it). The
// object starts at count 0 and deletes itself (as Derived, so no virtual
// destructor is needed) when its count returns to 0; make it with
// MakeObject (com_ptr.h).
//
// Thread rules: the count is atomic; everything else is the class's own.
#pragma once

#include <atomic>

#include "platform/com/com_types.h"

template <class Derived, class Interface, const IID& InterfaceId>
class TComObject : public Interface {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == InterfaceId) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    const ULONG left = --count_;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 protected:
  TComObject() = default;
  ~TComObject() = default;

 private:
  std::atomic<ULONG> count_{0};
};
