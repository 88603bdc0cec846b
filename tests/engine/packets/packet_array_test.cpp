// Packet byte arrays: make, lock, resize and validity.
#include "engine/packets/packet_array.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tabulon::engine {
namespace {

// Follows a packet byte array through its lock count, which is 1 while its bytes are in use and
// must be 0 before SafeArrayDestroy, since a locked array cannot be destroyed. Resizing returns a
// data pointer that replaces the old one, or null when asked to leave the array unlocked. Contents
// survive growth and added bytes are zero, while a null array yields null, false or length 0.
TEST(PacketArray, MadeLockedAndResizedKeepingContents) {
  uint8_t* data = nullptr;
  SAFEARRAY* array = MakePacketArray(4, &data);
  ASSERT_NE(array, nullptr);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(array->cLocks, 1u);
  std::memcpy(data, "\x96\x19\xE0\xBD", 4);
  data = ResizePacketArray(array, 32768);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(array->cLocks, 1u);
  EXPECT_EQ(PacketArrayLength(array), 32768u);
  EXPECT_EQ(std::memcmp(data, "\x96\x19\xE0\xBD", 4), 0);
  EXPECT_EQ(data[32767], 0);
  EXPECT_EQ(ResizePacketArray(array, 10, ResizeOptions{.keep_unlocked = true}), nullptr);
  EXPECT_EQ(array->cLocks, 0u);
  EXPECT_EQ(PacketArrayLength(array), 10u);
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(PacketArray, AbsentArrays) {
  EXPECT_EQ(LockPacketArray(nullptr), nullptr);
  UnlockPacketArray(nullptr);
  EXPECT_EQ(ResizePacketArray(nullptr, 5), nullptr);
  EXPECT_FALSE(IsValidPacketArray(nullptr));
  EXPECT_EQ(PacketArrayLength(nullptr), 0u);
}

TEST(PacketArray, OnlyOneDimensionalByteArraysAreValid) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 3);
  EXPECT_TRUE(IsValidPacketArray(array));
  EXPECT_EQ(PacketArrayLength(array), 3u);
  array->cbElements = 2;  // what another element type would look like
  EXPECT_FALSE(IsValidPacketArray(array));
  array->cbElements = 1;
  array->cDims = 2;
  EXPECT_FALSE(IsValidPacketArray(array));
  // The true values go back first because SafeArrayDestroy works from these fields.
  array->cDims = 1;
  SafeArrayDestroy(array);
}

}  // namespace
}  // namespace tabulon::engine
