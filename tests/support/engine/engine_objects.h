// A packet array for white-box tests that lives for the test and must be
// free of any hold when the test ends. (The engine's own objects are made
// with MakeObject and held by ComPtr.)
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/engine/engine_handles.h"

namespace tabulon::testing {

struct HeldArray {
  explicit HeldArray(const Packet& bytes) : array(ToArray(bytes)) {}
  explicit HeldArray(const std::string& bytes) : HeldArray(Packet(bytes.begin(), bytes.end())) {}
  ~HeldArray() { EXPECT_EQ(SafeArrayDestroy(array), S_OK); }  // nothing holds it any more
  HeldArray(const HeldArray&) = delete;
  HeldArray& operator=(const HeldArray&) = delete;
  SAFEARRAY* array;
};

}  // namespace tabulon::testing
