// TComObject: the reference counting and QueryInterface of a COM class
// `Derived` that implements the interfaces listed as ComInterface<I, iid>
// entries (the first one also answers IUnknown). The object starts at
// count 0 and deletes itself (as Derived, so no virtual destructor is
// needed) when its count returns to 0; make it with MakeObject
// (com_ptr.h).
//
// Thread rules: the count is atomic; everything else is the class's own.
#pragma once

#include <atomic>

#include "platform/com/com_types.h"

template <class Interface, const IID& InterfaceId>
struct ComInterface {
  using Type = Interface;
  static constexpr const IID& kId = InterfaceId;
};

template <class Derived, class First, class... Rest>
class TComObject : public First::Type, public Rest::Type... {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (riid == IID_IUnknown || riid == First::kId) {
      *out = static_cast<typename First::Type*>(this);
    } else {
      // The first listed interface that matches.
      (void)((riid == Rest::kId ? (*out = static_cast<typename Rest::Type*>(this), true) : false) || ...);
    }
    if (*out == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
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
