// Recursive-descent parser of expression text into a syntax tree, typing
// literals against the operands they meet.
#include <algorithm>
#include <charconv>
#include <limits>

#include "tabulon/engine/expression_block.h"
#include "tabulon/engine/type_words.h"
#include "platform/expr/expression_text.h"
#include "platform/expr/field_lookup.h"
#include "platform/expr/lexer.h"
#include "platform/expr/syntax_tree.h"

namespace tabulon::expr {
namespace {

namespace eb = engine::expr_block;
using Id = uint32_t;
// Returned in place of a node index once an error is recorded. Callers pass it up without using it
// as an index.
constexpr Id kBad = std::numeric_limits<Id>::max();

// For these types Meet turns a string literal into a constant and MakeArithmetic applies its own
// result rules.
bool IsDateOrTime(int32_t type) {
  return type == engine::kFldDate || type == engine::kFldTime || type == engine::kFldTimeStamp ||
         type == engine::kFldDateTime || type == engine::kFldDateTimeOffset;
}

bool IsNumeric(int32_t type) {
  switch (type) {
    case engine::kFldInt16:
    case engine::kFldInt32:
    case engine::kFldFloat:
    case engine::kFldBcd:
    case engine::kFldUInt16:
    case engine::kFldUInt32:
    case engine::kFldInt64:
    case engine::kFldUInt64:
    case engine::kFldFmtBcd:
    case engine::kFldSingle:
    case engine::kFldInt8:
    case engine::kFldUInt8: return true;
    default: return false;
  }
}

bool IsString(int32_t type) { return type == engine::kFldZString || type == engine::kFldWideString; }

// The functions the engine knows and the type of their result, from the
// first argument's type where it depends on it (0: unknown).
struct FunctionInfo {
  // Must be lower case, because IsKeyword folds only the name it is searching for.
  std::string_view name;
  int32_t (*result)(int32_t first_argument);
};

// A call without arguments passes 0, so its type stays unknown.
int32_t SameAsArgument(int32_t t) { return t; }
int32_t FloatResult(int32_t) { return engine::kFldFloat; }
// Single and the two BCD types keep their type; the rest, integers and unknown included, sum to a
// float.
int32_t SumResult(int32_t t) {
  return t == engine::kFldSingle || t == engine::kFldBcd || t == engine::kFldFmtBcd ? t : engine::kFldFloat;
}
// The average of dates is a date again; otherwise the rule is that of sum.
int32_t AvgResult(int32_t t) { return IsDateOrTime(t) ? t : SumResult(t); }

constexpr FunctionInfo kFunctions[] = {
    {"upper", SameAsArgument},
    {"lower", SameAsArgument},
    {"trim", SameAsArgument},
    {"triml", SameAsArgument},
    {"trimleft", SameAsArgument},
    {"trimt", SameAsArgument},
    {"trimright", SameAsArgument},
    {"substring", SameAsArgument},
    {"year", FloatResult},
    {"month", FloatResult},
    {"day", FloatResult},
    {"hour", FloatResult},
    {"minute", FloatResult},
    {"second", FloatResult},
    {"date", [](int32_t) -> int32_t { return engine::kFldDate; }},
    {"time", [](int32_t) -> int32_t { return engine::kFldTime; }},
    {"getdate", [](int32_t) -> int32_t { return engine::kFldTimeStamp; }},
    {"getsqldate", [](int32_t) -> int32_t { return engine::kFldDateTime; }},
    {"getsqldateoffset", [](int32_t) -> int32_t { return engine::kFldDateTimeOffset; }},
    {"sum", SumResult},
    {"avg", AvgResult},
    {"min", SameAsArgument},
    {"max", SameAsArgument},
    {"count", [](int32_t) -> int32_t { return engine::kFldInt32; }},
};

// The pointer refers to the static table, so it stays valid; null means the name is not a
// function.
const FunctionInfo* FindFunction(std::string_view name) {
  for (const FunctionInfo& f : kFunctions) {
    if (IsKeyword(name, f.name)) return &f;
  }
  return nullptr;
}

std::string Describe(const Token& token) {
  switch (token.kind) {
    case Token::kEnd: return "end of expression";
    case Token::kName: return "'" + token.text + "'";
    case Token::kBracketName: return "'[" + token.text + "]'";
    case Token::kNumber: return "number " + token.text;
    case Token::kString: return "string '" + token.text + "'";
    case Token::kLeftParen: return "'('";
    case Token::kRightParen: return "')'";
    case Token::kComma: return "','";
    case Token::kDot: return "'.'";
    case Token::kStar: return "'*'";
    case Token::kPlus: return "'+'";
    case Token::kMinus: return "'-'";
    case Token::kSlash: return "'/'";
    case Token::kEqual: return "'='";
    case Token::kNotEqual: return "'<>'";
    case Token::kLess: return "'<'";
    case Token::kGreater: return "'>'";
    case Token::kLessOrEqual: return "'<='";
    case Token::kGreaterOrEqual: return "'>='";
    case Token::kError: return token.text;
  }
  return "token";
}

// 0 means "not a comparison", which ParseComparison relies on when it tests the result as a
// condition.
uint32_t ComparisonOperator(Token::Kind kind) {
  switch (kind) {
    case Token::kEqual: return eb::kOpEqual;
    case Token::kNotEqual: return eb::kOpNotEqual;
    case Token::kGreater: return eb::kOpGreater;
    case Token::kLess: return eb::kOpLess;
    case Token::kGreaterOrEqual: return eb::kOpGreaterOrEqual;
    case Token::kLessOrEqual: return eb::kOpLessOrEqual;
    default: return 0;
  }
}

class Parser {
 public:
  // Reading the first token here gives every Parse method its starting state: token_ is the next
  // token not yet consumed. That read can already fail, which is why Run checks failed() before
  // parsing. The lexer and the span refer to the caller's data, which must outlive the parser.
  Parser(std::string_view text, std::span<const DSFLDDesc> fields) : lexer_(text), fields_(fields) { Advance(); }

  // Good for one call per parser, since the tree is moved out at the end.
  SyntaxTree Run(const SyntaxOptions& options) {
    if (token_.kind == Token::kEnd && !failed()) Fail("empty expression", token_.position);
    Id root = failed() ? kBad : ParseOr();
    // ParseOr stops at the first token that cannot continue the expression, so leftovers show up
    // here: "a b" parses a and is then refused at b.
    if (root != kBad && token_.kind != Token::kEnd) {
      Fail("unexpected " + Describe(token_), token_.position);
      root = kBad;
    }
    if (root != kBad && options.default_for != nullptr) {
      // Meet reports a bad date text through Fail and returns nothing, hence the check after it.
      Meet(root, options.default_for->iFldType, true);
      if (failed()) root = kBad;
    }
    if (root != kBad && options.default_for != nullptr) {
      SyntaxNode field;
      field.kind = SyntaxNode::kField;
      field.text = std::string(options.default_name);
      field.type = options.default_for->iFldType;
      const Id target = Add(std::move(field));
      SyntaxNode assign;
      assign.kind = SyntaxNode::kBinary;
      assign.op = eb::kOpAssign;
      assign.type = options.default_for->iFldType;
      // The value comes first and the field it is assigned to second. Add can still refuse this
      // node, as it makes the tree one level deeper.
      assign.children = {root, target};
      root = Add(std::move(assign));
    }
    // Index 0 is also what a failed parse returns, so a caller must look at `error` before using
    // the root.
    tree_.root = root == kBad ? 0 : root;
    return std::move(tree_);
  }

 private:
  // Counts the parser's own nesting so deep text cannot exhaust the stack.
  class NestingGuard {
   public:
    // A constructor cannot return a failure, so whoever creates a guard must test failed() right
    // after. The destructor takes the count back on every path, errors included.
    explicit NestingGuard(Parser* parser) : parser_(parser) {
      if (++parser_->nesting_ > kMaxNesting) parser_->Fail("expression nested too deeply", parser_->token_.position);
    }
    ~NestingGuard() { --parser_->nesting_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

   private:
    Parser* parser_;
  };

  // An empty message means success, so each message given to Fail must have text.
  bool failed() const { return !tree_.error.empty(); }

  // The first error is kept. Later ones are mostly consequences of it, and callers may report
  // freely without hiding the cause.
  void Fail(std::string message, size_t position) {
    if (failed()) return;
    tree_.error = std::move(message);
    tree_.error_position = position;
  }

  // The one place where a lexer error becomes a parse error. It returns nothing; the caller
  // notices through failed() or through kBad from the next Add.
  void Advance() {
    token_ = lexer_.Next();
    if (token_.kind == Token::kError) Fail(token_.text, token_.position);
  }

  // Bracketed names do not count, so a field called "and" can still be written as [and].
  bool AtKeyword(std::string_view keyword) const {
    return token_.kind == Token::kName && IsKeyword(token_.text, keyword);
  }

  // Also false when the expected token was there but the one after it is a lexer error.
  bool Expect(Token::Kind kind, const char* what) {
    if (failed()) return false;
    if (token_.kind != kind) {
      Fail(std::string("expected ") + what + ", found " + Describe(token_), token_.position);
      return false;
    }
    Advance();
    return !failed();
  }

  // Children must be added before their parent, because their depths are read here; they therefore
  // stand at lower indexes. Adding may reallocate the vector, so a reference obtained from At does
  // not survive this call.
  Id Add(SyntaxNode node) {
    int depth = 0;
    for (size_t i = 0; i < node.children.size(); ++i) {
      // Call arguments hang off a chain of list elements: the i-th one is
      // i + 1 nodes below the call. In lists count one level.
      int below = 0;
      // With three leaf arguments the last has i = 2, so it contributes 3 + 1 = 4 and the call
      // gets depth 5.
      if (node.kind == SyntaxNode::kFunction) below = static_cast<int>(i) + 1;
      if (node.kind == SyntaxNode::kIn && i > 0) below = 1;
      depth = std::max(depth, below + tree_.nodes[node.children[i]].depth);
    }
    node.depth = depth + 1;
    // NestingGuard does not cover this case: a long "a + b + c + ..." is parsed in a loop without
    // recursion, yet each operator puts another level on the tree.
    if (node.depth > eb::kMaxDepth) Fail("expression nested too deeply", node.position);
    tree_.nodes.push_back(std::move(node));
    // After any earlier error the index is withheld too, so a caller need not check failed()
    // between Advance or Meet and Add.
    return failed() ? kBad : static_cast<Id>(tree_.nodes.size() - 1);
  }

  SyntaxNode& At(Id id) { return tree_.nodes[id]; }

  // The type of a value; integers by their magnitude.
  int32_t TypeOf(Id id) {
    const SyntaxNode& n = At(id);
    if (n.kind != SyntaxNode::kInteger) return n.type;
    if (n.as_float) return engine::kFldFloat;
    // A negative literal reaches one further: 2147483648 is Int64, but -2147483648 is Int32. Past
    // the 64-bit limit the value is typed as a float.
    const uint64_t limit32 = n.negative ? 0x80000000ull : 0x7FFFFFFFull;
    const uint64_t limit64 = n.negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull;
    if (n.magnitude <= limit32) return engine::kFldInt32;
    if (n.magnitude <= limit64) return engine::kFldInt64;
    return engine::kFldFloat;
  }

  // A string literal meeting an operand of `type`: UTF-16 for a UTF-16
  // operand; with `dates`, a date or time constant for such an operand.
  void Meet(Id id, int32_t type, bool dates) {
    SyntaxNode& n = At(id);
    // Only a literal still in its initial type is changed, so one that has been converted keeps
    // its type at a later meeting.
    if (n.kind != SyntaxNode::kString || n.type != engine::kFldZString) return;
    if (type == engine::kFldWideString) {
      n.type = type;
      return;
    }
    // Callers pass false where the text must stay text, as in a like pattern or a concatenation.
    if (!dates || !IsDateOrTime(type)) return;
    // The default form serves both kFldTimeStamp and kFldDateTime.
    DateTextForm form = DateTextForm::kDateTime;
    const char* expected = "a date-time (YYYY-MM-DD[ HH:MM[:SS[.fff]]])";
    if (type == engine::kFldDate) {
      form = DateTextForm::kDate;
      expected = "a date (YYYY-MM-DD)";
    } else if (type == engine::kFldTime) {
      form = DateTextForm::kTime;
      expected = "a time (HH:MM[:SS[.fff]])";
    } else if (type == engine::kFldDateTimeOffset) {
      form = DateTextForm::kDateTimeOffset;
      expected = "a date-time (YYYY-MM-DD[ HH:MM[:SS[.fff]]][+HH:MM])";
    }
    const std::optional<DateTimeText> parts = ParseDateTimeText(n.text, form);
    if (!parts) {
      Fail("'" + n.text + "' is not " + expected, n.position);
      return;
    }
    n.type = type;
    n.date = *parts;
  }

  Id MakeUnary(uint32_t op, Id operand, size_t position) {
    SyntaxNode n;
    n.kind = SyntaxNode::kUnary;
    n.op = op;
    n.position = position;
    // Fits not, is null and is not null, the operators passed here; arithmetic minus is a kNegate
    // node instead.
    n.type = engine::kFldBool;
    n.children = {operand};
    return Add(std::move(n));
  }

  Id MakeBinary(SyntaxNode::Kind kind, uint32_t op, Id left, Id right, size_t position, int32_t type) {
    SyntaxNode n;
    n.kind = kind;
    n.op = op;
    n.position = position;
    n.type = type;
    n.children = {left, right};
    return Add(std::move(n));
  }

  Id MakeComparison(uint32_t op, Id left, Id right, size_t position) {
    // A pattern such as '2024%' is no date, so like leaves it a string; the change to UTF-16 still
    // applies.
    const bool dates = op != eb::kOpLike;
    // Both directions are tried because the literal may stand on either side. With two plain
    // literals neither changes, as each meets a kFldZString.
    Meet(left, TypeOf(right), dates);
    Meet(right, TypeOf(left), dates);
    return MakeBinary(SyntaxNode::kComparison, op, left, right, position, engine::kFldBool);
  }

  Id MakeArithmetic(uint32_t op, Id left, Id right, size_t position) {
    if (op == eb::kOpAdd || op == eb::kOpSubtract) {
      // Dates and times move by float days (or hours for times).
      if (IsDateOrTime(TypeOf(left)) && At(right).kind == SyntaxNode::kInteger) At(right).as_float = true;
      // Under '-' a literal beside a date is read as a date: in "d - '2024-01-31'" both sides are
      // then dates. Under '+' it stays text.
      Meet(left, TypeOf(right), op == eb::kOpSubtract);
      Meet(right, TypeOf(left), op == eb::kOpSubtract);
    }
    const int32_t lt = TypeOf(left);
    const int32_t rt = TypeOf(right);
    // Stays 0, unknown, when no rule below fits; that is not an error here.
    int32_t type = 0;
    if (IsDateOrTime(lt) && (op == eb::kOpAdd || op == eb::kOpSubtract)) {
      // Two values of the same type give a number, Int32 for times and float for the others. With
      // a different right operand the result keeps the left type, so a date plus 1 is a date.
      type = rt == lt ? (lt == engine::kFldTime ? engine::kFldInt32 : engine::kFldFloat) : lt;
    } else if (op == eb::kOpAdd && IsString(lt) && IsString(rt)) {
      type = lt == engine::kFldWideString || rt == engine::kFldWideString ? engine::kFldWideString : lt;
    } else if (IsNumeric(lt) && IsNumeric(rt)) {
      // Equal types are kept, except BCD ones, which become float; so do mixed types, such as
      // Int16 with Int32.
      type = lt == rt && lt != engine::kFldBcd && lt != engine::kFldFmtBcd ? lt : engine::kFldFloat;
    }
    return MakeBinary(SyntaxNode::kBinary, op, left, right, position, type);
  }

  // The loosest level. Each level calls the next tighter one for its operands: or, and, not,
  // comparison, additive, multiplicative, unary, primary. Parentheses, list values and call
  // arguments come back here, so the guard here bounds that recursion.
  Id ParseOr() {
    NestingGuard guard(this);
    if (failed()) return kBad;
    Id left = ParseAnd();
    while (left != kBad && AtKeyword("or")) {
      const size_t position = token_.position;
      Advance();
      const Id right = ParseAnd();
      if (right == kBad) return kBad;
      // The result becomes the left operand of the next round, so "a or b or c" groups as (a or b)
      // or c.
      left = MakeBinary(SyntaxNode::kBinary, eb::kOpOr, left, right, position, engine::kFldBool);
    }
    return left;
  }

  Id ParseAnd() {
    Id left = ParseNot();
    while (left != kBad && AtKeyword("and")) {
      const size_t position = token_.position;
      Advance();
      const Id right = ParseNot();
      if (right == kBad) return kBad;
      left = MakeBinary(SyntaxNode::kBinary, eb::kOpAnd, left, right, position, engine::kFldBool);
    }
    return left;
  }

  // Looser than a comparison: "not a = b" negates the whole of a = b.
  Id ParseNot() {
    if (!AtKeyword("not")) return ParseComparison();
    const size_t position = token_.position;
    Advance();
    // A run of "not not not ..." recurses without passing through ParseOr, so it needs a guard of
    // its own.
    NestingGuard guard(this);
    if (failed()) return kBad;
    const Id operand = ParseNot();
    return operand == kBad ? kBad : MakeUnary(eb::kOpNot, operand, position);
  }

  // Takes at most one comparison. In "a = b = c" the second '=' is left over, and at top level Run
  // refuses it.
  Id ParseComparison() {
    const Id left = ParseAdditive();
    if (left == kBad) return kBad;
    // The operator's place, not the operand's; the nodes built below carry it.
    const size_t position = token_.position;
    if (const uint32_t op = ComparisonOperator(token_.kind)) {
      Advance();
      const Id right = ParseAdditive();
      return right == kBad ? kBad : MakeComparison(op, left, right, position);
    }
    if (AtKeyword("is")) {
      Advance();
      const bool negated = AtKeyword("not");
      if (negated) Advance();
      if (failed()) return kBad;
      if (!AtKeyword("null")) {
        Fail("expected 'null', found " + Describe(token_), token_.position);
        return kBad;
      }
      Advance();
      // "is not null" has an operator of its own, so no separate not node is put around it.
      return MakeUnary(negated ? eb::kOpIsNotBlank : eb::kOpIsBlank, left, position);
    }
    bool negated = false;
    if (AtKeyword("not")) {
      Advance();
      negated = true;
      // Without this check "a not b" would swallow the not and go on as if it were absent.
      if (!failed() && !AtKeyword("like") && !AtKeyword("in")) {
        Fail("expected 'like' or 'in' after 'not', found " + Describe(token_), token_.position);
      }
      if (failed()) return kBad;
    }
    Id result = left;
    if (AtKeyword("like")) {
      Advance();
      const Id pattern = ParseAdditive();
      if (pattern == kBad) return kBad;
      result = MakeComparison(eb::kOpLike, left, pattern, position);
    } else if (AtKeyword("in")) {
      Advance();
      // ParseInList expects to start on the '(' and returns kBad on failure, which the test below
      // passes on.
      result = ParseInList(left, position);
    }
    if (result == kBad || !negated) return result;
    // "a not in (1, 2)" becomes not over the in node, both at the position of the word not.
    return MakeUnary(eb::kOpNot, result, position);
  }

  // An empty list is refused: for "in ()" ParseOr finds ')' where a value must stand.
  Id ParseInList(Id left, size_t position) {
    if (!Expect(Token::kLeftParen, "'(' after 'in'")) return kBad;
    SyntaxNode n;
    n.kind = SyntaxNode::kIn;
    n.position = position;
    n.type = engine::kFldBool;
    n.children.push_back(left);
    while (true) {
      const Id value = ParseOr();
      if (value == kBad) return kBad;
      // Each value is typed against the left operand, so '2024-01-31' becomes a date when that is
      // a date. A bad text sets the error, and the next ParseOr or Expect then fails.
      Meet(value, TypeOf(left), true);
      n.children.push_back(value);
      if (token_.kind != Token::kComma) break;
      Advance();
    }
    if (!Expect(Token::kRightParen, "',' or ')' in the 'in' list")) return kBad;
    return Add(std::move(n));
  }

  // Loops rather than recurses, so "a - b - c" means (a - b) - c.
  Id ParseAdditive() {
    Id left = ParseMultiplicative();
    while (left != kBad && (token_.kind == Token::kPlus || token_.kind == Token::kMinus)) {
      const uint32_t op = token_.kind == Token::kPlus ? eb::kOpAdd : eb::kOpSubtract;
      const size_t position = token_.position;
      Advance();
      const Id right = ParseMultiplicative();
      if (right == kBad) return kBad;
      left = MakeArithmetic(op, left, right, position);
    }
    return left;
  }

  // Operands come from ParseUnary, so a leading minus binds tighter: "-a * b" is (-a) * b.
  Id ParseMultiplicative() {
    Id left = ParseUnary();
    while (left != kBad && (token_.kind == Token::kStar || token_.kind == Token::kSlash)) {
      const uint32_t op = token_.kind == Token::kStar ? eb::kOpMultiply : eb::kOpDivide;
      const size_t position = token_.position;
      Advance();
      const Id right = ParseUnary();
      if (right == kBad) return kBad;
      left = MakeArithmetic(op, left, right, position);
    }
    return left;
  }

  Id ParseUnary() {
    if (token_.kind != Token::kMinus) return ParsePrimary();
    const size_t position = token_.position;
    Advance();
    // Repeated minus signs recurse here directly, past the guard in ParseOr.
    NestingGuard guard(this);
    if (failed()) return kBad;
    const Id operand = ParseUnary();
    if (operand == kBad) return kBad;
    // Valid only until the next Add; the type is therefore copied into `negate` before that node
    // is added.
    SyntaxNode& n = At(operand);
    // Minus signs on number literals are folded into the constant.
    if (n.kind == SyntaxNode::kInteger) {
      // Flipping lets signs cancel: "--5" is 5 again. The magnitude stays unsigned, so the most
      // negative Int64 can be held as an integer.
      n.negative = !n.negative;
      n.position = position;
      return operand;
    }
    if (n.kind == SyntaxNode::kReal) {
      n.real = -n.real;
      n.position = position;
      return operand;
    }
    SyntaxNode negate;
    negate.kind = SyntaxNode::kNegate;
    negate.position = position;
    negate.type = n.type;
    negate.children = {operand};
    return Add(std::move(negate));
  }

  Id ParsePrimary() {
    if (failed()) return kBad;
    const size_t position = token_.position;
    switch (token_.kind) {
      case Token::kNumber: return ParseNumber();
      case Token::kString: {
        SyntaxNode n;
        n.kind = SyntaxNode::kString;
        n.position = position;
        n.type = engine::kFldZString;
        // The token's text can be moved out because Advance replaces the whole token next.
        n.text = std::move(token_.text);
        Advance();
        return Add(std::move(n));
      }
      case Token::kLeftParen: {
        Advance();
        const Id inner = ParseOr();
        if (inner == kBad || !Expect(Token::kRightParen, "')'")) return kBad;
        // Parentheses leave no node of their own; the grouping shows in the shape of the tree. So
        // "-(5)" is folded into a constant just like "-5".
        return inner;
      }
      case Token::kBracketName: return ParseName();
      case Token::kName:
        if (AtKeyword("true") || AtKeyword("false")) {
          SyntaxNode n;
          n.kind = SyntaxNode::kBoolean;
          n.position = position;
          n.type = engine::kFldBool;
          // Must be read before Advance, which replaces the token.
          n.boolean = AtKeyword("true");
          Advance();
          return Add(std::move(n));
        }
        // Gives "expected a value" instead of an unknown field. A new keyword in the grammar
        // belongs in this list as well, or it would be looked up as a field here.
        for (const char* keyword : {"and", "or", "not", "is", "null", "like", "in"}) {
          if (AtKeyword(keyword)) {
            Fail("expected a value, found " + Describe(token_), position);
            return kBad;
          }
        }
        return ParseName();
      default: Fail("expected a value, found " + Describe(token_), position); return kBad;
    }
  }

  Id ParseNumber() {
    SyntaxNode n;
    n.position = token_.position;
    // A reference into token_, so Advance has to wait until the digits have been read.
    const std::string& digits = token_.text;
    const char* end = digits.data() + digits.size();
    const bool integral = digits.find_first_of(".eE") == std::string::npos;
    uint64_t magnitude = 0;
    // from_chars reports overflow past 64 bits, and the number then falls to the branch below:
    // 18446744073709551616 becomes a float. An integer's `type` stays 0, as TypeOf works it out
    // from the magnitude.
    if (integral && std::from_chars(digits.data(), end, magnitude).ec == std::errc()) {
      n.kind = SyntaxNode::kInteger;
      n.magnitude = magnitude;
    } else {
      // Decimals, and integers past u64, are floats.
      n.kind = SyntaxNode::kReal;
      n.type = engine::kFldFloat;
      const auto [ptr, ec] = std::from_chars(digits.data(), end, n.real);
      if (ec != std::errc() || ptr != end) {
        Fail("number " + digits + " is out of range", n.position);
        return kBad;
      }
    }
    Advance();
    return Add(std::move(n));
  }

  // A field name (dotted parts joined by '.'), or a function call.
  Id ParseName() {
    const size_t position = token_.position;
    // Noted before Advance drops the token. A bracketed name is not taken as a function, so [sum]
    // is a field even before a '('.
    const bool plain = token_.kind == Token::kName;
    std::string name = std::move(token_.text);
    Advance();
    if (plain && token_.kind == Token::kLeftParen) return ParseCall(std::move(name), position);
    while (!failed() && token_.kind == Token::kDot) {
      Advance();
      if (failed()) return kBad;
      if (token_.kind != Token::kName && token_.kind != Token::kBracketName) {
        Fail("expected a field name after '.', found " + Describe(token_), token_.position);
        return kBad;
      }
      // The brackets are gone by now: a.[b c].d is looked up as "a.b c.d".
      name += "." + token_.text;
      Advance();
    }
    if (failed()) return kBad;
    const std::optional<FieldMatch> match = FindField(fields_, name);
    if (!match) {
      Fail("unknown field '" + name + "'", position);
      return kBad;
    }
    SyntaxNode n;
    n.kind = SyntaxNode::kField;
    n.position = position;
    n.type = match->field->iFldType;
    // The node carries the name the lookup returns, not the spelling in the text.
    n.text = match->block_name;
    return Add(std::move(n));
  }

  // Entered with token_ on the '('. The name is checked first, so an unknown function is reported
  // at its own position before its arguments are parsed.
  Id ParseCall(std::string name, size_t position) {
    const FunctionInfo* info = FindFunction(name);
    if (info == nullptr) {
      Fail("unknown function '" + name + "'", position);
      return kBad;
    }
    Advance();  // the '('
    SyntaxNode n;
    n.kind = SyntaxNode::kFunction;
    n.position = position;
    if (token_.kind == Token::kStar) {
      // A '*' right after the '(' can only be count's, since no operand precedes it to multiply.
      if (!IsKeyword(name, "count")) {
        Fail("'*' is an argument of count only", token_.position);
        return kBad;
      }
      Advance();
      if (!Expect(Token::kRightParen, "')' after 'count(*'")) return kBad;
      // The star becomes part of the text; the node has no children.
      n.text = name + "(*)";
      n.type = engine::kFldInt32;
      return Add(std::move(n));
    }
    // A call may have no arguments; the result type is then computed from 0.
    if (token_.kind != Token::kRightParen) {
      while (true) {
        const Id argument = ParseOr();
        if (argument == kBad) return kBad;
        n.children.push_back(argument);
        if (token_.kind != Token::kComma) break;
        Advance();
      }
    }
    if (!Expect(Token::kRightParen, "',' or ')' in the call")) return kBad;
    n.text = std::move(name);
    // Only the first argument decides the type. TypeOf is used because an integer literal has no
    // type stored in its node.
    n.type = info->result(n.children.empty() ? 0 : TypeOf(n.children.front()));
    return Add(std::move(n));
  }

  Lexer lexer_;
  std::span<const DSFLDDesc> fields_;
  // The single token of lookahead; Advance is what replaces it.
  Token token_;
  // Levels of ParseOr, ParseNot and ParseUnary now open, kept by NestingGuard. This is separate
  // from the depth stored in the nodes.
  int nesting_ = 0;
  SyntaxTree tree_;
};

}  // namespace

// The parser lives only for this call. The tree holds its own copies of names and strings, so it
// may outlive `text`.
SyntaxTree ParseSyntax(std::string_view text, std::span<const DSFLDDesc> fields, const SyntaxOptions& options) {
  return Parser(text, fields).Run(options);
}

}  // namespace tabulon::expr
