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
#include "platform/script/fs_parser_base.h"
#include "platform/script/fs_tree.h"

namespace tabulon::fs::basic {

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

class TfsBasicParser : public TfsParserBase {
 public:
  TfsBasicParser(const QString& text, const TfsParseOptions& options)
      : TfsParserBase(TStyle{.expected_names_end_of_text = true}),
        lexer_(text,
               TfsTextCursor::Options{.unit_name = options.unit_name, .extended_charset = options.extended_charset}) {
    Start();
  }

  std::unique_ptr<TfsUnit> ParseUnit(const QString& unit_name);
  TfsExprPtr ParseWholeExpression();

 private:
  [[nodiscard]] TfsToken ReadToken() override { return lexer_.Next(); }
  [[nodiscard]] bool IsReservedToken(const TfsToken& token) const override;
  [[nodiscard]] bool AtStatementEnd() const;
  [[nodiscard]] bool AtBlockEnd() const;
  void ExpectEnd(const char* what);
  void ExpectStatementEnd();
  void SkipSeparators();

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
  [[nodiscard]] TfsExprPtr ParseArgument() override { return ParseExpression(); }
  [[nodiscard]] TfsExprPtr ParsePostfix(TfsExprPtr expr) override;

  TfsBasicLexer lexer_;
};

}  // namespace tabulon::fs::basic
