// Blocks from files can be any bytes: every truncation and every bit flip
// of a set of seed blocks compiles to a code or to a context that
// evaluates, adds, removes and reads on hostile records without reading
// outside what it was given (the sanitizer builds check that part).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tabulon/engine/result_codes.h"
#include "tests/support/expression/all_types.h"

namespace tabulon::engine::testing {
namespace {

bool KnownCode(uint32_t rc) {
  return rc == kOk || rc == kInvalidParameter || rc == kTypeMismatch || rc == kNotSupported || rc == kOutOfMemory;
}

// Compiles `bytes` (exactly that many: a copy, so that reads past the end
// are caught) and runs what compiled over every record.
uint32_t Exercise(const RecordRig& rig, const std::vector<std::vector<uint8_t>>& records, uint32_t kind,
                  const std::vector<uint8_t>& bytes) {
  std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size() + 1]);
  if (!bytes.empty()) std::memcpy(block.get(), bytes.data(), bytes.size());
  ExpressionPtr context;
  uint32_t rc = 0;
  if (kind == 3) {
    rc = CompileAggregate(block.get(), bytes.size(), &context, rig.schema());
  } else {
    uint16_t field = 0;
    bool required = false;
    rc = CompileExpression(kind, block.get(), bytes.size(), &field, &context, &required, rig.schema());
  }
  if (rc != kOk) {
    EXPECT_EQ(context, nullptr);
    return rc;
  }
  if (kind == 3) {
    std::vector<uint8_t> group = NewGroup(*context);
    std::vector<uint8_t> value(ExpressionResultTypeOf(*context).width + 1);
    bool blank = false;
    for (const auto& r : records) AggregateAddRecord(*context, group.data(), r.data());
    ReadAggregateResult(*context, group.data(), &blank, value.data());
    for (const auto& r : records) (void)AggregateRemoveRecord(*context, group.data(), r.data());
    ReadAggregateResult(*context, group.data(), &blank, value.data());
  } else {
    for (const auto& r : records) {
      (void)EvaluateExpression(*context, r.data());
      if (const uint8_t* v = ExpressionResultValue(*context)) {
        std::vector<uint8_t> copy(v, v + ExpressionResultTypeOf(*context).width);
        (void)copy;
      }
    }
  }
  return rc;
}

TEST(ExpressionRobustness, EveryTruncationAndBitFlipOfTheSeeds) {
  RecordRig rig(AllTypeFields());
  AddKnownBlobs(rig);
  const std::vector<std::vector<uint8_t>> records = HostileRecords(rig);
  size_t compiled = 0;
  size_t runs = 0;
  const std::vector<SeedBlock> seeds = SeedBlocks();
  for (size_t i = 0; i < seeds.size(); ++i) {
    const SeedBlock& seed = seeds[i];
    SCOPED_TRACE(::testing::Message() << "seed " << i << " of kind " << seed.kind);
    ASSERT_EQ(Exercise(rig, records, seed.kind, seed.bytes), kOk) << "the seed itself compiles";
    for (size_t n = 0; n < seed.bytes.size(); ++n) {
      const std::vector<uint8_t> cut(seed.bytes.begin(), seed.bytes.begin() + static_cast<ptrdiff_t>(n));
      const uint32_t rc = Exercise(rig, records, seed.kind, cut);
      EXPECT_TRUE(KnownCode(rc)) << rc;
      compiled += rc == kOk;
      ++runs;
    }
    for (size_t at = 0; at < seed.bytes.size(); ++at) {
      for (int bit = 0; bit < 8; ++bit) {
        std::vector<uint8_t> flipped = seed.bytes;
        flipped[at] ^= static_cast<uint8_t>(1 << bit);
        const uint32_t rc = Exercise(rig, records, seed.kind, flipped);
        EXPECT_TRUE(KnownCode(rc)) << rc << " at byte " << at << " bit " << bit;
        compiled += rc == kOk;
        ++runs;
      }
    }
  }
  // Most flips land in values and names and still compile: the runs are
  // not all refusals.
  EXPECT_GT(compiled, runs / 10);
}

}  // namespace
}  // namespace tabulon::engine::testing
