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
#include "platform/script/fs_parser_base.h"
#include "platform/script/fs_tree.h"

namespace tabulon::fs::clike {

class TfsCParser : public TfsParserBase {
 public:
  TfsCParser(const QString& text, const TfsParseOptions& options) : TfsParserBase(TStyle{}), lexer_(text, options) {
    Start();
  }

  std::unique_ptr<TfsUnit> ParseUnit(const QString& unit_name);
  TfsExprPtr ParseWholeExpression();

 private:
  [[nodiscard]] TfsToken ReadToken() override { return lexer_.Next(); }
  [[nodiscard]] bool IsReservedToken(const TfsToken& token) const override;

  // Declarations.
  enum class Binding : uint8_t { Variable, Constant };  // what a declaration list declares
  [[nodiscard]] bool AtDeclaration();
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
  [[nodiscard]] TfsExprPtr ParseArgument() override { return ParseAssignment(); }
  [[nodiscard]] TfsExprPtr ParsePostfix(TfsExprPtr expr) override;

  TfsCLexer lexer_;
};

}  // namespace tabulon::fs::clike
