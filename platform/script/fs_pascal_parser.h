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
#include "platform/script/fs_parser_base.h"
#include "platform/script/fs_tree.h"

namespace tabulon::fs::pascal {

class TfsPascalParser : public TfsParserBase {
 public:
  TfsPascalParser(const QString& text, const TfsParseOptions& options)
      : TfsParserBase(TStyle{}),
        lexer_(text, TfsLexerSyntax::Pascal(),
               TfsLexer::Options{.unit_name = options.unit_name, .extended_charset = options.extended_charset}) {
    Start();
  }

  std::unique_ptr<TfsUnit> ParseUnit(const QString& unit_name);
  TfsExprPtr ParseWholeExpression();

 private:
  [[nodiscard]] TfsToken ReadToken() override { return lexer_.Next(); }
  [[nodiscard]] bool IsReservedToken(const TfsToken& token) const override;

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
  [[nodiscard]] TfsExprPtr ParseArgument() override { return ParseExpression(); }
  [[nodiscard]] TfsExprPtr ParsePostfix(TfsExprPtr expr) override;

  TfsLexer lexer_;
};

}  // namespace tabulon::fs::pascal
