// Function calls: the scalar functions with their argument rules and
// result types, and in aggregate compilations the aggregate calls, whose
// arguments run per record and whose state is laid out in the group
// accumulator. Names are compared without regard to case.
#include <string_view>

#include "engine/expression/compiler.h"
#include "engine/expression/ops.h"
#include "engine/expression/value_types.h"
#include "engine/text/wide_name.h"
#include "tabulon/engine/expression_block.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "platform/nls/case_map.h"

namespace tabulon::engine::expr {
namespace {

using namespace expr_block;

struct FunctionName {
  const char* name;
  Function function;
};
// Both spellings of a trim map to one Function. The lookup in CompileFunction runs through the
// whole table without stopping, so if a name stood here twice the later row would win. A new row
// also needs a case in the switch there, otherwise the call ends in kTypeMismatch.
constexpr FunctionName kFunctions[] = {
    {"upper", Function::kUpper},
    {"lower", Function::kLower},
    {"trim", Function::kTrim},
    {"triml", Function::kTrimLeft},
    {"trimleft", Function::kTrimLeft},
    {"trimt", Function::kTrimRight},
    {"trimright", Function::kTrimRight},
    {"substring", Function::kSubstring},
    {"year", Function::kYear},
    {"month", Function::kMonth},
    {"day", Function::kDay},
    {"hour", Function::kHour},
    {"minute", Function::kMinute},
    {"second", Function::kSecond},
    {"date", Function::kDate},
    {"time", Function::kTime},
    {"getdate", Function::kGetDate},
    {"getsqldate", Function::kGetSqlDate},
    {"getsqldateoffset", Function::kGetSqlDateOffset},
};

struct AggregateName {
  const char* name;
  AggregateKind kind;
};
// Searched before kFunctions, and the first match is taken, so a name found here can never reach a
// scalar function. "count(*)" is matched as one complete name, not parsed.
constexpr AggregateName kAggregates[] = {
    {"sum", kAggSum}, {"avg", kAggAvg},     {"min", kAggMin},
    {"max", kAggMax}, {"count", kAggCount}, {"count(*)", kAggCountAll},
};

bool Is(std::string_view name, const char* known) { return CompareUtf8Names(name, known) == 0; }

// The functions that may be called without arguments. They have no operands, which also keeps them
// from being computed at compile time.
bool IsClock(Function f) {
  return f == Function::kGetDate || f == Function::kGetSqlDate || f == Function::kGetSqlDateOffset;
}

// The types min and max accept.
bool Ordered(int32_t type) {
  switch (type) {
    case kFldZString:
    case kFldDate:
    case kFldInt16:
    case kFldInt32:
    case kFldFloat:
    case kFldBcd:
    case kFldTime:
    case kFldTimeStamp:
    case kFldUInt16:
    case kFldUInt32:
    case kFldInt64:
    case kFldUInt64:
    case kFldDateTime:
    case kFldFmtBcd:
    case kFldSingle:
    case kFldInt8:
    case kFldUInt8:
    case kFldDateTimeOffset:
    case kFldWideString: return true;
    default: return false;
  }
}

// Fills the context's tables from its code page, so code_page must be set before the first upper
// or lower is compiled.
void BuildCaseTables(ExpressionContext* c) {
  for (int b = 0; b < 256; ++b) {
    c->upper[b] = nls::UpperCaseAnsiByte(static_cast<uint8_t>(b), c->code_page);
    c->lower[b] = nls::LowerCaseAnsiByte(static_cast<uint8_t>(b), c->code_page);
  }
}

}  // namespace

// Tries the name as an aggregate first, then as a scalar function. The arguments are compiled
// before the call's own node, so their operations come earlier in the list and their results are
// ready when the call runs.
uint32_t Compiler::CompileFunction(uint16_t ref, int depth, Operand* out) {
  uint16_t name_at = 0;
  uint16_t first = 0;
  std::string_view name;
  if (!reader_.NodeField(ref, 0, &name_at) || !reader_.NodeField(ref, 1, &first) ||
      !reader_.LiteralText(name_at, &name))
    return kInvalidParameter;
  std::vector<Operand> args;
  for (const AggregateName& a : kAggregates) {
    if (!Is(name, a.name)) continue;
    // Aggregates only in aggregate compilations, and never one in another.
    if (!aggregate_ || inside_aggregate_ > 0) return kNotSupported;
    // While this count is above zero, Emit appends to the per-record list instead of outer_ops, so
    // the arguments are worked out for each record. It is lowered again before rc is tested, so
    // that a failed argument list does not leave it raised.
    ++inside_aggregate_;
    const uint32_t rc = CompileList(first, depth, 3, &args);
    --inside_aggregate_;
    if (rc != kOk) return rc;
    return CompileAggregateCall(a.kind, args, out);
  }
  const FunctionName* known = nullptr;
  for (const FunctionName& f : kFunctions)
    if (Is(name, f.name)) known = &f;
  if (known == nullptr) return kTypeMismatch;
  const Function function = known->function;
  if (const uint32_t rc = CompileList(first, depth, 3, &args); rc != kOk) return rc;
  if (args.empty() && !IsClock(function)) return kTypeMismatch;

  Node n;
  n.op = kOpFunction;
  int operands = 1;
  if (IsClock(function)) {
    operands = 0;
    // getdate gives kFldTimeStamp, getsqldate kFldDateTime and getsqldateoffset
    // kFldDateTimeOffset.
    n.type = function == Function::kGetDate      ? kFldTimeStamp
             : function == Function::kGetSqlDate ? kFldDateTime
                                                 : kFldDateTimeOffset;
  } else {
    const Operand& a = args[0];
    n.left = a;
    switch (function) {
      case Function::kUpper:
      case Function::kLower:
        if (args.size() != 1 || !IsString(a.type)) return kTypeMismatch;
        // The tables have to be ready before Emit below, because upper or lower over a constant
        // runs right there. The flag limits the work to once per compiler.
        if (!case_tables_ready_) {
          BuildCaseTables(c_);
          case_tables_ready_ = true;
        }
        n.type = a.type;
        break;
      case Function::kTrim:
      case Function::kTrimLeft:
      case Function::kTrimRight:
        if (!IsString(a.type)) return kTypeMismatch;
        n.type = a.type;
        if (args.size() >= 2) {
          if (!IsString(args[1].type)) return kTypeMismatch;
          // The operation is chosen by the first argument's type alone, so the characters to trim
          // are brought to that type. For an ANSI text and a wide second argument, a conversion
          // node is emitted ahead of the trim.
          if (const uint32_t rc = Convert(args[1], a.type, 0, 0, &n.right); rc != kOk) return rc;
          operands = 2;
        }
        break;
      case Function::kSubstring:
        if (!IsString(a.type) || args.size() < 2 || !IsNumeric(args[1].type) ||
            (args.size() >= 3 && !IsNumeric(args[2].type)))
          return kTypeMismatch;
        n.type = a.type;
        n.right = args[1];
        operands = 2;
        // Without a length n.third keeps its defaults, and the operand count passed on in aux is 2
        // instead of 3.
        if (args.size() >= 3) {
          n.third = args[2];
          operands = 3;
        }
        break;
      case Function::kYear:
      case Function::kMonth:
      case Function::kDay:
        // Only these two types are taken. A kFldDateTime or kFldDateTimeOffset argument is
        // refused, as it is by the other date and time parts below.
        if (a.type != kFldDate && a.type != kFldTimeStamp) return kTypeMismatch;
        n.type = kFldFloat;
        break;
      case Function::kHour:
      case Function::kMinute:
      case Function::kSecond:
        if (a.type != kFldTime && a.type != kFldTimeStamp) return kTypeMismatch;
        n.type = kFldFloat;
        break;
      case Function::kDate:
        if (a.type != kFldDate && a.type != kFldTimeStamp) return kTypeMismatch;
        n.type = kFldDate;
        break;
      case Function::kTime:
        if (a.type != kFldTime && a.type != kFldTimeStamp) return kTypeMismatch;
        n.type = kFldTime;
        break;
      default: return kTypeMismatch;
    }
  }
  // A string result gets a slot as wide as the first argument's: a substring of a 21-byte slot
  // takes 21 bytes whatever length is asked for.
  if (IsString(n.type)) {
    n.width = n.left.width;
    n.precision = n.left.precision;
  } else {
    n.width = ResultWidth(n.type);
  }
  // A null result for an unsupported combination needs no test here, since Emit turns it into
  // kTypeMismatch.
  n.fn = FunctionOp(function, n.left.type);
  // The third operand (a substring's length) is checked by the operation.
  n.blank_rule = operands == 0 ? 0 : (operands == 1 ? kLeftBlanks : kLeftBlanks | kRightBlanks);
  // For functions aux holds the number of operands, not an index into a side table.
  n.aux = static_cast<uint32_t>(operands);
  // Passing false for the clock functions keeps their node in the list, so they are read at each
  // evaluation and not frozen at compile time.
  return Emit(n, operands, operands > 0, out);
}

// Chooses the result type and slot size, then lets EmitAggregate lay out the state in the group
// accumulator. The node's fn stays null and its kind is in aggregate, so it must not be passed to
// RunNode, which calls fn.
uint32_t Compiler::CompileAggregateCall(int kind, const std::vector<Operand>& args, Operand* out) {
  Node n;
  n.op = kOpFunction;
  n.aggregate = static_cast<AggregateKind>(kind);
  bool running_sum = false;
  if (kind == kAggCountAll || kind == kAggCount) {
    if (kind == kAggCount && args.empty()) return kTypeMismatch;
    // count accepts an argument of any type, and count(*) leaves the left operand at its defaults.
    // Either takes 9 bytes of the accumulator: 4 for the value, 1 for the null indicator and 4 for
    // the blank count.
    if (kind == kAggCount) n.left = args[0];
    n.type = kFldInt32;
    n.width = 4;
    return EmitAggregate(n, false, out);
  }
  if (args.empty()) return kTypeMismatch;
  const Operand& a = args[0];
  n.left = a;
  // By default the result keeps the argument's type, width, precision and
  // scale.
  n.type = a.type;
  n.width = a.width;
  n.precision = a.precision;
  n.scale = a.scale;
  switch (kind) {
    case kAggSum:
      if (!IsNumeric(a.type)) return kTypeMismatch;
      // Integer sums are kept as kFldFloat, so a sum over kFldInt16 is not bound to the range of
      // its field. Single and BCD arguments keep their own type.
      if (a.type != kFldSingle && !IsBcd(a.type)) n.type = kFldFloat;
      break;
    case kAggAvg:
      if (!IsNumeric(a.type) && !IsDateTime(a.type)) return kTypeMismatch;
      if (IsNumeric(a.type) && a.type != kFldSingle && !IsBcd(a.type)) n.type = kFldFloat;
      // An average of dates or times keeps the argument's type, and these two types get 8 more
      // bytes of state for the running sum.
      running_sum = a.type == kFldDate || a.type == kFldTime;
      break;
    // Only min and max get here, as both counts returned above.
    default:
      if (!Ordered(a.type)) return kTypeMismatch;
      break;
  }
  // Types may have changed above, so the copied width no longer has to fit and is taken from the
  // result type. Strings keep the argument's width, and BCD values also their precision and scale.
  if (!IsString(n.type) && !IsBcd(n.type)) {
    n.width = ResultWidth(n.type);
    n.precision = 0;
    n.scale = 0;
  }
  return EmitAggregate(n, running_sum, out);
}

}  // namespace tabulon::engine::expr
