// The Pascal-like front end: reads a program or unit text (uses, const and
// var sections, procedures and functions, a main block) or one expression
// into the program tree, by recursive descent with one token of lookahead.
#include <array>
#include <iterator>
#include <optional>
#include <utility>

#include "platform/script/fs_lexer.h"
#include "platform/script/fs_tree.h"

namespace tabulon::fs {

namespace {

// Nesting of statements and expressions (a chain of operators counts as
// deep as it is long), so hostile text cannot exhaust the stack here or in
// the runtime that walks the tree.
constexpr int kMaxDepth = 500;

constexpr const char* kReservedWords[] = {
    "and",  "begin", "break",  "case", "const",     "continue", "div",      "do",     "downto",
    "else", "end",   "except", "exit", "finally",   "for",      "function", "if",     "mod",
    "nil",  "not",   "of",     "or",   "procedure", "program",  "raise",    "repeat", "shl",
    "shr",  "then",  "to",     "try",  "until",     "uses",     "var",      "while",  "xor"};

class PascalParser {
 public:
  PascalParser(const QString& text, const TfsParseOptions& options)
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
    explicit Nested(PascalParser* parser) : parser_(parser) { parser_->Enter(); }
    ~Nested() { --parser_->depth_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    PascalParser* parser_;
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

// ----- tokens -----

bool PascalParser::IsReserved() const {
  if (current_.kind != TfsTokenKind::Identifier) return false;
  for (const char* word : kReservedWords) {
    if (IsWord(word)) return true;
  }
  return false;
}

bool PascalParser::TakeWord(const char* word) {
  if (!IsWord(word)) return false;
  Take();
  return true;
}

bool PascalParser::TakeSymbol(const char* symbol) {
  if (!IsSymbol(symbol)) return false;
  Take();
  return true;
}

void PascalParser::FailExpected(const char* what) const {
  Fail(QStringLiteral("'%1' expected").arg(QLatin1StringView(what)));
}

void PascalParser::FailUnexpected() const {
  switch (current_.kind) {
    case TfsTokenKind::End: Fail(QStringLiteral("Unexpected end of text"));
    case TfsTokenKind::Integer:
    case TfsTokenKind::Float: Fail(QStringLiteral("Unexpected number"));
    case TfsTokenKind::String: Fail(QStringLiteral("Unexpected string"));
    case TfsTokenKind::Identifier:
    case TfsTokenKind::Symbol: break;
  }
  Fail(QStringLiteral("Unexpected '%1'").arg(current_.text));
}

void PascalParser::ExpectWord(const char* word) {
  if (!TakeWord(word)) FailExpected(word);
}

void PascalParser::ExpectSymbol(const char* symbol) {
  if (!TakeSymbol(symbol)) FailExpected(symbol);
}

QString PascalParser::ExpectIdentifier() {
  if (current_.kind != TfsTokenKind::Identifier || IsReserved()) Fail(QStringLiteral("Identifier expected"));
  QString name = current_.text;
  Take();
  return name;
}

// ----- declarations -----

std::unique_ptr<TfsUnit> PascalParser::ParseUnit(const QString& unit_name) {
  auto unit = std::make_unique<TfsUnit>();
  unit->name = unit_name;
  if (TakeWord("program")) {
    (void)ExpectIdentifier();
    ExpectSymbol(";");
  }
  while (IsWord("uses")) ParseUses(unit.get());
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
  if (AtEnd()) return unit;
  if (!IsWord("begin")) FailExpected("begin");
  unit->main_block = ParseBeginEnd();
  // The final "." ends the text; whatever follows it is not read.
  if (TakeSymbol(".")) return unit;
  if (!AtEnd()) FailExpected(".");
  return unit;
}

void PascalParser::ParseUses(TfsUnit* unit) {
  Take();  // uses
  do {
    if (current_.kind == TfsTokenKind::String) {
      unit->uses.push_back(TfsUsesEntry{.unit_name = current_.text, .pos = current_.pos});
      Take();
    } else {
      const TfsSourcePos pos = current_.pos;
      unit->uses.push_back(TfsUsesEntry{.unit_name = ExpectIdentifier(), .pos = pos});
    }
  } while (TakeSymbol(","));
  ExpectSymbol(";");
}

std::vector<std::pair<QString, TfsSourcePos>> PascalParser::ParseNameList() {
  std::vector<std::pair<QString, TfsSourcePos>> names;
  do {
    const TfsSourcePos pos = current_.pos;
    names.emplace_back(ExpectIdentifier(), pos);
  } while (TakeSymbol(","));
  return names;
}

void PascalParser::ParseConstSection(std::vector<TfsConstDeclaration>* out) {
  Take();  // const
  do {
    const TfsSourcePos pos = current_.pos;
    QString name = ExpectIdentifier();
    ExpectSymbol("=");
    out->push_back(
        TfsConstDeclaration{.name = std::move(name), .value = ParseExpression(), .pos = pos, .resolved = {}});
    ExpectSymbol(";");
  } while (current_.kind == TfsTokenKind::Identifier && !IsReserved());
}

QString PascalParser::ParseTypeName() { return ExpectIdentifier(); }

void PascalParser::ParseVarSection(std::vector<TfsVarDeclaration>* out) {
  Take();  // var
  do {
    const auto names = ParseNameList();
    QString type;
    if (TakeSymbol(":")) type = ParseTypeName();
    TfsExprPtr initial;
    if (IsSymbol("=")) {
      if (names.size() > 1) Fail(QStringLiteral("Only one variable can be initialized"));
      Take();
      initial = ParseExpression();
    }
    for (const auto& [name, pos] : names) {
      out->push_back(
          TfsVarDeclaration{.name = name, .type = type, .initial = std::move(initial), .pos = pos, .resolved = {}});
    }
    ExpectSymbol(";");
  } while (current_.kind == TfsTokenKind::Identifier && !IsReserved());
}

std::unique_ptr<TfsRoutine> PascalParser::ParseRoutine() {
  auto routine = std::make_unique<TfsRoutine>();
  routine->kind = IsWord("function") ? TfsRoutineKind::Function : TfsRoutineKind::Procedure;
  Take();
  routine->pos = current_.pos;
  routine->name = ExpectIdentifier();
  if (IsSymbol("(")) ParseParameters(&routine->params);
  if (routine->kind == TfsRoutineKind::Function && TakeSymbol(":")) routine->result_type = ParseTypeName();
  ExpectSymbol(";");
  // Local constants and variables become declarations at the start of the body.
  std::vector<TfsStmtPtr> locals;
  for (;;) {
    if (IsWord("procedure") || IsWord("function")) Fail(QStringLiteral("Nested routines are not supported"));
    const bool is_const = IsWord("const");
    if (!is_const && !IsWord("var")) break;
    auto decl = std::make_unique<TfsVarDeclStmt>(current_.pos);
    if (is_const) {
      std::vector<TfsConstDeclaration> constants;
      ParseConstSection(&constants);
      for (auto& constant : constants) {
        decl->vars.push_back(TfsVarDeclaration{.name = constant.name,
                                               .type = {},
                                               .initial = std::move(constant.value),
                                               .pos = constant.pos,
                                               .resolved = {}});
      }
    } else {
      ParseVarSection(&decl->vars);
    }
    locals.push_back(std::move(decl));
  }
  if (!IsWord("begin")) FailExpected("begin");
  routine->body = ParseBeginEnd();
  ExpectSymbol(";");
  routine->body->statements.insert(routine->body->statements.begin(), std::make_move_iterator(locals.begin()),
                                   std::make_move_iterator(locals.end()));
  return routine;
}

void PascalParser::ParseParameters(std::vector<TfsParameter>* out) {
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

std::unique_ptr<TfsBlockStmt> PascalParser::ParseBeginEnd() {
  Nested nested(this);
  auto block = std::make_unique<TfsBlockStmt>(current_.pos);
  Take();  // begin
  ParseStatementList(&block->statements);
  ExpectWord("end");
  return block;
}

bool PascalParser::AtListEnd() const {
  return AtEnd() || IsWord("end") || IsWord("until") || IsWord("except") || IsWord("finally") || IsWord("else");
}

void PascalParser::ParseStatementList(std::vector<TfsStmtPtr>* out) {
  for (;;) {
    if (AtListEnd()) return;
    if (!IsSymbol(";")) {
      out->push_back(ParseStatement());
      if (AtListEnd()) return;
    }
    ExpectSymbol(";");
  }
}

TfsStmtPtr PascalParser::ParseStatement() {
  Nested nested(this);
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

TfsStmtPtr PascalParser::ParseSimpleStatement() {
  const TfsSourcePos pos = current_.pos;
  if (current_.kind != TfsTokenKind::Identifier || IsReserved()) {
    if (AtEnd()) Fail(QStringLiteral("Unexpected end of text"));
    Fail(QStringLiteral("Statement expected"));
  }
  TfsExprPtr target = ParseDesignator();
  if (IsSymbol(":=")) {
    const TfsSourcePos assign_pos = current_.pos;
    if (target->kind == TfsExprKind::Call) Fail(QStringLiteral("Left side cannot be assigned to"));
    Take();
    auto assign = std::make_unique<TfsAssignExpr>(std::move(target), ParseExpression(), std::nullopt, assign_pos);
    return std::make_unique<TfsExprStmt>(std::move(assign), pos);
  }
  // A routine or method named without parentheses is called.
  if (target->kind != TfsExprKind::Call) {
    const TfsSourcePos call_pos = target->pos;
    target = std::make_unique<TfsCallExpr>(std::move(target), std::vector<TfsExprPtr>{}, call_pos);
  }
  return std::make_unique<TfsExprStmt>(std::move(target), pos);
}

TfsStmtPtr PascalParser::ParseIf() {
  auto stmt = std::make_unique<TfsIfStmt>(current_.pos);
  Take();
  stmt->condition = ParseExpression();
  ExpectWord("then");
  stmt->then_branch = ParseStatement();
  if (TakeWord("else")) stmt->else_branch = ParseStatement();
  return stmt;
}

TfsStmtPtr PascalParser::ParseCase() {
  auto stmt = std::make_unique<TfsCaseStmt>(current_.pos);
  Take();
  stmt->selector = ParseExpression();
  ExpectWord("of");
  while (!IsWord("else") && !IsWord("end")) {
    if (AtEnd()) FailExpected("end");
    TfsCaseBranch branch;
    do {
      TfsCaseLabel label;
      label.low = ParseExpression();
      if (TakeSymbol("..")) label.high = ParseExpression();
      branch.labels.push_back(std::move(label));
    } while (TakeSymbol(","));
    ExpectSymbol(":");
    branch.body = ParseStatement();
    stmt->branches.push_back(std::move(branch));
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

TfsStmtPtr PascalParser::ParseFor() {
  auto stmt = std::make_unique<TfsForRangeStmt>(current_.pos);
  Take();
  const TfsSourcePos pos = current_.pos;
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

TfsStmtPtr PascalParser::ParseWhile() {
  auto stmt = std::make_unique<TfsWhileStmt>(current_.pos);
  Take();
  stmt->condition = ParseExpression();
  ExpectWord("do");
  stmt->body = ParseStatement();
  return stmt;
}

TfsStmtPtr PascalParser::ParseRepeat() {
  auto stmt = std::make_unique<TfsRepeatStmt>(current_.pos);
  auto body = std::make_unique<TfsBlockStmt>(current_.pos);
  Take();
  ParseStatementList(&body->statements);
  ExpectWord("until");
  stmt->body = std::move(body);
  stmt->condition = ParseExpression();
  stmt->until = true;
  return stmt;
}

TfsStmtPtr PascalParser::ParseTry() {
  auto stmt = std::make_unique<TfsTryStmt>(current_.pos);
  auto body = std::make_unique<TfsBlockStmt>(current_.pos);
  Take();
  ParseStatementList(&body->statements);
  stmt->body = std::move(body);
  auto handler = std::make_unique<TfsBlockStmt>(current_.pos);
  if (TakeWord("except")) {
    ParseStatementList(&handler->statements);
    stmt->except_body = std::move(handler);
  } else if (TakeWord("finally")) {
    ParseStatementList(&handler->statements);
    stmt->finally_body = std::move(handler);
  } else {
    FailExpected("except");
  }
  ExpectWord("end");
  return stmt;
}

TfsStmtPtr PascalParser::ParseRaise() {
  auto stmt = std::make_unique<TfsRaiseStmt>(current_.pos);
  Take();
  if (!IsSymbol(";") && !AtListEnd()) stmt->value = ParseExpression();
  return stmt;
}

TfsStmtPtr PascalParser::ParseExit() {
  auto stmt = std::make_unique<TfsJumpStmt>(TfsStmtKind::Exit, current_.pos);
  Take();
  if (TakeSymbol("(")) {
    if (!IsSymbol(")")) stmt->value = ParseExpression();
    ExpectSymbol(")");
  }
  return stmt;
}

// ----- expressions -----

TfsExprPtr PascalParser::ParseWholeExpression() {
  TfsExprPtr expr = ParseExpression();
  if (!AtEnd()) FailUnexpected();
  return expr;
}

TfsExprPtr PascalParser::ParseExpression() {
  Nested nested(this);
  TfsExprPtr left = ParseSimpleExpression();
  static constexpr std::array<std::pair<const char*, TfsBinaryOp>, 6> kRelations = {{
      {"=", TfsBinaryOp::Equal},
      {"<>", TfsBinaryOp::NotEqual},
      {"<", TfsBinaryOp::Less},
      {"<=", TfsBinaryOp::LessEqual},
      {">", TfsBinaryOp::Greater},
      {">=", TfsBinaryOp::GreaterEqual},
  }};
  for (const auto& [symbol, op] : kRelations) {
    if (IsSymbol(symbol)) {
      const TfsSourcePos pos = current_.pos;
      Take();
      TfsExprPtr right = ParseSimpleExpression();
      return std::make_unique<TfsBinaryExpr>(op, std::move(left), std::move(right), pos);
    }
  }
  return left;
}

TfsExprPtr PascalParser::ParseSimpleExpression() {
  const int saved_depth = depth_;
  TfsExprPtr left = ParseTerm();
  for (;;) {
    TfsBinaryOp op;
    if (IsSymbol("+")) {
      op = TfsBinaryOp::Add;
    } else if (IsSymbol("-")) {
      op = TfsBinaryOp::Subtract;
    } else if (IsWord("or")) {
      op = TfsBinaryOp::Or;
    } else if (IsWord("xor")) {
      op = TfsBinaryOp::Xor;
    } else {
      break;
    }
    Enter();  // the chain grows one level deeper
    const TfsSourcePos pos = current_.pos;
    Take();
    TfsExprPtr right = ParseTerm();
    left = std::make_unique<TfsBinaryExpr>(op, std::move(left), std::move(right), pos);
  }
  depth_ = saved_depth;
  return left;
}

TfsExprPtr PascalParser::ParseTerm() {
  const int saved_depth = depth_;
  TfsExprPtr left = ParseFactor();
  for (;;) {
    TfsBinaryOp op;
    if (IsSymbol("*")) {
      op = TfsBinaryOp::Multiply;
    } else if (IsSymbol("/")) {
      op = TfsBinaryOp::Divide;
    } else if (IsWord("div")) {
      op = TfsBinaryOp::IntDiv;
    } else if (IsWord("mod")) {
      op = TfsBinaryOp::Mod;
    } else if (IsWord("and")) {
      op = TfsBinaryOp::And;
    } else if (IsWord("shl")) {
      op = TfsBinaryOp::Shl;
    } else if (IsWord("shr")) {
      op = TfsBinaryOp::Shr;
    } else {
      break;
    }
    Enter();
    const TfsSourcePos pos = current_.pos;
    Take();
    TfsExprPtr right = ParseFactor();
    left = std::make_unique<TfsBinaryExpr>(op, std::move(left), std::move(right), pos);
  }
  depth_ = saved_depth;
  return left;
}

TfsExprPtr PascalParser::ParseFactor() {
  Nested nested(this);
  const TfsSourcePos pos = current_.pos;
  std::optional<TfsUnaryOp> unary;
  if (IsWord("not")) {
    unary = TfsUnaryOp::Not;
  } else if (IsSymbol("-")) {
    unary = TfsUnaryOp::Negate;
  } else if (IsSymbol("+")) {
    unary = TfsUnaryOp::Plus;
  }
  if (unary) {
    Take();
    return std::make_unique<TfsUnaryExpr>(*unary, ParseFactor(), pos);
  }
  switch (current_.kind) {
    case TfsTokenKind::Integer: {
      auto literal = std::make_unique<TfsLiteralExpr>(TfsValue(current_.integer), pos);
      Take();
      return literal;
    }
    case TfsTokenKind::Float: {
      auto literal = std::make_unique<TfsLiteralExpr>(TfsValue(current_.real), pos);
      Take();
      return literal;
    }
    case TfsTokenKind::String: {
      auto literal = std::make_unique<TfsLiteralExpr>(TfsValue(current_.text), pos);
      Take();
      return literal;
    }
    case TfsTokenKind::End: Fail(QStringLiteral("Unexpected end of text"));
    case TfsTokenKind::Identifier:
      if (IsWord("true") || IsWord("false")) {
        auto literal = std::make_unique<TfsLiteralExpr>(TfsValue(IsWord("true")), pos);
        Take();
        return literal;
      }
      if (IsWord("nil")) {
        Take();
        return std::make_unique<TfsLiteralExpr>(TfsValue::MakeObject(0), pos);
      }
      if (IsReserved()) Fail(QStringLiteral("Expression expected"));
      return ParseDesignator();
    case TfsTokenKind::Symbol:
      if (TakeSymbol("(")) {
        TfsExprPtr inner = ParseExpression();
        ExpectSymbol(")");
        return ParsePostfix(std::move(inner));
      }
      if (TakeSymbol("[")) return std::make_unique<TfsArrayLiteralExpr>(ParseArguments("]"), pos);
      break;
  }
  Fail(QStringLiteral("Expression expected"));
}

TfsExprPtr PascalParser::ParseDesignator() {
  const TfsSourcePos pos = current_.pos;
  return ParsePostfix(std::make_unique<TfsNameExpr>(ExpectIdentifier(), pos));
}

TfsExprPtr PascalParser::ParsePostfix(TfsExprPtr expr) {
  const int saved_depth = depth_;
  for (;;) {
    const TfsSourcePos pos = current_.pos;
    if (IsSymbol(".")) {
      Enter();
      Take();
      const TfsSourcePos name_pos = current_.pos;
      expr = std::make_unique<TfsMemberExpr>(std::move(expr), ExpectIdentifier(), name_pos);
    } else if (IsSymbol("[")) {
      Enter();
      Take();
      expr = std::make_unique<TfsIndexExpr>(std::move(expr), ParseArguments("]"), pos);
    } else if (IsSymbol("(")) {
      if (expr->kind != TfsExprKind::Name && expr->kind != TfsExprKind::Member) {
        Fail(QStringLiteral("Only a routine or method can be called"));
      }
      Enter();
      Take();
      const TfsSourcePos call_pos = expr->pos;
      expr = std::make_unique<TfsCallExpr>(std::move(expr), ParseArguments(")"), call_pos);
    } else {
      break;
    }
  }
  depth_ = saved_depth;
  return expr;
}

std::vector<TfsExprPtr> PascalParser::ParseArguments(const char* close) {
  std::vector<TfsExprPtr> args;
  if (TakeSymbol(close)) return args;
  do {
    args.push_back(ParseExpression());
  } while (TakeSymbol(","));
  ExpectSymbol(close);
  return args;
}

}  // namespace

std::unique_ptr<TfsUnit> ParsePascalUnit(const QString& text, const TfsParseOptions& options) {
  PascalParser parser(text, options);
  return parser.ParseUnit(options.unit_name);
}

TfsExprPtr ParsePascalExpression(const QString& text, const TfsParseOptions& options) {
  PascalParser parser(text, options);
  return parser.ParseWholeExpression();
}

}  // namespace tabulon::fs
