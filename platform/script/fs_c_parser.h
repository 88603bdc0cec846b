// The C-like front end's parser, shared by the files that hold its parts:
// declarations and statements (fs_c_parser.cpp) and expressions
// (fs_c_expressions.cpp). Recursive descent with up to two tokens of lookahead
// (a declaration starts with two names). Internal to the script library;
// not thread-safe, one parser per text, and the text must outlive it.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/script/fs_c_lexer.h"
#include "platform/script/fs_tree.h"

namespace tabulon::fs::clike {

// Nesting of statements and expressions (a chain of operators counts as
// deep as it is long), so hostile text cannot exhaust the stack here or in
// the runtime that walks the tree.
constexpr int kMaxDepth = 500;

class TfsCParser {
 public:
  TfsCParser(const QString& text, const TfsParseOptions& options) : lexer_(text, options) { current_ = lexer_.Next(); }

  std::unique_ptr<TfsUnit> ParseUnit(const QString& unit_name);
  TfsExprPtr ParseWholeExpression();

 private:
  // Tokens.
  void Take() {
    if (next_) {
      current_ = std::move(*next_);
      next_.reset();
    } else {
      current_ = lexer_.Next();
    }
  }
  // The token after the current one, read only when asked for, so an error
  // in it is not raised before an error at the current token.
  [[nodiscard]] const TfsToken& Peek() const {
    if (!next_) next_ = lexer_.Next();
    return *next_;
  }
  [[nodiscard]] bool AtEnd() const { return current_.kind == TfsTokenKind::End; }
  [[nodiscard]] bool IsWord(const char* word) const { return current_.IsWord(QLatin1StringView(word)); }
  [[nodiscard]] bool IsSymbol(const char* symbol) const { return current_.IsSymbol(QLatin1StringView(symbol)); }
  [[nodiscard]] static bool IsReserved(const TfsToken& token);
  [[nodiscard]] bool IsName(const TfsToken& token) const {
    return token.kind == TfsTokenKind::Identifier && !IsReserved(token);
  }
  bool TakeSymbol(const char* symbol);
  void ExpectWord(const char* word);
  void ExpectSymbol(const char* symbol);
  [[nodiscard]] QString ExpectIdentifier();
  [[noreturn]] void Fail(const QString& message) const { throw EfsCompileError(message, current_.pos); }
  [[noreturn]] void FailExpected(const char* what) const;
  [[noreturn]] void FailUnexpected() const;

  // Depth.
  class Nested {
   public:
    explicit Nested(TfsCParser* parser) : parser_(parser) { parser_->Enter(); }
    ~Nested() { --parser_->depth_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    TfsCParser* parser_;
  };
  void Enter() {
    if (++depth_ > kMaxDepth) Fail(QStringLiteral("Nesting too deep"));
  }

  // Declarations.
  enum class Binding : uint8_t { Variable, Constant };  // what a declaration list declares
  [[nodiscard]] bool AtDeclaration() const;
  [[nodiscard]] QString ParseTypeName();
  void ParseInclude(TfsUnit* unit);
  void ParseTopLevel(TfsUnit* unit);
  void ParseVariables(Binding binding, QString type, std::vector<TfsVarDeclaration>* out);
  [[nodiscard]] std::unique_ptr<TfsRoutine> ParseFunction(TfsRoutineKind kind, QString result_type, TfsSourcePos pos,
                                                          QString name);
  void ParseParameters(std::vector<TfsParameter>* out);

  // Statements.
  [[nodiscard]] std::unique_ptr<TfsBlockStmt> ParseBlock();
  [[nodiscard]] TfsStmtPtr ParseStatement();
  [[nodiscard]] TfsStmtPtr ParseDeclarationStatement();
  [[nodiscard]] TfsStmtPtr ParseExpressionStatement();
  [[nodiscard]] TfsStmtPtr ParseIf();
  [[nodiscard]] TfsStmtPtr ParseSwitch();
  [[nodiscard]] TfsStmtPtr ParseFor();
  [[nodiscard]] TfsStmtPtr ParseWhile();
  [[nodiscard]] TfsStmtPtr ParseDoWhile();
  [[nodiscard]] TfsStmtPtr ParseReturn();
  [[nodiscard]] TfsStmtPtr ParseTry();
  [[nodiscard]] TfsStmtPtr ParseThrow();
  [[nodiscard]] TfsExprPtr ParseCondition();

  // Expressions.
  [[nodiscard]] TfsExprPtr ParseAssignment();
  [[nodiscard]] TfsExprPtr ParseConditional();
  [[nodiscard]] TfsExprPtr ParseBinary(int level);
  [[nodiscard]] TfsExprPtr ParseUnary();
  [[nodiscard]] TfsExprPtr ParsePrimary();
  [[nodiscard]] TfsExprPtr ParsePostfix(TfsExprPtr expr);
  [[nodiscard]] std::vector<TfsExprPtr> ParseArguments(const char* close);

  mutable TfsCLexer lexer_;
  TfsToken current_;
  mutable std::optional<TfsToken> next_;
  int depth_ = 0;
};

}  // namespace tabulon::fs::clike
