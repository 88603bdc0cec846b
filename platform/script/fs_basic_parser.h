// The Basic-like front end's tokenizer and parser, shared by the files that
// hold their parts: tokens (fs_basic_lexer.cpp), declarations and statements
// (fs_basic_parser.cpp) and expressions (fs_basic_expressions.cpp).
// Internal to the script library; not thread-safe, one parser per text, and
// the text must outlive it.
#pragma once

#include <QString>

#include <memory>
#include <utility>
#include <vector>

#include "platform/script/fs_lexer.h"
#include "platform/script/fs_tree.h"

namespace tabulon::fs::basic {

// Nesting of statements and expressions, as in the Pascal-like front end.
constexpr int kMaxDepth = 500;

// Basic tokens: statements end at line ends, so a line end is a token (the
// symbol "\n"); "'" and "Rem" comment to the line end; "_" at a line end
// joins the next line; strings "..." with "" for a quote; "&H" hex numbers.
class TfsBasicLexer : public TfsTextCursor {
 public:
  TfsBasicLexer(const QString& text, Options options) : TfsTextCursor(text, std::move(options)) {}

  // The next token, consumed; raises EfsCompileError at a bad character,
  // string or number.
  [[nodiscard]] TfsToken Next();

 private:
  [[nodiscard]] bool AtContinuation() const;
  [[nodiscard]] TfsToken ReadString();
};

class TfsBasicParser {
 public:
  TfsBasicParser(const QString& text, const TfsParseOptions& options)
      : lexer_(text,
               TfsTextCursor::Options{.unit_name = options.unit_name, .extended_charset = options.extended_charset}) {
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
  [[nodiscard]] bool AtStatementEnd() const;
  [[nodiscard]] bool AtBlockEnd() const;
  bool TakeWord(const char* word);
  bool TakeSymbol(const char* symbol);
  void ExpectWord(const char* word);
  void ExpectSymbol(const char* symbol);
  void ExpectEnd(const char* what);
  void ExpectStatementEnd();
  void SkipSeparators();
  [[nodiscard]] QString ExpectIdentifier();
  [[noreturn]] void Fail(const QString& message) const { throw EfsCompileError(message, current_.pos); }
  [[noreturn]] void FailExpected(const char* what) const;

  // Depth.
  class Nested {
   public:
    explicit Nested(TfsBasicParser* parser) : parser_(parser) { parser_->Enter(); }
    ~Nested() { --parser_->depth_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    TfsBasicParser* parser_;
  };
  void Enter() {
    if (++depth_ > kMaxDepth) Fail(QStringLiteral("Nesting too deep"));
  }

  // Declarations.
  void ParseImports(TfsUnit* unit);
  void ParseDim(std::vector<TfsVarDeclaration>* out);
  void ParseConst(std::vector<TfsConstDeclaration>* out);
  [[nodiscard]] QString ParseAsType();
  [[nodiscard]] std::unique_ptr<TfsRoutine> ParseRoutine();
  void ParseParameters(std::vector<TfsParameter>* out);

  // Statements.
  [[nodiscard]] std::unique_ptr<TfsBlockStmt> ParseBlock();
  [[nodiscard]] TfsStmtPtr ParseStatement();
  [[nodiscard]] TfsStmtPtr ParseLocalDeclaration();
  [[nodiscard]] TfsStmtPtr ParseSimpleStatement();
  [[nodiscard]] TfsStmtPtr ParseIf();
  [[nodiscard]] std::unique_ptr<TfsBlockStmt> ParseLineStatements();
  [[nodiscard]] TfsStmtPtr ParseSelect();
  [[nodiscard]] TfsStmtPtr ParseFor();
  [[nodiscard]] TfsStmtPtr ParseWhile();
  [[nodiscard]] TfsStmtPtr ParseDo();
  [[nodiscard]] TfsStmtPtr ParseTry();
  [[nodiscard]] TfsStmtPtr ParseExit();

  // Expressions.
  [[nodiscard]] TfsExprPtr ParseExpression();
  [[nodiscard]] TfsExprPtr ParseBinaryLevel(int level);
  [[nodiscard]] TfsExprPtr ParseNot();
  [[nodiscard]] TfsExprPtr ParseUnary();
  [[nodiscard]] TfsExprPtr ParseFactor();
  [[nodiscard]] TfsExprPtr ParseDesignator();
  [[nodiscard]] TfsExprPtr ParsePostfix(TfsExprPtr expr);
  [[nodiscard]] std::vector<TfsExprPtr> ParseArguments();

  TfsBasicLexer lexer_;
  TfsToken current_;
  int depth_ = 0;
};

}  // namespace tabulon::fs::basic
