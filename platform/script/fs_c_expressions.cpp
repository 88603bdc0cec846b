// The C-like front end's expressions: assignment (plain and compound),
// "?:", the binary operators by C precedence, unary and increment
// operators, literals and postfix chains (members, indexes, calls).
#include <array>
#include <optional>
#include <vector>

#include "platform/script/fs_c_parser.h"

namespace tabulon::fs::clike {

namespace {

// Builds expression trees by recursive descent over the parser's current token. ParseAssignment is
// the entry for a full expression and goes down through ParseConditional, the levels of
// ParseBinary and ParseUnary to ParsePrimary, whose result ParsePostfix wraps in members, indexes,
// calls and trailing increments. Parentheses and assigned values lead back up to ParseAssignment.
// Each method stops at the first token it cannot use and leaves it current for its caller. Nesting
// is counted in depth_, which the loops that grow a tree put back when their chain ends.
struct BinarySymbol {
  const char* symbol;
  TfsBinaryOp op;
};

// Binary operators from the loosest binding to the tightest; each level is
// left-associative.
constexpr int kLevels = 10;
// The index is the level ParseBinary is given: 0 is "||" and 9 is "*", "/" and "%". The row order
// alone sets the precedence, so a row moved here changes how scripts are read. In "1 + 2 * 3"
// level 8 takes the "+", and its right operand, read at level 9, is the whole "2 * 3".
const std::array<std::vector<BinarySymbol>, kLevels>& BinaryLevels() {
  static const std::array<std::vector<BinarySymbol>, kLevels> levels = {{
      {{"||", TfsBinaryOp::OrElse}},
      {{"&&", TfsBinaryOp::AndAlso}},
      {{"|", TfsBinaryOp::Or}},
      {{"^", TfsBinaryOp::Xor}},
      {{"&", TfsBinaryOp::And}},
      {{"==", TfsBinaryOp::Equal}, {"!=", TfsBinaryOp::NotEqual}},
      {{"<", TfsBinaryOp::Less},
       {"<=", TfsBinaryOp::LessEqual},
       {">", TfsBinaryOp::Greater},
       {">=", TfsBinaryOp::GreaterEqual}},
      {{"<<", TfsBinaryOp::Shl}, {">>", TfsBinaryOp::Shr}},
      {{"+", TfsBinaryOp::Add}, {"-", TfsBinaryOp::Subtract}},
      {{"*", TfsBinaryOp::Multiply}, {"/", TfsBinaryOp::Divide}, {"%", TfsBinaryOp::Mod}},
  }};
  return levels;
}

// An empty operator marks plain "="; the others name the operation that a compound assignment
// combines with the old value.
constexpr std::array<std::pair<const char*, std::optional<TfsBinaryOp>>, 5> kAssignments = {{
    {"=", std::nullopt},
    {"+=", TfsBinaryOp::Add},
    {"-=", TfsBinaryOp::Subtract},
    {"*=", TfsBinaryOp::Multiply},
    {"/=", TfsBinaryOp::Divide},
}};

// Looks only at the outermost node, so "a.b[1]" passes while "5" or "f()" does not. What a name
// refers to is not known at this stage.
bool Assignable(const TfsExpr& expr) {
  return expr.kind == TfsExprKind::Name || expr.kind == TfsExprKind::Member || expr.kind == TfsExprKind::Index;
}

}  // namespace

// The text must hold one expression and at most one ";" after it: "a + b;" is accepted, "a + b c"
// fails at "c".
TfsExprPtr TfsCParser::ParseWholeExpression() {
  TfsExprPtr expr = ParseAssignment();
  (void)TakeSymbol(";");
  if (!AtEnd()) FailUnexpected();
  return expr;
}

// The left side is read as an ordinary expression first, since only the token after it tells
// whether it is a target.
TfsExprPtr TfsCParser::ParseAssignment() {
  Nested nested(this);
  TfsExprPtr target = ParseConditional();
  for (const auto& [symbol, op] : kAssignments) {
    if (!IsSymbol(symbol)) continue;
    if (!Assignable(*target)) Fail(QStringLiteral("Left side cannot be assigned to"));
    const TfsSourcePos pos = current_.pos;
    Take();
    TfsExprPtr value = ParseAssignment();  // right-associative: a = b = c
    return std::make_unique<TfsAssignExpr>(std::move(target), std::move(value), op, pos);
  }
  return target;
}

// The else part is read by this same method, so "a ? b : c ? d : e" groups as "a ? b : (c ? d :
// e)". It takes no assignment: in "a ? b : c = d" the "=" is left to ParseAssignment, which
// refuses the conditional as a target.
TfsExprPtr TfsCParser::ParseConditional() {
  TfsExprPtr condition = ParseBinary(0);
  if (!IsSymbol("?")) return condition;
  Nested nested(this);
  const TfsSourcePos pos = current_.pos;
  Take();
  TfsExprPtr then_value = ParseAssignment();
  ExpectSymbol(":");
  TfsExprPtr else_value = ParseConditional();
  return std::make_unique<TfsConditionalExpr>(std::move(condition), std::move(then_value), std::move(else_value), pos);
}

TfsExprPtr TfsCParser::ParseBinary(int level) {
  if (level >= kLevels) return ParseUnary();
  const int saved_depth = depth_;
  TfsExprPtr left = ParseBinary(level + 1);
  for (;;) {
    std::optional<TfsBinaryOp> op;
    for (const BinarySymbol& entry : BinaryLevels()[static_cast<size_t>(level)]) {
      // The symbols within one level differ, so at most one entry matches the current token.
      if (IsSymbol(entry.symbol)) op = entry.op;
    }
    if (!op) break;
    Enter();  // the chain grows one level deeper
    const TfsSourcePos pos = current_.pos;
    Take();
    // Reading the right operand one level tighter makes the chain left-associative: "8 - 3 - 2"
    // becomes (8 - 3) - 2, where the same level would give 8 - (3 - 2).
    TfsExprPtr right = ParseBinary(level + 1);
    left = std::make_unique<TfsBinaryExpr>(*op, std::move(left), std::move(right), pos);
  }
  // The chain is complete, so its levels are given back; otherwise separate expressions side by
  // side would add up as if nested.
  depth_ = saved_depth;
  return left;
}

TfsExprPtr TfsCParser::ParseUnary() {
  const TfsSourcePos pos = current_.pos;
  if (IsSymbol("++") || IsSymbol("--")) {
    Nested nested(this);
    const bool increment = IsSymbol("++");
    Take();
    // The operand includes its postfix chain, so "++a.b" increments the member. "++a++" fails
    // below, because its operand is already an increment.
    TfsExprPtr target = ParseUnary();
    if (!Assignable(*target)) Fail(QStringLiteral("Left side cannot be assigned to"));
    return std::make_unique<TfsIncDecExpr>(std::move(target), increment, true, pos);
  }
  if (IsSymbol("!")) {
    // Logical whatever the operand: "!x" is "x ? false : true", so "!5" is
    // false as "if (5)" takes its then branch (Not alone would give ~5).
    Nested nested(this);
    Take();
    TfsExprPtr operand = ParseUnary();
    return std::make_unique<TfsConditionalExpr>(std::move(operand),
                                                std::make_unique<TfsLiteralExpr>(TfsValue(false), pos),
                                                std::make_unique<TfsLiteralExpr>(TfsValue(true), pos), pos);
  }
  std::optional<TfsUnaryOp> unary;
  if (IsSymbol("~")) {
    unary = TfsUnaryOp::Not;
  } else if (IsSymbol("-")) {
    unary = TfsUnaryOp::Negate;
  } else if (IsSymbol("+")) {
    unary = TfsUnaryOp::Plus;
  }
  if (!unary) return ParsePostfix(ParsePrimary());
  Nested nested(this);
  Take();
  // The minus is already taken here, so the helper sees the token after it. When it returns null,
  // the operand is read and negated in the usual way.
  if (*unary == TfsUnaryOp::Negate) {
    if (TfsExprPtr limit = TakeNegatedIntegerLimit(pos)) return limit;
  }
  return std::make_unique<TfsUnaryExpr>(*unary, ParseUnary(), pos);
}

TfsExprPtr TfsCParser::ParsePrimary() {
  const TfsSourcePos pos = current_.pos;
  if (TfsExprPtr literal = TakeLiteral()) return literal;
  switch (current_.kind) {
    case TfsTokenKind::End: Fail(QStringLiteral("Unexpected end of text"));
    case TfsTokenKind::Identifier: {
      // Both stand for the empty object reference.
      if (IsWord("nil") || IsWord("null")) {
        Take();
        return std::make_unique<TfsLiteralExpr>(TfsValue::MakeObject(0), pos);
      }
      // Without this test a word such as "while" in an operand's place would not get the message
      // about a missing expression.
      if (IsReserved()) Fail(QStringLiteral("Expression expected"));
      return std::make_unique<TfsNameExpr>(ExpectIdentifier(), pos);
    }
    case TfsTokenKind::Symbol:
      if (TakeSymbol("(")) {
        // Parentheses leave no node of their own, so "(a) = 1" still has a plain name on its left.
        TfsExprPtr inner = ParseAssignment();
        ExpectSymbol(")");
        return inner;
      }
      break;
    default: break;  // numbers and strings are literals, taken above
  }
  Fail(QStringLiteral("Expression expected"));
}

// Each turn makes the expression so far the child of a new node, so "a.b[1](2)" ends as a call on
// an index on a member.
TfsExprPtr TfsCParser::ParsePostfix(TfsExprPtr expr) {
  const int saved_depth = depth_;
  for (;;) {
    if (IsSymbol(".")) {
      // Members may be named like reserved words ("list.Delete", "x.Default").
      expr = TakeMember(std::move(expr), TMemberOptions{.reserved_words = true});
    } else if (IsSymbol("[")) {
      expr = TakeIndex(std::move(expr));
    } else if (IsSymbol("(")) {
      expr = TakeCall(std::move(expr));
    } else if (IsSymbol("++") || IsSymbol("--")) {
      const TfsSourcePos pos = current_.pos;
      if (!Assignable(*expr)) Fail(QStringLiteral("Left side cannot be assigned to"));
      Enter();
      const bool increment = IsSymbol("++");
      Take();
      // The false marks the postfix form; ParseUnary passes true for the prefix form.
      expr = std::make_unique<TfsIncDecExpr>(std::move(expr), increment, false, pos);
    } else {
      break;
    }
  }
  depth_ = saved_depth;
  return expr;
}

}  // namespace tabulon::fs::clike
