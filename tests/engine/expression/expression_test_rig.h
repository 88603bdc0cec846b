// What the expression tests share: a schema with a field of every type, a
// record whose fields hold known values, and running a block through
// compile and evaluate into an outcome the tables compare.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "engine/expression/expression.h"
#include "tests/support/expression/all_types.h"
#include "tests/support/expression/block_writer.h"
#include "tests/support/expression/record_rig.h"

namespace tabulon::engine::testing {

// The all-types rig with its blobs and a record of its known values.
struct StandardTable {
  StandardTable();
  RecordRig rig;
  std::vector<uint8_t> record;
};

enum class Kind { kFilter, kConstraint, kDefault, kAggregate };

struct Outcome {
  uint32_t code = 0;
  ExpressionResultType type;
  bool truth = false;  // EvaluateExpression's answer
  bool blank = false;  // ExpressionResultValue gave null
  std::vector<uint8_t> value;
};

// Compiles `block` as `kind` (not aggregate) and, when that succeeds,
// evaluates it once on `record`.
Outcome RunBlock(const RecordRig& rig, const std::vector<uint8_t>& block, const std::vector<uint8_t>& record,
                 Kind kind = Kind::kFilter);

// The value of an outcome as a number (integers, floats, BCD, dates,
// times, booleans), as ANSI text, as UTF-16 text.
double NumberOf(const Outcome& o);
std::string TextOf(const Outcome& o);
std::u16string WideOf(const Outcome& o);

// Tables of cases: a block built with a writer, run on the standard record
// (changed first by `prepare`), and what is expected of it.
using Build = std::function<BlockWriter::Ref(BlockWriter&)>;
using Prepare = std::function<void(const RecordRig&, std::vector<uint8_t>&)>;
struct Expected {
  uint32_t code = 0;
  int32_t type = 0;
  bool blank = false;
  std::variant<std::monostate, double, std::string, std::u16string> value;
};
Expected Error(uint32_t code);
Expected Number(int32_t type, double value);
Expected Blank(int32_t type);
Expected Truth(bool value);
Expected Ansi(std::string text);
Expected Wide(std::u16string text);
struct Case {
  std::string name;
  Build build;
  Expected expected;
  Prepare prepare = nullptr;
  Kind kind = Kind::kFilter;
};
void RunCases(StandardTable& table, const std::vector<Case>& cases);

}  // namespace tabulon::engine::testing
