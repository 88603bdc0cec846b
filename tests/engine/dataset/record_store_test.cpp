// Tests of the byte blocks behind the column store: large blocks grow and
// shrink many times over, keeping their bytes and zeroing what is new.
#include "engine/dataset/record_store.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace tabulon::engine {
namespace {

// Sizes a column of a million records passes through as a store grows by
// half its capacity, then shrinks and grows again: large mappings that
// the system was advised to back with large pages.
TEST(ByteBlockTest, LargeBlocksGrowAndShrinkKeepingTheirBytes) {
  const size_t sizes[] = {4000000, 6000148, 9000220, 13500328, 3000000, 20250492, 1 << 20, 7777777};
  ByteBlock block;
  size_t filled = 0;
  for (const size_t size : sizes) {
    SCOPED_TRACE(size);
    ASSERT_TRUE(block.Resize(size));
    ASSERT_EQ(block.size(), size);
    const size_t kept = filled < size ? filled : size;
    for (size_t i = 0; i < kept; i += 4093) ASSERT_EQ(block.data()[i], static_cast<uint8_t>(i * 7 + 1)) << i;
    for (size_t i = kept; i < size; i += 4093) ASSERT_EQ(block.data()[i], 0) << i;
    for (size_t i = 0; i < size; i += 4093) block.data()[i] = static_cast<uint8_t>(i * 7 + 1);
    filled = size;
  }
}

}  // namespace
}  // namespace tabulon::engine
