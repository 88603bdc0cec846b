// Byte safe arrays: bounds, locking rules and resizing.
#include "platform/com/safe_array.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SafeArray, CreatesZeroedByteVectorWithBounds) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, 16);
  ASSERT_NE(psa, nullptr);
  EXPECT_EQ(SafeArrayGetDim(psa), 1u);
  EXPECT_EQ(SafeArrayGetElemsize(psa), 1u);
  // Both start at -1, a value neither bound can have here, so a call that wrote nothing would
  // show. Sixteen elements from lower bound 0 end at 0 + 16 - 1 = 15.
  LONG lower = -1, upper = -1;
  EXPECT_EQ(SafeArrayGetLBound(psa, 1, &lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(psa, 1, &upper), S_OK);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 15);
  // Dimensions count from 1, so a vector has no dimension 2.
  EXPECT_EQ(SafeArrayGetLBound(psa, 2, &lower), DISP_E_BADINDEX);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(psa, &data), S_OK);
  const uint8_t zeros[16] = {};
  EXPECT_EQ(std::memcmp(data, zeros, 16), 0);
  EXPECT_EQ(SafeArrayUnaccessData(psa), S_OK);
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

// Refusal comes back as a null pointer, with no error code to read.
TEST(SafeArray, OnlyByteArraysAreMade) { EXPECT_EQ(SafeArrayCreateVector(8, 0, 4), nullptr); }

TEST(SafeArray, EmptyArrayHasUpperBoundBelowLower) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, 0);
  ASSERT_NE(psa, nullptr);
  LONG upper = 0;
  EXPECT_EQ(SafeArrayGetUBound(psa, 1, &upper), S_OK);
  EXPECT_EQ(upper, -1);
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, LockedArrayCannotBeDestroyedOrResized) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, 4);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(psa, &data), S_OK);
  // The element count comes first, then the lower bound: {8, 0} asks for indexes 0 to 7.
  SAFEARRAYBOUND bound{8, 0};
  EXPECT_EQ(SafeArrayRedim(psa, &bound), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnaccessData(psa), S_OK);
  // The single access took one lock, already released above, and the refused calls added none.
  EXPECT_EQ(SafeArrayUnaccessData(psa), E_UNEXPECTED);
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, RedimKeepsContentsAndZeroesGrowth) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, 3);
  void* data = nullptr;
  SafeArrayAccessData(psa, &data);
  std::memcpy(data, "abc", 3);
  // The lock has to go before the resize, which a locked array refuses.
  SafeArrayUnaccessData(psa);
  SAFEARRAYBOUND grow{6, 0};
  ASSERT_EQ(SafeArrayRedim(psa, &grow), S_OK);
  // Resizing may move the bytes, so the pointer is fetched again.
  SafeArrayAccessData(psa, &data);
  EXPECT_EQ(std::memcmp(data, "abc\0\0\0", 6), 0);
  SafeArrayUnaccessData(psa);
  SAFEARRAYBOUND shrink{2, 0};
  ASSERT_EQ(SafeArrayRedim(psa, &shrink), S_OK);
  LONG upper = 0;
  SafeArrayGetUBound(psa, 1, &upper);
  // Two elements from 0 end at 0 + 2 - 1 = 1.
  EXPECT_EQ(upper, 1);
  SafeArrayAccessData(psa, &data);
  EXPECT_EQ(std::memcmp(data, "ab", 2), 0);
  SafeArrayUnaccessData(psa);
  SafeArrayDestroy(psa);
}

}  // namespace
