// The Pascal-like front end's expressions: Pascal precedence (unary; "*"
// "/" div mod and shl shr; "+" "-" or xor; comparisons), literals, array
// literals and designators (names, members, indexes and calls, chained).
#include <array>
#include <limits>
#include <optional>

#include "platform/script/fs_pascal_parser.h"

namespace tabulon::fs::pascal {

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
  depth_ = saved_depth;
  return left;
}

TfsExprPtr TfsPascalParser::ParseTerm() {
  const int saved_depth = depth_;
  TfsExprPtr left = ParseFactor();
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
  if (IsWord("not")) {
    unary = TfsUnaryOp::Not;
  } else if (IsSymbol("-")) {
    unary = TfsUnaryOp::Negate;
  } else if (IsSymbol("+")) {
    unary = TfsUnaryOp::Plus;
  }
  if (unary) {
    Nested nested(this);
    Take();
    // The one integer whose digits alone do not fit 64 bits: its negation does.
    if (*unary == TfsUnaryOp::Negate && current_.kind == TfsTokenKind::Float &&
        current_.text == QLatin1StringView("9223372036854775808")) {
      Take();
      return std::make_unique<TfsLiteralExpr>(TfsValue(std::numeric_limits<int64_t>::min()), pos);
    }
    return std::make_unique<TfsUnaryExpr>(*unary, ParseFactor(), pos);
  }
  switch (current_.kind) {
    case TfsTokenKind::Integer: {
      auto literal = std::make_unique<TfsLiteralExpr>(TfsValue(current_.integer), pos);
      Take();
      return literal;
    }
    case TfsTokenKind::Float: {
      auto literal = std::make_unique<TfsLiteralExpr>(TfsValue(current_.real), pos);
      Take();
      return literal;
    }
    case TfsTokenKind::String: {
      auto literal = std::make_unique<TfsLiteralExpr>(TfsValue(current_.text), pos);
      Take();
      return literal;
    }
    case TfsTokenKind::End: Fail(QStringLiteral("Unexpected end of text"));
    case TfsTokenKind::Identifier:
      if (IsWord("true") || IsWord("false")) {
        auto literal = std::make_unique<TfsLiteralExpr>(TfsValue(IsWord("true")), pos);
        Take();
        return literal;
      }
      if (IsWord("nil")) {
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
      if (TakeSymbol("[")) return std::make_unique<TfsArrayLiteralExpr>(ParseArguments("]"), pos);
      break;
  }
  Fail(QStringLiteral("Expression expected"));
}

TfsExprPtr TfsPascalParser::ParseDesignator() {
  const TfsSourcePos pos = current_.pos;
  return ParsePostfix(std::make_unique<TfsNameExpr>(ExpectIdentifier(), pos));
}

TfsExprPtr TfsPascalParser::ParsePostfix(TfsExprPtr expr) {
  const int saved_depth = depth_;
  for (;;) {
    const TfsSourcePos pos = current_.pos;
    if (IsSymbol(".")) {
      Enter();
      Take();
      const TfsSourcePos name_pos = current_.pos;
      expr = std::make_unique<TfsMemberExpr>(std::move(expr), ExpectIdentifier(), name_pos);
    } else if (IsSymbol("[")) {
      Enter();
      Take();
      if (IsSymbol("]")) Fail(QStringLiteral("Expression expected"));
      expr = std::make_unique<TfsIndexExpr>(std::move(expr), ParseArguments("]"), pos);
    } else if (IsSymbol("(")) {
      if (expr->kind != TfsExprKind::Name && expr->kind != TfsExprKind::Member) {
        Fail(QStringLiteral("Only a routine or method can be called"));
      }
      Enter();
      Take();
      const TfsSourcePos call_pos = expr->pos;
      expr = std::make_unique<TfsCallExpr>(std::move(expr), ParseArguments(")"), call_pos);
    } else {
      break;
    }
  }
  depth_ = saved_depth;
  return expr;
}

std::vector<TfsExprPtr> TfsPascalParser::ParseArguments(const char* close) {
  std::vector<TfsExprPtr> args;
  if (TakeSymbol(close)) return args;
  do {
    args.push_back(ParseExpression());
  } while (TakeSymbol(","));
  ExpectSymbol(close);
  return args;
}

}  // namespace tabulon::fs::pascal
