// Report expressions: the result record and its text, the function library,
// the environments of named constants and the evaluator, which walks the
// tree compiled once in Prepare for every record it is asked about.
#include "platform/report/qr_expr.h"

#include <cmath>

#include "platform/db/field.h"
#include "platform/report/qr_expr_tree.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"

namespace tabulon::report {

using expr::TAggregate;
using expr::TFieldRead;
using expr::TNode;
using expr::TOp;

// Computes the values of report expressions and keeps the functions and named constants they can
// use. Prepare compiles a text into a tree of nodes, Value walks it from the root through
// Impl::Eval, and DoAggregate folds one record into the state stored in each aggregate's node,
// which Value then reads through Gathered. Datasets, names and environment have to be set before
// Prepare, because names are resolved there. Type mismatches and failed field reads travel as
// error results, and an operator returns the first error among the operands it evaluates.
TQREvResult TQREvResult::Int(int64_t v) { return TQREvResult{TQREvResultType::resInt, v, 0, QString(), false}; }
TQREvResult TQREvResult::Double(double v) { return TQREvResult{TQREvResultType::resDouble, 0, v, QString(), false}; }
TQREvResult TQREvResult::String(const QString& v) { return TQREvResult{TQREvResultType::resString, 0, 0, v, false}; }
TQREvResult TQREvResult::Bool(bool v) { return TQREvResult{TQREvResultType::resBool, 0, 0, QString(), v}; }
TQREvResult TQREvResult::Error(const QString& message) {
  return TQREvResult{TQREvResultType::resError, 0, 0, message, false};
}

QString ResultText(const TQREvResult& result) {
  switch (result.Kind) {
    case TQREvResultType::resInt: return QString::number(result.intResult);
    case TQREvResultType::resDouble: return vcl::GeneralFloatText(result.dblResult);
    case TQREvResultType::resBool: return result.booResult ? QStringLiteral("True") : QStringLiteral("False");
    case TQREvResultType::resString:
    case TQREvResultType::resError: return result.strResult;
  }
  return result.strResult;
}

void TQRFunctionLibrary::Add(TQRLibraryEntry entry) {
  for (TQRLibraryEntry& e : entries_) {
    if (e.Name.compare(entry.Name, Qt::CaseInsensitive) == 0) {
      // The entry keeps its place in the list. Expressions already compiled go on using the
      // function object made by the old factory; only later compiles see the new one.
      e = std::move(entry);
      return;
    }
  }
  entries_.push_back(std::move(entry));
}

const TQRLibraryEntry* TQRFunctionLibrary::Find(const QString& name) const {
  for (const TQRLibraryEntry& e : entries_) {
    // The pointer leads into the vector, so it must not be kept across an Add, which may move the
    // entries.
    if (e.Name.compare(name, Qt::CaseInsensitive) == 0) return &e;
  }
  return nullptr;
}

TQRFunctionLibrary& QRFunctionLibrary() {
  static TQRFunctionLibrary library;
  return library;
}

void RegisterQRFunction(TQRFunctionFactory factory, const QString& name, const QString& description,
                        const QString& vendor, const QString& arg_list) {
  QRFunctionLibrary().Add(TQRLibraryEntry{name, description, vendor, arg_list, std::move(factory)});
}

void TQREvEnvironment::AddFunction(const QString& name, const QString& expression) {
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i].compare(name, Qt::CaseInsensitive) == 0) {
      // The two vectors run in parallel: expressions_[i] belongs to names_[i], so both must change
      // together. The text is not checked here; an error in it shows when an expression using the
      // name is compiled.
      expressions_[i] = expression;
      return;
    }
  }
  names_.push_back(name);
  expressions_.push_back(expression);
}

void TQREvEnvironment::Clear() {
  names_.clear();
  expressions_.clear();
}

bool TQREvEnvironment::Find(const QString& name, QString* expression) const {
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i].compare(name, Qt::CaseInsensitive) == 0) {
      // The output is written only on a match, and a null pointer serves to ask just whether the
      // name exists.
      if (expression != nullptr) *expression = expressions_[i];
      return true;
    }
  }
  return false;
}

TQREvEnvironment& QRGlobalEnvironment() {
  static TQREvEnvironment environment;
  return environment;
}

namespace {

const QString& IncompatibleTypes() {
  static const QString text = QStringLiteral("Incompatible types");
  return text;
}

bool IsNumber(const TQREvResult& r) {
  return r.Kind == TQREvResultType::resInt || r.Kind == TQREvResultType::resDouble;
}
double AsDouble(const TQREvResult& r) {
  return r.Kind == TQREvResultType::resInt ? static_cast<double>(r.intResult) : r.dblResult;
}

TQREvResult ReadField(const TNode& n) {
  const db::TField& f = *n.field;
  // The kind of read was chosen from the field's type at compile time, so no type lookup happens
  // per record.
  switch (n.field_read) {
    case TFieldRead::Integer: return TQREvResult::Int(f.AsLargeInt());
    case TFieldRead::Float: return TQREvResult::Double(f.AsFloat());
    case TFieldRead::Boolean: return TQREvResult::Bool(f.AsBoolean());
    // Dates become plain numbers, which lets them be subtracted and compared; a null date counts
    // as 0.
    case TFieldRead::DateTime: return TQREvResult::Double(f.IsNull() ? 0 : f.AsDateTime());
    case TFieldRead::String: return TQREvResult::String(f.AsString());
  }
  return TQREvResult::Error(IncompatibleTypes());
}

TQREvResult Arithmetic(TOp op, const TQREvResult& a, const TQREvResult& b) {
  if (op == TOp::Add && a.Kind == TQREvResultType::resString && b.Kind == TQREvResultType::resString) {
    return TQREvResult::String(a.strResult + b.strResult);
  }
  if (!IsNumber(a) || !IsNumber(b)) return TQREvResult::Error(IncompatibleTypes());
  // Division gives a double even for two integers: 7 / 2 is 3.5 and 6 / 2 is the double 3.
  if (op == TOp::Div) {
    const double divisor = AsDouble(b);
    if (divisor == 0) return TQREvResult::Error(QStringLiteral("Division by zero"));
    return TQREvResult::Double(AsDouble(a) / divisor);
  }
  // Integers stay exact while the result fits in 64 bits. On overflow the code falls through to
  // the float calculation, so 9223372036854775807 + 1 gives about 9.22e18 and not a wrapped
  // negative number.
  if (a.Kind == TQREvResultType::resInt && b.Kind == TQREvResultType::resInt) {
    int64_t r = 0;
    const bool overflow = op == TOp::Add   ? __builtin_add_overflow(a.intResult, b.intResult, &r)
                          : op == TOp::Sub ? __builtin_sub_overflow(a.intResult, b.intResult, &r)
                                           : __builtin_mul_overflow(a.intResult, b.intResult, &r);
    if (!overflow) return TQREvResult::Int(r);
  }
  const double x = AsDouble(a);
  const double y = AsDouble(b);
  return TQREvResult::Double(op == TOp::Add ? x + y : op == TOp::Sub ? x - y : x * y);
}

// -1, 0 or 1; false when the kinds cannot be compared.
bool Compare(const TQREvResult& a, const TQREvResult& b, int* order) {
  // Two integers are compared without conversion, since doubles cannot tell 9007199254740993 from
  // 9007199254740992.
  if (a.Kind == TQREvResultType::resInt && b.Kind == TQREvResultType::resInt) {
    *order = (a.intResult > b.intResult) - (a.intResult < b.intResult);
  } else if (IsNumber(a) && IsNumber(b)) {
    const double x = AsDouble(a);
    const double y = AsDouble(b);
    *order = (x > y) - (x < y);
  } else if (a.Kind == TQREvResultType::resString && b.Kind == TQREvResultType::resString) {
    // This comparison respects letter case, unlike the lookup of names: 'a' = 'A' is False.
    const int c = a.strResult.compare(b.strResult);
    *order = (c > 0) - (c < 0);
  } else if (a.Kind == TQREvResultType::resBool && b.Kind == TQREvResultType::resBool) {
    *order = int(a.booResult) - int(b.booResult);
  } else {
    // Kinds are not converted to each other, so '5' = 5 ends as an incompatible types error.
    return false;
  }
  return true;
}

TQREvResult Comparison(TOp op, const TQREvResult& a, const TQREvResult& b) {
  int order = 0;
  if (!Compare(a, b, &order)) return TQREvResult::Error(IncompatibleTypes());
  switch (op) {
    case TOp::Eq: return TQREvResult::Bool(order == 0);
    case TOp::Ne: return TQREvResult::Bool(order != 0);
    case TOp::Lt: return TQREvResult::Bool(order < 0);
    case TOp::Gt: return TQREvResult::Bool(order > 0);
    case TOp::Le: return TQREvResult::Bool(order <= 0);
    // Stands for Ge, and Eval sends every operator without a case of its own here, so a new TOp
    // needs its own case in Eval.
    default: return TQREvResult::Bool(order >= 0);
  }
}

void Gather(expr::TAggregateState& s, TAggregate kind, const TQREvResult& v) {
  // The first error sticks until Reset clears the state; later records are ignored.
  if (s.error.IsError()) return;
  if (v.IsError()) {
    s.error = v;
    return;
  }
  ++s.count;
  switch (kind) {
    case TAggregate::Count: return;
    case TAggregate::Sum:
    case TAggregate::Average: {
      // The checked sum goes to a local: on overflow the builtin stores the
      // wrapped value, and the float sum must start from the unwrapped one.
      int64_t int_sum = 0;
      if (!IsNumber(v)) {
        s.error = TQREvResult::Error(IncompatibleTypes());
      } else if (!s.sum_is_double && v.Kind == TQREvResultType::resInt &&
                 !__builtin_add_overflow(s.int_sum, v.intResult, &int_sum)) {
        s.int_sum = int_sum;
      } else {
        // The first float, or an integer overflow, moves the sum to dbl_sum for good. After 2 and
        // 3 a value of 0.5 starts from 5.0 and gives 5.5; later integers are added there too.
        if (!s.sum_is_double) s.dbl_sum = static_cast<double>(s.int_sum);
        s.sum_is_double = true;
        s.dbl_sum += AsDouble(v);
      }
      return;
    }
    case TAggregate::Min:
    case TAggregate::Max: {
      if (!s.has_extreme) {
        // The first value settles the kind: numbers and strings have an order here, Booleans are
        // refused. A string arriving after a number then fails in Compare.
        if (!IsNumber(v) && v.Kind != TQREvResultType::resString) {
          s.error = TQREvResult::Error(IncompatibleTypes());
          return;
        }
        s.extreme = v;
        s.has_extreme = true;
        return;
      }
      int order = 0;
      if (!Compare(v, s.extreme, &order) || v.Kind == TQREvResultType::resBool) {
        s.error = TQREvResult::Error(IncompatibleTypes());
      } else if ((kind == TAggregate::Min && order < 0) || (kind == TAggregate::Max && order > 0)) {
        s.extreme = v;
      }
      return;
    }
  }
}

TQREvResult Gathered(const expr::TAggregateState& s, TAggregate kind) {
  if (s.error.IsError()) return s.error;
  // With nothing gathered, Count, Sum, Min and Max give the integer 0 and Average the double 0, so
  // an empty group shows a zero and never divides by zero.
  switch (kind) {
    case TAggregate::Count: return TQREvResult::Int(s.count);
    case TAggregate::Sum: return s.sum_is_double ? TQREvResult::Double(s.dbl_sum) : TQREvResult::Int(s.int_sum);
    case TAggregate::Average: {
      if (s.count == 0) return TQREvResult::Double(0);
      const double sum = s.sum_is_double ? s.dbl_sum : static_cast<double>(s.int_sum);
      return TQREvResult::Double(sum / static_cast<double>(s.count));
    }
    case TAggregate::Min:
    case TAggregate::Max: return s.has_extreme ? s.extreme : TQREvResult::Int(0);
  }
  return TQREvResult::Int(0);
}

}  // namespace

// The tree owns the aggregates' gathered state and the function objects, so replacing it discards
// both.
struct TQREvaluator::Impl {
  std::vector<db::TDataSet*> datasets;
  std::vector<std::pair<QString, db::TDataSet*>> dataset_names;
  const TQREvEnvironment* environment = nullptr;
  bool prepared = false;
  expr::TTree tree;

  TQREvResult Eval(int index);
};

// Recursion depth equals tree depth, which the compiler limits. Not const, because a call node
// stores its argument values in itself.
TQREvResult TQREvaluator::Impl::Eval(int index) {
  TNode& n = tree.nodes[static_cast<size_t>(index)];
  switch (n.op) {
    case TOp::Const: return n.value;
    case TOp::Field: try { return ReadField(n);
      } catch (const vcl::Exception& e) {
        return TQREvResult::Error(e.Message());
      }
    case TOp::Neg: {
      TQREvResult v = Eval(n.a);
      // The smallest 64-bit integer has no positive counterpart, so its negation goes through
      // double on the next line.
      if (v.Kind == TQREvResultType::resInt && v.intResult != INT64_MIN) return TQREvResult::Int(-v.intResult);
      if (IsNumber(v)) return TQREvResult::Double(-AsDouble(v));
      return v.IsError() ? v : TQREvResult::Error(IncompatibleTypes());
    }
    case TOp::Not: {
      TQREvResult v = Eval(n.a);
      if (v.Kind == TQREvResultType::resBool) return TQREvResult::Bool(!v.booResult);
      return v.IsError() ? v : TQREvResult::Error(IncompatibleTypes());
    }
    case TOp::And:
    case TOp::Or: {
      TQREvResult a = Eval(n.a);
      if (a.IsError()) return a;
      if (a.Kind != TQREvResultType::resBool) return TQREvResult::Error(IncompatibleTypes());
      // The right side is skipped once the left one decides.
      if (a.booResult == (n.op == TOp::Or)) return a;
      // Reached only with True on the left of AND or False on the left of OR, so the right side
      // alone is the answer.
      TQREvResult b = Eval(n.b);
      if (b.IsError()) return b;
      if (b.Kind != TQREvResultType::resBool) return TQREvResult::Error(IncompatibleTypes());
      return b;
    }
    case TOp::If: {
      TQREvResult c = Eval(n.a);
      if (c.IsError()) return c;
      if (c.Kind != TQREvResultType::resBool) return TQREvResult::Error(IncompatibleTypes());
      // Only the chosen branch is evaluated, so IF(b = 0, 0, a / b) does not report a division by
      // zero.
      return Eval(c.booResult ? n.b : n.c);
    }
    // The argument is not evaluated here; the result reflects the records passed to DoAggregate so
    // far.
    case TOp::Aggregate: return Gathered(n.state, n.aggregate);
    case TOp::Call: {
      for (size_t i = 0; i < n.args.size(); ++i) {
        // The compiler sized arg_values to match args, so the vector is reused for each record. An
        // argument in error ends the call before the function sees it.
        n.arg_values[i] = Eval(n.args[i]);
        if (n.arg_values[i].IsError()) return n.arg_values[i];
      }
      try {
        // The function object belongs to this node, so anything it remembers between records is
        // kept separately for each place it is called from.
        return n.function->Calculate(n.arg_values);
      } catch (const vcl::Exception& e) {
        return TQREvResult::Error(e.Message());
      } catch (const std::exception& e) {
        return TQREvResult::Error(QString::fromUtf8(e.what()));
      }
    }
    default: {
      TQREvResult a = Eval(n.a);
      if (a.IsError()) return a;
      TQREvResult b = Eval(n.b);
      if (b.IsError()) return b;
      if (n.op == TOp::Add || n.op == TOp::Sub || n.op == TOp::Mul || n.op == TOp::Div) {
        return Arithmetic(n.op, a, b);
      }
      return Comparison(n.op, a, b);
    }
  }
}

TQREvaluator::TQREvaluator() : impl_(std::make_unique<Impl>()) {}
TQREvaluator::~TQREvaluator() = default;

void TQREvaluator::SetDataSets(std::vector<db::TDataSet*> datasets) { impl_->datasets = std::move(datasets); }
void TQREvaluator::SetDataSetNames(std::vector<std::pair<QString, db::TDataSet*>> names) {
  impl_->dataset_names = std::move(names);
}

void TQREvaluator::SetEnvironment(const TQREvEnvironment* environment) { impl_->environment = environment; }

void TQREvaluator::Prepare(const QString& expression) {
  // Dropping the old tree first leaves the evaluator unprepared if the compile throws. A syntax
  // error does not throw: it comes back as a tree holding one error value, and Prepared is then
  // true.
  Unprepare();
  impl_->tree = expr::CompileExpression(
      expression, expr::TCompileScope{&impl_->datasets, impl_->environment, &impl_->dataset_names});
  impl_->prepared = true;
}

void TQREvaluator::Unprepare() {
  impl_->tree = expr::TTree();
  impl_->prepared = false;
}

bool TQREvaluator::Prepared() const { return impl_->prepared; }

bool TQREvaluator::IsAggreg() const { return !impl_->tree.aggregates.empty(); }

TQREvResult TQREvaluator::Value() {
  if (!impl_->prepared) return TQREvResult::Error(QStringLiteral("Expression not prepared"));
  return impl_->Eval(impl_->tree.root);
}

void TQREvaluator::DoAggregate() {
  for (const int index : impl_->tree.aggregates) {
    TNode& n = impl_->tree.nodes[static_cast<size_t>(index)];
    // COUNT has no argument node. The 0 passed in its place is never looked at; it only lets the
    // count go up.
    if (n.a < 0) {
      Gather(n.state, n.aggregate, TQREvResult::Int(0));
    } else {
      // The compiler refuses an aggregate inside another, so this argument depends only on the
      // current records and the order of the list does not matter.
      Gather(n.state, n.aggregate, impl_->Eval(n.a));
    }
  }
}

void TQREvaluator::Reset() {
  // The tree stays compiled, so the next group can start gathering at once.
  for (const int index : impl_->tree.aggregates) impl_->tree.nodes[static_cast<size_t>(index)].state.Clear();
}

TQREvResult TQREvaluator::Calculate(const QString& expression) {
  // Replaces whatever was prepared before. No record is gathered in between, so SUM(x) gives 0
  // here.
  Prepare(expression);
  TQREvResult result = Value();
  Unprepare();
  return result;
}

}  // namespace tabulon::report
