// The Basic-like front end: reads a program or unit text (imports, Dim and
// Const, Sub and Function routines, statements outside routines as the main
// block) into the program tree; this file holds the tokens, declarations
// and statements, and the entry points.
#include "platform/script/fs_basic_parser.h"

#include <optional>
#include <utility>

namespace tabulon::fs {

namespace basic {

namespace {

// Builds the program tree by recursive descent over one current token. A Parse method for a
// statement starts with current_ on the statement's first word, and ParseUnit and ParseBlock take
// the separator that follows it. ParseBlock stops at a closing word without taking it, so the
// statement that opened the block checks that the right word closes it. Parts that were not
// written stay null or empty in the tree, and errors leave through Fail and FailExpected, which do
// not return. The two functions at the end are the way in, each with a parser of its own.
constexpr const char* kReservedWords[] = {
    "and",    "as",   "byref", "byval",   "case",     "catch", "const",    "dim",    "do",      "else",
    "elseif", "end",  "exit",  "false",   "finally",  "for",   "function", "if",     "imports", "loop",
    "mod",    "next", "not",   "nothing", "optional", "or",    "return",   "select", "set",     "step",
    "sub",    "then", "throw", "to",      "true",     "try",   "until",    "wend",   "while",   "xor"};

// Words that end a block: the caller of ParseBlock decides which it takes.
constexpr const char* kBlockEnds[] = {"end", "else", "elseif", "case", "catch", "finally", "loop", "next", "wend"};

}  // namespace

// ----- tokens -----

bool TfsBasicParser::IsReservedToken(const TfsToken& token) const { return IsAnyWord(token, kReservedWords); }

bool TfsBasicParser::AtStatementEnd() const { return AtEnd() || IsSymbol("\n") || IsSymbol(":"); }

bool TfsBasicParser::AtBlockEnd() const { return IsAnyWord(current_, kBlockEnds); }

// "End X" closing a block.
void TfsBasicParser::ExpectEnd(const char* what) {
  // The message names both words even when "End" is there, so an If closed by "End Sub" is
  // reported as lacking "End If".
  const QByteArray both = QByteArray("End ") + what;
  if (!IsWord("end")) FailExpected(both.constData());
  Take();
  if (!TakeWord(what)) FailExpected(both.constData());
}

void TfsBasicParser::ExpectStatementEnd() {
  // The last statement of a text needs no separator. Otherwise just one is taken here; blank lines
  // and repeated ":" are left to SkipSeparators.
  if (AtEnd()) return;
  if (!TakeSymbol("\n") && !TakeSymbol(":")) Fail(QStringLiteral("End of statement expected"));
}

void TfsBasicParser::SkipSeparators() {
  while (IsSymbol("\n") || IsSymbol(":")) Take();
}

// ----- declarations -----

std::unique_ptr<TfsUnit> TfsBasicParser::ParseUnit(const QString& unit_name) {
  auto unit = std::make_unique<TfsUnit>();
  unit->name = unit_name;
  SkipSeparators();
  // Imports are taken only ahead of everything else; the loop below has no case for them.
  while (IsWord("imports")) {
    ParseImports(unit.get());
    ExpectStatementEnd();
    SkipSeparators();
  }
  auto main = std::make_unique<TfsBlockStmt>(current_.pos);
  for (;;) {
    SkipSeparators();
    if (AtEnd()) break;
    // Routines, declarations and statements may be mixed in any order. A Dim or Const at this
    // level goes into the unit's own lists, while one inside an If or a loop is read by
    // ParseStatement and becomes a local declaration.
    if (IsWord("sub") || IsWord("function")) {
      unit->routines.push_back(ParseRoutine());
    } else if (IsWord("dim")) {
      ParseDim(&unit->variables);
    } else if (IsWord("const")) {
      ParseConst(&unit->constants);
    } else {
      // No block is open at this level, so a stray "Loop" or "End If" is an error here rather than
      // the end of something.
      if (AtBlockEnd()) Fail(QStringLiteral("Statement expected"));
      main->statements.push_back(ParseStatement());
    }
    ExpectStatementEnd();
  }
  // A unit with declarations only keeps a null main_block, so users of the tree must test for it.
  if (!main->statements.empty()) unit->main_block = std::move(main);
  return unit;
}

void TfsBasicParser::ParseImports(TfsUnit* unit) {
  Take();  // imports
  do {
    const TfsSourcePos pos = current_.pos;
    if (current_.kind == TfsTokenKind::String) {
      unit->uses.push_back(TfsUsesEntry{.unit_name = current_.text, .pos = pos});
      Take();
    } else {
      unit->uses.push_back(TfsUsesEntry{.unit_name = ExpectIdentifier(), .pos = pos});
    }
  } while (TakeSymbol(","));
}

// "As T"; Basic's own names of the engine's types become those types.
QString TfsBasicParser::ParseAsType() {
  // Empty text means that no type was written; ParseDim relies on that to find the names still
  // waiting for one.
  if (!TakeWord("as")) return QString();
  static constexpr std::pair<const char*, const char*> kBasicTypes[] = {
      {"long", "Int64"}, {"short", "SmallInt"}, {"date", "TDateTime"}, {"decimal", "Currency"}};
  for (const auto& [basic_name, engine_name] : kBasicTypes) {
    if (TakeWord(basic_name)) return QString::fromLatin1(engine_name);
  }
  // Any other name is passed on as written: "As Long" gives Int64, but "As Foo" gives Foo, and
  // whether such a type exists is not checked here.
  return ExpectIdentifier();
}

// Dim a As Integer = 1, b, c As String: names without a type of their own
// take the type of the next name that has one, as in "Dim b, c As String".
void TfsBasicParser::ParseDim(std::vector<TfsVarDeclaration>* out) {
  Take();                        // dim
  size_t untyped = out->size();  // the first name still waiting for a type
  do {
    const TfsSourcePos pos = current_.pos;
    QString name = ExpectIdentifier();
    QString type = ParseAsType();
    TfsExprPtr initial;
    if (TakeSymbol("=")) initial = ParseExpression();
    if (!type.isEmpty()) {
      // With an empty list and "a As Integer = 1, b, c As String", a moves untyped to 1, b leaves
      // it there, and the type of c fills entry 1, which is b. Starting from the list's size on
      // entry keeps earlier Dim lines out of this.
      for (size_t i = untyped; i < out->size(); ++i) (*out)[i].type = type;
    }
    // A name with an initial value does not wait for a type, and it ends the run of waiting names
    // before it. This must be worked out before type and initial are moved into the entry below.
    const bool waits = type.isEmpty() && !initial;
    out->push_back(TfsVarDeclaration{.name = std::move(name),
                                     .type = std::move(type),
                                     .initial = std::move(initial),
                                     .pos = pos,
                                     .resolved = {},
                                     .constant = false});
    if (!waits) untyped = out->size();
  } while (TakeSymbol(","));
}

void TfsBasicParser::ParseConst(std::vector<TfsConstDeclaration>* out) {
  Take();  // const
  do {
    const TfsSourcePos pos = current_.pos;
    QString name = ExpectIdentifier();
    (void)ParseAsType();
    // The type after a constant's name is read but not kept: "Const N As Long = 5" stores N and
    // the value 5. Unlike in Dim, the value is required.
    ExpectSymbol("=");
    out->push_back(
        TfsConstDeclaration{.name = std::move(name), .value = ParseExpression(), .pos = pos, .resolved = {}});
  } while (TakeSymbol(","));
}

std::unique_ptr<TfsRoutine> TfsBasicParser::ParseRoutine() {
  auto routine = std::make_unique<TfsRoutine>();
  // Read before the word is taken, because it later decides whether a result type may follow and
  // which "End" must close the routine.
  const bool is_function = IsWord("function");
  routine->kind = is_function ? TfsRoutineKind::Function : TfsRoutineKind::Procedure;
  Take();
  routine->pos = current_.pos;
  routine->name = ExpectIdentifier();
  if (IsSymbol("(")) ParseParameters(&routine->params);
  if (is_function) routine->result_type = ParseAsType();
  ExpectStatementEnd();
  routine->body = ParseBlock();
  ExpectEnd(is_function ? "Function" : "Sub");
  return routine;
}

void TfsBasicParser::ParseParameters(std::vector<TfsParameter>* out) {
  Take();  // (
  // Needed for "Sub S()": the loop below demands at least one name.
  if (TakeSymbol(")")) return;
  do {
    bool optional = TakeWord("optional");
    TfsParamModifier modifier = TfsParamModifier::None;
    if (TakeWord("byref")) {
      modifier = TfsParamModifier::Var;
    } else {
      (void)TakeWord("byval");
    }
    // Optional may stand before or after ByRef or ByVal. TakeWord comes first in the test so that
    // it still runs when the word was already seen.
    optional = TakeWord("optional") || optional;
    const TfsSourcePos pos = current_.pos;
    QString name = ExpectIdentifier();
    QString type = ParseAsType();
    TfsExprPtr default_value;
    if (TakeSymbol("=")) {
      default_value = ParseExpression();
    } else if (optional) {
      // An Optional parameter must have a default value, but a default value is also accepted
      // without Optional.
      FailExpected("=");
    }
    out->push_back(TfsParameter{.name = std::move(name),
                                .modifier = modifier,
                                .type = std::move(type),
                                .default_value = std::move(default_value),
                                .pos = pos});
  } while (TakeSymbol(","));
  ExpectSymbol(")");
}

// ----- statements -----

// Statements up to a block's closing word (left for the caller) or the end
// of the text.
std::unique_ptr<TfsBlockStmt> TfsBasicParser::ParseBlock() {
  auto block = std::make_unique<TfsBlockStmt>(current_.pos);
  for (;;) {
    SkipSeparators();
    // The end of the text is no error here: the block is returned and the caller fails when its
    // closing word is missing. An empty block is returned as an object, not as null, so callers
    // can tell an empty branch from one that was not written.
    if (AtEnd() || AtBlockEnd()) return block;
    block->statements.push_back(ParseStatement());
    ExpectStatementEnd();
  }
}

TfsStmtPtr TfsBasicParser::ParseStatement() {
  Nested nested(this);
  if (IsWord("if")) return ParseIf();
  if (IsWord("select")) return ParseSelect();
  if (IsWord("for")) return ParseFor();
  if (IsWord("while")) return ParseWhile();
  if (IsWord("do")) return ParseDo();
  if (IsWord("try")) return ParseTry();
  if (IsWord("exit") || IsWord("return")) return ParseExit();
  if (IsWord("dim") || IsWord("const")) return ParseLocalDeclaration();
  if (IsWord("throw")) {
    auto stmt = std::make_unique<TfsRaiseStmt>(current_.pos);
    Take();
    // A bare Throw leaves the value null. Stopping at Else lets "If a Then Throw Else b" work on
    // one line.
    if (!AtStatementEnd() && !IsWord("else")) stmt->value = ParseExpression();
    return stmt;
  }
  if (IsWord("sub") || IsWord("function")) Fail(QStringLiteral("Nested routines are not supported"));
  (void)TakeWord("set");
  // A leading Set has been dropped by now, so "Set x = y" is read just like "x = y".
  return ParseSimpleStatement();
}

TfsStmtPtr TfsBasicParser::ParseLocalDeclaration() {
  auto decl = std::make_unique<TfsVarDeclStmt>(current_.pos);
  if (IsWord("dim")) {
    ParseDim(&decl->vars);
    return decl;
  }
  // A local constant becomes a variable declaration marked constant. ParseConst fills a list of
  // another type, so the entries are carried over one by one, with the value moved since the tree
  // owns it.
  std::vector<TfsConstDeclaration> constants;
  ParseConst(&constants);
  for (auto& constant : constants) {
    decl->vars.push_back(TfsVarDeclaration{.name = constant.name,
                                           .type = {},
                                           .initial = std::move(constant.value),
                                           .pos = constant.pos,
                                           .resolved = {},
                                           .constant = true});
  }
  return decl;
}

TfsStmtPtr TfsBasicParser::ParseSimpleStatement() { return ParseDesignatorStatement("="); }

// The statements of a one-line If's part: separated by ":", up to the
// line end or "Else".
std::unique_ptr<TfsBlockStmt> TfsBasicParser::ParseLineStatements() {
  auto block = std::make_unique<TfsBlockStmt>(current_.pos);
  for (;;) {
    block->statements.push_back(ParseStatement());
    if (!TakeSymbol(":")) return block;
    // A ":" may come last: in "a: b: Else c" the part ends after b instead of asking for another
    // statement. The line end is not taken, as the caller of the If expects it.
    if (AtEnd() || IsSymbol("\n") || IsWord("else")) return block;
  }
}

// If c Then <line end> ... [ElseIf c Then ...] [Else ...] End If, or the
// one-line If c Then stmt [Else stmt].
TfsStmtPtr TfsBasicParser::ParseIf() {
  auto stmt = std::make_unique<TfsIfStmt>(current_.pos);
  Take();
  stmt->condition = ParseExpression();
  ExpectWord("then");
  // What follows Then picks the form. Anything but a line end means the one-line form, which has
  // no End If; a text ending right after Then goes to the block form and fails there for want of
  // one.
  if (!IsSymbol("\n") && !AtEnd()) {
    stmt->then_branch = ParseLineStatements();
    // In "If a Then If b Then x Else y" the inner If is read first and takes the Else.
    if (TakeWord("else")) stmt->else_branch = ParseLineStatements();
    return stmt;
  }
  stmt->then_branch = ParseBlock();
  // Each ElseIf becomes an If in the else branch of the one before: "If a, ElseIf b, Else c" turns
  // into if a, else (if b, else c). This pointer follows the innermost If, which its parent owns,
  // so the final Else lands there and a single End If closes the chain.
  TfsIfStmt* last = stmt.get();
  while (IsWord("elseif")) {
    auto next = std::make_unique<TfsIfStmt>(current_.pos);
    Take();
    next->condition = ParseExpression();
    ExpectWord("then");
    next->then_branch = ParseBlock();
    TfsIfStmt* raw = next.get();
    last->else_branch = std::move(next);
    last = raw;
  }
  if (TakeWord("else")) last->else_branch = ParseBlock();
  ExpectEnd("If");
  return stmt;
}

TfsStmtPtr TfsBasicParser::ParseSelect() {
  auto stmt = std::make_unique<TfsCaseStmt>(current_.pos);
  Take();
  ExpectWord("case");
  stmt->selector = ParseExpression();
  ExpectStatementEnd();
  SkipSeparators();
  while (IsWord("case")) {
    Take();
    if (TakeWord("else")) {
      // Case Else has to come last: the loop ends here, so a further Case meets ExpectEnd and
      // fails.
      stmt->else_branch = ParseBlock();
      break;
    }
    TfsCaseBranch branch;
    do {
      TfsCaseLabel label;
      // "Case 1, 3 To 5" gives two labels: 1 with a null high, and 3 with the high 5.
      label.low = ParseExpression();
      if (TakeWord("to")) label.high = ParseExpression();
      branch.labels.push_back(std::move(label));
    } while (TakeSymbol(","));
    branch.body = ParseBlock();
    stmt->branches.push_back(std::move(branch));
  }
  ExpectEnd("Select");
  return stmt;
}

TfsStmtPtr TfsBasicParser::ParseFor() {
  auto stmt = std::make_unique<TfsForRangeStmt>(current_.pos);
  Take();
  const TfsSourcePos pos = current_.pos;
  const QString name = ExpectIdentifier();
  stmt->variable = std::make_unique<TfsNameExpr>(name, pos);
  ExpectSymbol("=");
  stmt->from = ParseExpression();
  ExpectWord("to");
  stmt->to = ParseExpression();
  if (TakeWord("step")) stmt->step = ParseExpression();
  ExpectStatementEnd();
  stmt->body = ParseBlock();
  ExpectWord("next");
  // The name after Next may be left out, but if given it must be the loop's own, whatever its
  // letter case: "Next I" closes a loop over i, "Next j" does not. A reserved word is left for the
  // caller.
  if (current_.kind == TfsTokenKind::Identifier && !IsReserved()) {
    if (current_.text.compare(name, Qt::CaseInsensitive) != 0) Fail(QStringLiteral("'%1' expected").arg(name));
    Take();
  }
  return stmt;
}

TfsStmtPtr TfsBasicParser::ParseWhile() {
  auto stmt = std::make_unique<TfsWhileStmt>(current_.pos);
  Take();
  stmt->condition = ParseExpression();
  ExpectStatementEnd();
  stmt->body = ParseBlock();
  // Only "Wend" closes this loop; at "End While" the block stops at "End" and this line fails.
  ExpectWord("wend");
  return stmt;
}

// Do [While c | Until c] ... Loop [While c | Until c]; a test at neither
// end loops until Exit Do.
TfsStmtPtr TfsBasicParser::ParseDo() {
  const TfsSourcePos pos = current_.pos;
  Take();
  TfsExprPtr head;
  const TfsSourcePos head_pos = current_.pos;
  if (TakeWord("while")) {
    head = ParseExpression();
  } else if (TakeWord("until")) {
    // A test at the top always becomes a while loop, so "Do Until c" is stored as while Not c. The
    // position was noted before the word was taken, so the Not points at "Until".
    head = std::make_unique<TfsUnaryExpr>(TfsUnaryOp::Not, ParseExpression(), head_pos);
  }
  ExpectStatementEnd();
  auto body = ParseBlock();
  ExpectWord("loop");
  const bool tail_while = IsWord("while");
  // The test after Loop is read only when there was none after Do. With both, the second is left
  // untaken and the caller fails on it, as it expects the statement to end.
  if (head == nullptr && (tail_while || IsWord("until"))) {
    Take();
    auto stmt = std::make_unique<TfsRepeatStmt>(pos);
    stmt->body = std::move(body);
    stmt->condition = ParseExpression();
    // Here the condition is kept as written and the flag tells Until from While, with no Not
    // added.
    stmt->until = !tail_while;
    return stmt;
  }
  auto stmt = std::make_unique<TfsWhileStmt>(pos);
  // With no test at all, a literal True fills the condition, so the loop node is never without
  // one.
  stmt->condition = head ? std::move(head) : std::make_unique<TfsLiteralExpr>(TfsValue(true), pos);
  stmt->body = std::move(body);
  return stmt;
}

// Try ... [Catch [e [As T]] ...] [Finally ...] End Try; the catch variable
// holds the error's message text.
TfsStmtPtr TfsBasicParser::ParseTry() {
  auto stmt = std::make_unique<TfsTryStmt>(current_.pos);
  Take();
  stmt->body = ParseBlock();
  // One Catch is taken at most: a second one ends the first one's block and then fails at
  // ExpectEnd. The type after the variable is read and dropped, so the tree holds no filter by
  // type.
  if (IsWord("catch")) {
    Take();
    if (!AtStatementEnd()) {
      stmt->except_variable = ExpectIdentifier();
      (void)ParseAsType();
    }
    stmt->except_body = ParseBlock();
  }
  if (TakeWord("finally")) stmt->finally_body = ParseBlock();
  // An empty Catch or Finally block still counts, since ParseBlock returns an object even when it
  // read no statements.
  if (!stmt->except_body && !stmt->finally_body) FailExpected("Catch");
  ExpectEnd("Try");
  return stmt;
}

// Exit Sub / Exit Function / Return [value] leave the routine; Exit For,
// Exit Do and Exit While leave the loop.
TfsStmtPtr TfsBasicParser::ParseExit() {
  const TfsSourcePos pos = current_.pos;
  if (TakeWord("return")) {
    auto stmt = std::make_unique<TfsJumpStmt>(TfsStmtKind::Exit, pos);
    // As with Throw, a bare Return leaves the value null, and an Else after it belongs to the
    // one-line If around it.
    if (!AtStatementEnd() && !IsWord("else")) stmt->value = ParseExpression();
    return stmt;
  }
  Take();  // exit
  if (TakeWord("sub") || TakeWord("function")) return std::make_unique<TfsJumpStmt>(TfsStmtKind::Exit, pos);
  if (TakeWord("for") || TakeWord("do") || TakeWord("while")) {
    return std::make_unique<TfsJumpStmt>(TfsStmtKind::Break, pos);
  }
  // Reached when no known word follows Exit; the message names only "Sub", though the other words
  // tested above are accepted too.
  FailExpected("Sub");
}

}  // namespace basic

std::unique_ptr<TfsUnit> ParseBasicUnit(const QString& text, const TfsParseOptions& options) {
  // The parser lives for this call only; the tree it returns belongs to the caller.
  basic::TfsBasicParser parser(text, options);
  return parser.ParseUnit(options.unit_name);
}

TfsExprPtr ParseBasicExpression(const QString& text, const TfsParseOptions& options) {
  basic::TfsBasicParser parser(text, options);
  // The text must hold one expression and nothing more: separators around it are skipped, but "1
  // 2" fails at the 2.
  return parser.ParseWholeExpression();
}

}  // namespace tabulon::fs
