// ComPtr<T>: the one holder of a reference to a COM object, and
// MakeObject<T>(), which makes an object of a reference-counted class and
// hands it out held.
//
// Ownership: a ComPtr owns one reference and releases it when it is reset,
// reassigned or destroyed; copying adds a reference. A pointer that already
// carries a reference (from a factory or an out argument) is taken over with
// Attach, or written straight into the holder through Put/PutVoid. Thread
// rules: a holder is used from one thread at a time; the counting itself is
// the object's. Get() stays valid while the holder keeps its reference.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/com/com_types.h"

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Holds `object` with a reference of its own (AddRef).
  explicit ComPtr(T* object) : object_(object) { AddRefHeld(); }
  ComPtr(const ComPtr& other) : object_(other.object_) { AddRefHeld(); }
  ComPtr(ComPtr&& other) noexcept : object_(other.Detach()) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> ComPtr(const ComPtr<U>& other) : object_(other.Get()) { AddRefHeld(); }
  template <class U>
  requires std::is_convertible_v<U*, T*> ComPtr(ComPtr<U>&& other)
  noexcept : object_(other.Detach()) {}
  ~ComPtr() { Reset(); }

  ComPtr& operator=(const ComPtr& other) {
    ComPtr(other).Swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    ComPtr(std::move(other)).Swap(*this);
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }

  // Takes over a pointer that already carries one reference.
  [[nodiscard]] static ComPtr Attached(T* object) {
    ComPtr held;
    held.object_ = object;
    return held;
  }
  void Attach(T* object) {
    Reset();
    object_ = object;
  }
  // Gives up the reference without releasing it: the caller owns it now.
  [[nodiscard]] T* Detach() {
    T* object = object_;
    object_ = nullptr;
    return object;
  }
  void Reset() {
    if (T* object = std::exchange(object_, nullptr)) object->Release();
  }
  void Swap(ComPtr& other) noexcept { std::swap(object_, other.object_); }

  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // For an out argument that hands out a pointer with its reference: what
  // was held is released first.
  [[nodiscard]] T** Put() {
    Reset();
    return &object_;
  }
  [[nodiscard]] void** PutVoid() { return reinterpret_cast<void**>(Put()); }

  // Asks the object for another of its interfaces.
  template <class U>
  [[nodiscard]] HRESULT As(REFIID iid, ComPtr<U>* out) const {
    if (object_ == nullptr) return E_POINTER;
    return object_->QueryInterface(iid, out->PutVoid());
  }

  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.object_ == b.object_; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.object_ == nullptr; }

 private:
  void AddRefHeld() {
    if (object_ != nullptr) object_->AddRef();
  }

  T* object_ = nullptr;
};

// Makes an object of class T, whose count starts at 0, and holds it (count
// 1). Empty when memory runs out.
template <class T, class... Args>
[[nodiscard]] ComPtr<T> MakeObject(Args&&... args) {
  try {
    return ComPtr<T>(new (std::nothrow) T(std::forward<Args>(args)...));
  } catch (const std::bad_alloc&) {
    return {};
  }
}
