// What the script languages' recursive-descent parsers share: the current
// token with one more read only when asked for, word and symbol tests, the
// "expected" errors, the nesting guard, literals, bracketed lists and
// designators (names with members, indexes and calls).
// Internal to the script library; not thread-safe, one parser per text.
#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/script/fs_lexer.h"
#include "platform/script/fs_tree.h"

namespace tabulon::fs {

// Nesting of statements and expressions (a chain of operators counts as
// deep as it is long), so hostile text cannot exhaust the stack in a parser
// or in the runtime that walks the tree.
inline constexpr int kMaxParseDepth = 500;

class TfsParserBase {
 public:
  virtual ~TfsParserBase() = default;
  TfsParserBase(const TfsParserBase&) = delete;
  TfsParserBase& operator=(const TfsParserBase&) = delete;

 protected:
  struct TStyle {
    // "'X' expected at end of text" when the text ended there.
    bool expected_names_end_of_text = false;
  };
  explicit TfsParserBase(TStyle style) : style_(style) {}

  // The language's next token, and whether a token is one of its reserved
  // words.
  [[nodiscard]] virtual TfsToken ReadToken() = 0;
  [[nodiscard]] virtual bool IsReservedToken(const TfsToken& token) const = 0;

  // Reads the first token; a derived constructor calls it once its lexer
  // is made.
  void Start() { current_ = ReadToken(); }
  void Take();
  // The token after the current one, read only when asked for, so an error
  // in it is not raised before an error at the current token.
  [[nodiscard]] const TfsToken& Peek();

  [[nodiscard]] bool AtEnd() const { return current_.kind == TfsTokenKind::End; }
  [[nodiscard]] bool IsWord(const char* word) const { return current_.IsWord(QLatin1StringView(word)); }
  [[nodiscard]] bool IsSymbol(const char* symbol) const { return current_.IsSymbol(QLatin1StringView(symbol)); }
  [[nodiscard]] bool IsReserved() const { return IsReservedToken(current_); }
  // An identifier that is no reserved word.
  [[nodiscard]] bool IsName(const TfsToken& token) const {
    return token.kind == TfsTokenKind::Identifier && !IsReservedToken(token);
  }
  // Whether `token` is one of `words` (letter case ignored).
  template <size_t N>
  [[nodiscard]] static bool IsAnyWord(const TfsToken& token, const char* const (&words)[N]) {
    for (const char* word : words) {
      if (token.IsWord(QLatin1StringView(word))) return true;
    }
    return false;
  }
  bool TakeWord(const char* word);
  bool TakeSymbol(const char* symbol);
  void ExpectWord(const char* word);
  void ExpectSymbol(const char* symbol);
  [[nodiscard]] QString ExpectIdentifier();
  [[noreturn]] void Fail(const QString& message) const { throw EfsCompileError(message, current_.pos); }
  [[noreturn]] void FailExpected(const char* what) const;
  [[noreturn]] void FailUnexpected() const;

  // One level deeper for as long as it lives.
  class Nested {
   public:
    explicit Nested(TfsParserBase* parser) : parser_(parser) { parser_->Enter(); }
    ~Nested() { --parser_->depth_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    TfsParserBase* parser_;
  };
  void Enter() {
    if (++depth_ > kMaxParseDepth) Fail(QStringLiteral("Nesting too deep"));
  }

  // The current token as a literal, taken: a number, a string, True or
  // False; null (nothing taken) for any other token.
  [[nodiscard]] TfsExprPtr TakeLiteral();
  // Right after a unary minus at `pos`: the one integer whose digits alone
  // do not fit 64 bits (9223372036854775808), taken, as the literal of the
  // smallest 64-bit integer; null (nothing taken) for any other token.
  [[nodiscard]] TfsExprPtr TakeNegatedIntegerLimit(TfsSourcePos pos);

  // The language's expression inside brackets and argument lists, and what
  // may follow a designator (members, indexes, calls).
  [[nodiscard]] virtual TfsExprPtr ParseArgument() = 0;
  [[nodiscard]] virtual TfsExprPtr ParsePostfix(TfsExprPtr expr) = 0;

  // Arguments separated by "," up to `close` (the opening bracket is taken
  // already); `close` right away gives none.
  [[nodiscard]] std::vector<TfsExprPtr> ParseList(const char* close);
  // Parts of a designator, each one level deeper (ParsePostfix puts the
  // depth back when the designator ends). At ".": the member named next,
  // a reserved word too when `reserved_words`.
  struct TMemberOptions {
    bool reserved_words = false;
  };
  [[nodiscard]] TfsExprPtr TakeMember(TfsExprPtr object, TMemberOptions options);
  // At "[": the index arguments (one at least).
  [[nodiscard]] TfsExprPtr TakeIndex(TfsExprPtr object);
  // At "(": the call's arguments; only a name or a member can be called.
  [[nodiscard]] TfsExprPtr TakeCall(TfsExprPtr callee);
  // A name and what follows it.
  [[nodiscard]] TfsExprPtr ParseDesignator();
  // A statement made of a designator: assigned what follows
  // `assign_symbol`, else called (a routine or method named without
  // parentheses is called).
  [[nodiscard]] TfsStmtPtr ParseDesignatorStatement(const char* assign_symbol);

  TfsToken current_;
  int depth_ = 0;

 private:
  std::optional<TfsToken> next_;
  TStyle style_;
};

}  // namespace tabulon::fs
