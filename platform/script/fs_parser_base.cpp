// The parsers' shared part: tokens, errors, literals and lists.
#include "platform/script/fs_parser_base.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

namespace tabulon::fs {

// Moves the token cursor the script parsers share and builds the tree nodes they have in common.
// Taking a token uses up the one Peek stored, or else asks the derived parser's ReadToken, so
// lookahead neither loses nor repeats a token. Tests that do not match leave the current token in
// place, which lets a caller try the next alternative or raise an error at that very spot. Lists
// and designators call back into the language through ParseArgument and ParsePostfix.
void TfsParserBase::Take() {
  if (next_) {
    current_ = std::move(*next_);
    // Moving the token out leaves the optional still set; without the reset the next Take would
    // hand out the emptied token.
    next_.reset();
  } else {
    current_ = ReadToken();
  }
}

const TfsToken& TfsParserBase::Peek() {
  // A repeated Peek returns the stored token without reading on. The reference holds only until
  // the next Take, which clears the slot.
  if (!next_) next_ = ReadToken();
  return *next_;
}

bool TfsParserBase::TakeWord(const char* word) {
  if (!IsWord(word)) return false;
  Take();
  return true;
}

bool TfsParserBase::TakeSymbol(const char* symbol) {
  if (!IsSymbol(symbol)) return false;
  Take();
  return true;
}

void TfsParserBase::ExpectWord(const char* word) {
  if (!TakeWord(word)) FailExpected(word);
}

void TfsParserBase::ExpectSymbol(const char* symbol) {
  if (!TakeSymbol(symbol)) FailExpected(symbol);
}

QString TfsParserBase::ExpectIdentifier() {
  if (!IsName(current_)) Fail(QStringLiteral("Identifier expected"));
  // The text is copied out first, because Take overwrites current_.
  QString name = current_.text;
  Take();
  return name;
}

void TfsParserBase::FailExpected(const char* what) const {
  if (style_.expected_names_end_of_text && AtEnd()) {
    Fail(QStringLiteral("'%1' expected at end of text").arg(QLatin1StringView(what)));
  }
  Fail(QStringLiteral("'%1' expected").arg(QLatin1StringView(what)));
}

void TfsParserBase::FailUnexpected() const {
  // Fail does not return, so these cases cannot fall through. Identifiers and symbols leave the
  // switch to be quoted by their text.
  switch (current_.kind) {
    case TfsTokenKind::End: Fail(QStringLiteral("Unexpected end of text"));
    case TfsTokenKind::Integer:
    case TfsTokenKind::Float: Fail(QStringLiteral("Unexpected number"));
    case TfsTokenKind::String: Fail(QStringLiteral("Unexpected string"));
    case TfsTokenKind::Identifier:
    case TfsTokenKind::Symbol: break;
  }
  Fail(QStringLiteral("Unexpected '%1'").arg(current_.text));
}

TfsExprPtr TfsParserBase::TakeLiteral() {
  TfsValue value;
  switch (current_.kind) {
    case TfsTokenKind::Integer: value = TfsValue(current_.integer); break;
    case TfsTokenKind::Float: value = TfsValue(current_.real); break;
    case TfsTokenKind::String: value = TfsValue(current_.text); break;
    case TfsTokenKind::Identifier:
      // True and False arrive as identifiers; any other identifier is left untaken for the caller.
      if (!IsWord("true") && !IsWord("false")) return nullptr;
      value = TfsValue(IsWord("true"));
      break;
    case TfsTokenKind::End:
    case TfsTokenKind::Symbol: return nullptr;
  }
  auto literal = std::make_unique<TfsLiteralExpr>(std::move(value), current_.pos);
  Take();
  return literal;
}

TfsExprPtr TfsParserBase::TakeNegatedIntegerLimit(TfsSourcePos pos) {
  // The digits are one above the largest 64-bit integer, 9223372036854775807, so the token is
  // looked for as a Float. The text must match exactly: with ".0" added it stays an ordinary
  // number. The literal returned already carries the sign, so the caller must not negate it again.
  if (current_.kind != TfsTokenKind::Float || current_.text != QLatin1StringView("9223372036854775808")) return nullptr;
  Take();
  return std::make_unique<TfsLiteralExpr>(TfsValue(std::numeric_limits<int64_t>::min()), pos);
}

std::vector<TfsExprPtr> TfsParserBase::ParseList(const char* close) {
  std::vector<TfsExprPtr> items;
  // Only an immediate close gives an empty list. After a "," another argument is parsed, so in
  // "(1, 2)" the loop runs twice and then requires the ")".
  if (TakeSymbol(close)) return items;
  do {
    items.push_back(ParseArgument());
  } while (TakeSymbol(","));
  ExpectSymbol(close);
  return items;
}

TfsExprPtr TfsParserBase::TakeMember(TfsExprPtr object, TMemberOptions options) {
  Enter();
  Take();
  // Errors about a member point at its name, not at the dot.
  const TfsSourcePos name_pos = current_.pos;
  QString name;
  if (options.reserved_words) {
    if (current_.kind != TfsTokenKind::Identifier) Fail(QStringLiteral("Identifier expected"));
    name = current_.text;
    Take();
  } else {
    name = ExpectIdentifier();
  }
  return std::make_unique<TfsMemberExpr>(std::move(object), std::move(name), name_pos);
}

TfsExprPtr TfsParserBase::TakeIndex(TfsExprPtr object) {
  const TfsSourcePos pos = current_.pos;
  Enter();
  Take();
  // ParseList would accept "[]" as an empty list, so the missing index is caught here.
  if (IsSymbol("]")) Fail(QStringLiteral("Expression expected"));
  return std::make_unique<TfsIndexExpr>(std::move(object), ParseList("]"), pos);
}

TfsExprPtr TfsParserBase::TakeCall(TfsExprPtr callee) {
  // Checked while "(" is still current, so f(1)(2) fails at the second bracket, where the callee
  // is already a call.
  if (callee->kind != TfsExprKind::Name && callee->kind != TfsExprKind::Member) {
    Fail(QStringLiteral("Only a routine or method can be called"));
  }
  Enter();
  Take();
  const TfsSourcePos call_pos = callee->pos;
  return std::make_unique<TfsCallExpr>(std::move(callee), ParseList(")"), call_pos);
}

TfsExprPtr TfsParserBase::ParseDesignator() {
  const TfsSourcePos pos = current_.pos;
  return ParsePostfix(std::make_unique<TfsNameExpr>(ExpectIdentifier(), pos));
}

TfsStmtPtr TfsParserBase::ParseDesignatorStatement(const char* assign_symbol) {
  const TfsSourcePos pos = current_.pos;
  // Tested before ParseDesignator, whose own error would be "Identifier expected".
  if (!IsName(current_)) {
    if (AtEnd()) Fail(QStringLiteral("Unexpected end of text"));
    Fail(QStringLiteral("Statement expected"));
  }
  TfsExprPtr target = ParseDesignator();
  if (IsSymbol(assign_symbol)) {
    const TfsSourcePos assign_pos = current_.pos;
    // Raised before the symbol is taken, so the error for f(1) := 2 points at the assignment
    // symbol.
    if (target->kind == TfsExprKind::Call) Fail(QStringLiteral("Left side cannot be assigned to"));
    Take();
    auto assign = std::make_unique<TfsAssignExpr>(std::move(target), ParseArgument(), std::nullopt, assign_pos);
    return std::make_unique<TfsExprStmt>(std::move(assign), pos);
  }
  // A bare "Stop" gets the same tree as "Stop()": a call with no arguments.
  if (target->kind != TfsExprKind::Call) {
    const TfsSourcePos call_pos = target->pos;
    target = std::make_unique<TfsCallExpr>(std::move(target), std::vector<TfsExprPtr>{}, call_pos);
  }
  return std::make_unique<TfsExprStmt>(std::move(target), pos);
}

}  // namespace tabulon::fs
