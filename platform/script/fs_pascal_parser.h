// The Pascal-like front end's parser, shared by the files that hold its
// parts: declarations and statements (fs_pascal_parser.cpp) and expressions
// (fs_pascal_expressions.cpp). Recursive descent with one token of
// lookahead. Internal to the script library; not thread-safe, one parser
// per text, and the text must outlive it.
#pragma once

#include <QString>

#include <memory>
#include <utility>
#include <vector>

#include "platform/script/fs_lexer.h"
#include "platform/script/fs_tree.h"

namespace tabulon::fs::pascal {

// Nesting of statements and expressions (a chain of operators counts as
// deep as it is long), so hostile text cannot exhaust the stack here or in
// the runtime that walks the tree.
constexpr int kMaxDepth = 500;

class TfsPascalParser {
 public:
  TfsPascalParser(const QString& text, const TfsParseOptions& options)
      : lexer_(text, TfsLexerSyntax::Pascal(),
               TfsLexer::Options{.unit_name = options.unit_name, .extended_charset = options.extended_charset}) {
    current_ = lexer_.Next();
  }

  std::unique_ptr<TfsUnit> ParseUnit(const QString& unit_name);
  TfsExprPtr ParseWholeExpression();

 private:
  // Tokens.
  void Take() { current_ = lexer_.Next(); }
  [[nodiscard]] bool AtEnd() const { return current_.kind == TfsTokenKind::End; }
  [[nodiscard]] bool IsWord(const char* word) const { return current_.IsWord(QLatin1StringView(word)); }
  [[nodiscard]] bool IsSymbol(const char* symbol) const { return current_.IsSymbol(QLatin1StringView(symbol)); }
  [[nodiscard]] bool IsReserved() const;
  bool TakeWord(const char* word);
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
    explicit Nested(TfsPascalParser* parser) : parser_(parser) { parser_->Enter(); }
    ~Nested() { --parser_->depth_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    TfsPascalParser* parser_;
  };
  void Enter() {
    if (++depth_ > kMaxDepth) Fail(QStringLiteral("Nesting too deep"));
  }

  // Declarations.
  void ParseUses(TfsUnit* unit);
  void ParseConstSection(std::vector<TfsConstDeclaration>* out);
  void ParseVarSection(std::vector<TfsVarDeclaration>* out);
  [[nodiscard]] QString ParseTypeName();
  [[nodiscard]] std::unique_ptr<TfsRoutine> ParseRoutine();
  void ParseParameters(std::vector<TfsParameter>* out);
  [[nodiscard]] std::vector<std::pair<QString, TfsSourcePos>> ParseNameList();

  // Statements.
  [[nodiscard]] std::unique_ptr<TfsBlockStmt> ParseBeginEnd();
  void ParseStatementList(std::vector<TfsStmtPtr>* out);
  [[nodiscard]] bool AtListEnd() const;
  [[nodiscard]] TfsStmtPtr ParseStatement();
  [[nodiscard]] TfsStmtPtr ParseSimpleStatement();
  [[nodiscard]] TfsStmtPtr ParseIf();
  [[nodiscard]] TfsStmtPtr ParseCase();
  [[nodiscard]] TfsStmtPtr ParseFor();
  [[nodiscard]] TfsStmtPtr ParseWhile();
  [[nodiscard]] TfsStmtPtr ParseRepeat();
  [[nodiscard]] TfsStmtPtr ParseTry();
  [[nodiscard]] TfsStmtPtr ParseRaise();
  [[nodiscard]] TfsStmtPtr ParseExit();

  // Expressions.
  [[nodiscard]] TfsExprPtr ParseExpression();
  [[nodiscard]] TfsExprPtr ParseSimpleExpression();
  [[nodiscard]] TfsExprPtr ParseTerm();
  [[nodiscard]] TfsExprPtr ParseFactor();
  [[nodiscard]] TfsExprPtr ParseDesignator();
  [[nodiscard]] TfsExprPtr ParsePostfix(TfsExprPtr expr);
  [[nodiscard]] std::vector<TfsExprPtr> ParseArguments(const char* close);

  TfsLexer lexer_;
  TfsToken current_;
  int depth_ = 0;
};

}  // namespace tabulon::fs::pascal
