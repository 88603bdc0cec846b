// ParseExpression: the syntax tree written as a compiled-expression block,
// with the constraint header for constraints and defaults.
#include "platform/expr/expression_text.h"

#include "tabulon/engine/type_words.h"
#include "platform/expr/expression_tree.h"
#include "platform/expr/field_lookup.h"
#include "platform/expr/syntax_tree.h"
#include "platform/nls/code_page.h"

namespace tabulon::expr {
namespace {

namespace eb = engine::expr_block;

// Being a double makes the day product in String a double one. An int32_t product would overflow
// from day 25 on, while the last day of year 9999 gives about 3.2e14, which a double still holds
// exactly.
constexpr double kMsPerDay = 86400000.0;

// Turns syntax nodes into nodes of tree_, operands first, because a builder needs the ids of the
// nodes it refers to. The syntax tree and the options are held by reference, so both must outlive
// the emitter. The order of nodes in the block is settled later, by Write.
class Emitter {
 public:
  Emitter(const SyntaxTree& syntax, const ExpressionTextOptions& options, uint32_t code_page)
      : syntax_(syntax), options_(options), code_page_(code_page) {}

  // Recursion is bounded by the parser's depth limit.
  ExpressionTree::NodeId Emit(uint32_t id) {
    const SyntaxNode& n = syntax_.nodes[id];
    switch (n.kind) {
      case SyntaxNode::kField: return tree_.Field(n.text);
      case SyntaxNode::kInteger: return Integer(n);
      case SyntaxNode::kReal: return tree_.Float(n.real);
      case SyntaxNode::kString: return String(n);
      case SyntaxNode::kBoolean: return tree_.Boolean(n.boolean);
      case SyntaxNode::kUnary: return tree_.Unary(n.op, Emit(n.children[0]));
      case SyntaxNode::kBinary: {
        // The id of the left operand is an index, so it stays good when emitting the right one
        // makes the node vector grow.
        const auto left = Emit(n.children[0]);
        return tree_.Binary(n.op, left, Emit(n.children[1]));
      }
      case SyntaxNode::kComparison: {
        const auto left = Emit(n.children[0]);
        const auto right = Emit(n.children[1]);
        CompareOptions compare;
        compare.case_insensitive = options_.case_insensitive;
        // Only equality takes the partial length. With a length of 5 and case respected, a = b
        // becomes a class-3 node while a < b stays a plain class-2 node.
        if (n.op == eb::kOpEqual) compare.partial_length = options_.partial_length;
        if (!compare.case_insensitive && compare.partial_length == 0) return tree_.Binary(n.op, left, right);
        return tree_.Compare(n.op, left, right, compare);
      }
      case SyntaxNode::kIn: {
        // The first child is the tested operand and the rest are the list: children {x, 1, 2}
        // become In(x, List(1, 2)).
        const auto left = Emit(n.children[0]);
        return tree_.In(left, tree_.List(EmitAll(std::span(n.children).subspan(1))));
      }
      case SyntaxNode::kFunction: return tree_.Function(n.text, EmitAll(n.children));
      case SyntaxNode::kNegate: {
        // Negation is written as a subtraction from zero, so -x becomes 0 - x. The zero is an i32
        // constant whatever the type of x.
        const auto zero = tree_.Int32(0);
        return tree_.Binary(eb::kOpSubtract, zero, Emit(n.children[0]));
      }
    }
    // Reached only for a kind without a case. As the root, kNone makes Write return an error; as
    // an operand it would be written as reference 0.
    return ExpressionTree::kNone;
  }

  ExpressionTree& tree() { return tree_; }

 private:
  std::vector<ExpressionTree::NodeId> EmitAll(std::span<const uint32_t> ids) {
    std::vector<ExpressionTree::NodeId> out;
    out.reserve(ids.size());
    for (uint32_t id : ids) out.push_back(Emit(id));
    return out;
  }

  // Picks the narrowest constant that holds the value: 2147483647 is an i32, 2147483648 an i64,
  // and 9223372036854775808 without a sign a float.
  ExpressionTree::NodeId Integer(const SyntaxNode& n) {
    // The magnitude is at most 2^63 when it still fits a signed type.
    const auto value = [&] {
      // The subtraction is unsigned, so it wraps instead of overflowing: a magnitude of 2^63 stays
      // 2^63 and converts to the smallest int64_t, which negating a signed value could not reach.
      return n.negative ? static_cast<int64_t>(0 - n.magnitude) : static_cast<int64_t>(n.magnitude);
    };
    // The negative range is one larger: -2147483648 fits 32 bits, +2147483648 does not.
    const bool fits32 = n.magnitude <= (n.negative ? 0x80000000ull : 0x7FFFFFFFull);
    const bool fits64 = n.magnitude <= (n.negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull);
    // Tested before fits32, so a small integer marked as_float is written as a float too.
    // Magnitudes above 2^53 may be rounded here.
    if (n.as_float || !fits64) {
      const double magnitude = static_cast<double>(n.magnitude);
      return tree_.Float(n.negative ? -magnitude : magnitude);
    }
    if (fits32) return tree_.Int32(static_cast<int32_t>(value()));
    return tree_.Int64(value());
  }

  // The type was already chosen in the syntax node; n.date is read only for the date and time
  // types, n.text only for the string ones.
  ExpressionTree::NodeId String(const SyntaxNode& n) {
    const DateTimeText& d = n.date;
    switch (n.type) {
      case engine::kFldWideString: return tree_.Utf16String(nls::Utf8ToUtf16(n.text));
      case engine::kFldDate: return tree_.Date(DayNumber(d.year, d.month, d.day));
      case engine::kFldTime: return tree_.Time(MillisecondsOfDay(d));
      case engine::kFldTimeStamp:
        // Day 2 at 01:00 gives 2 x 86,400,000 + 3,600,000 = 176,400,000.
        return tree_.DateTime(DayNumber(d.year, d.month, d.day) * kMsPerDay + MillisecondsOfDay(d));
      case engine::kFldDateTime:
      case engine::kFldDateTimeOffset: {
        // These two types keep the parts as separate fields instead of one number. Hours and
        // minutes of the offset share the sign, so -05:30 is stored as -5 and -30.
        SqlTimeStampValue stamp;
        stamp.year = static_cast<int16_t>(d.year);
        stamp.month = static_cast<uint16_t>(d.month);
        stamp.day = static_cast<uint16_t>(d.day);
        stamp.hour = static_cast<uint16_t>(d.hour);
        stamp.minute = static_cast<uint16_t>(d.minute);
        stamp.second = static_cast<uint16_t>(d.second);
        stamp.fraction = static_cast<uint32_t>(d.millisecond);
        stamp.offset_hour = static_cast<int16_t>(d.offset_hour);
        stamp.offset_minute = static_cast<int16_t>(d.offset_minute);
        return tree_.SqlTimeStamp(stamp, n.type == engine::kFldDateTimeOffset);
      }
      default: return tree_.AnsiString(ToCodePage(n.text));
    }
  }

  // Applied to string literals only; field and function names go into the tree with the bytes the
  // syntax node has.
  std::string ToCodePage(std::string_view utf8) const { return nls::Utf16ToAnsi(nls::Utf8ToUtf16(utf8), code_page_); }

  const SyntaxTree& syntax_;
  const ExpressionTextOptions& options_;
  uint32_t code_page_;
  ExpressionTree tree_;
};

// The error must not be empty, since ok() tests nothing else. The block stays empty.
ParseResult Failure(std::string error, size_t position) {
  ParseResult result;
  result.error = std::move(error);
  result.error_position = position;
  return result;
}

}  // namespace

ParseResult ParseExpression(std::string_view text, const ExpressionTextOptions& options,
                            std::span<const DSFLDDesc> fields) {
  if (options.kind != eb::kKindFilter && options.kind != eb::kKindConstraint && options.kind != eb::kKindDefault) {
    return Failure("unknown expression kind " + std::to_string(options.kind), 0);
  }
  SyntaxOptions syntax_options;
  std::optional<FieldMatch> target;
  // A filter ignores the field number, and 0 in a constraint means the whole record. For a
  // constraint the lookup only checks that the field exists.
  if (options.kind != eb::kKindFilter && options.field_number != 0) {
    target = FindFieldByNumber(fields, options.field_number);
    if (!target) return Failure("no field has number " + std::to_string(options.field_number), 0);
  }
  // The target goes to ParseSyntax, and the emitter adds no assign node of its own: it writes the
  // tree it is given.
  if (options.kind == eb::kKindDefault) {
    if (!target) return Failure("a default value needs the number of its field", 0);
    syntax_options.default_for = target->field;
    syntax_options.default_name = target->block_name;
  }
  const SyntaxTree syntax = ParseSyntax(text, fields, syntax_options);
  if (!syntax.error.empty()) return Failure(syntax.error, syntax.error_position);

  // Settled once, so that the literals and the header's message are in the same code page.
  const uint32_t code_page = options.code_page != 0 ? options.code_page : nls::SystemAnsiCodePage();
  Emitter emitter(syntax, options, code_page);
  const ExpressionTree::NodeId root = emitter.Emit(syntax.root);
  BlockResult tree_block = emitter.tree().Write(root);
  // An error of the whole block belongs to no one place: reported at 0.
  if (!tree_block.ok()) return Failure(tree_block.error, 0);

  ParseResult result;
  // A filter is the bare tree block; constraints and defaults get the header in front of it.
  if (options.kind == eb::kKindFilter) {
    result.block = std::move(tree_block.bytes);
    return result;
  }
  ConstraintHeader header;
  header.message = nls::Utf16ToAnsi(nls::Utf8ToUtf16(options.message), code_page);
  header.field_number = options.field_number;
  header.required = options.required ? 1 : 0;
  result.block = PrependConstraintHeader(header, tree_block.bytes);
  return result;
}

}  // namespace tabulon::expr
