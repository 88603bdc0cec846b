// The Pascal-like front end: reads a program or unit text (uses, const and
// var sections, procedures and functions, a main block) into the program
// tree; this file holds the tokens, declarations and statements, and the
// entry points.
#include "platform/script/fs_pascal_parser.h"

#include <iterator>
#include <optional>

namespace tabulon::fs {

namespace pascal {

namespace {

// Builds the program tree by recursive descent, choosing each construct from current_ alone and
// moving on with Take and the Expect calls. ParseUnit reads the top level and hands each section
// to a method that appends to a list in the unit. Statements recurse through ParseStatement and
// ParseStatementList; a list leaves its closing word in place, so the method that opened it has to
// check that word. Positions are read before a token is taken, since taking it moves current_ on.
// The words below also end a const or var section, where any other identifier would start the next
// declaration.
constexpr const char* kReservedWords[] = {
    "and",  "begin", "break",  "case", "const",     "continue", "div",      "do",     "downto",
    "else", "end",   "except", "exit", "finally",   "for",      "function", "if",     "mod",
    "nil",  "not",   "of",     "or",   "procedure", "program",  "raise",    "repeat", "shl",
    "shr",  "then",  "to",     "try",  "until",     "uses",     "var",      "while",  "xor"};

}  // namespace

// ----- tokens -----

bool TfsPascalParser::IsReservedToken(const TfsToken& token) const { return IsAnyWord(token, kReservedWords); }

// ----- declarations -----

std::unique_ptr<TfsUnit> TfsPascalParser::ParseUnit(const QString& unit_name) {
  auto unit = std::make_unique<TfsUnit>();
  unit->name = unit_name;
  // The name in the header is required but dropped: unit->name stays the one the caller passed.
  if (TakeWord("program")) {
    (void)ExpectIdentifier();
    ExpectSymbol(";");
  }
  while (IsWord("uses")) ParseUses(unit.get());
  // Sections may repeat and mix, but each kind goes to its own list, so text order is kept only
  // within constants, within variables and within routines. A uses clause after the first
  // declaration ends this loop and is reported as a missing begin.
  for (;;) {
    if (IsWord("const")) {
      ParseConstSection(&unit->constants);
    } else if (IsWord("var")) {
      ParseVarSection(&unit->variables);
    } else if (IsWord("procedure") || IsWord("function")) {
      unit->routines.push_back(ParseRoutine());
    } else {
      break;
    }
  }
  // Declarations without a main block are a complete unit, and so is empty text; main_block is
  // then left unset.
  if (AtEnd()) return unit;
  if (!IsWord("begin")) FailExpected("begin");
  unit->main_block = ParseBeginEnd();
  // The final "." ends the text; whatever follows it is not read.
  if (TakeSymbol(".")) return unit;
  // Without the "." the text must stop right after the closing end, so `end;` is reported here.
  if (!AtEnd()) FailExpected(".");
  return unit;
}

void TfsPascalParser::ParseUses(TfsUnit* unit) {
  Take();  // uses
  do {
    // A quoted name is taken as it stands, which allows unit names that are not valid identifiers.
    if (current_.kind == TfsTokenKind::String) {
      unit->uses.push_back(TfsUsesEntry{.unit_name = current_.text, .pos = current_.pos});
      Take();
    } else {
      // Saved first because ExpectIdentifier moves on; current_.pos read in the initializer would
      // belong to the token after the name.
      const TfsSourcePos pos = current_.pos;
      unit->uses.push_back(TfsUsesEntry{.unit_name = ExpectIdentifier(), .pos = pos});
    }
  } while (TakeSymbol(","));
  ExpectSymbol(";");
}

// Reads one or more names separated by commas, each with its own position, for callers that give
// them all the same type.
std::vector<std::pair<QString, TfsSourcePos>> TfsPascalParser::ParseNameList() {
  std::vector<std::pair<QString, TfsSourcePos>> names;
  do {
    const TfsSourcePos pos = current_.pos;
    names.emplace_back(ExpectIdentifier(), pos);
  } while (TakeSymbol(","));
  return names;
}

// In `const A = 1; B = 2; begin`, B is an identifier and not reserved, so it continues the
// section, while begin ends it. At least one declaration must follow the word const.
void TfsPascalParser::ParseConstSection(std::vector<TfsConstDeclaration>* out) {
  Take();  // const
  do {
    const TfsSourcePos pos = current_.pos;
    QString name = ExpectIdentifier();
    ExpectSymbol("=");
    // The value is stored as an expression tree; nothing is computed while parsing.
    out->push_back(
        TfsConstDeclaration{.name = std::move(name), .value = ParseExpression(), .pos = pos, .resolved = {}});
    ExpectSymbol(";");
  } while (current_.kind == TfsTokenKind::Identifier && !IsReserved());
}

QString TfsPascalParser::ParseTypeName() { return ExpectIdentifier(); }

void TfsPascalParser::ParseVarSection(std::vector<TfsVarDeclaration>* out) {
  Take();  // var
  do {
    const auto names = ParseNameList();
    QString type;
    // The type is optional; when it is left out the name stays empty, for which TypeConvOf answers
    // Keep.
    if (TakeSymbol(":")) type = ParseTypeName();
    TfsExprPtr initial;
    if (IsSymbol("=")) {
      if (names.size() > 1) Fail(QStringLiteral("Only one variable can be initialized"));
      Take();
      initial = ParseExpression();
    }
    // Moving inside the loop works because an initial value implies exactly one name, checked
    // above. With several names the pointer is null and each pass moves a null.
    for (const auto& [name, pos] : names) {
      out->push_back(TfsVarDeclaration{
          .name = name, .type = type, .initial = std::move(initial), .pos = pos, .resolved = {}, .constant = false});
    }
    ExpectSymbol(";");
  } while (current_.kind == TfsTokenKind::Identifier && !IsReserved());
}

// Reads header, local sections and body in one go. The body is required: a header followed by
// anything but local declarations and begin is an error.
std::unique_ptr<TfsRoutine> TfsPascalParser::ParseRoutine() {
  auto routine = std::make_unique<TfsRoutine>();
  routine->kind = IsWord("function") ? TfsRoutineKind::Function : TfsRoutineKind::Procedure;
  Take();
  routine->pos = current_.pos;
  routine->name = ExpectIdentifier();
  if (IsSymbol("(")) ParseParameters(&routine->params);
  // Only a function looks for ":", so a result type on a procedure is reported by the ";" check
  // below. A function may omit the type, which leaves result_type empty.
  if (routine->kind == TfsRoutineKind::Function && TakeSymbol(":")) routine->result_type = ParseTypeName();
  ExpectSymbol(";");
  // Local constants and variables become declarations at the start of the body.
  std::vector<TfsStmtPtr> locals;
  for (;;) {
    // Tested on each pass, so a nested routine gets its own message even between two var sections,
    // instead of a missing begin.
    if (IsWord("procedure") || IsWord("function")) Fail(QStringLiteral("Nested routines are not supported"));
    const bool is_const = IsWord("const");
    if (!is_const && !IsWord("var")) break;
    auto decl = std::make_unique<TfsVarDeclStmt>(current_.pos);
    if (is_const) {
      std::vector<TfsConstDeclaration> constants;
      ParseConstSection(&constants);
      for (auto& constant : constants) {
        // A local constant has no list of its own in the routine; it becomes a variable
        // declaration marked constant, filled when the declaration statement runs.
        decl->vars.push_back(TfsVarDeclaration{.name = constant.name,
                                               .type = {},
                                               .initial = std::move(constant.value),
                                               .pos = constant.pos,
                                               .resolved = {},
                                               .constant = true});
      }
    } else {
      ParseVarSection(&decl->vars);
    }
    locals.push_back(std::move(decl));
  }
  if (!IsWord("begin")) FailExpected("begin");
  routine->body = ParseBeginEnd();
  ExpectSymbol(";");
  // The sections were collected in text order and go in front of the parsed statements, so they
  // run before the first statement the script wrote in the body.
  routine->body->statements.insert(routine->body->statements.begin(), std::make_move_iterator(locals.begin()),
                                   std::make_move_iterator(locals.end()));
  return routine;
}

// Groups are separated by ";" and names within a group by ",". For `(var a, b: Integer; c: String
// = 'x')` both a and b get Var and Integer, while c gets no modifier and the default.
void TfsPascalParser::ParseParameters(std::vector<TfsParameter>* out) {
  Take();  // (
  if (TakeSymbol(")")) return;
  do {
    TfsParamModifier modifier = TfsParamModifier::None;
    if (TakeWord("var")) {
      modifier = TfsParamModifier::Var;
    } else if (TakeWord("const")) {
      modifier = TfsParamModifier::Const;
    } else if (IsWord("out")) {
      Take();
      modifier = TfsParamModifier::Out;
    }
    const auto names = ParseNameList();
    QString type;
    if (TakeSymbol(":")) type = ParseTypeName();
    TfsExprPtr default_value;
    if (IsSymbol("=")) {
      if (names.size() > 1) Fail(QStringLiteral("Only one parameter can have a default"));
      Take();
      default_value = ParseExpression();
    }
    for (const auto& [name, pos] : names) {
      out->push_back(TfsParameter{
          .name = name, .modifier = modifier, .type = type, .default_value = std::move(default_value), .pos = pos});
    }
  } while (TakeSymbol(";"));
  ExpectSymbol(")");
}

// ----- statements -----

std::unique_ptr<TfsBlockStmt> TfsPascalParser::ParseBeginEnd() {
  auto block = std::make_unique<TfsBlockStmt>(current_.pos);
  Take();  // begin
  ParseStatementList(&block->statements);
  ExpectWord("end");
  return block;
}

// Any of these words stops a list, whichever construct it belongs to. The end of the text counts
// too, so an unfinished block stops here and its opener reports the missing word.
bool TfsPascalParser::AtListEnd() const {
  return AtEnd() || IsWord("end") || IsWord("until") || IsWord("except") || IsWord("finally") || IsWord("else");
}

void TfsPascalParser::ParseStatementList(std::vector<TfsStmtPtr>* out) {
  for (;;) {
    if (AtListEnd()) return;
    // A lone ";" adds no node: `a;; b end` gives two statements. The last statement needs no ";"
    // because the list end is tested before one is expected.
    if (!IsSymbol(";")) {
      out->push_back(ParseStatement());
      if (AtListEnd()) return;
    }
    ExpectSymbol(";");
  }
}

TfsStmtPtr TfsPascalParser::ParseStatement() {
  Nested nested(this);
  // Takes no token, so `while x do ;` and `if a then else b` get an Empty body and the caller
  // still sees the ";" or the else.
  if (IsSymbol(";") || AtListEnd()) return std::make_unique<TfsJumpStmt>(TfsStmtKind::Empty, current_.pos);
  if (IsWord("begin")) return ParseBeginEnd();
  if (IsWord("if")) return ParseIf();
  if (IsWord("case")) return ParseCase();
  if (IsWord("for")) return ParseFor();
  if (IsWord("while")) return ParseWhile();
  if (IsWord("repeat")) return ParseRepeat();
  if (IsWord("try")) return ParseTry();
  if (IsWord("raise")) return ParseRaise();
  if (IsWord("exit")) return ParseExit();
  if (IsWord("break") || IsWord("continue")) {
    auto jump =
        std::make_unique<TfsJumpStmt>(IsWord("break") ? TfsStmtKind::Break : TfsStmtKind::Continue, current_.pos);
    Take();
    return jump;
  }
  return ParseSimpleStatement();
}

// Whatever starts with no statement word goes to the base class, which is told that assignment is
// spelled ":=".
TfsStmtPtr TfsPascalParser::ParseSimpleStatement() { return ParseDesignatorStatement(":="); }

TfsStmtPtr TfsPascalParser::ParseIf() {
  auto stmt = std::make_unique<TfsIfStmt>(current_.pos);
  Take();
  stmt->condition = ParseExpression();
  ExpectWord("then");
  stmt->then_branch = ParseStatement();
  // The innermost call sees the else first, so in `if a then if b then x else y` the else belongs
  // to `if b`.
  if (TakeWord("else")) stmt->else_branch = ParseStatement();
  return stmt;
}

TfsStmtPtr TfsPascalParser::ParseCase() {
  auto stmt = std::make_unique<TfsCaseStmt>(current_.pos);
  Take();
  stmt->selector = ParseExpression();
  ExpectWord("of");
  while (!IsWord("else") && !IsWord("end")) {
    // Without this test, text that ends inside the case would go on to the label expression
    // instead of reporting the missing end.
    if (AtEnd()) FailExpected("end");
    TfsCaseBranch branch;
    do {
      TfsCaseLabel label;
      label.low = ParseExpression();
      // `1..5, 7:` gives two labels, one with low 1 and high 5, one with low 7 and no high. A null
      // high is how ExecCase tells a single value from a range.
      if (TakeSymbol("..")) label.high = ParseExpression();
      branch.labels.push_back(std::move(label));
    } while (TakeSymbol(","));
    ExpectSymbol(":");
    branch.body = ParseStatement();
    stmt->branches.push_back(std::move(branch));
    // The ";" decides who owns a following else: in `1: if a then b; else c` the branch is over,
    // so the else belongs to the case. Without the ";" ParseIf would already have taken it.
    if (!TakeSymbol(";") && !IsWord("else") && !IsWord("end")) FailExpected(";");
  }
  if (IsWord("else")) {
    auto block = std::make_unique<TfsBlockStmt>(current_.pos);
    Take();
    ParseStatementList(&block->statements);
    stmt->else_branch = std::move(block);
  }
  ExpectWord("end");
  return stmt;
}

TfsStmtPtr TfsPascalParser::ParseFor() {
  auto stmt = std::make_unique<TfsForRangeStmt>(current_.pos);
  Take();
  const TfsSourcePos pos = current_.pos;
  // Kept as a name expression, so the loop assigns to it as to any other variable; nothing is
  // declared here.
  stmt->variable = std::make_unique<TfsNameExpr>(ExpectIdentifier(), pos);
  ExpectSymbol(":=");
  stmt->from = ParseExpression();
  if (TakeWord("downto")) {
    stmt->downto = true;
  } else {
    ExpectWord("to");
  }
  stmt->to = ParseExpression();
  ExpectWord("do");
  stmt->body = ParseStatement();
  return stmt;
}

TfsStmtPtr TfsPascalParser::ParseWhile() {
  auto stmt = std::make_unique<TfsWhileStmt>(current_.pos);
  Take();
  stmt->condition = ParseExpression();
  ExpectWord("do");
  stmt->body = ParseStatement();
  return stmt;
}

TfsStmtPtr TfsPascalParser::ParseRepeat() {
  auto stmt = std::make_unique<TfsRepeatStmt>(current_.pos);
  auto body = std::make_unique<TfsBlockStmt>(current_.pos);
  Take();
  ParseStatementList(&body->statements);
  ExpectWord("until");
  stmt->body = std::move(body);
  stmt->condition = ParseExpression();
  // Makes the condition a reason to stop. With false the runtime would repeat for as long as the
  // condition holds.
  stmt->until = true;
  return stmt;
}

TfsStmtPtr TfsPascalParser::ParseTry() {
  auto stmt = std::make_unique<TfsTryStmt>(current_.pos);
  auto body = std::make_unique<TfsBlockStmt>(current_.pos);
  Take();
  ParseStatementList(&body->statements);
  stmt->body = std::move(body);
  // Created before the keyword is taken, so the handler block carries the position of except or
  // finally.
  auto handler = std::make_unique<TfsBlockStmt>(current_.pos);
  if (TakeWord("except")) {
    ParseStatementList(&handler->statements);
    stmt->except_body = std::move(handler);
  } else if (TakeWord("finally")) {
    ParseStatementList(&handler->statements);
    stmt->finally_body = std::move(handler);
  } else {
    // A try takes exactly one of the two parts; a second one after the first meets the check for
    // end below.
    FailExpected("except");
  }
  ExpectWord("end");
  return stmt;
}

TfsStmtPtr TfsPascalParser::ParseRaise() {
  auto stmt = std::make_unique<TfsRaiseStmt>(current_.pos);
  Take();
  // A bare raise leaves value null, which makes ExecRaise throw the error being handled again.
  if (!IsSymbol(";") && !AtListEnd()) stmt->value = ParseExpression();
  return stmt;
}

TfsStmtPtr TfsPascalParser::ParseExit() {
  auto stmt = std::make_unique<TfsJumpStmt>(TfsStmtKind::Exit, current_.pos);
  Take();
  if (TakeSymbol("(")) {
    // `exit` and `exit()` both leave value null, so the routine's result stays as it was;
    // `exit(x)` also sets it.
    if (!IsSymbol(")")) stmt->value = ParseExpression();
    ExpectSymbol(")");
  }
  return stmt;
}

}  // namespace pascal

// The unit name is used twice: the parser's constructor passes it to the lexer, and here it
// becomes the name of the unit.
std::unique_ptr<TfsUnit> ParsePascalUnit(const QString& text, const TfsParseOptions& options) {
  pascal::TfsPascalParser parser(text, options);
  return parser.ParseUnit(options.unit_name);
}

TfsExprPtr ParsePascalExpression(const QString& text, const TfsParseOptions& options) {
  pascal::TfsPascalParser parser(text, options);
  return parser.ParseWholeExpression();
}

}  // namespace tabulon::fs
