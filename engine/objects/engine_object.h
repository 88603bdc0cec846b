// The COM behaviour every engine object shares: a signed reference count
// starting at 0 (atomic, since cursors of one dataset may run on several
// threads), QueryInterface answering the object's own interface and
// IUnknown, and Release destroying the object when the count reaches 0.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/com/com_ptr.h"
#include "platform/com/com_types.h"

namespace tabulon::engine {

// Derived is the concrete object class; Interface its engine interface,
// whose id is passed as the template's third argument.
template <class Derived, class Interface, const IID& kIid>
class EngineObject : public Interface {
 public:
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** out) override {
    if (IsEqualGUID(riid, kIid) || IsEqualGUID(riid, IID_IUnknown)) {
      if (out != nullptr) *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    if (out != nullptr) *out = nullptr;
    return E_NOINTERFACE;
  }

  ULONG AddRef() override { return static_cast<ULONG>(ref_count_.fetch_add(1) + 1); }

  // Decrements the count when it is not 0; destroys the object when it is
  // then 0 (a Release at 0 destroys it too).
  ULONG Release() override {
    int32_t count = ref_count_.load();
    while (count != 0 && !ref_count_.compare_exchange_weak(count, count - 1)) {
    }
    const int32_t now = count == 0 ? 0 : count - 1;
    if (now == 0) delete static_cast<Derived*>(this);
    return static_cast<ULONG>(now);
  }

 protected:
  EngineObject() = default;
  ~EngineObject() = default;

 private:
  std::atomic<int32_t> ref_count_{0};
};

}  // namespace tabulon::engine
