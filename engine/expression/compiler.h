// The expression compiler's walk over a tree block: names resolved against
// the schema, operand types balanced with conversion nodes, one operation
// picked per node, result slots sized, constants folded, and for
// aggregates the accumulator laid out. One compiler compiles one block
// into one context and is then dropped.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/expression/block_reader.h"
#include "engine/expression/compiled.h"

namespace tabulon::engine::expr {

// The widest value one node may have.
inline constexpr uint32_t kMaxValueWidth = 0xFFFF;
// The most bytes of constants and intermediate results one context holds.
inline constexpr size_t kMaxArenaBytes = 64u << 20;

class Compiler {
 public:
  Compiler(ExpressionContext* context, const ExpressionSchema& schema, bool aggregate);

  // Compiles the tree from its root into the context's lists and result.
  [[nodiscard]] uint32_t Compile(const uint8_t* tree, size_t length);

 private:
  struct Memo {
    bool done = false;
    Operand value;
  };

  // The walk (compiler.cpp).
  [[nodiscard]] uint32_t CompileNode(uint16_t ref, int depth, Operand* out);
  [[nodiscard]] uint32_t CompileOperator(uint16_t ref, uint32_t node_class, uint32_t op, int depth, Operand* out);
  [[nodiscard]] uint32_t CompileConstant(uint16_t ref, Operand* out);
  // The value nodes of a list starting at `first` (0: none), at most `limit`.
  [[nodiscard]] uint32_t CompileList(uint16_t first, int depth, size_t limit, std::vector<Operand>* out);

  // Names (compile_names.cpp).
  [[nodiscard]] uint32_t CompileField(uint16_t ref, Operand* out);
  [[nodiscard]] bool FindField(std::string_view name, uint16_t parent, size_t* index) const;

  // Operators (compile_operators.cpp).
  [[nodiscard]] uint32_t CompileUnary(uint32_t op, const Operand& operand, Operand* out);
  [[nodiscard]] uint32_t CompileBinary(uint32_t op, Operand left, Operand right, bool case_insensitive,
                                       uint16_t partial, Operand* out);
  [[nodiscard]] uint32_t Balance(uint32_t op, Operand* left, Operand* right);
  [[nodiscard]] uint32_t ResolveBinary(uint32_t op, Node* node);
  [[nodiscard]] uint32_t PrepareLike(Node* node);
  [[nodiscard]] uint32_t CompileIn(uint16_t ref, int depth, Operand* out);
  [[nodiscard]] uint32_t CompileArray(uint16_t ref, const Operand& left, InSet* set);

  // Functions and aggregates (compile_functions.cpp).
  [[nodiscard]] uint32_t CompileFunction(uint16_t ref, int depth, Operand* out);
  [[nodiscard]] uint32_t CompileAggregateCall(int kind, const std::vector<Operand>& args, Operand* out);

  // Conversions and emission (compile_emit.cpp).
  // Converts `from` to `type` (BCD at the precision and scale given); an
  // operand of that type already comes back as it is, but for BCD values,
  // which take the precision and scale.
  [[nodiscard]] uint32_t Convert(const Operand& from, int32_t type, int32_t precision, int32_t scale, Operand* out);
  [[nodiscard]] bool CanConvert(int32_t from, int32_t to) const;
  // A slot of `width` value bytes and a null indicator in the arena.
  [[nodiscard]] uint32_t NewSlot(uint32_t width, Loc* loc);
  // Sizes the node's result, runs it now when all its `operands` (0-3)
  // are constants and it may be folded, else appends it to its list.
  [[nodiscard]] uint32_t Emit(Node node, int operands, bool foldable, Operand* out);
  [[nodiscard]] uint32_t EmitAggregate(Node node, bool running_sum, Operand* out);
  void NoteRecordExtent(size_t end);

  ExpressionContext* c_;
  const ExpressionSchema& schema_;
  TreeReader reader_;
  bool aggregate_;
  int inside_aggregate_ = 0;
  bool case_tables_ready_ = false;
  uint32_t group_size_ = kGroupHeaderSize;
  size_t record_extent_ = 0;
  std::unordered_map<uint16_t, Memo> memo_;
};

}  // namespace tabulon::engine::expr
