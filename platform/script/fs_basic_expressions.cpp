// The Basic-like front end's expressions: Basic precedence (from the
// loosest: Xor, Or, And, Not, comparisons, "&", "+" "-", Mod, "\", "*" "/",
// unary "-" "+"), literals and designators (names, members and calls,
// chained). "&" joins its operands as text through the library's VarToStr.
#include <array>
#include <optional>

#include "platform/script/fs_basic_parser.h"

namespace tabulon::fs::basic {

namespace {

struct Operator {
  const char* token;  // a symbol or a word
  bool word;
  TfsBinaryOp op;
};

// The binary operator levels, loosest first; Not stands between levels 2
// and 3, unary minus and plus below the last.
constexpr int kNotLevel = 3;
constexpr int kJoinLevel = 4;
constexpr int kLevels = 9;
const std::array<std::vector<Operator>, kLevels> kOperators = {{
    {{"xor", true, TfsBinaryOp::Xor}},
    {{"or", true, TfsBinaryOp::Or}},
    {{"and", true, TfsBinaryOp::And}},
    {{"=", false, TfsBinaryOp::Equal},
     {"<>", false, TfsBinaryOp::NotEqual},
     {"<=", false, TfsBinaryOp::LessEqual},
     {">=", false, TfsBinaryOp::GreaterEqual},
     {"<", false, TfsBinaryOp::Less},
     {">", false, TfsBinaryOp::Greater}},
    {{"&", false, TfsBinaryOp::Add}},
    {{"+", false, TfsBinaryOp::Add}, {"-", false, TfsBinaryOp::Subtract}},
    {{"mod", true, TfsBinaryOp::Mod}},
    {{"\\", false, TfsBinaryOp::IntDiv}},
    {{"*", false, TfsBinaryOp::Multiply}, {"/", false, TfsBinaryOp::Divide}},
}};

// An operand of "&" as text: a call of the library's VarToStr, unless it
// is a string literal already.
TfsExprPtr AsText(TfsExprPtr expr) {
  if (expr->kind == TfsExprKind::Literal && static_cast<TfsLiteralExpr&>(*expr).value.IsString()) return expr;
  const TfsSourcePos pos = expr->pos;
  std::vector<TfsExprPtr> args;
  args.push_back(std::move(expr));
  return std::make_unique<TfsCallExpr>(std::make_unique<TfsNameExpr>(QStringLiteral("VarToStr"), pos), std::move(args),
                                       pos);
}

}  // namespace

TfsExprPtr TfsBasicParser::ParseWholeExpression() {
  SkipSeparators();
  TfsExprPtr expr = ParseExpression();
  SkipSeparators();
  if (!AtEnd()) Fail(QStringLiteral("Unexpected '%1'").arg(current_.text));
  return expr;
}

TfsExprPtr TfsBasicParser::ParseExpression() {
  Nested nested(this);
  return ParseBinaryLevel(0);
}

// Operators of `level` and tighter, left to right: each right side takes
// only tighter operators. Recursion follows the operators written, not the
// levels, so a parenthesis costs a few native frames only.
TfsExprPtr TfsBasicParser::ParseBinaryLevel(int level) {
  const int saved_depth = depth_;
  TfsExprPtr left = level <= kNotLevel && IsWord("not") ? ParseNot() : ParseUnary();
  bool left_is_text = false;  // a join's result needs no second conversion
  for (;;) {
    const Operator* found = nullptr;
    int found_level = level;
    for (; found == nullptr && found_level < kLevels; ++found_level) {
      for (const Operator& candidate : kOperators[static_cast<size_t>(found_level)]) {
        if (candidate.word ? IsWord(candidate.token) : IsSymbol(candidate.token)) {
          found = &candidate;
          break;
        }
      }
    }
    if (found == nullptr) break;
    // found_level is one past the operator's level: its right side's.
    Enter();  // the chain grows one level deeper
    const TfsSourcePos pos = current_.pos;
    Take();
    TfsExprPtr right = ParseBinaryLevel(found_level);
    const bool join = found_level - 1 == kJoinLevel;
    if (join) {
      if (!left_is_text) left = AsText(std::move(left));
      right = AsText(std::move(right));
    }
    left_is_text = join;
    left = std::make_unique<TfsBinaryExpr>(found->op, std::move(left), std::move(right), pos);
  }
  depth_ = saved_depth;
  return left;
}

TfsExprPtr TfsBasicParser::ParseNot() {
  Nested nested(this);
  const TfsSourcePos pos = current_.pos;
  Take();  // not
  return std::make_unique<TfsUnaryExpr>(TfsUnaryOp::Not, ParseBinaryLevel(kNotLevel), pos);
}

TfsExprPtr TfsBasicParser::ParseUnary() {
  const TfsSourcePos pos = current_.pos;
  std::optional<TfsUnaryOp> unary;
  if (IsSymbol("-")) {
    unary = TfsUnaryOp::Negate;
  } else if (IsSymbol("+")) {
    unary = TfsUnaryOp::Plus;
  }
  if (!unary) return ParseFactor();
  Nested nested(this);
  Take();
  return std::make_unique<TfsUnaryExpr>(*unary, ParseUnary(), pos);
}

TfsExprPtr TfsBasicParser::ParseFactor() {
  const TfsSourcePos pos = current_.pos;
  if (TfsExprPtr literal = TakeLiteral()) return literal;
  switch (current_.kind) {
    case TfsTokenKind::End: Fail(QStringLiteral("Unexpected end of text"));
    case TfsTokenKind::Identifier:
      if (IsWord("nothing")) {
        Take();
        return std::make_unique<TfsLiteralExpr>(TfsValue::MakeObject(0), pos);
      }
      if (IsReserved()) Fail(QStringLiteral("Expression expected"));
      return ParseDesignator();
    case TfsTokenKind::Symbol:
      if (TakeSymbol("(")) {
        TfsExprPtr inner = ParseExpression();
        ExpectSymbol(")");
        return ParsePostfix(std::move(inner));
      }
      break;
    default: break;  // numbers and strings are literals, taken above
  }
  Fail(QStringLiteral("Expression expected"));
}

TfsExprPtr TfsBasicParser::ParsePostfix(TfsExprPtr expr) {
  const int saved_depth = depth_;
  for (;;) {
    if (IsSymbol(".")) {
      // After "." any word names a member, reserved or not (list.Text, x.End).
      expr = TakeMember(std::move(expr), TMemberOptions{.reserved_words = true});
    } else if (IsSymbol("(")) {
      expr = TakeCall(std::move(expr));
    } else {
      break;
    }
  }
  depth_ = saved_depth;
  return expr;
}

}  // namespace tabulon::fs::basic
