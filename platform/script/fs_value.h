// Script values: what a script variable holds and what crosses between a
// script and the program's handlers. A value is empty, null, a Boolean, a
// 64-bit integer, a double, a string, an object (a 32-bit handle of the
// object table, 0 is nil) or an array of values.
//
// Values are plain copyable data (strings and arrays share their storage
// until written); no thread rules beyond those of QString.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tabulon::fs {

enum class TfsValueType : uint8_t { Empty, Null, Boolean, Integer, Float, String, Object, Array };

class TfsValue {
 public:
  TfsValue() = default;  // empty
  TfsValue(bool value);  // NOLINT(google-explicit-constructor): values convert freely
  TfsValue(int value);
  TfsValue(int64_t value);
  TfsValue(double value);
  TfsValue(const QString& value);
  TfsValue(const char* utf8) = delete;  // say QStringLiteral, so no text is guessed

  [[nodiscard]] static TfsValue MakeNull();
  // An object value; handle 0 is nil.
  [[nodiscard]] static TfsValue MakeObject(uint32_t handle);
  [[nodiscard]] static TfsValue MakeArray(std::vector<TfsValue> elements);

  [[nodiscard]] TfsValueType Type() const { return type_; }
  [[nodiscard]] bool IsEmpty() const { return type_ == TfsValueType::Empty; }
  [[nodiscard]] bool IsNull() const { return type_ == TfsValueType::Null; }
  [[nodiscard]] bool IsString() const { return type_ == TfsValueType::String; }
  [[nodiscard]] bool IsObject() const { return type_ == TfsValueType::Object; }
  [[nodiscard]] bool IsArray() const { return type_ == TfsValueType::Array; }
  // Integer or Float (not a numeric string).
  [[nodiscard]] bool IsNumber() const { return type_ == TfsValueType::Integer || type_ == TfsValueType::Float; }

  // Conversions. A string converts to a number when it reads as one ("," or
  // "." as decimal separator, blanks around allowed); empty converts to 0,
  // "" or False. A value that does not convert raises EfsValueError naming
  // the value and the wanted type (Null converts only to text).
  // AsBoolean also reads the texts "True" and "False" in any case.
  [[nodiscard]] bool AsBoolean() const;
  // Floats round half to even; True is -1 (as the framework's variants
  // have it); an object gives its handle.
  [[nodiscard]] int64_t AsInteger() const;
  [[nodiscard]] double AsFloat() const;
  // Text: integers in decimal, floats in the fixed value text ("2,5",
  // "1,5E20"), Booleans "True"/"False", empty and null "", objects their
  // handle in decimal; an array raises EfsValueError.
  [[nodiscard]] QString AsString() const;
  // The handle of an object value, or an integer taken as a handle (0 nil;
  // Empty and Null are nil too); other types raise EfsValueError. The
  // handle is not checked here: the object table checks it.
  [[nodiscard]] uint32_t AsHandle() const;

  // The elements of an array value; a non-array raises EfsValueError.
  [[nodiscard]] const std::vector<TfsValue>& Elements() const;
  // Writable elements; detaches shared storage first.
  [[nodiscard]] std::vector<TfsValue>& MutableElements();

 private:
  TfsValueType type_ = TfsValueType::Empty;
  union {
    bool b_;
    int64_t i_;
    double d_;
    uint32_t handle_;
  } scalar_{.i_ = 0};
  QString string_;
  std::shared_ptr<std::vector<TfsValue>> array_;
};

// The operators of expressions, for every language.
enum class TfsBinaryOp : uint8_t {
  Add,       // "+": joins two strings; otherwise numeric
  Subtract,  // "-"
  Multiply,  // "*"
  Divide,    // "/": always a float
  IntDiv,    // "div"
  Mod,       // "mod"
  Shl,
  Shr,
  And,      // Boolean "and" (both sides evaluated) or bitwise on integers
  Or,       // likewise
  Xor,      // likewise
  AndAlso,  // short-circuit Boolean "and" (C "&&"): the runtime evaluates the right side only when needed
  OrElse,   // short-circuit Boolean "or" (C "||")
  Equal,
  NotEqual,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
};
enum class TfsUnaryOp : uint8_t { Negate, Plus, Not };

// The operators on values. Every operator other than Add with two strings
// reads numeric strings as numbers. Integer results that overflow 64 bits
// become floats. Comparisons of two strings compare their text (case
// matters); a string against a number compares numbers (for "=" and "<>" a
// text that is no number is unequal); Booleans order False < True and count
// -1/0 against numbers; objects compare by handle (nil equals 0). Empty is
// 0, "" or False; Null spreads through arithmetic and is equal only to
// Null. Errors (a text that is no number, division by zero, an array
// operand) raise EfsValueError.
// AndAlso and OrElse here combine two already evaluated Booleans.
[[nodiscard]] TfsValue ApplyBinary(TfsBinaryOp op, const TfsValue& left, const TfsValue& right);
[[nodiscard]] TfsValue ApplyUnary(TfsUnaryOp op, const TfsValue& operand);
// Equality as "=" sees it (used by case labels and IndexOf-like searches).
[[nodiscard]] bool ValuesEqual(const TfsValue& left, const TfsValue& right);

// The number a text reads as ("," or "." as decimal separator, blanks
// around allowed, integers as integers); nothing when it is none.
[[nodiscard]] bool TryReadNumber(const QString& text, TfsValue* number);

}  // namespace tabulon::fs
