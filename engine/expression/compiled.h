// The compiled form of an expression: value locations, operation nodes in
// evaluation order, the buffers of constants and intermediate results and
// the side tables of like patterns and in lists. Shared by the compiler and
// the evaluator; nothing here is visible outside the expression library.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/expression/expression.h"
#include "engine/text/like_pattern.h"
#include "platform/nls/code_page.h"

namespace tabulon::engine {
namespace expr {

// Where a value lives: the record being evaluated, the context's own
// buffer (constants and intermediate results) or the group accumulator of
// an aggregate.
enum Base : uint8_t { kBaseRecord = 0, kBaseArena = 1, kBaseGroup = 2 };

struct Loc {
  uint32_t value = 0;  // offset of the value in its base
  uint32_t null = 0;   // offset of the null-indicator byte (non-zero: blank)
  uint8_t base = kBaseArena;
};

// An operand or result: its location and what the compiler knows of it.
struct Operand {
  Loc loc;
  int32_t type = 0;
  uint32_t width = 0;  // bytes of the value slot
  int32_t precision = 0;
  int32_t scale = 0;
  int32_t sub_type = 0;   // a field's iFldSubType
  uint16_t field_id = 0;  // 0 when the operand is not a field
  bool constant = false;  // a constant or computed from constants only
};

// The bytes of a group accumulator before the first aggregate's state.
inline constexpr uint32_t kGroupRecordsAt = 0;
inline constexpr uint32_t kGroupHeaderSize = 8;

enum AggregateKind : uint8_t {
  kNotAggregate = 0,
  kAggSum,
  kAggAvg,
  kAggMin,
  kAggMax,
  kAggCount,
  kAggCountAll,
};

struct Node;
struct Frame;
using OpFn = void (*)(const Node& node, Frame& frame);

// Which operands make the result blank when they are blank.
inline constexpr uint8_t kLeftBlanks = 1;
inline constexpr uint8_t kRightBlanks = 2;

struct Node {
  OpFn fn = nullptr;
  Loc out;
  int32_t type = 0;  // result type
  uint32_t width = 0;
  int32_t precision = 0;
  int32_t scale = 0;
  Operand left, right, third;
  uint32_t op = 0;  // the block's operator code (functions: 35)
  uint16_t partial = 0;
  bool case_insensitive = false;
  uint8_t blank_rule = kLeftBlanks | kRightBlanks;
  AggregateKind aggregate = kNotAggregate;
  // Aggregates: offset of the blank count and of the running sum of avg
  // over dates and times in the group accumulator.
  uint32_t blank_count_at = 0;
  uint32_t sum_at = 0;
  uint32_t aux = 0;  // index into a side table (like patterns, in lists)
};

// A like whose pattern is a constant: compiled once.
struct LikeSlot {
  std::unique_ptr<AnsiLikePattern> ansi;
  std::unique_ptr<Utf16LikePattern> wide;
};

// The right side of an in: list elements (already of the left operand's
// type) or an array constant's elements.
struct InSet {
  std::vector<Operand> elements;
  // Array constants: the elements' start and byte length in the arena.
  struct Item {
    uint32_t at;
    uint32_t size;
  };
  std::vector<Item> items;
};

// The state of one evaluation.
struct Frame {
  uint8_t* base[3] = {nullptr, nullptr, nullptr};
  ExpressionContext* context = nullptr;
  bool recompute = false;  // mode 2: a minimum or maximum left
};

}  // namespace expr

class ExpressionContext {
 public:
  // Mode 0 list; for aggregates the per-record list.
  std::vector<expr::Node> ops;
  // Aggregates: the operations over the aggregate results.
  std::vector<expr::Node> outer_ops;
  std::vector<uint8_t> arena;
  // Aggregates: a record of blank fields for the operations over the
  // results (fields outside aggregate calls read blank there).
  std::vector<uint8_t> blank_record;
  expr::Operand result;
  std::string message;
  uint32_t lcid = 0;
  uint32_t code_page = 0;                          // resolved: never 0
  const nls::LeadByteTable* lead_bytes = nullptr;  // double-byte code pages only
  const ExpressionBlobs* blobs = nullptr;
  bool aggregate = false;
  bool record_added = false;
  uint32_t state_size = 0;
  std::vector<expr::LikeSlot> likes;
  std::vector<expr::InSet> in_sets;
  // Case tables of the code page's single bytes, for upper and lower.
  std::array<uint8_t, 256> upper{};
  std::array<uint8_t, 256> lower{};
  // Scratch text of string operations, kept between evaluations so that
  // they stop allocating once grown.
  std::u16string wide_a, wide_b, wide_c;
  std::string narrow_a, narrow_b;
};

namespace expr {

template <typename T>
[[nodiscard]] inline T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
inline void Store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

[[nodiscard]] inline const uint8_t* ValueOf(const Frame& f, const Operand& o) {
  return f.base[o.loc.base] + o.loc.value;
}
[[nodiscard]] inline bool IsBlank(const Frame& f, const Operand& o) { return f.base[o.loc.base][o.loc.null] != 0; }
[[nodiscard]] inline uint8_t* Out(const Node& n, Frame& f) { return f.base[n.out.base] + n.out.value; }
inline void SetBlank(const Node& n, Frame& f) { f.base[n.out.base][n.out.null] = 1; }
inline void SetPresent(const Node& n, Frame& f) { f.base[n.out.base][n.out.null] = 0; }
inline void StoreBool(const Node& n, Frame& f, bool v) { Store<uint16_t>(Out(n, f), v ? 1 : 0); }

// Runs one operation: sets its null indicator from its operands, then
// writes its value.
inline void RunNode(const Node& n, Frame& f) {
  uint8_t blank = 0;
  if (n.blank_rule & kLeftBlanks) blank |= f.base[n.left.loc.base][n.left.loc.null];
  if (n.blank_rule & kRightBlanks) blank |= f.base[n.right.loc.base][n.right.loc.null];
  f.base[n.out.base][n.out.null] = blank != 0 ? 1 : 0;
  n.fn(n, f);
}

}  // namespace expr
}  // namespace tabulon::engine
