// Script values: construction, conversions and the operators of every
// script language. Scalars live in the value itself (no heap work), so the
// runtime's arithmetic stays cheap; strings and arrays share storage.
#include "platform/script/fs_value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/db/value_text.h"
#include "platform/rtl/number_text.h"
#include "platform/script/fs_errors.h"

namespace tabulon::fs {

namespace {

// How a value is quoted in error messages: strings in quotes, others as text.
QString Quoted(const TfsValue& value) {
  // Null and Empty get names because AsString gives both as empty text. An array must not reach
  // the default case: AsString raises for it through RaiseNoConversion, which calls this function
  // again without end.
  switch (value.Type()) {
    case TfsValueType::String: return u'\'' + value.AsString() + u'\'';
    case TfsValueType::Empty: return QStringLiteral("Unassigned");
    case TfsValueType::Null: return QStringLiteral("Null");
    case TfsValueType::Array: return QStringLiteral("an array");
    case TfsValueType::Object: return QStringLiteral("an object");
    default: return value.AsString();
  }
}

[[noreturn]] void RaiseNoConversion(const TfsValue& value, const QString& wanted) {
  throw EfsValueError(QStringLiteral("Could not convert %1 to %2").arg(Quoted(value), wanted));
}

// A double rounded half to even as a 64-bit integer; raises when outside.
int64_t RoundToInteger(double d) {
  // Both limits are exact doubles. The lower one, -2^63, is a valid integer and is let in; the
  // upper one, 2^63, is one past the largest, so it is kept out with >=. Without this test the
  // cast below would be undefined.
  if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
    throw EfsValueError(QStringLiteral("Could not convert %1 to Integer").arg(db::FormatFloat(d, 15)));
  }
  double r = std::round(d);  // halves away from zero
  // Only an exact half that was rounded to an odd number is pulled back one towards zero: 2.5
  // rounds to 3 and becomes 2, -2.5 rounds to -3 and becomes -2, while 3.5 rounds to 4 and stays.
  if (std::fabs(d - std::trunc(d)) == 0.5 && std::fmod(r, 2.0) != 0.0) r -= std::copysign(1.0, d);
  return static_cast<int64_t>(r);
}

// A value read as a number for arithmetic: Integer or Float, or Null.
// Empty is 0, Booleans -1/0, numeric strings their number.
struct Number {
  enum Kind : uint8_t { Int, Dbl, Nul } kind = Int;
  int64_t i = 0;
  double d = 0;
  [[nodiscard]] double AsDouble() const { return kind == Int ? static_cast<double>(i) : d; }
};

Number ReadNumber(const TfsValue& v) {
  switch (v.Type()) {
    case TfsValueType::Integer: return {Number::Int, v.AsInteger(), 0};
    case TfsValueType::Float: return {Number::Dbl, 0, v.AsFloat()};
    case TfsValueType::Empty: return {Number::Int, 0, 0};
    case TfsValueType::Null: return {Number::Nul, 0, 0};
    // True counts as -1 here, so True + 1 is 0.
    case TfsValueType::Boolean: return {Number::Int, v.AsBoolean() ? -1 : 0, 0};
    case TfsValueType::String: {
      TfsValue n;
      // The second read goes one level deep at most, since TryReadNumber stores just an Integer or
      // a Float.
      if (!TryReadNumber(v.AsString(), &n)) RaiseNoConversion(v, QStringLiteral("a number"));
      return ReadNumber(n);
    }
    case TfsValueType::Object: throw EfsValueError(QStringLiteral("Operator not applicable to an object"));
    case TfsValueType::Array: throw EfsValueError(QStringLiteral("Operator not applicable to an array"));
  }
  return {};
}

// An integer operand of div, mod, shifts and bitwise operators.
int64_t ReadInteger(const Number& n) { return n.kind == Number::Int ? n.i : RoundToInteger(n.d); }

// A decimal text ("," or "." as separator) as a double, rounded once.
// A magnitude too small for a double is read again in the wider long
// double and becomes 0 (or a subnormal), as in the framework's extended
// reading, instead of failing; one too large for a double is no number.
std::optional<double> ReadFloat(const QString& text) {
  // Both separators become a point, so "1,5" reads as 1.5. A text with two of them, such as
  // "1.234,5", turns into "1.234.5"; parsing stops at the second point and the text is refused.
  QByteArray ascii = text.toLatin1();
  ascii.replace(',', '.');
  const char* begin = ascii.constData();
  const char* end = begin + ascii.size();
  // One sign at most: from_chars takes no "+", and "+-5" is no number.
  if (begin != end && *begin == '+') {
    ++begin;
    if (begin != end && (*begin == '+' || *begin == '-')) return std::nullopt;
  }
  double d = 0;
  const auto r = std::from_chars(begin, end, d);
  // The whole text has to be used up, which refuses "1e" and "5-3". This also holds for an
  // out-of-range result, where from_chars still moves the pointer past the number.
  if (r.ptr != end) return std::nullopt;
  if (r.ec == std::errc::result_out_of_range) {
    long double wide = 0;
    const auto w = std::from_chars(begin, end, wide);
    if (w.ec != std::errc() || w.ptr != end) return std::nullopt;
    // Where long double has the wider range, 1e-400 narrows to 0 here, while 1e400 narrows to
    // infinity and is refused by the finite test below.
    d = static_cast<double>(wide);
  } else if (r.ec != std::errc()) {
    return std::nullopt;
  }
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

TfsValue FromNumber(const Number& n) {
  if (n.kind == Number::Nul) return TfsValue::MakeNull();
  return n.kind == Number::Int ? TfsValue(n.i) : TfsValue(n.d);
}

// Two integers give an Integer as long as the result fits in 64 bits. When it overflows, add,
// subtract and multiply start again in doubles, so 9223372036854775807 + 1 is a Float of about
// 9.22e18 and does not wrap.
TfsValue Arithmetic(TfsBinaryOp op, const Number& a, const Number& b) {
  if (a.kind == Number::Nul || b.kind == Number::Nul) return TfsValue::MakeNull();
  const bool ints = a.kind == Number::Int && b.kind == Number::Int;
  int64_t r = 0;
  switch (op) {
    case TfsBinaryOp::Add:
      if (ints && !__builtin_add_overflow(a.i, b.i, &r)) return r;
      return a.AsDouble() + b.AsDouble();
    case TfsBinaryOp::Subtract:
      if (ints && !__builtin_sub_overflow(a.i, b.i, &r)) return r;
      return a.AsDouble() - b.AsDouble();
    case TfsBinaryOp::Multiply:
      if (ints && !__builtin_mul_overflow(a.i, b.i, &r)) return r;
      return a.AsDouble() * b.AsDouble();
    // The result is a Float even for two integers that divide evenly: 6 / 2 is the Float 3.
    case TfsBinaryOp::Divide:
      if (b.AsDouble() == 0) throw EfsValueError(QStringLiteral("Division by zero"));
      return a.AsDouble() / b.AsDouble();
    case TfsBinaryOp::IntDiv: {
      // Operands are rounded before the division, not after: 7.5 div 2 is 8 div 2, which is 4. The
      // zero test must follow the rounding, because 5 div 0.5 also ends up with a divisor of 0.
      const int64_t x = ReadInteger(a), y = ReadInteger(b);
      if (y == 0) throw EfsValueError(QStringLiteral("Division by zero"));
      // The one quotient that does not fit: -2^63 div -1 is 2^63, so it is returned as a Float.
      // The plain integer division would overflow, which is undefined in C++.
      if (x == std::numeric_limits<int64_t>::min() && y == -1) return -static_cast<double>(x);
      return x / y;
    }
    case TfsBinaryOp::Mod: {
      const int64_t x = ReadInteger(a), y = ReadInteger(b);
      if (y == 0) throw EfsValueError(QStringLiteral("Division by zero"));
      // The remainder by -1 is 0 for every integer. Answering early avoids -2^63 % -1, which is
      // undefined for the same overflow. Otherwise the remainder takes the sign of the left
      // operand: -7 mod 2 is -1.
      if (y == -1) return int64_t{0};
      return x % y;
    }
    case TfsBinaryOp::Shl:
    case TfsBinaryOp::Shr: {
      // Shifting is done on unsigned bits, so a right shift fills with zeros instead of copying
      // the sign: -1 shr 60 is 15.
      const auto x = static_cast<uint64_t>(ReadInteger(a));
      // The count is reduced to 0..63, since a wider shift is undefined in C++. A count of 64
      // therefore shifts by 0, and -1 shifts by 63.
      const auto n = static_cast<unsigned>(ReadInteger(b) & 63);
      return static_cast<int64_t>(op == TfsBinaryOp::Shl ? x << n : x >> n);
    }
    default: break;
  }
  return {};
}

// A Boolean operand of and/or/xor/not: a Boolean, or the text "True" or
// "False"; nothing for other values (they go bitwise).
bool IsBooleanLike(const TfsValue& v, bool* out) {
  // The out value is written only when the result is true. Empty is not accepted here; Logic and
  // ApplyUnary deal with it themselves.
  if (v.Type() == TfsValueType::Boolean) {
    *out = v.AsBoolean();
    return true;
  }
  if (v.IsString()) {
    const QString t = v.AsString().trimmed();
    const bool is_true = t.compare(u"True", Qt::CaseInsensitive) == 0;
    if (is_true || t.compare(u"False", Qt::CaseInsensitive) == 0) {
      *out = is_true;
      return true;
    }
  }
  return false;
}

TfsValue Logic(TfsBinaryOp op, const TfsValue& left, const TfsValue& right) {
  // Null wins over any other operand, so False and Null is Null, not False.
  if (left.IsNull() || right.IsNull()) return TfsValue::MakeNull();
  // Both operands are already values here; what is skipped is the conversion of the right one.
  // False with "abc" gives False, while True with "abc" raises.
  if (op == TfsBinaryOp::AndAlso) return left.AsBoolean() && right.AsBoolean();
  if (op == TfsBinaryOp::OrElse) return left.AsBoolean() || right.AsBoolean();
  bool a = false, b = false;
  const bool la = IsBooleanLike(left, &a) || left.IsEmpty();
  const bool lb = IsBooleanLike(right, &b) || right.IsEmpty();
  // Empty counts as False beside a Boolean, its flag having stayed false. Two Empty operands are
  // left to the bitwise part and give the Integer 0 instead of a Boolean.
  if (la && lb && !(left.IsEmpty() && right.IsEmpty())) {
    if (op == TfsBinaryOp::And) return a && b;
    if (op == TfsBinaryOp::Or) return a || b;
    return a != b;
  }
  // One Boolean beside a number is handled bitwise with True as -1: True and 6 is 6, True or 6 is
  // -1. The text "True" beside a number raises, because ReadNumber does not know the word.
  const int64_t x = ReadInteger(ReadNumber(left)), y = ReadInteger(ReadNumber(right));
  if (op == TfsBinaryOp::And) return x & y;
  if (op == TfsBinaryOp::Or) return x | y;
  return x ^ y;
}

// -1, 0 or 1; `ordered` false for = and <> (where values that cannot be
// compared are simply unequal: returns 2).
int Compare(const TfsValue& left, const TfsValue& right, bool ordered) {
  const TfsValueType lt = left.Type(), rt = right.Type();
  // Arrays raise even for = and <>, before the `ordered` flag is looked at.
  if (lt == TfsValueType::Array || rt == TfsValueType::Array) {
    throw EfsValueError(QStringLiteral("Operator not applicable to an array"));
  }
  // Comparison tests for exactly -1 and 1, so the result of QString::compare, which promises just
  // a sign, is brought down to these.
  auto sign = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
  if (lt == TfsValueType::String && rt == TfsValueType::String) {
    // Two strings compare as text even when both hold numbers: "10" is less than "9".
    return sign(QString::compare(left.AsString(), right.AsString(), Qt::CaseSensitive), 0);
  }
  // Empty against a string is the empty text.
  if ((lt == TfsValueType::String && rt == TfsValueType::Empty) ||
      (lt == TfsValueType::Empty && rt == TfsValueType::String)) {
    return sign(QString::compare(left.AsString(), right.AsString(), Qt::CaseSensitive), 0);
  }
  if (lt == TfsValueType::Boolean && rt == TfsValueType::Boolean) {
    // This order holds between two Booleans only. Beside a number True is read as -1, so True = 1
    // is False and True < 0 is True.
    return sign(int{left.AsBoolean()}, int{right.AsBoolean()});  // False < True
  }
  if (lt == TfsValueType::Object || rt == TfsValueType::Object) {
    // Objects compare by handle; nil equals 0 and Empty.
    auto handle = [&](const TfsValue& v, int64_t* h) {
      // A Float, string or Boolean does not stand for a handle, even when its number would match
      // one.
      if (!v.IsObject() && !v.IsEmpty() && v.Type() != TfsValueType::Integer) return false;
      *h = v.AsInteger();  // an object's handle; Empty is 0
      return true;
    };
    int64_t a = 0, b = 0;
    if (!handle(left, &a) || !handle(right, &b)) {
      if (ordered) throw EfsValueError(QStringLiteral("Operator not applicable to an object"));
      return 2;
    }
    return sign(a, b);
  }
  Number a, b;
  if (ordered) {
    // An ordering lets the conversion error out, so "abc" < 5 raises, while "abc" = 5 is simply
    // False.
    a = ReadNumber(left);
    b = ReadNumber(right);
  } else {
    try {
      a = ReadNumber(left);
      b = ReadNumber(right);
    } catch (const EfsValueError&) {
      return 2;  // a text that is no number is unequal to any number
    }
  }
  // Integers are compared as integers because doubles lose digits above 2^53: 9007199254740993 and
  // 9007199254740992 would come out equal.
  if (a.kind == Number::Int && b.kind == Number::Int) return sign(a.i, b.i);
  const double x = a.AsDouble(), y = b.AsDouble();
  // NaN gives 2 for orderings too, which makes every comparison False except <>.
  if (std::isnan(x) || std::isnan(y)) return 2;
  return sign(x, y);
}

TfsValue Comparison(TfsBinaryOp op, const TfsValue& left, const TfsValue& right) {
  // Unlike arithmetic, a comparison with Null gives a Boolean: Null equals only Null, and every
  // ordering is False, even between two Nulls.
  if (left.IsNull() || right.IsNull()) {
    const bool both = left.IsNull() && right.IsNull();
    if (op == TfsBinaryOp::Equal) return both;
    if (op == TfsBinaryOp::NotEqual) return !both;
    return false;
  }
  const int c = Compare(left, right, op != TfsBinaryOp::Equal && op != TfsBinaryOp::NotEqual);
  switch (op) {
    case TfsBinaryOp::Equal: return c == 0;
    case TfsBinaryOp::NotEqual: return c != 0;
    // The orderings test for exact results because 2 means not comparable; a test such as c > 0
    // would count it as greater.
    case TfsBinaryOp::Less: return c == -1;
    case TfsBinaryOp::LessEqual: return c == -1 || c == 0;
    case TfsBinaryOp::Greater: return c == 1;
    case TfsBinaryOp::GreaterEqual: return c == 1 || c == 0;
    default: return false;
  }
}

}  // namespace

// The C++ type of the argument picks the script type. The operators above rely on this when they
// return plain results: a bool becomes a Boolean, an int64_t an Integer and a double a Float.
TfsValue::TfsValue(bool value) : type_(TfsValueType::Boolean) { scalar_.b_ = value; }
TfsValue::TfsValue(int value) : type_(TfsValueType::Integer) { scalar_.i_ = value; }
TfsValue::TfsValue(int64_t value) : type_(TfsValueType::Integer) { scalar_.i_ = value; }
TfsValue::TfsValue(double value) : type_(TfsValueType::Float) { scalar_.d_ = value; }
TfsValue::TfsValue(const QString& value) : type_(TfsValueType::String), string_(value) {}

TfsValue TfsValue::MakeNull() {
  TfsValue v;
  v.type_ = TfsValueType::Null;
  return v;
}

TfsValue TfsValue::MakeObject(uint32_t handle) {
  TfsValue v;
  v.type_ = TfsValueType::Object;
  v.scalar_.handle_ = handle;
  return v;
}

TfsValue TfsValue::MakeArray(std::vector<TfsValue> elements) {
  TfsValue v;
  v.type_ = TfsValueType::Array;
  v.array_ = std::make_shared<std::vector<TfsValue>>(std::move(elements));
  return v;
}

bool TfsValue::AsBoolean() const {
  switch (type_) {
    case TfsValueType::Empty: return false;
    case TfsValueType::Boolean: return scalar_.b_;
    case TfsValueType::Integer: return scalar_.i_ != 0;
    case TfsValueType::Float: return scalar_.d_ != 0;
    case TfsValueType::String: {
      bool b = false;
      // The words come first, since TryReadNumber refuses letters other than an exponent's e.
      // Numeric text then follows its number: "0.0" is False and "2" is True, while "yes" raises.
      if (IsBooleanLike(*this, &b)) return b;
      TfsValue n;
      if (TryReadNumber(string_, &n)) return n.AsBoolean();
      break;
    }
    default: break;
  }
  RaiseNoConversion(*this, QStringLiteral("Boolean"));
}

int64_t TfsValue::AsInteger() const {
  switch (type_) {
    case TfsValueType::Empty: return 0;
    case TfsValueType::Boolean: return scalar_.b_ ? -1 : 0;  // as the framework's variants
    case TfsValueType::Integer: return scalar_.i_;
    case TfsValueType::Float: return RoundToInteger(scalar_.d_);
    case TfsValueType::Object: return scalar_.handle_;
    case TfsValueType::String: {
      TfsValue n;
      // Text with a fraction goes through Float and its rounding, so "2.5" gives 2.
      if (TryReadNumber(string_, &n)) return n.AsInteger();
      break;
    }
    default: break;
  }
  RaiseNoConversion(*this, QStringLiteral("Integer"));
}

double TfsValue::AsFloat() const {
  switch (type_) {
    case TfsValueType::Empty: return 0;
    case TfsValueType::Boolean: return scalar_.b_ ? -1 : 0;
    case TfsValueType::Integer: return static_cast<double>(scalar_.i_);
    case TfsValueType::Float: return scalar_.d_;
    case TfsValueType::String: {
      TfsValue n;
      if (TryReadNumber(string_, &n)) return n.AsFloat();
      break;
    }
    // Objects raise here, although AsInteger returns their handle.
    default: break;
  }
  RaiseNoConversion(*this, QStringLiteral("Float"));
}

QString TfsValue::AsString() const {
  switch (type_) {
    case TfsValueType::Empty:
    case TfsValueType::Null: return {};
    case TfsValueType::Boolean: return scalar_.b_ ? QStringLiteral("True") : QStringLiteral("False");
    case TfsValueType::Integer: return vcl::IntToStr(scalar_.i_);
    case TfsValueType::Float: return db::FormatFloat(scalar_.d_, 15);
    case TfsValueType::String: return string_;
    case TfsValueType::Object: return vcl::IntToStr(scalar_.handle_);
    case TfsValueType::Array: break;
  }
  RaiseNoConversion(*this, QStringLiteral("String"));
}

uint32_t TfsValue::AsHandle() const {
  switch (type_) {
    case TfsValueType::Object: return scalar_.handle_;
    case TfsValueType::Empty:
    // Null reads as no object here, whereas AsInteger raises for it.
    case TfsValueType::Null: return 0;
    case TfsValueType::Integer:
      if (scalar_.i_ >= 0 && scalar_.i_ <= int64_t{std::numeric_limits<uint32_t>::max()}) {
        return static_cast<uint32_t>(scalar_.i_);
      }
      break;
    default: break;
  }
  RaiseNoConversion(*this, QStringLiteral("an object reference"));
}

const std::vector<TfsValue>& TfsValue::Elements() const {
  if (type_ != TfsValueType::Array) RaiseNoConversion(*this, QStringLiteral("an array"));
  return *array_;
}

std::vector<TfsValue>& TfsValue::MutableElements() {
  if (type_ != TfsValueType::Array) RaiseNoConversion(*this, QStringLiteral("an array"));
  // Copies of an array value share one vector until one of them is written to. The writer first
  // takes its own copy, so the others keep their elements; without this, changing one script
  // variable would change the other. The copy is one level deep: nested arrays stay shared until
  // they are written through this method themselves. A reference taken earlier from Elements still
  // refers to the old vector.
  if (array_.use_count() > 1) array_ = std::make_shared<std::vector<TfsValue>>(*array_);
  return *array_;
}

TfsValue ApplyBinary(TfsBinaryOp op, const TfsValue& left, const TfsValue& right) {
  // The loop's common case first: two integers.
  if (left.Type() == TfsValueType::Integer && right.Type() == TfsValueType::Integer && op <= TfsBinaryOp::Shr) {
    // The shortcut depends on the order of the enumeration: each operator up to Shr must be one
    // that Arithmetic handles, as its default case computes nothing.
    return Arithmetic(op, Number{Number::Int, left.AsInteger(), 0}, Number{Number::Int, right.AsInteger(), 0});
  }
  switch (op) {
    case TfsBinaryOp::Add:
      // Two strings join (Empty counts as the empty string beside one).
      if ((left.IsString() && (right.IsString() || right.IsEmpty())) || (left.IsEmpty() && right.IsString())) {
        // Joining needs text on both sides, or Empty on one: "5" + "3" is "53", but "5" + 3 falls
        // through to arithmetic and gives 8.
        return left.AsString() + right.AsString();
      }
      [[fallthrough]];
    case TfsBinaryOp::Subtract:
    case TfsBinaryOp::Multiply:
    case TfsBinaryOp::Divide:
    case TfsBinaryOp::IntDiv:
    case TfsBinaryOp::Mod:
    case TfsBinaryOp::Shl:
    case TfsBinaryOp::Shr:
      // Null spreads before any operand is read.
      if (left.IsNull() || right.IsNull()) return TfsValue::MakeNull();
      return Arithmetic(op, ReadNumber(left), ReadNumber(right));
    case TfsBinaryOp::And:
    case TfsBinaryOp::Or:
    case TfsBinaryOp::Xor:
    case TfsBinaryOp::AndAlso:
    case TfsBinaryOp::OrElse:
      // This runs before Logic so that an array raises even beside Null, where Logic would return
      // Null.
      if (left.IsArray() || right.IsArray()) ReadNumber(left.IsArray() ? left : right);  // raises
      return Logic(op, left, right);
    default: return Comparison(op, left, right);
  }
}

TfsValue ApplyUnary(TfsUnaryOp op, const TfsValue& operand) {
  if (operand.IsNull()) return TfsValue::MakeNull();
  if (op == TfsUnaryOp::Not) {
    bool b = false;
    if (IsBooleanLike(operand, &b)) return !b;
    // Without this line Empty would be read as 0 and its complement would be the Integer -1, not
    // True.
    if (operand.IsEmpty()) return true;
    // Numbers are complemented bit by bit after rounding: not 5 is -6, and not 2.5 is not 2, which
    // is -3.
    return ~ReadInteger(ReadNumber(operand));
  }
  const Number n = ReadNumber(operand);
  if (op == TfsUnaryOp::Plus) return FromNumber(n);
  // -2^63 has no positive counterpart in 64 bits, so it goes on to the line below and comes back
  // as a Float.
  if (n.kind == Number::Int && n.i != std::numeric_limits<int64_t>::min()) return -n.i;
  return -n.AsDouble();
}

bool ValuesEqual(const TfsValue& left, const TfsValue& right) {
  // An Equal comparison yields a Boolean even with Null operands, so two Nulls are equal here.
  // Arrays raise.
  return ApplyBinary(TfsBinaryOp::Equal, left, right).AsBoolean();
}

bool TryReadNumber(const QString& text, TfsValue* number) {
  const QString t = text.trimmed();
  // On each failing path the caller's value is left as it was.
  if (t.isEmpty()) return false;
  // Only digits, signs, separators and an exponent: no "inf" or "nan".
  bool digit = false;
  for (const QChar c : t) {
    if (c >= u'0' && c <= u'9') {
      digit = true;
    } else if (c != u'+' && c != u'-' && c != u',' && c != u'.' && c != u'e' && c != u'E') {
      return false;
    }
  }
  // Signs, separators or an exponent letter alone, such as "-" or "e", are no number.
  if (!digit) return false;
  // The integer reading comes first so that whole numbers keep all their digits; text it does not
  // take is tried as a Float.
  if (const auto i = vcl::TryStrToInt64(t)) {
    *number = TfsValue(*i);
    return true;
  }
  const auto d = ReadFloat(t);
  if (!d) return false;
  *number = TfsValue(*d);
  return true;
}

}  // namespace tabulon::fs
