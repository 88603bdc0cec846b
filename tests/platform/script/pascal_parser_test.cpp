// Tests of the Pascal-like front end and the shared tokenizer: texts against
// a compact dump of the tree they build, texts against the error and place
// they fail with, identifiers with and without the extended charset.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <charconv>
#include <string>

#include "platform/script/fs_lexer.h"
#include "platform/script/fs_tree.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::fs {
namespace {

// ----- a compact dump of the tree -----

class Dumper {
 public:
  // With positions on, "@line:column" follows the nodes. Most tests leave it off, so that they
  // compare only the shape of the tree.
  explicit Dumper(bool with_pos) : with_pos_(with_pos) {}

  // A missing expression prints as "-" and so keeps its place in the parent's text: Exit without a
  // value gives "(exit -)". The position comes after the whole node, so in nested output it
  // belongs to the bracket just closed.
  QString Expr(const TfsExpr* e) const {
    if (e == nullptr) return QStringLiteral("-");
    return ExprBody(e) + At(e->pos);
  }

  QString Stmt(const TfsStmt* s) const {
    if (s == nullptr) return QStringLiteral("-");
    return StmtBody(s) + At(s->pos);
  }

  // Declarations are printed by kind, not in source order: a const written after a var still
  // appears before it. Within one kind the order of the unit's list is kept.
  QString Unit(const TfsUnit& unit) const {
    QStringList parts;
    for (const auto& use : unit.uses) parts << QStringLiteral("uses '%1'").arg(use.unit_name) + At(use.pos);
    for (const auto& c : unit.constants) parts << QStringLiteral("const %1=%2").arg(c.name, Expr(c.value.get()));
    for (const auto& v : unit.variables) parts << QStringLiteral("var ") + Var(v);
    for (const auto& r : unit.routines) parts << Routine(*r);
    // A unit without a main block prints no "main" part, which differs from an empty block, "main
    // {}". An empty text thus dumps as an empty string.
    if (unit.main_block) parts << QStringLiteral("main ") + Stmt(unit.main_block.get());
    return parts.join(QStringLiteral(" | "));
  }

 private:
  QString At(const TfsSourcePos& pos) const {
    return with_pos_ ? QStringLiteral("@%1:%2").arg(pos.line).arg(pos.column) : QString();
  }

  // The dump must keep value types apart. Floats get an "f" in front, so 1e5 shows as f1e+05 and
  // cannot pass for an integer, and nil shows as obj0.
  static QString Value(const TfsValue& v) {
    switch (v.Type()) {
      case TfsValueType::Boolean: return v.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
      case TfsValueType::Integer: return QString::number(v.AsInteger());
      case TfsValueType::Float: {
        char buffer[64];
        // Called without a precision, to_chars writes the shortest text that reads back as the
        // same double, whatever the locale. It adds no terminating zero, so the length is taken
        // from result.ptr.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, v.AsFloat());
        return QStringLiteral("f") + QString::fromLatin1(buffer, result.ptr - buffer);
      }
      // Quotes inside the string are not doubled again: the literal 'it''s' dumps as 'it's', which
      // shows the decoded value.
      case TfsValueType::String: return QLatin1Char('\'') + v.AsString() + QLatin1Char('\'');
      case TfsValueType::Object: return QStringLiteral("obj%1").arg(v.AsHandle());
      default: return QStringLiteral("?");
    }
  }

  static QString BinaryName(TfsBinaryOp op) {
    // The operator's enum value is the index here, so the names must stand in the order of
    // TfsBinaryOp. An operator added to the enum needs its name at the same place, or later ones
    // print wrongly or read past the end.
    static const char* const kNames[] = {"+",   "-",  "*",  "/", "div", "mod", "shl", "shr", "and", "or",
                                         "xor", "&&", "||", "=", "<>",  "<",   "<=",  ">",   ">="};
    return QString::fromLatin1(kNames[static_cast<int>(op)]);
  }

  QString List(const std::vector<TfsExprPtr>& items) const {
    QStringList parts;
    for (const auto& item : items) parts << Expr(item.get());
    return parts.join(QLatin1Char(' '));
  }

  // The kind decides the static_cast, with no check at run time, so a node's kind must match its
  // real type. Operators print in front of their operands with brackets around each operation,
  // which makes the grouping chosen by the parser visible.
  QString ExprBody(const TfsExpr* e) const {
    switch (e->kind) {
      case TfsExprKind::Literal: return Value(static_cast<const TfsLiteralExpr*>(e)->value);
      case TfsExprKind::Name: return static_cast<const TfsNameExpr*>(e)->name;
      case TfsExprKind::Member: {
        const auto* m = static_cast<const TfsMemberExpr*>(e);
        return QStringLiteral("(. %1 %2)").arg(Expr(m->object.get()), m->name);
      }
      case TfsExprKind::Index: {
        const auto* i = static_cast<const TfsIndexExpr*>(e);
        // All indexes between one pair of brackets belong to one node: m[i, j] gives "([] m i j)",
        // not two nested ones.
        return QStringLiteral("([] %1 %2)").arg(Expr(i->object.get()), List(i->args));
      }
      case TfsExprKind::Call: {
        const auto* c = static_cast<const TfsCallExpr*>(e);
        // The space is added only when there are arguments, so f() prints as "(call f)".
        return QStringLiteral("(call %1%2)")
            .arg(Expr(c->callee.get()), c->args.empty() ? QString() : QLatin1Char(' ') + List(c->args));
      }
      case TfsExprKind::Unary: {
        const auto* u = static_cast<const TfsUnaryExpr*>(e);
        const char* name = u->op == TfsUnaryOp::Not ? "not" : u->op == TfsUnaryOp::Negate ? "neg" : "pos";
        return QStringLiteral("(%1 %2)").arg(QLatin1StringView(name), Expr(u->operand.get()));
      }
      case TfsExprKind::Binary: {
        const auto* b = static_cast<const TfsBinaryExpr*>(e);
        // All three texts go into one arg call, which replaces the markers in a single pass. With
        // chained calls, a "%1" inside an operand's text would be taken for a marker.
        return QStringLiteral("(%1 %2 %3)").arg(BinaryName(b->op), Expr(b->left.get()), Expr(b->right.get()));
      }
      case TfsExprKind::Assign: {
        const auto* a = static_cast<const TfsAssignExpr*>(e);
        return QStringLiteral("(:= %1 %2)").arg(Expr(a->target.get()), Expr(a->value.get()));
      }
      case TfsExprKind::ArrayLiteral:
        return QStringLiteral("[%1]").arg(List(static_cast<const TfsArrayLiteralExpr*>(e)->elements));
      default: return QStringLiteral("?");
    }
  }

  // The position stands right after the name, before the type, as in "x@4:2:T". Type and initial
  // value are left out when absent.
  QString Var(const TfsVarDeclaration& v) const {
    QString text = v.name + At(v.pos);
    if (!v.type.isEmpty()) text += QLatin1Char(':') + v.type;
    if (v.initial) text += QLatin1Char('=') + Expr(v.initial.get());
    return text;
  }

  QString Routine(const TfsRoutine& r) const {
    QStringList params;
    for (const auto& p : r.params) {
      // The index is the enum value of the modifier, so the order must follow the enum. The
      // trailing spaces are part of the texts, which lets a plain parameter print with nothing in
      // front.
      static const char* const kModifiers[] = {"", "var ", "const ", "out "};
      QString text = QLatin1StringView(kModifiers[static_cast<int>(p.modifier)]) + p.name;
      if (!p.type.isEmpty()) text += QLatin1Char(':') + p.type;
      if (p.default_value) text += QLatin1Char('=') + Expr(p.default_value.get());
      params << text;
    }
    const char* kind = r.kind == TfsRoutineKind::Function ? "function" : "procedure";
    QString text = QStringLiteral("%1 %2(%3)").arg(QLatin1StringView(kind), r.name, params.join(QStringLiteral("; ")));
    if (!r.result_type.isEmpty()) text += QLatin1Char(':') + r.result_type;
    // Local declarations are not printed separately: they appear as "(var ...)" statements at the
    // start of the body's block.
    return text + QLatin1Char(' ') + Stmt(r.body.get());
  }

  QString Block(const std::vector<TfsStmtPtr>& statements) const {
    QStringList parts;
    for (const auto& s : statements) parts << Stmt(s.get());
    return QStringLiteral("{%1}").arg(parts.join(QLatin1Char(' ')));
  }

  QString StmtBody(const TfsStmt* s) const {
    switch (s->kind) {
      case TfsStmtKind::Block: return Block(static_cast<const TfsBlockStmt*>(s)->statements);
      case TfsStmtKind::Expr: return Expr(static_cast<const TfsExprStmt*>(s)->expr.get());
      case TfsStmtKind::VarDecl: {
        QStringList parts;
        for (const auto& v : static_cast<const TfsVarDeclStmt*>(s)->vars) parts << Var(v);
        return QStringLiteral("(var %1)").arg(parts.join(QLatin1Char(' ')));
      }
      case TfsStmtKind::If: {
        const auto* i = static_cast<const TfsIfStmt*>(s);
        // A missing else prints as "-", while a branch that is there but holds nothing prints as
        // "empty". "if c then else d" thus gives "(if c empty (call d))".
        return QStringLiteral("(if %1 %2 %3)")
            .arg(Expr(i->condition.get()), Stmt(i->then_branch.get()), Stmt(i->else_branch.get()));
      }
      case TfsStmtKind::Case: {
        const auto* c = static_cast<const TfsCaseStmt*>(s);
        QStringList parts{QStringLiteral("(case"), Expr(c->selector.get())};
        for (const auto& branch : c->branches) {
          QStringList labels;
          for (const auto& label : branch.labels) {
            // A label without an upper bound is a single value. "2, 3..5" becomes "2,3..5": the
            // comma separates labels and the dots join the bounds of one range.
            labels << Expr(label.low.get()) + (label.high ? QStringLiteral("..") + Expr(label.high.get()) : QString());
          }
          parts << labels.join(QLatin1Char(',')) + QStringLiteral(": ") + Stmt(branch.body.get());
        }
        // The word "else" is printed even without an else part, followed by "-", so the last
        // branch cannot be mistaken for one.
        parts << QStringLiteral("else") << Stmt(c->else_branch.get());
        return parts.join(QLatin1Char(' ')) + QLatin1Char(')');
      }
      case TfsStmtKind::ForRange: {
        const auto* f = static_cast<const TfsForRangeStmt*>(s);
        return QStringLiteral("(for %1 %2 %3 %4 %5)")
            .arg(Expr(f->variable.get()), Expr(f->from.get()),
                 f->downto ? QStringLiteral("downto") : QStringLiteral("to"), Expr(f->to.get()), Stmt(f->body.get()));
      }
      case TfsStmtKind::While: {
        const auto* w = static_cast<const TfsWhileStmt*>(s);
        return QStringLiteral("(while %1 %2)").arg(Expr(w->condition.get()), Stmt(w->body.get()));
      }
      case TfsStmtKind::Repeat: {
        const auto* r = static_cast<const TfsRepeatStmt*>(s);
        return QStringLiteral("(repeat %1 until %2)").arg(Stmt(r->body.get()), Expr(r->condition.get()));
      }
      case TfsStmtKind::Break: return QStringLiteral("break");
      case TfsStmtKind::Continue: return QStringLiteral("continue");
      case TfsStmtKind::Empty: return QStringLiteral("empty");
      case TfsStmtKind::Exit:
        // The value is null for both Exit and exit(), so the two print alike.
        return QStringLiteral("(exit %1)").arg(Expr(static_cast<const TfsJumpStmt*>(s)->value.get()));
      case TfsStmtKind::Try: {
        const auto* t = static_cast<const TfsTryStmt*>(s);
        // Both handlers are printed, with "-" for the one that is absent. A try with except inside
        // a try with finally therefore shows as two nested nodes.
        return QStringLiteral("(try %1 except %2 finally %3)")
            .arg(Stmt(t->body.get()), Stmt(t->except_body.get()), Stmt(t->finally_body.get()));
      }
      case TfsStmtKind::Raise:
        return QStringLiteral("(raise %1)").arg(Expr(static_cast<const TfsRaiseStmt*>(s)->value.get()));
      default: return QStringLiteral("?");
    }
  }

  bool with_pos_;
};

// The parsed unit is a temporary that lives until the end of this expression. The dump is a string
// of its own, so nothing points into the tree once it is gone.
QString DumpUnit(const QString& text, bool with_pos = false) {
  return Dumper(with_pos).Unit(*ParsePascalUnit(text, TfsParseOptions{.unit_name = {}, .extended_charset = false}));
}

// As in DumpUnit, the tree lives just long enough to be dumped; get() lends the pointer to the
// dumper without giving up ownership.
QString DumpExpression(const QString& text, bool with_pos = false) {
  return Dumper(with_pos).Expr(
      ParsePascalExpression(text, TfsParseOptions{.unit_name = {}, .extended_charset = false}).get());
}

struct TreeCase {
  const char* text;
  const char* expected;
};

// ----- expressions -----

TEST(PascalParserTest, ExpressionsFollowPascalPrecedence) {
  // Comparisons bind loosest, and xor ranks with + and or, so "x < 1 xor y" groups as x < (1 xor
  // y). "not" takes only the operand next to it, which makes "not a = b" compare (not a) with b.
  // Operators of equal rank group from the left: a - b - c is (a - b) - c.
  const TreeCase cases[] = {
      {"1 + 2 * 3", "(+ 1 (* 2 3))"}, {"(1 + 2) * 3", "(* (+ 1 2) 3)"},
      {"a - b - c", "(- (- a b) c)"}, {"a or b and c", "(or a (and b c))"},
      {"a = b + 1", "(= a (+ b 1))"}, {"x < 1 xor y", "(< x (xor 1 y))"},
      {"not a = b", "(= (not a) b)"}, {"-a * b", "(* (neg a) b)"},
      {"+ - 5", "(pos (neg 5))"},     {"a div b mod c shl 1 shr 2 / 4", "(/ (shr (shl (mod (div a b) c) 1) 2) 4)"},
      {"a <> b", "(<> a b)"},         {"a <= b", "(<= a b)"},
      {"a >= b", "(>= a b)"},         {"a > b", "(> a b)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DumpExpression(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

// 9223372036854775808 is 2^63, one more than the largest 64-bit integer. Directly after a minus it
// still becomes the smallest integer, with or without a space between. One more, ...809, turns
// into a float under a neg node, and prints as ...808 because a double cannot tell the two apart.
// Hex digits fill the 64 bits, so sixteen Fs read as -1.
TEST(PascalParserTest, LiteralsReadAsValues) {
  // Exponents have to be judged together with the digits: 0.001e310 is 1e307 and fits, although
  // 310 alone is beyond a double's range, while 0.0001e-320 is 1e-324 and rounds to zero. Too
  // large gives infinity and too small gives zero, neither of them an error, even when the
  // exponent itself has more digits than an integer can hold.
  const TreeCase cases[] = {
      {"42", "42"},
      {"$1F", "31"},
      {"$FFFFFFFFFFFFFFFF", "-1"},
      {"1.5", "f1.5"},
      {"1e5", "f1e+05"},
      {"1.5E-3", "f0.0015"},
      {"99999999999999999999", "f1e+20"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"- 9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "(neg f9223372036854775808)"},
      {"-9223372036854775808.0", "(neg f9223372036854775808)"},
      {"1e400", "finf"},
      {"1e-400", "f0"},
      {"0.0001e-320", "f0"},
      {"0.001e310", "f1e+307"},
      {"10e-330", "f0"},
      {"1e99999999999999999999999", "finf"},
      {"'it''s'", "'it's'"},
      {"''", "''"},
      {"'a'#13#10'b'", "'a\r\nb'"},
      {"#$41#66", "'AB'"},
      {"TRUE", "True"},
      {"false", "False"},
      {"Nil", "obj0"},
      {"[1, 'x', [ ]]", "[1 'x' []]"},
      {"{ comment } 1 (* another *) + // to the end\n 2", "(+ 1 2)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DumpExpression(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(PascalParserTest, DesignatorsChain) {
  // Each suffix wraps what stands to its left: a.b(1).c[2] is first the member b, then the call
  // with 1, then the member c, then the index 2. Brackets around a name leave no node behind, so
  // (s).Text equals s.Text.
  const TreeCase cases[] = {
      {"a.b(1).c[2]", "([] (. (call (. a b) 1) c) 2)"},
      {"TStringList.Create(nil)", "(call (. TStringList Create) obj0)"},
      {"m[i, j]", "([] m i j)"},
      {"f()", "(call f)"},
      {"(s).Text", "(. s Text)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DumpExpression(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

// In the last check the quoted string takes columns 1 to 4, which puts the plus at column 6.
// Counting UTF-8 bytes would give 8, since each of the two letters takes two bytes.
TEST(PascalParserTest, NodesStandAtTheirTokens) {
  // Operators at the operator, calls at the name, names and literals at themselves.
  EXPECT_EQ(DumpExpression(QStringLiteral("a +\n  f(1)"), true),
            QStringLiteral("(+ a@1:1 (call f@2:3 1@2:5)@2:3)@1:3"));
  // The member node stands at its name in column 3, not at the dot in column 2, and the index node
  // at its bracket in column 8.
  EXPECT_EQ(DumpExpression(QStringLiteral("x.Items[2]"), true), QStringLiteral("([] (. x@1:1 Items)@1:3 2@1:9)@1:8"));
  // Columns count characters, also past a non-ASCII string; a CR LF is one line break.
  EXPECT_EQ(DumpExpression(QStringLiteral("'жж' +\r\n -1"), true), QStringLiteral("(+ 'жж'@1:1 (neg 1@2:3)@2:2)@1:6"));
}

// ----- statements and units -----

TEST(PascalParserTest, StatementsBuildTheirNodes) {
  // A bare name or member used as a statement becomes a call, so Show gives "(call Show)", while
  // c.d on the right of an assignment stays a member. Extra semicolons in a block leave no nodes,
  // but an empty body of a loop, an if or a case branch is kept as "empty". An else belongs to the
  // nearest if. The final dot may be missing at the end of the text.
  const TreeCase cases[] = {
      {"begin x := 1 end.", "main {(:= x 1)}"},
      {"begin Show; Obj.Free; F(1); end", "main {(call Show) (call (. Obj Free)) (call F 1)}"},
      {"begin a[1].b := c.d end", "main {(:= (. ([] a 1) b) (. c d))}"},
      {"begin ;; x := 1;; end.", "main {(:= x 1)}"},
      {"begin if a then b := 1 else if c then else d end.", "main {(if a (:= b 1) (if c empty (call d)))}"},
      {"begin if a then if b then x else y end.", "main {(if a (if b (call x) (call y)) -)}"},
      {"begin case n of 1: a; 2, 3..5: begin b; c end else d; e end end.",
       "main {(case n 1: (call a) 2,3..5: {(call b) (call c)} else {(call d) (call e)})}"},
      {"begin case n of 'a'..'z': ; end end.", "main {(case n 'a'..'z': empty else -)}"},
      {"begin for i := 1 to n do s := s + i; for j := 10 downto 1 do ; end.",
       "main {(for i 1 to n (:= s (+ s i))) (for j 10 downto 1 empty)}"},
      {"begin while i < 10 do begin i := i + 1; continue end; repeat break until True end.",
       "main {(while (< i 10) {(:= i (+ i 1)) continue}) (repeat {break} until True)}"},
      {"begin try try x except raise end finally y end end.",
       "main {(try {(try {(call x)} except {(raise -)} finally -)} except - finally {(call y)})}"},
      {"begin raise 'bad'; Exit; exit(5); exit() end.", "main {(raise 'bad') (exit -) (exit 5) (exit -)}"},
      {"BEGIN X := 1 END", "main {(:= X 1)}"},
  };
  for (const auto& c : cases) EXPECT_EQ(DumpUnit(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(PascalParserTest, UnitsHoldDeclarationsInOrder) {
  // Names that share a type are split into separate declarations, each with that type. A routine's
  // local const and var sections turn into statements of its body, and a local const prints as
  // "var". The text after "end." holds characters that would fail if they were read, which proves
  // that reading stops there.
  const TreeCase cases[] = {
      {"program P; uses 'lib.pas', 'other.pas'; begin end.", "uses 'lib.pas' | uses 'other.pas' | main {}"},
      {"uses Lib; var x;", "uses 'Lib' | var x"},
      {"const A = 1; B = 'b'; var a, b: Integer; c: string = 'x'; const C = -A;",
       "const A=1 | const B='b' | const C=(neg A) | var a:Integer | var b:Integer | var c:string='x'"},
      {"procedure P; begin end; function F(a, b: Integer; var c; const d: string = ''; out e): Integer; begin "
       "Result := a end;",
       "procedure P() {} | function F(a:Integer; b:Integer; var c; const d:string=''; out e):Integer {(:= Result a)}"},
      {"function Sq(x) ; begin Result := x * x end; begin Sq(2) end",
       "function Sq(x) {(:= Result (* x x))} | main {(call Sq 2)}"},
      {"procedure P(); const K = 2; var a: Integer; b = 3; var c; begin a := K end;",
       "procedure P() {(var K=2) (var a:Integer b=3) (var c) (:= a K)}"},
      {"begin end. anything after the end is not read %$#", "main {}"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DumpUnit(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(PascalParserTest, PositionsOfUsesAssignmentsAndDeclarations) {
  // The assignment shows two positions in a row: 6:5 is the := of the expression, 6:3 the start of
  // the statement around it. The block stands at its begin, 5:1.
  EXPECT_EQ(DumpUnit(QStringLiteral("uses\n  'a.pas',  b;\nvar\n x: T;\nbegin\n  x := 1\nend."), true),
            QStringLiteral("uses 'a.pas'@2:3 | uses 'b'@2:13 | var x@4:2:T | main {(:= x@6:3 1@6:8)@6:5@6:3}@5:1"));
}

// ----- errors -----

struct ErrorCase {
  const char* text;
  const char* message;
  // Line and column as "line:column", both counted from 1.
  const char* where;
};

TEST(PascalParserTest, ErrorsNameWhatFailedAndWhere) {
  // An error stands at the token that does not fit, not after the one before it: a missing
  // semicolon is reported at the start of the next line. When the text runs out, the place is one
  // past its last character, as in "begin x := 1" with 12 characters and 1:13. Unclosed strings
  // and comments point back to where they open. A hex number too wide for 64 bits is an error,
  // unlike a large decimal, which becomes a float, and $110000 is one past the last Unicode code
  // point.
  const ErrorCase cases[] = {
      {"begin\n  x := 1;\n  y := ;\nend.", "Expression expected", "3:8"},
      {"begin\n  x := 1\n  y := 2\nend.", "';' expected", "3:3"},
      {"var\n  a: Integer;\n  1: b;", "'begin' expected", "3:3"},
      {"begin\n  s := 'abc\nend.", "Unterminated string", "2:8"},
      {"begin x := 1 + ", "Unexpected end of text", "1:16"},
      {"begin x := 1", "'end' expected", "1:13"},
      {"begin if x x := 1 end.", "'then' expected", "1:12"},
      {"begin x := @y end.", "Invalid character '@'", "1:12"},
      {"begin x := 1 end;", "'.' expected", "1:17"},
      {"var begin: Integer;", "Identifier expected", "1:5"},
      {"{ open comment\nbegin end.", "Unterminated comment", "1:1"},
      {"begin x := 1e end.", "Invalid number", "1:12"},
      {"begin x := $ end.", "Invalid number", "1:12"},
      {"begin x := $10000000000000000 end.", "Number too large", "1:12"},
      {"begin x := #$110000 end.", "Invalid character code", "1:12"},
      {"procedure A; procedure B; begin end; begin end;", "Nested routines are not supported", "1:14"},
      {"begin f(1) := 2 end.", "Left side cannot be assigned to", "1:12"},
      {"begin 5 end.", "Statement expected", "1:7"},
      {"begin x := (1)(2) end.", "Only a routine or method can be called", "1:15"},
      {"var a, b = 1;", "Only one variable can be initialized", "1:10"},
      {"begin try x end.", "'except' expected", "1:13"},
      {"begin case x of 1: a b end end.", "';' expected", "1:22"},
      {"x := 1;", "'begin' expected", "1:1"},
      {"begin x := s[] end.", "Expression expected", "1:14"},
      {"begin s[] := 'a' end.", "Expression expected", "1:9"},
  };
  for (const auto& c : cases) {
    try {
      (void)ParsePascalUnit(QString::fromUtf8(c.text),
                            TfsParseOptions{.unit_name = QStringLiteral("lib.pas"), .extended_charset = false});
      // Reached only when nothing was raised. ADD_FAILURE does not leave the loop, so the
      // remaining cases still run.
      ADD_FAILURE() << "compiled: " << c.text;
    } catch (const EfsCompileError& error) {
      EXPECT_EQ(error.Message(), QString::fromUtf8(c.message)) << c.text;
      EXPECT_EQ(QStringLiteral("%1:%2").arg(error.Pos().line).arg(error.Pos().column), QString::fromUtf8(c.where))
          << c.text;
      // The unit name from the options has to arrive in the position, so that an error can be
      // traced to its source text.
      EXPECT_EQ(error.Pos().unit, QStringLiteral("lib.pas"));
    }
  }
}

TEST(PascalParserTest, ExpressionMustEndWithTheText) {
  // Unlike a unit, where the text after "end." is ignored, an expression must use up the whole
  // text. An empty text is an error here too, while an empty unit is accepted.
  const ErrorCase cases[] = {
      {"x*2 y", "Unexpected 'y'", "1:5"},
      {"x 5", "Unexpected number", "1:3"},
      {"x)", "Unexpected ')'", "1:2"},
      {"", "Unexpected end of text", "1:1"},
  };
  for (const auto& c : cases) {
    try {
      (void)ParsePascalExpression(QString::fromUtf8(c.text),
                                  TfsParseOptions{.unit_name = {}, .extended_charset = false});
      ADD_FAILURE() << "compiled: " << c.text;
    } catch (const EfsCompileError& error) {
      EXPECT_EQ(error.Message(), QString::fromUtf8(c.message)) << c.text;
      EXPECT_EQ(QStringLiteral("%1:%2").arg(error.Pos().line).arg(error.Pos().column), QString::fromUtf8(c.where))
          << c.text;
    }
  }
}

TEST(PascalParserTest, DeepNestingFailsInsteadOfOverflowing) {
  // Returns true only for the nesting error. A text that compiles, or that fails with another
  // message, gives false and so fails the expectation.
  const auto fails_deep = [](const QString& text) {
    try {
      (void)ParsePascalUnit(text, TfsParseOptions{.unit_name = {}, .extended_charset = false});
    } catch (const EfsCompileError& error) {
      return error.Message() == QStringLiteral("Nesting too deep");
    }
    return false;
  };
  // Far more levels than the parser may accept. A parser without a limit would go on recursing and
  // could exhaust the stack, which ends the whole test program instead of failing one test.
  const int n = 100000;
  // The brackets are never closed, so the limit has to strike while they are being read; otherwise
  // the missing rest of the text would be reported instead.
  EXPECT_TRUE(fails_deep(QStringLiteral("begin x := ") + QString(n, u'(') + QStringLiteral("1")));
  EXPECT_TRUE(fails_deep(QStringLiteral("begin x := ") + QStringLiteral("not ").repeated(n) + QStringLiteral("1")));
  EXPECT_TRUE(fails_deep(QStringLiteral("begin ") + QStringLiteral("begin ").repeated(n)));
  EXPECT_TRUE(fails_deep(QStringLiteral("begin ") + QStringLiteral("if a then ").repeated(n)));
  // No bracket is open here, but the tree leans left and grows by one level with each plus: 1 + 1
  // + 1 is (+ (+ 1 1) 1). Code that walks it by recursion, as Dumper does, goes as deep as the
  // chain is long, so its length has to count as nesting.
  EXPECT_TRUE(
      fails_deep(QStringLiteral("begin x := 1") + QStringLiteral(" + 1").repeated(n) + QStringLiteral(" end.")));
  // A chain of members deepens the tree in the same way, each name wrapping everything to its
  // left.
  EXPECT_TRUE(fails_deep(QStringLiteral("begin x := a") + QStringLiteral(".b").repeated(n) + QStringLiteral(" end.")));
  // Moderate nesting is fine.
  EXPECT_NO_THROW((void)DumpUnit(QStringLiteral("begin x := ") + QString(100, u'(') + QStringLiteral("1") +
                                 QString(100, u')') + QStringLiteral(" + 1").repeated(100) + QStringLiteral(" end.")));
}

TEST(PascalParserTest, OddCharactersFailAtTheirColumn) {
  // NUL and unpaired surrogates are characters of their own: each counts one
  // column, a surrogate pair counts one, and none of them breaks the reader.
  const QChar nul(0);
  // In this order the two form one character outside the BMP; alone or swapped, each is an
  // unpaired surrogate.
  const QChar high(0xD83D);
  const QChar low(0xDE00);
  struct OddCase {
    QString text;
    const char* where;
  };
  // In the first row the quote, the pair, the quote and the space take columns 1 to 4, so "@" is
  // at 5. With the halves swapped they count as two characters and "@" moves to 6. Inside a string
  // these characters are accepted and the error is the "@"; outside a string they are the error
  // themselves.
  const OddCase cases[] = {
      {QStringLiteral("'") + high + low + QStringLiteral("' @"), "1:5"},
      {QStringLiteral("'") + low + QStringLiteral("' @"), "1:5"},
      {QStringLiteral("'") + low + high + QStringLiteral("' @"), "1:6"},
      {QStringLiteral("'a") + nul + QStringLiteral("b' @"), "1:7"},
      {QStringLiteral("x") + high, "1:2"},
      {QStringLiteral("x") + low, "1:2"},
      {QStringLiteral("1 +") + nul, "1:4"},
  };
  for (const auto& c : cases) {
    // The extended charset admits more letters, and none of these characters is one, so both
    // settings must give the same result.
    for (const bool extended : {false, true}) {
      try {
        (void)ParsePascalExpression(c.text, TfsParseOptions{.unit_name = {}, .extended_charset = extended});
        ADD_FAILURE() << "compiled: " << c.text.toStdString();
      } catch (const EfsCompileError& error) {
        // Only the start of the message is compared, because the character quoted after it differs
        // from row to row.
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Invalid character '"))) << error.Message().toStdString();
        EXPECT_EQ(error.Pos().Text(), QString::fromUtf8(c.where)) << c.where;
      }
    }
  }
}

// ----- identifiers and the extended charset -----

TEST(PascalParserTest, NonAsciiNamesNeedTheExtendedCharset) {
  const QString text = QStringLiteral("var Счёт: Integer;\nbegin\n  Счёт := 1\nend.");
  try {
    (void)ParsePascalUnit(text, TfsParseOptions{.unit_name = {}, .extended_charset = false});
    ADD_FAILURE() << "compiled without the extended charset";
  } catch (const EfsCompileError& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("Invalid character 'С'"));
    // The name begins right after "var ", and its first letter is already refused, so the error
    // does not wait for the end of the word.
    EXPECT_EQ(error.Pos().column, 5);
  }
  // The same text compiles once the option is on, which shows that the charset alone caused the
  // error above.
  const auto unit = ParsePascalUnit(text, TfsParseOptions{.unit_name = {}, .extended_charset = true});
  EXPECT_EQ(Dumper(false).Unit(*unit), QStringLiteral("var Счёт:Integer | main {(:= Счёт 1)}"));
  // Non-letters stay invalid either way; letters outside the BMP are read whole.
  for (const bool extended : {false, true}) {
    EXPECT_THROW((void)ParsePascalExpression(QStringLiteral("a € b"),
                                             TfsParseOptions{.unit_name = {}, .extended_charset = extended}),
                 EfsCompileError);
  }
  // The middle letter takes two QChars. It must be classified as one code point, since neither
  // half is a letter by itself, and the digit after it still belongs to the name.
  EXPECT_EQ(Dumper(false).Expr(
                ParsePascalExpression(QStringLiteral("x𝐀1"), TfsParseOptions{.unit_name = {}, .extended_charset = true})
                    .get()),
            QStringLiteral("x𝐀1"));
}

TEST(LexerTest, ReadsTokensWithTheirPlaces) {
  // The text packs in the hard splits: "b..c" must give a name, a range symbol and a name, and
  // 'x'#10 must join into one string token. On the second line that string covers columns 3 to 8,
  // so the float starts at 10, the hex number at 15 and the end is at 18.
  const QString text = QStringLiteral("a:=b..c <>\n  'x'#10 3.25 $ff");
  TfsLexer lexer(text, TfsLexerSyntax::Pascal(),
                 TfsLexer::Options{.unit_name = QStringLiteral("u"), .extended_charset = false});
  // For strings the text is the decoded value, here x and a line feed, while numbers keep their
  // source spelling, such as "$ff".
  struct Expected {
    TfsTokenKind kind;
    QString text;
    int line;
    int column;
  };
  const Expected expected[] = {
      {TfsTokenKind::Identifier, QStringLiteral("a"), 1, 1}, {TfsTokenKind::Symbol, QStringLiteral(":="), 1, 2},
      {TfsTokenKind::Identifier, QStringLiteral("b"), 1, 4}, {TfsTokenKind::Symbol, QStringLiteral(".."), 1, 5},
      {TfsTokenKind::Identifier, QStringLiteral("c"), 1, 7}, {TfsTokenKind::Symbol, QStringLiteral("<>"), 1, 9},
      {TfsTokenKind::String, QStringLiteral("x\n"), 2, 3},   {TfsTokenKind::Float, QStringLiteral("3.25"), 2, 10},
      {TfsTokenKind::Integer, QStringLiteral("$ff"), 2, 15}, {TfsTokenKind::End, QString(), 2, 18},
  };
  EXPECT_EQ(TfsSourcePos{}.Text(), QString()) << "an unknown place has no text";
  for (const auto& e : expected) {
    // Each call moves the lexer on by one token, so the rows must stand in source order, with End
    // as the last one.
    const TfsToken token = lexer.Next();
    EXPECT_EQ(token.kind, e.kind) << e.line << ":" << e.column;
    EXPECT_EQ(token.text, e.text);
    EXPECT_EQ(token.pos.line, e.line);
    EXPECT_EQ(token.pos.column, e.column);
    EXPECT_EQ(token.pos.unit, QStringLiteral("u"));
    EXPECT_EQ(token.pos.Text(), QStringLiteral("%1:%2").arg(e.line).arg(e.column));
    if (token.kind == TfsTokenKind::Float) {
      // 3.25 is exact in binary, so comparing the doubles for equality is reliable.
      EXPECT_EQ(token.real, 3.25);
    }
    if (token.kind == TfsTokenKind::Integer) {
      // $ff is 15 * 16 + 15 = 255; the numeric value is kept beside the source text.
      EXPECT_EQ(token.integer, 255);
    }
  }
}

}  // namespace
}  // namespace tabulon::fs
