// The program tree every script language builds: units with their global
// variables, constants and routines, and statements and expressions. Front
// ends make it; the runtime resolves its names to slots when compiling and
// then walks it. Nodes are plain data owned by their parent (unique_ptr);
// the runtime writes its resolution into the `resolved` fields.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/script/fs_declaration.h"
#include "platform/script/fs_errors.h"
#include "platform/script/fs_value.h"

namespace tabulon::fs {

// Filled by the runtime when it resolves a name: what kind of thing a name
// stands for and its slot. Front ends leave it as it is.
struct TfsResolution {
  uint8_t kind = 0;  // 0: not resolved yet
  int32_t index = -1;
  const void* target = nullptr;
};

// ----- expressions -----

enum class TfsExprKind : uint8_t {
  Literal,  // a constant value
  Name,     // an identifier: variable, constant, routine, class, enumeration value, nil
  Member,   // object.Name
  Index,    // object[args]: string character, array element, default or named indexed property
  Call,     // callee(args); also a routine or method named without parentheses when a statement
  Unary,
  Binary,
  Assign,       // target := value (also compound "+=" and friends in C-like text)
  IncDec,       // ++x, x++, --x, x--
  Conditional,  // cond ? a : b
  ArrayLiteral  // [a, b, c]: an array value
};

struct TfsExpr {
  explicit TfsExpr(TfsExprKind k, TfsSourcePos p) : kind(k), pos(std::move(p)) {}
  virtual ~TfsExpr() = default;
  TfsExprKind kind;
  TfsSourcePos pos;  // where the expression (for operators: the operator) stands
  TfsResolution resolved;
};
using TfsExprPtr = std::unique_ptr<TfsExpr>;

struct TfsLiteralExpr : TfsExpr {
  TfsLiteralExpr(TfsValue v, TfsSourcePos p) : TfsExpr(TfsExprKind::Literal, std::move(p)), value(std::move(v)) {}
  TfsValue value;
};

struct TfsNameExpr : TfsExpr {
  TfsNameExpr(QString n, TfsSourcePos p) : TfsExpr(TfsExprKind::Name, std::move(p)), name(std::move(n)) {}
  QString name;  // as written; names are matched without regard to letter case
};

struct TfsMemberExpr : TfsExpr {
  TfsMemberExpr(TfsExprPtr o, QString n, TfsSourcePos p)
      : TfsExpr(TfsExprKind::Member, std::move(p)), object(std::move(o)), name(std::move(n)) {}
  TfsExprPtr object;
  QString name;
};

struct TfsIndexExpr : TfsExpr {
  TfsIndexExpr(TfsExprPtr o, std::vector<TfsExprPtr> a, TfsSourcePos p)
      : TfsExpr(TfsExprKind::Index, std::move(p)), object(std::move(o)), args(std::move(a)) {}
  TfsExprPtr object;
  std::vector<TfsExprPtr> args;
};

struct TfsCallExpr : TfsExpr {
  TfsCallExpr(TfsExprPtr c, std::vector<TfsExprPtr> a, TfsSourcePos p)
      : TfsExpr(TfsExprKind::Call, std::move(p)), callee(std::move(c)), args(std::move(a)) {}
  TfsExprPtr callee;  // a Name or Member
  std::vector<TfsExprPtr> args;
};

struct TfsUnaryExpr : TfsExpr {
  TfsUnaryExpr(TfsUnaryOp o, TfsExprPtr e, TfsSourcePos p)
      : TfsExpr(TfsExprKind::Unary, std::move(p)), op(o), operand(std::move(e)) {}
  TfsUnaryOp op;
  TfsExprPtr operand;
};

struct TfsBinaryExpr : TfsExpr {
  TfsBinaryExpr(TfsBinaryOp o, TfsExprPtr l, TfsExprPtr r, TfsSourcePos p)
      : TfsExpr(TfsExprKind::Binary, std::move(p)), op(o), left(std::move(l)), right(std::move(r)) {}
  TfsBinaryOp op;
  TfsExprPtr left;
  TfsExprPtr right;
};

struct TfsAssignExpr : TfsExpr {
  TfsAssignExpr(TfsExprPtr t, TfsExprPtr v, std::optional<TfsBinaryOp> o, TfsSourcePos p)
      : TfsExpr(TfsExprKind::Assign, std::move(p)), target(std::move(t)), value(std::move(v)), op(o) {}
  TfsExprPtr target;  // Name, Member or Index
  TfsExprPtr value;
  std::optional<TfsBinaryOp> op;  // set for compound assignment: target := target op value
};

struct TfsIncDecExpr : TfsExpr {
  TfsIncDecExpr(TfsExprPtr t, bool inc, bool pre, TfsSourcePos p)
      : TfsExpr(TfsExprKind::IncDec, std::move(p)), target(std::move(t)), increment(inc), prefix(pre) {}
  TfsExprPtr target;
  bool increment;  // ++ (else --)
  bool prefix;     // the new value is the result (else the old one)
};

struct TfsConditionalExpr : TfsExpr {
  TfsConditionalExpr(TfsExprPtr c, TfsExprPtr t, TfsExprPtr e, TfsSourcePos p)
      : TfsExpr(TfsExprKind::Conditional, std::move(p)),
        condition(std::move(c)),
        then_value(std::move(t)),
        else_value(std::move(e)) {}
  TfsExprPtr condition;
  TfsExprPtr then_value;
  TfsExprPtr else_value;
};

struct TfsArrayLiteralExpr : TfsExpr {
  TfsArrayLiteralExpr(std::vector<TfsExprPtr> e, TfsSourcePos p)
      : TfsExpr(TfsExprKind::ArrayLiteral, std::move(p)), elements(std::move(e)) {}
  std::vector<TfsExprPtr> elements;
};

// ----- statements -----

enum class TfsStmtKind : uint8_t {
  Block,    // statements in order
  Expr,     // an expression for its effect (call, assignment)
  VarDecl,  // local variables declared here (in Pascal: the routine's var section, first in its body)
  If,
  Case,
  ForRange,  // Pascal/Basic counting loop
  ForLoop,   // C-like for(init; cond; step)
  While,     // test first
  Repeat,    // test last: repeat..until (until true ends) or do..while (while false ends)
  Break,
  Continue,
  Exit,  // leaves the routine (with a value in C-like "return x")
  Try,
  Raise,
  Empty,
};

struct TfsStmt {
  explicit TfsStmt(TfsStmtKind k, TfsSourcePos p) : kind(k), pos(std::move(p)) {}
  virtual ~TfsStmt() = default;
  TfsStmtKind kind;
  TfsSourcePos pos;
};
using TfsStmtPtr = std::unique_ptr<TfsStmt>;

struct TfsBlockStmt : TfsStmt {
  explicit TfsBlockStmt(TfsSourcePos p) : TfsStmt(TfsStmtKind::Block, std::move(p)) {}
  std::vector<TfsStmtPtr> statements;
};

struct TfsExprStmt : TfsStmt {
  TfsExprStmt(TfsExprPtr e, TfsSourcePos p) : TfsStmt(TfsStmtKind::Expr, std::move(p)), expr(std::move(e)) {}
  TfsExprPtr expr;
};

struct TfsVarDeclaration {
  QString name;
  QString type;        // as written; "" or "Variant" for untyped
  TfsExprPtr initial;  // may be null
  TfsSourcePos pos;
  TfsResolution resolved;
  bool constant = false;  // a routine's local constant: cannot be assigned to
};

struct TfsVarDeclStmt : TfsStmt {
  explicit TfsVarDeclStmt(TfsSourcePos p) : TfsStmt(TfsStmtKind::VarDecl, std::move(p)) {}
  std::vector<TfsVarDeclaration> vars;
};

struct TfsIfStmt : TfsStmt {
  explicit TfsIfStmt(TfsSourcePos p) : TfsStmt(TfsStmtKind::If, std::move(p)) {}
  TfsExprPtr condition;
  TfsStmtPtr then_branch;
  TfsStmtPtr else_branch;  // may be null
};

struct TfsCaseLabel {
  TfsExprPtr low;
  TfsExprPtr high;  // null: a single value
};
struct TfsCaseBranch {
  std::vector<TfsCaseLabel> labels;
  TfsStmtPtr body;
};
struct TfsCaseStmt : TfsStmt {
  explicit TfsCaseStmt(TfsSourcePos p) : TfsStmt(TfsStmtKind::Case, std::move(p)) {}
  TfsExprPtr selector;
  std::vector<TfsCaseBranch> branches;
  TfsStmtPtr else_branch;  // may be null
  // C-like switch: after a branch runs, the next ones run too until "break".
  bool fall_through = false;
};

struct TfsForRangeStmt : TfsStmt {
  explicit TfsForRangeStmt(TfsSourcePos p) : TfsStmt(TfsStmtKind::ForRange, std::move(p)) {}
  TfsExprPtr variable;  // a Name
  TfsExprPtr from;
  TfsExprPtr to;    // evaluated once, before the first pass
  TfsExprPtr step;  // null: 1 (or -1 with downto); a negative step counts down
  bool downto = false;
  TfsStmtPtr body;
};

struct TfsForLoopStmt : TfsStmt {
  explicit TfsForLoopStmt(TfsSourcePos p) : TfsStmt(TfsStmtKind::ForLoop, std::move(p)) {}
  TfsStmtPtr init;       // may be null
  TfsExprPtr condition;  // null: always true
  TfsExprPtr step;       // may be null
  TfsStmtPtr body;
};

struct TfsWhileStmt : TfsStmt {
  explicit TfsWhileStmt(TfsSourcePos p) : TfsStmt(TfsStmtKind::While, std::move(p)) {}
  TfsExprPtr condition;
  TfsStmtPtr body;
};

struct TfsRepeatStmt : TfsStmt {
  explicit TfsRepeatStmt(TfsSourcePos p) : TfsStmt(TfsStmtKind::Repeat, std::move(p)) {}
  TfsStmtPtr body;
  TfsExprPtr condition;
  bool until = true;  // repeat..until cond (ends when true); false: do..while cond (ends when false)
};

struct TfsJumpStmt : TfsStmt {  // Break, Continue, Exit, Empty
  TfsJumpStmt(TfsStmtKind k, TfsSourcePos p) : TfsStmt(k, std::move(p)) {}
  TfsExprPtr value;  // Exit only: the routine's result (may be null)
};

struct TfsTryStmt : TfsStmt {
  explicit TfsTryStmt(TfsSourcePos p) : TfsStmt(TfsStmtKind::Try, std::move(p)) {}
  TfsStmtPtr body;
  TfsStmtPtr except_body;   // null: no except part
  QString except_variable;  // C-like catch (e): bound to the error's message text; "" none
  TfsResolution except_resolved;
  TfsStmtPtr finally_body;  // null: no finally part
};

struct TfsRaiseStmt : TfsStmt {
  explicit TfsRaiseStmt(TfsSourcePos p) : TfsStmt(TfsStmtKind::Raise, std::move(p)) {}
  // A message text or an Exception object; null inside an except part
  // raises the error being handled again.
  TfsExprPtr value;
};

// ----- units -----

struct TfsParameter {
  QString name;
  TfsParamModifier modifier = TfsParamModifier::None;
  QString type;              // "" untyped
  TfsExprPtr default_value;  // may be null
  TfsSourcePos pos;
};

struct TfsRoutine {
  QString name;
  TfsRoutineKind kind = TfsRoutineKind::Procedure;
  std::vector<TfsParameter> params;
  QString result_type;  // functions
  std::unique_ptr<TfsBlockStmt> body;
  TfsSourcePos pos;
  TfsResolution resolved;
};

struct TfsConstDeclaration {
  QString name;
  TfsExprPtr value;
  TfsSourcePos pos;
  TfsResolution resolved;
};

struct TfsUsesEntry {
  QString unit_name;  // as written, quotes removed
  TfsSourcePos pos;
};

// One compiled text: the main script or a unit it uses. Globals, constants
// and routines are visible to every unit of the program; the main block of
// each used unit runs before the main text's.
struct TfsUnit {
  QString name;  // "" for the main text
  std::vector<TfsUsesEntry> uses;
  std::vector<TfsConstDeclaration> constants;
  std::vector<TfsVarDeclaration> variables;
  std::vector<std::unique_ptr<TfsRoutine>> routines;
  std::unique_ptr<TfsBlockStmt> main_block;  // may be null
};

// What a front end is given besides the text.
struct TfsParseOptions {
  QString unit_name;              // "" for the main text; used in positions
  bool extended_charset = false;  // identifiers may hold non-ASCII letters
};

// A front end: reads a whole text into a unit, or raises EfsCompileError
// at the first error. An expression front end reads one expression (for
// Evaluate).
[[nodiscard]] std::unique_ptr<TfsUnit> ParsePascalUnit(const QString& text, const TfsParseOptions& options);
[[nodiscard]] TfsExprPtr ParsePascalExpression(const QString& text, const TfsParseOptions& options);
[[nodiscard]] std::unique_ptr<TfsUnit> ParseBasicUnit(const QString& text, const TfsParseOptions& options);
[[nodiscard]] TfsExprPtr ParseBasicExpression(const QString& text, const TfsParseOptions& options);
[[nodiscard]] std::unique_ptr<TfsUnit> ParseCUnit(const QString& text, const TfsParseOptions& options);
[[nodiscard]] TfsExprPtr ParseCExpression(const QString& text, const TfsParseOptions& options);

}  // namespace tabulon::fs
