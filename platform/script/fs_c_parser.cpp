// The C-like front end: reads a program or unit text (#include lines,
// typed global declarations, functions, one main block) into the program
// tree; this file holds the tokens, declarations and statements, and the
// entry points.
#include "platform/script/fs_c_parser.h"

#include <optional>
#include <utility>

namespace tabulon::fs {

namespace clike {

namespace {

// Parses C-like text into a TfsUnit, or a lone expression, through the two functions at the end,
// which make one parser for each call. ParseUnit loops over the top level and sends functions and
// the main block to ParseBlock, which calls ParseStatement for each statement; expressions go to
// ParseAssignment and its helpers. The keyword statement parsers start with their keyword still
// current and finish past their last token, the closing ";" included, so calls can simply follow
// one another. ParseExpressionStatement differs: it leaves the ";" to its caller.
constexpr const char* kReservedWords[] = {"break",  "case",  "catch",   "const", "continue", "default",
                                          "do",     "else",  "finally", "for",   "if",       "return",
                                          "switch", "throw", "try",     "void",  "while"};

// The engine's type for a C type word; any other name (a class) stays.
QString EngineType(const QString& word) {
  static constexpr std::pair<const char*, const char*> kTypes[] = {
      {"int", "Integer"},   {"long", "Integer"}, {"double", "Extended"}, {"float", "Extended"},
      {"string", "String"}, {"char", "String"},  {"bool", "Boolean"},    {"variant", "Variant"},
  };
  for (const auto& [c_type, engine_type] : kTypes) {
    // Case does not matter, so "INT" and "int" both give "Integer".
    if (word.compare(QLatin1StringView(c_type), Qt::CaseInsensitive) == 0) return QLatin1StringView(engine_type);
  }
  return word;
}

}  // namespace

// ----- tokens -----

bool TfsCParser::IsReservedToken(const TfsToken& token) const { return IsAnyWord(token, kReservedWords); }

// ----- declarations -----

bool TfsCParser::AtDeclaration() {
  // "const ..." or a type name followed by the declared name.
  return IsWord("const") || (IsName(current_) && IsName(Peek()));
}

// Type words are translated as they are read, so "double x" enters the tree with the type
// "Extended".
QString TfsCParser::ParseTypeName() { return EngineType(ExpectIdentifier()); }

std::unique_ptr<TfsUnit> TfsCParser::ParseUnit(const QString& unit_name) {
  auto unit = std::make_unique<TfsUnit>();
  unit->name = unit_name;
  // Includes, declarations and the main block may come in any order, and stray ";" are skipped. A
  // text without a "{ }" block at the top level leaves main_block null.
  while (!AtEnd()) {
    if (IsSymbol("#")) {
      ParseInclude(unit.get());
    } else if (IsSymbol("{")) {
      if (unit->main_block) Fail(QStringLiteral("Only one main block is allowed"));
      unit->main_block = ParseBlock();
    } else if (TakeSymbol(";")) {
      continue;
    } else {
      ParseTopLevel(unit.get());
    }
  }
  return unit;
}

void TfsCParser::ParseInclude(TfsUnit* unit) {
  Take();  // #
  ExpectWord("include");
  // Checked before the text is used: the name must be a quoted string of either quote style, so
  // "#include <x>" fails here.
  if (current_.kind != TfsTokenKind::String) Fail(QStringLiteral("Unit name expected"));
  // The entry is filled before Take, which replaces the current token.
  unit->uses.push_back(TfsUsesEntry{.unit_name = current_.text, .pos = current_.pos});
  Take();
  (void)TakeSymbol(";");
}

// A function and a variable begin alike, with a type and a name, so both are read first and the
// token after them decides. An empty type stands for "void" from here on.
void TfsCParser::ParseTopLevel(TfsUnit* unit) {
  const bool constant = IsWord("const");
  if (constant) Take();
  QString type;
  if (IsWord("void") && !constant) {
    Take();
  } else {
    if (!IsName(current_)) Fail(QStringLiteral("Declaration expected"));
    type = ParseTypeName();
  }
  const TfsSourcePos pos = current_.pos;
  QString name = ExpectIdentifier();
  if (IsSymbol("(") && !constant) {
    // The kind is worked out before the call below, which moves the type away.
    const TfsRoutineKind kind = type.isEmpty() ? TfsRoutineKind::Procedure : TfsRoutineKind::Function;
    unit->routines.push_back(ParseFunction(kind, std::move(type), pos, std::move(name)));
    return;
  }
  // "void" fits only a function, so "void x;" stops here.
  if (type.isEmpty()) FailExpected("(");
  if (constant) {
    // "const int Max = 10, Min = 1;": global constants.
    TfsSourcePos name_pos = pos;
    for (;;) {
      ExpectSymbol("=");
      // The fields are filled in the order written, so the name is moved out before the value is
      // parsed; a following "," gives it a new one for the next round.
      unit->constants.push_back(
          TfsConstDeclaration{.name = std::move(name), .value = ParseAssignment(), .pos = name_pos, .resolved = {}});
      if (!TakeSymbol(",")) break;
      name_pos = current_.pos;
      name = ExpectIdentifier();
    }
    ExpectSymbol(";");
    return;
  }
  // The first name is read; the rest of the list follows.
  TfsExprPtr initial;
  if (TakeSymbol("=")) initial = ParseAssignment();
  // The type is copied, not moved, because the names after a "," need it as well.
  unit->variables.push_back(TfsVarDeclaration{.name = std::move(name),
                                              .type = type,
                                              .initial = std::move(initial),
                                              .pos = pos,
                                              .resolved = {},
                                              .constant = false});
  if (TakeSymbol(",")) {
    // In "int a = 1, b;" the name "a" is stored above, and this call reads "b" and the ";".
    ParseVariables(Binding::Variable, type, &unit->variables);
  } else {
    ExpectSymbol(";");
  }
}

// Starts at a name, with the type already read, and takes the rest of the list with its ";". Each
// name gets a copy of the type and its own optional value, which a constant must have. Local
// constants are thus variables with the constant flag set, while global ones go to the unit's
// constants.
void TfsCParser::ParseVariables(Binding binding, QString type, std::vector<TfsVarDeclaration>* out) {
  const bool constant = binding == Binding::Constant;
  do {
    const TfsSourcePos pos = current_.pos;
    QString name = ExpectIdentifier();
    TfsExprPtr initial;
    if (TakeSymbol("=")) {
      initial = ParseAssignment();
    } else if (constant) {
      FailExpected("=");
    }
    out->push_back(TfsVarDeclaration{.name = std::move(name),
                                     .type = type,
                                     .initial = std::move(initial),
                                     .pos = pos,
                                     .resolved = {},
                                     .constant = constant});
  } while (TakeSymbol(","));
  ExpectSymbol(";");
}

// The caller has read the result type and the name, and the current token is the "(". A body must
// follow the parameters: "int f(int a);" fails for want of a "{".
std::unique_ptr<TfsRoutine> TfsCParser::ParseFunction(TfsRoutineKind kind, QString result_type, TfsSourcePos pos,
                                                      QString name) {
  auto routine = std::make_unique<TfsRoutine>();
  routine->kind = kind;
  routine->name = std::move(name);
  routine->result_type = std::move(result_type);
  routine->pos = std::move(pos);
  ParseParameters(&routine->params);
  if (!IsSymbol("{")) FailExpected("{");
  routine->body = ParseBlock();
  return routine;
}

void TfsCParser::ParseParameters(std::vector<TfsParameter>* out) {
  Take();  // (
  if (TakeSymbol(")")) return;
  // "(void)" means no parameters. The look ahead keeps this to the case where ")" follows
  // directly.
  if (IsWord("void") && Peek().IsSymbol(QLatin1StringView(")"))) {
    Take();
    Take();
    return;
  }
  do {
    TfsParamModifier modifier = TfsParamModifier::None;
    if (IsWord("const")) {
      Take();
      modifier = TfsParamModifier::Const;
    }
    // "int a", "string &b" or an untyped "a".
    QString type;
    // A name is a type only if another name or "&" comes after it. So "int a" has a type, while in
    // "(a, b)" both are untyped parameters.
    if (IsName(current_) && (IsName(Peek()) || Peek().IsSymbol(QLatin1StringView("&")))) type = ParseTypeName();
    if (TakeSymbol("&")) modifier = TfsParamModifier::Var;
    const TfsSourcePos pos = current_.pos;
    QString name = ExpectIdentifier();
    TfsExprPtr default_value;
    // Read below the assignment level, so in "a = b = 1" the default is "b" and the second "=" is
    // an error.
    if (TakeSymbol("=")) default_value = ParseConditional();
    out->push_back(TfsParameter{.name = std::move(name),
                                .modifier = modifier,
                                .type = std::move(type),
                                .default_value = std::move(default_value),
                                .pos = pos});
  } while (TakeSymbol(","));
  ExpectSymbol(")");
}

// ----- statements -----

std::unique_ptr<TfsBlockStmt> TfsCParser::ParseBlock() {
  Nested nested(this);
  auto block = std::make_unique<TfsBlockStmt>(current_.pos);
  ExpectSymbol("{");
  while (!TakeSymbol("}")) {
    // Names the missing "}" when the text ends inside a block, instead of letting ParseStatement
    // fail on the end of the text.
    if (AtEnd()) FailExpected("}");
    block->statements.push_back(ParseStatement());
  }
  return block;
}

// Chooses by the first token. The keyword tests come before the declaration and expression cases,
// which would otherwise have to cope with reserved words.
TfsStmtPtr TfsCParser::ParseStatement() {
  Nested nested(this);
  const TfsSourcePos pos = current_.pos;
  if (TakeSymbol(";")) return std::make_unique<TfsJumpStmt>(TfsStmtKind::Empty, pos);
  if (IsSymbol("{")) return ParseBlock();
  if (IsWord("if")) return ParseIf();
  if (IsWord("switch")) return ParseSwitch();
  if (IsWord("for")) return ParseFor();
  if (IsWord("while")) return ParseWhile();
  if (IsWord("do")) return ParseDoWhile();
  if (IsWord("return")) return ParseReturn();
  if (IsWord("try")) return ParseTry();
  if (IsWord("throw")) return ParseThrow();
  if (IsWord("break") || IsWord("continue")) {
    // The node is made before Take, while the current token still tells "break" from "continue".
    auto jump = std::make_unique<TfsJumpStmt>(IsWord("break") ? TfsStmtKind::Break : TfsStmtKind::Continue, pos);
    Take();
    ExpectSymbol(";");
    return jump;
  }
  // Two names in a row make a declaration: "int x" is one, "x = 1" is not. This has to be settled
  // before an expression is tried, which would stop after the first name.
  if (AtDeclaration()) return ParseDeclarationStatement();
  // Words such as "else" or "case" begin no statement, so they are refused here.
  if (IsReserved()) FailUnexpected();
  TfsStmtPtr stmt = ParseExpressionStatement();
  ExpectSymbol(";");
  return stmt;
}

// One statement may declare several names: "int a = 1, b;" gives a single node with two entries in
// vars.
TfsStmtPtr TfsCParser::ParseDeclarationStatement() {
  auto decl = std::make_unique<TfsVarDeclStmt>(current_.pos);
  const bool constant = IsWord("const");
  if (constant) Take();
  QString type = ParseTypeName();
  ParseVariables(constant ? Binding::Constant : Binding::Variable, std::move(type), &decl->vars);
  return decl;
}

TfsStmtPtr TfsCParser::ParseExpressionStatement() {
  const TfsSourcePos pos = current_.pos;
  TfsExprPtr expr = ParseAssignment();
  // A method or routine named without parentheses is called.
  if (expr->kind == TfsExprKind::Name || expr->kind == TfsExprKind::Member) {
    const TfsSourcePos call_pos = expr->pos;
    // "list.Clear;" becomes a call without arguments, while "list.Clear()" is a call already and
    // stays as it is. The position is copied first, because the node it comes from is moved into
    // the call.
    expr = std::make_unique<TfsCallExpr>(std::move(expr), std::vector<TfsExprPtr>{}, call_pos);
  }
  return std::make_unique<TfsExprStmt>(std::move(expr), pos);
}

// The parentheses are required. Inside them a full expression is read, assignments included.
TfsExprPtr TfsCParser::ParseCondition() {
  ExpectSymbol("(");
  TfsExprPtr condition = ParseAssignment();
  ExpectSymbol(")");
  return condition;
}

TfsStmtPtr TfsCParser::ParseIf() {
  auto stmt = std::make_unique<TfsIfStmt>(current_.pos);
  Take();
  stmt->condition = ParseCondition();
  stmt->then_branch = ParseStatement();
  // An inner "if" looks for "else" before an outer one does, so in "if (a) if (b) x(); else y();"
  // the else belongs to "if (b)".
  if (IsWord("else")) {
    Take();
    stmt->else_branch = ParseStatement();
  }
  return stmt;
}

TfsStmtPtr TfsCParser::ParseSwitch() {
  auto stmt = std::make_unique<TfsCaseStmt>(current_.pos);
  // Tells this statement apart as one whose branches run on into the next unless a break stops
  // them.
  stmt->fall_through = true;
  Take();
  stmt->selector = ParseCondition();
  ExpectSymbol("{");
  // The statements after a label, up to the next label or the end.
  const auto parse_body = [this](TfsBlockStmt* body) {
    // Stops without taking the label or "}", so the loop below sees it. The labels of an inner
    // switch never reach this test, since ParseStatement reads that switch whole.
    while (!IsWord("case") && !IsWord("default") && !IsSymbol("}")) {
      if (AtEnd()) FailExpected("}");
      body->statements.push_back(ParseStatement());
    }
  };
  while (!TakeSymbol("}")) {
    if (IsWord("case")) {
      TfsCaseBranch branch;
      auto body = std::make_unique<TfsBlockStmt>(current_.pos);
      // "case 1: case 2: ..." shares one body.
      while (IsWord("case")) {
        Take();
        // Each label is a single value, so high stays null. The binary level stops at the ":" that
        // ends the label; a "?:" would need parentheses.
        branch.labels.push_back(TfsCaseLabel{.low = ParseBinary(0), .high = nullptr});
        ExpectSymbol(":");
      }
      // "case 1: case 2: f(); break; case 3: g();" gives two branches: the first with two labels,
      // the second with one.
      parse_body(body.get());
      branch.body = std::move(body);
      stmt->branches.push_back(std::move(branch));
    } else if (IsWord("default")) {
      if (stmt->else_branch) Fail(QStringLiteral("Only one default is allowed"));
      auto body = std::make_unique<TfsBlockStmt>(current_.pos);
      Take();
      ExpectSymbol(":");
      parse_body(body.get());
      stmt->else_branch = std::move(body);
      // The default part is kept apart from the list of branches, so its place among them would be
      // lost if cases could follow it.
      if (!IsSymbol("}")) Fail(QStringLiteral("'default' must be the last part of a switch"));
    } else {
      FailExpected("case");
    }
  }
  return stmt;
}

TfsStmtPtr TfsCParser::ParseFor() {
  auto stmt = std::make_unique<TfsForLoopStmt>(current_.pos);
  Take();
  ExpectSymbol("(");
  // Each of the three parts may be left out, and its field then stays null, as all three do in
  // "for (;;)".
  if (!TakeSymbol(";")) {
    if (AtDeclaration()) {
      stmt->init = ParseDeclarationStatement();  // reads the ";"
    } else {
      stmt->init = ParseExpressionStatement();
      ExpectSymbol(";");
    }
  }
  // The ";" is looked at but not taken, as the next line expects it whether or not there is a
  // condition.
  if (!IsSymbol(";")) stmt->condition = ParseAssignment();
  ExpectSymbol(";");
  if (!IsSymbol(")")) stmt->step = ParseAssignment();
  ExpectSymbol(")");
  stmt->body = ParseStatement();
  return stmt;
}

TfsStmtPtr TfsCParser::ParseWhile() {
  auto stmt = std::make_unique<TfsWhileStmt>(current_.pos);
  Take();
  stmt->condition = ParseCondition();
  stmt->body = ParseStatement();
  return stmt;
}

TfsStmtPtr TfsCParser::ParseDoWhile() {
  auto stmt = std::make_unique<TfsRepeatStmt>(current_.pos);
  Take();
  stmt->body = ParseStatement();
  ExpectWord("while");
  stmt->condition = ParseCondition();
  // The repeat node serves here with until set to false: the loop goes on while the condition
  // holds, rather than ending when it does.
  stmt->until = false;
  ExpectSymbol(";");
  return stmt;
}

TfsStmtPtr TfsCParser::ParseReturn() {
  // "return" is an Exit jump; its value stays null for a plain "return;".
  auto stmt = std::make_unique<TfsJumpStmt>(TfsStmtKind::Exit, current_.pos);
  Take();
  if (!IsSymbol(";")) stmt->value = ParseAssignment();
  ExpectSymbol(";");
  return stmt;
}

// Accepts a catch part, a finally part or both in that order. The block read first is held in body
// until it is known which node will own it.
TfsStmtPtr TfsCParser::ParseTry() {
  const TfsSourcePos pos = current_.pos;
  Take();
  if (!IsSymbol("{")) FailExpected("{");
  TfsStmtPtr body = ParseBlock();
  bool handled = false;
  if (IsWord("catch")) {
    auto stmt = std::make_unique<TfsTryStmt>(pos);
    Take();
    if (TakeSymbol("(")) {
      // The parentheses hold just a name, with no type. With a bare "catch {" the variable stays
      // empty.
      stmt->except_variable = ExpectIdentifier();
      ExpectSymbol(")");
    }
    if (!IsSymbol("{")) FailExpected("{");
    stmt->body = std::move(body);
    stmt->except_body = ParseBlock();
    // The finished try/catch becomes the body for a finally that may follow, so that part also
    // covers errors raised inside the catch block.
    body = std::move(stmt);
    handled = true;
  }
  if (IsWord("finally")) {
    // try { } catch { } finally { }: the finally part wraps the whole.
    auto stmt = std::make_unique<TfsTryStmt>(pos);
    Take();
    if (!IsSymbol("{")) FailExpected("{");
    stmt->body = std::move(body);
    stmt->finally_body = ParseBlock();
    return stmt;
  }
  // A try block with neither part is an error; with a catch alone, body already holds the finished
  // statement.
  if (!handled) FailExpected("catch");
  return body;
}

TfsStmtPtr TfsCParser::ParseThrow() {
  auto stmt = std::make_unique<TfsRaiseStmt>(current_.pos);
  Take();
  // The value is optional: "throw;" leaves it null.
  if (!IsSymbol(";")) stmt->value = ParseAssignment();
  ExpectSymbol(";");
  return stmt;
}

}  // namespace clike

// The parser lives only for this call and the tree is handed to the caller. The unit's name comes
// from the options, not from the text.
std::unique_ptr<TfsUnit> ParseCUnit(const QString& text, const TfsParseOptions& options) {
  clike::TfsCParser parser(text, options);
  return parser.ParseUnit(options.unit_name);
}

TfsExprPtr ParseCExpression(const QString& text, const TfsParseOptions& options) {
  clike::TfsCParser parser(text, options);
  return parser.ParseWholeExpression();
}

}  // namespace tabulon::fs
