// Owners for the engine's own objects in white-box tests: a new object of
// class T with one reference, released at the end of the test; and a
// packet array that lives for the test and must be free of any hold when
// the test ends.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/engine/engine_handles.h"

namespace tabulon::testing {

template <class T>
struct Owned {
  Owned() : object(new T()) { object->AddRef(); }
  ~Owned() { object->Release(); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  T* operator->() const { return object; }
  T* get() const { return object; }
  T* object;
};

struct HeldArray {
  explicit HeldArray(const Packet& bytes) : array(ToArray(bytes)) {}
  explicit HeldArray(const std::string& bytes) : HeldArray(Packet(bytes.begin(), bytes.end())) {}
  ~HeldArray() { EXPECT_EQ(SafeArrayDestroy(array), S_OK); }  // nothing holds it any more
  HeldArray(const HeldArray&) = delete;
  HeldArray& operator=(const HeldArray&) = delete;
  SAFEARRAY* array;
};

}  // namespace tabulon::testing
