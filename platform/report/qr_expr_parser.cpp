// The compiler of report expressions: a lexer over the text and a
// recursive-descent parser that resolves names (fields, named constants,
// functions) while it builds the node vector, so evaluation never looks a
// name up again.
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/db/data_set.h"
#include "platform/db/field.h"
#include "platform/db/field_type_map.h"
#include "platform/report/qr_expr_tree.h"

namespace tabulon::report::expr {
namespace {

// Compiles an expression's text into the node vector that the evaluator walks. Parser takes one
// token at a time from Lexer and descends from OR to single operands, one method per level of
// precedence; nodes are appended through Add and referred to by index, so children come before
// their parents. Names are resolved on the spot, and a named constant is parsed by a further
// Parser that appends to the same tree. Errors are thrown as CompileError, and CompileExpression
// turns them into a tree holding a single error value.
enum class TTok : uint8_t { End, Integer, Float, String, Name, Bracket, Symbol };

struct Token {
  TTok kind = TTok::End;
  QString text;  // names, strings, symbols
  int64_t int_value = 0;
  double dbl_value = 0;
  int pos = 1;  // 1-based
};

// Raised inside the compiler and turned into an error result.
struct CompileError {
  QString message;
};

// The position counts within the text being parsed, which for an error inside a named constant is
// the constant's own text.
[[noreturn]] void SyntaxError(int pos) { throw CompileError{QStringLiteral("Syntax error at position %1").arg(pos)}; }

bool IsNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool IsNamePart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
// Only ASCII digits start or continue a number, because std::from_chars reads no others; names
// accept letters and digits of any script.
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

class Lexer {
 public:
  explicit Lexer(const QString& text) : s_(text) {}

  Token Next() {
    while (i_ < s_.size() && s_[i_].isSpace()) ++i_;
    Token t;
    t.pos = static_cast<int>(i_) + 1;
    // At the end the token stays End, positioned just past the text: for "1 +" the missing operand
    // is reported at position 4.
    if (i_ >= s_.size()) return t;
    const QChar c = s_[i_];
    if (c == u'\'' || c == u'"') return Quoted(t, c);
    // A dot begins a number only before a digit, so ".5" is a number while the dot in Table.Field
    // stays a symbol.
    if (IsDigit(c) || (c == u'.' && i_ + 1 < s_.size() && IsDigit(s_[i_ + 1]))) return Number(t);
    if (IsNameStart(c)) {
      const qsizetype start = i_;
      while (i_ < s_.size() && IsNamePart(s_[i_])) ++i_;
      t.kind = TTok::Name;
      t.text = s_.mid(start, i_ - start);
      return t;
    }
    if (c == u'[') {
      // Everything up to the first closing bracket is the name, which allows spaces as in [Unit
      // price]. A name holding a closing bracket cannot be written.
      const qsizetype end = s_.indexOf(u']', i_ + 1);
      if (end < 0) SyntaxError(t.pos);
      t.kind = TTok::Bracket;
      t.text = s_.mid(i_ + 1, end - i_ - 1).trimmed();
      if (t.text.isEmpty()) SyntaxError(t.pos);
      i_ = end + 1;
      return t;
    }
    t.kind = TTok::Symbol;
    // Tried before the single characters, otherwise "<=" would come out as "<" and "=".
    for (const char* two : {"<>", "<=", ">="}) {
      if (i_ + 1 < s_.size() && s_[i_] == QLatin1Char(two[0]) && s_[i_ + 1] == QLatin1Char(two[1])) {
        t.text = QString::fromLatin1(two);
        i_ += 2;
        return t;
      }
    }
    if (QStringLiteral("+-*/=<>(),.").contains(c)) {
      t.text = QString(c);
      ++i_;
      return t;
    }
    SyntaxError(t.pos);
  }

 private:
  Token Quoted(Token& t, QChar quote) {
    ++i_;
    for (;;) {
      if (i_ >= s_.size()) SyntaxError(t.pos);
      if (s_[i_] == quote) {
        // A doubled quote adds one and the text goes on: 'it''s' gives it's. The other kind of
        // quote needs no doubling.
        if (i_ + 1 < s_.size() && s_[i_ + 1] == quote) {
          t.text.append(quote);
          i_ += 2;
          continue;
        }
        ++i_;
        break;
      }
      t.text.append(s_[i_++]);
    }
    t.kind = TTok::String;
    return t;
  }

  Token Number(Token& t) {
    const qsizetype start = i_;
    bool is_float = false;
    while (i_ < s_.size() && IsDigit(s_[i_])) ++i_;
    // A dot with no digit after it is left for the next token, so "1." is the integer 1 followed
    // by a symbol.
    if (i_ + 1 < s_.size() && s_[i_] == u'.' && IsDigit(s_[i_ + 1])) {
      is_float = true;
      ++i_;
      while (i_ < s_.size() && IsDigit(s_[i_])) ++i_;
    }
    if (i_ < s_.size() && (s_[i_] == u'e' || s_[i_] == u'E')) {
      qsizetype j = i_ + 1;
      if (j < s_.size() && (s_[j] == u'+' || s_[j] == u'-')) ++j;
      // The exponent is taken only when it has a digit. "2e3" is the float 2000, while "2e" is the
      // integer 2 followed by the name e.
      if (j < s_.size() && IsDigit(s_[j])) {
        is_float = true;
        i_ = j;
        while (i_ < s_.size() && IsDigit(s_[i_])) ++i_;
      }
    }
    const std::string text = s_.mid(start, i_ - start).toStdString();
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // An integer too large for 64 bits falls through and is read as a float, as
    // 9223372036854775808 is.
    if (!is_float) {
      const auto r = std::from_chars(first, last, t.int_value);
      if (r.ec == std::errc() && r.ptr == last) {
        t.kind = TTok::Integer;
        return t;
      }
    }
    // Reads a dot as the decimal separator whatever the locale. A number beyond the range of
    // double, such as 1e999, is a syntax error.
    const auto r = std::from_chars(first, last, t.dbl_value);
    if (r.ec != std::errc() || r.ptr != last) SyntaxError(t.pos);
    t.kind = TTok::Float;
    return t;
  }

  const QString& s_;
  qsizetype i_ = 0;
};

bool SameName(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

TFieldRead FieldReadOf(const db::TField& field) {
  using T = db::TFieldType;
  const T type = field.DataType();
  if (db::IsIntegerFieldType(type)) return TFieldRead::Integer;
  if (db::IsFloatFieldType(type) || type == T::ftBCD || type == T::ftFMTBcd) return TFieldRead::Float;
  if (type == T::ftBoolean) return TFieldRead::Boolean;
  if (type == T::ftDate || type == T::ftTime || type == T::ftDateTime || type == T::ftTimeStamp ||
      type == T::ftTimeStampOffset) {
    return TFieldRead::DateTime;
  }
  // Any type not listed above is read as its text.
  return TFieldRead::String;
}

// Nesting of named constants beyond this is taken for a cycle.
constexpr int kMaxConstantDepth = 32;
// Bounds that keep the compiler's and the evaluator's recursion within the
// stack whatever the text: nesting of parentheses and prefix operators, and
// the depth of the tree (long chains of operators).
constexpr int kMaxNesting = 200;
// A chain of n plain operands makes a tree n deep: a sum of 1000 terms compiles, one of 1001 does
// not.
constexpr int kMaxTreeDepth = 1000;
// Named constants are expanded where they are used, so a few short ones
// that each name the one before twice stand for a huge tree: the node
// count is bounded as well.
constexpr size_t kMaxNodes = 100000;

[[noreturn]] void TooComplex() { throw CompileError{QStringLiteral("Expression too complex")}; }

// Each parsing method starts with tok_ at its first unread token and leaves it at the first token
// it did not use; callers rely on that to see what follows.
class Parser {
 public:
  Parser(const QString& text, const TCompileScope& scope, TTree& tree, int depth)
      : lexer_(text), scope_(scope), tree_(tree), depth_(depth) {
    Advance();
  }

  int ParseWhole() {
    const int root = ParseOr();
    // Anything left over is an error, as in "1 2" or after a second comparison operator.
    if (tok_.kind != TTok::End) SyntaxError(tok_.pos);
    return root;
  }

 private:
  void Advance() { tok_ = lexer_.Next(); }
  bool IsSymbol(const char* s) const { return tok_.kind == TTok::Symbol && tok_.text == QLatin1String(s); }
  bool IsWord(const char* w) const { return tok_.kind == TTok::Name && SameName(tok_.text, w); }
  void Expect(const char* s) {
    if (!IsSymbol(s)) SyntaxError(tok_.pos);
    Advance();
  }

  int DepthOf(int index) const { return index < 0 ? 0 : tree_.nodes[static_cast<size_t>(index)].depth; }

  int Add(TNode node) {
    // An absent child has index -1 and depth 0, so a leaf gets depth 1.
    int depth = std::max({DepthOf(node.a), DepthOf(node.b), DepthOf(node.c)});
    for (const int arg : node.args) depth = std::max(depth, DepthOf(arg));
    node.depth = depth + 1;
    if (node.depth > kMaxTreeDepth || tree_.nodes.size() >= kMaxNodes) TooComplex();
    tree_.nodes.push_back(std::move(node));
    // Callers keep the index and not a reference, since adding a node may move the others.
    return static_cast<int>(tree_.nodes.size()) - 1;
  }
  int Binary(TOp op, int a, int b) {
    TNode n;
    n.op = op;
    n.a = a;
    n.b = b;
    return Add(std::move(n));
  }
  int Constant(TQREvResult value) {
    TNode n;
    // The op is left at TNode's initial value, which has to be Const for Eval to return this
    // value.
    n.value = std::move(value);
    return Add(std::move(n));
  }

  // Counts one level of nesting while it lives.
  class Nested {
   public:
    explicit Nested(int& level) : level_(level) {
      // If this throws, the destructor does not run and the level stays raised, which does no harm
      // because the whole compile is abandoned.
      if (++level_ > kMaxNesting) TooComplex();
    }
    ~Nested() { --level_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    int& level_;
  };

  int ParseOr() {
    // Parentheses and function arguments come back through here, so each nested one costs a level.
    const Nested nested(level_);
    int left = ParseAnd();
    while (IsWord("OR")) {
      Advance();
      left = Binary(TOp::Or, left, ParseAnd());
    }
    return left;
  }
  int ParseAnd() {
    int left = ParseNot();
    while (IsWord("AND")) {
      Advance();
      left = Binary(TOp::And, left, ParseNot());
    }
    return left;
  }
  int ParseNot() {
    if (IsWord("NOT")) {
      const Nested nested(level_);
      Advance();
      // The operand is a whole comparison, so NOT a = b means NOT (a = b).
      return Binary(TOp::Not, ParseNot(), -1);
    }
    return ParseComparison();
  }
  int ParseComparison() {
    const int left = ParseSum();
    static const struct {
      const char* symbol;
      TOp op;
    } kOps[] = {{"=", TOp::Eq}, {"<>", TOp::Ne}, {"<", TOp::Lt}, {">", TOp::Gt}, {"<=", TOp::Le}, {">=", TOp::Ge}};
    for (const auto& o : kOps) {
      if (IsSymbol(o.symbol)) {
        Advance();
        // At most one comparison per level: a < b < c leaves the second sign unread and ends as a
        // syntax error.
        return Binary(o.op, left, ParseSum());
      }
    }
    return left;
  }
  int ParseSum() {
    int left = ParseProduct();
    while (IsSymbol("+") || IsSymbol("-")) {
      const TOp op = IsSymbol("+") ? TOp::Add : TOp::Sub;
      Advance();
      // Feeding the result back as the left side groups from the left: 10 - 4 - 3 is (10 - 4) - 3
      // = 3.
      left = Binary(op, left, ParseProduct());
    }
    return left;
  }
  int ParseProduct() {
    int left = ParseUnary();
    while (IsSymbol("*") || IsSymbol("/")) {
      const TOp op = IsSymbol("*") ? TOp::Mul : TOp::Div;
      Advance();
      left = Binary(op, left, ParseUnary());
    }
    return left;
  }
  int ParseUnary() {
    if (IsSymbol("-")) {
      const Nested nested(level_);
      Advance();
      // The sign binds tighter than * and /, so -2 * 3 is (-2) * 3, and 2 * -3 needs no
      // parentheses.
      return Binary(TOp::Neg, ParseUnary(), -1);
    }
    if (IsSymbol("+")) {
      // A plus sign adds no node, so the node limits would not stop a long run of them; the
      // nesting count does.
      const Nested nested(level_);
      Advance();
      return ParseUnary();
    }
    return ParsePrimary();
  }

  int ParsePrimary() {
    // A copy, because Advance overwrites tok_ before the token's text is used.
    const Token t = tok_;
    switch (t.kind) {
      case TTok::Integer: Advance(); return Constant(TQREvResult::Int(t.int_value));
      case TTok::Float: Advance(); return Constant(TQREvResult::Double(t.dbl_value));
      case TTok::String: Advance(); return Constant(TQREvResult::String(t.text));
      case TTok::Bracket: Advance(); return BracketName(t.text);
      case TTok::Name: Advance(); return Named(t);
      case TTok::Symbol:
        if (t.text == u'(') {
          Advance();
          const int inner = ParseOr();
          Expect(")");
          return inner;
        }
        break;
      case TTok::End: break;
    }
    SyntaxError(t.pos);
  }

  std::vector<int> Arguments() {
    std::vector<int> args;
    Expect("(");
    if (IsSymbol(")")) {
      Advance();
      return args;
    }
    for (;;) {
      // A comma must be followed by an expression, so F(1,) is a syntax error.
      args.push_back(ParseOr());
      if (IsSymbol(")")) break;
      Expect(",");
    }
    Advance();
    return args;
  }

  int Named(const Token& t) {
    const QString& name = t.text;
    if (IsSymbol("(")) return CallOf(t);
    if (IsSymbol(".")) {
      Advance();
      if (tok_.kind != TTok::Name) SyntaxError(tok_.pos);
      const QString field = tok_.text;
      Advance();
      return TableField(name, field, name + u'.' + field);
    }
    // These words are recognised before any field. A field named Count is still reached as
    // [Count], which goes through BracketName.
    if (SameName(name, "TRUE")) return Constant(TQREvResult::Bool(true));
    if (SameName(name, "FALSE")) return Constant(TQREvResult::Bool(false));
    if (SameName(name, "COUNT")) {
      if (in_aggregate_) SyntaxError(t.pos);
      // COUNT without parentheses means the same as COUNT().
      return AggregateNode(TAggregate::Count, {}, t);
    }
    return Identifier(name);
  }

  int BracketName(const QString& name) {
    // The whole text is tried as a field first, so a field with a dot in its name wins over the
    // Table.Field reading. The split is then made at the first dot: [A.B.C] looks for B.C in A.
    if (db::TField* f = FindField(name)) return FieldNode(f);
    const qsizetype dot = name.indexOf(u'.');
    if (dot > 0) return TableField(name.left(dot), name.mid(dot + 1), name);
    return Identifier(name);
  }

  db::TField* FindField(const QString& name) const {
    if (scope_.datasets == nullptr) return nullptr;
    for (db::TDataSet* ds : *scope_.datasets) {
      if (ds == nullptr) continue;
      // When several datasets have the field, the first in the list wins.
      if (db::TField* f = ds->FindField(name)) return f;
    }
    return nullptr;
  }

  int TableField(const QString& table, const QString& field, const QString& written) {
    if (scope_.dataset_names != nullptr) {
      for (const auto& [name, ds] : *scope_.dataset_names) {
        if (ds == nullptr || name.compare(table, Qt::CaseInsensitive) != 0) continue;
        // A dataset that matches the name but lacks the field does not end the search; later
        // entries and the datasets' own names are still tried.
        if (db::TField* f = ds->FindField(field)) return FieldNode(f);
      }
    }
    if (scope_.datasets != nullptr) {
      for (db::TDataSet* ds : *scope_.datasets) {
        if (ds == nullptr || ds->Name().compare(table, Qt::CaseInsensitive) != 0) continue;
        if (db::TField* f = ds->FindField(field)) return FieldNode(f);
      }
    }
    throw CompileError{QStringLiteral("Unknown identifier: %1").arg(written)};
  }

  int FieldNode(db::TField* field) {
    TNode n;
    n.op = TOp::Field;
    n.field = field;
    n.field_read = FieldReadOf(*field);
    return Add(std::move(n));
  }

  // A field of the datasets, else a named constant of the report's
  // environment, else one of the global environment.
  int Identifier(const QString& name) {
    if (db::TField* f = FindField(name)) return FieldNode(f);
    QString expression;
    const bool found = (scope_.environment != nullptr && scope_.environment->Find(name, &expression)) ||
                       QRGlobalEnvironment().Find(name, &expression);
    if (!found) throw CompileError{QStringLiteral("Unknown identifier: %1").arg(name)};
    // A constant that names itself is expanded 32 times before this stops it.
    if (depth_ >= kMaxConstantDepth) throw CompileError{QStringLiteral("Circular reference: %1").arg(name)};
    // The constant is parsed as a whole expression, so it acts as if in parentheses: with X
    // standing for 1 + 2, X * 3 is 9 and not 7.
    Parser inner(expression, scope_, tree_, depth_ + 1);
    // Carried over so that an aggregate cannot slip into another through a constant. The
    // constructor has only read the first token, so setting this and the level now is early
    // enough.
    inner.in_aggregate_ = in_aggregate_;
    inner.level_ = level_;
    return inner.ParseWhole();
  }

  int CallOf(const Token& t) {
    static const struct {
      const char* name;
      TAggregate kind;
    } kAggregates[] = {{"SUM", TAggregate::Sum},
                       {"COUNT", TAggregate::Count},
                       {"MIN", TAggregate::Min},
                       {"MAX", TAggregate::Max},
                       {"AVERAGE", TAggregate::Average}};
    for (const auto& a : kAggregates) {
      if (SameName(t.text, a.name)) {
        if (in_aggregate_) SyntaxError(t.pos);
        in_aggregate_ = true;
        std::vector<int> args = Arguments();
        // Plain false is enough to restore the flag, because a nested aggregate was refused above.
        in_aggregate_ = false;
        return AggregateNode(a.kind, std::move(args), t);
      }
    }
    std::vector<int> args = Arguments();
    // Checked before the library, so a registered function named IF is never reached.
    if (SameName(t.text, "IF")) {
      if (args.size() != 3) throw CompileError{QStringLiteral("Wrong arguments for IF")};
      TNode n;
      n.op = TOp::If;
      n.a = args[0];
      n.b = args[1];
      n.c = args[2];
      return Add(std::move(n));
    }
    const TQRLibraryEntry* entry = QRFunctionLibrary().Find(t.text);
    if (entry == nullptr || !entry->Factory) throw CompileError{QStringLiteral("Unknown function: %1").arg(t.text)};
    TNode n;
    n.op = TOp::Call;
    // Has to come before the move below, which empties args.
    n.arg_values.resize(args.size());
    n.args = std::move(args);
    // Each call in the text gets a function object of its own, owned by its node.
    n.function = entry->Factory();
    if (!n.function) throw CompileError{QStringLiteral("Unknown function: %1").arg(t.text)};
    return Add(std::move(n));
  }

  int AggregateNode(TAggregate kind, std::vector<int> args, const Token& t) {
    // COUNT counts records and takes no argument, so COUNT(x) is an error.
    const size_t wanted = kind == TAggregate::Count ? 0 : 1;
    if (args.size() != wanted) {
      throw CompileError{QStringLiteral("Wrong arguments for %1").arg(t.text.toUpper())};
    }
    TNode n;
    n.op = TOp::Aggregate;
    n.aggregate = kind;
    // The -1 tells DoAggregate that there is no argument to evaluate.
    n.a = args.empty() ? -1 : args[0];
    const int index = Add(std::move(n));
    // This list is what DoAggregate, Reset and IsAggreg go by; an aggregate left out of it would
    // never gather anything.
    tree_.aggregates.push_back(index);
    return index;
  }

  Lexer lexer_;
  const TCompileScope& scope_;
  TTree& tree_;
  int depth_;
  bool in_aggregate_ = false;
  int level_ = 0;  // nesting, carried into named constants
  Token tok_;
};

}  // namespace

TTree CompileExpression(const QString& text, const TCompileScope& scope) {
  TTree tree;
  try {
    Parser parser(text, scope, tree, 0);
    tree.root = parser.ParseWhole();
  } catch (const CompileError& e) {
    // The half-built tree is dropped whole, otherwise aggregates parsed before the error would
    // still be listed and gathered.
    tree = TTree();
    TNode n;
    n.value = TQREvResult::Error(e.message);
    tree.nodes.push_back(std::move(n));
    tree.root = 0;
  }
  return tree;
}

}  // namespace tabulon::report::expr
