// The Pascal-like front end's expressions: Pascal precedence (unary; "*"
// "/" div mod and shl shr; "+" "-" or xor; comparisons), literals, array
// literals and designators (names, members, indexes and calls, chained).
#include <array>
#include <optional>

#include "platform/script/fs_pascal_parser.h"

namespace tabulon::fs::pascal {

// Turns Pascal expression text into a tree by recursive descent, one method for each precedence
// level. ParseExpression takes a comparison, ParseSimpleExpression the adding operators, ParseTerm
// the multiplying ones, and ParseFactor signs, literals, brackets and names. The lower a method
// sits, the tighter its operators bind, so 1 + 2 * 3 multiplies first. Parentheses lead back to
// the top level, and ParsePostfix attaches members, indexes and calls. This entry also requires
// that no token is left over.
TfsExprPtr TfsPascalParser::ParseWholeExpression() {
  TfsExprPtr expr = ParseExpression();
  if (!AtEnd()) FailUnexpected();
  return expr;
}

TfsExprPtr TfsPascalParser::ParseExpression() {
  Nested nested(this);
  TfsExprPtr left = ParseSimpleExpression();
  static constexpr std::array<std::pair<const char*, TfsBinaryOp>, 6> kRelations = {{
      {"=", TfsBinaryOp::Equal},
      {"<>", TfsBinaryOp::NotEqual},
      {"<", TfsBinaryOp::Less},
      {"<=", TfsBinaryOp::LessEqual},
      {">", TfsBinaryOp::Greater},
      {">=", TfsBinaryOp::GreaterEqual},
  }};
  // At most one comparison is taken. In a = b = c the second "=" stays current for the caller to
  // deal with; (a = b) = c needs its parentheses. Since "and" binds tighter, a < b and c < d reads
  // b and c as one operand.
  for (const auto& [symbol, op] : kRelations) {
    if (IsSymbol(symbol)) {
      const TfsSourcePos pos = current_.pos;
      Take();
      TfsExprPtr right = ParseSimpleExpression();
      return std::make_unique<TfsBinaryExpr>(op, std::move(left), std::move(right), pos);
    }
  }
  return left;
}

TfsExprPtr TfsPascalParser::ParseSimpleExpression() {
  const int saved_depth = depth_;
  TfsExprPtr left = ParseTerm();
  // The tree so far becomes the left operand each time, so 8 - 3 - 2 is (8 - 3) - 2 = 3.
  for (;;) {
    TfsBinaryOp op;
    if (IsSymbol("+")) {
      op = TfsBinaryOp::Add;
    } else if (IsSymbol("-")) {
      op = TfsBinaryOp::Subtract;
    } else if (IsWord("or")) {
      op = TfsBinaryOp::Or;
    } else if (IsWord("xor")) {
      op = TfsBinaryOp::Xor;
    } else {
      break;
    }
    Enter();  // the chain grows one level deeper
    const TfsSourcePos pos = current_.pos;
    Take();
    TfsExprPtr right = ParseTerm();
    left = std::make_unique<TfsBinaryExpr>(op, std::move(left), std::move(right), pos);
  }
  // A finished chain gives its levels back. Two sums of 300 terms side by side in a list therefore
  // each stay under the limit of 500, though together they would pass it.
  depth_ = saved_depth;
  return left;
}

TfsExprPtr TfsPascalParser::ParseTerm() {
  const int saved_depth = depth_;
  TfsExprPtr left = ParseFactor();
  // These operators share one level and group from the left: 2 * 3 mod 4 is 6 mod 4 = 2, not 2 * 3
  // = 6.
  for (;;) {
    TfsBinaryOp op;
    if (IsSymbol("*")) {
      op = TfsBinaryOp::Multiply;
    } else if (IsSymbol("/")) {
      op = TfsBinaryOp::Divide;
    } else if (IsWord("div")) {
      op = TfsBinaryOp::IntDiv;
    } else if (IsWord("mod")) {
      op = TfsBinaryOp::Mod;
    } else if (IsWord("and")) {
      op = TfsBinaryOp::And;
    } else if (IsWord("shl")) {
      op = TfsBinaryOp::Shl;
    } else if (IsWord("shr")) {
      op = TfsBinaryOp::Shr;
    } else {
      break;
    }
    Enter();
    const TfsSourcePos pos = current_.pos;
    Take();
    TfsExprPtr right = ParseFactor();
    left = std::make_unique<TfsBinaryExpr>(op, std::move(left), std::move(right), pos);
  }
  depth_ = saved_depth;
  return left;
}

TfsExprPtr TfsPascalParser::ParseFactor() {
  const TfsSourcePos pos = current_.pos;
  std::optional<TfsUnaryOp> unary;
  // A unary operator covers just the next factor, so not a = b means (not a) = b.
  if (IsWord("not")) {
    unary = TfsUnaryOp::Not;
  } else if (IsSymbol("-")) {
    unary = TfsUnaryOp::Negate;
  } else if (IsSymbol("+")) {
    unary = TfsUnaryOp::Plus;
  }
  if (unary) {
    // ParseFactor calls itself directly here, so a long run of signs must be counted without
    // passing through ParseExpression.
    Nested nested(this);
    Take();
    if (*unary == TfsUnaryOp::Negate) {
      // Must come before ParseFactor, which would take the digits as a Float and lose the exact
      // integer.
      if (TfsExprPtr limit = TakeNegatedIntegerLimit(pos)) return limit;
    }
    return std::make_unique<TfsUnaryExpr>(*unary, ParseFactor(), pos);
  }
  if (TfsExprPtr literal = TakeLiteral()) return literal;
  switch (current_.kind) {
    case TfsTokenKind::End: Fail(QStringLiteral("Unexpected end of text"));
    case TfsTokenKind::Identifier:
      if (IsWord("nil")) {
        Take();
        return std::make_unique<TfsLiteralExpr>(TfsValue::MakeObject(0), pos);
      }
      // Without this test a reserved word would get ParseDesignator's "Identifier expected".
      if (IsReserved()) Fail(QStringLiteral("Expression expected"));
      return ParseDesignator();
    case TfsTokenKind::Symbol:
      if (TakeSymbol("(")) {
        TfsExprPtr inner = ParseExpression();
        ExpectSymbol(")");
        // Parentheses add no node of their own, and what follows them still applies, as in (a).b.
        return ParsePostfix(std::move(inner));
      }
      // A "[" that starts a factor is an array, which may be empty; after a designator it is an
      // index.
      if (TakeSymbol("[")) return std::make_unique<TfsArrayLiteralExpr>(ParseList("]"), pos);
      break;
    default: break;  // numbers and strings are literals, taken above
  }
  Fail(QStringLiteral("Expression expected"));
}

TfsExprPtr TfsPascalParser::ParsePostfix(TfsExprPtr expr) {
  const int saved_depth = depth_;
  for (;;) {
    if (IsSymbol(".")) {
      expr = TakeMember(std::move(expr), TMemberOptions{});
    } else if (IsSymbol("[")) {
      expr = TakeIndex(std::move(expr));
    } else if (IsSymbol("(")) {
      expr = TakeCall(std::move(expr));
    } else {
      break;
    }
  }
  // The parts raise the depth without lowering it, so it is put back here once the chain ends.
  depth_ = saved_depth;
  return expr;
}

}  // namespace tabulon::fs::pascal
