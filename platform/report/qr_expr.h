// Report expressions: the result record, the function library, the
// environment of named constants and the evaluator that compiles an
// expression once and evaluates it per record. The language:
//   'text' or "text" (a doubled quote inside stands for one), numbers,
//   fields as Name, [Name] or Table.Field (looked up in the evaluator's
//   datasets), named constants, + - * / and unary minus, = <> < > <= >=,
//   AND OR NOT, IF(c, a, b), the aggregates SUM COUNT MIN MAX AVERAGE over
//   the records aggregated since the last reset, and the functions of the
//   library. Names of fields, constants and functions are matched without
//   regard to letter case, Cyrillic letters included.
// GUI thread only; an evaluator keeps raw pointers to its datasets and
// environment, which must outlive its preparation.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tabulon::db {
class TDataSet;
}

namespace tabulon::report {

enum class TQREvResultType : uint8_t { resInt, resDouble, resString, resBool, resError };

// A value of an expression. Errors carry their message in strResult and
// are shown where the value would appear.
struct TQREvResult {
  TQREvResultType Kind = TQREvResultType::resInt;
  int64_t intResult = 0;
  double dblResult = 0;
  QString strResult;
  bool booResult = false;

  [[nodiscard]] static TQREvResult Int(int64_t v);
  [[nodiscard]] static TQREvResult Double(double v);
  [[nodiscard]] static TQREvResult String(const QString& v);
  [[nodiscard]] static TQREvResult Bool(bool v);
  [[nodiscard]] static TQREvResult Error(const QString& message);
  [[nodiscard]] bool IsError() const { return Kind == TQREvResultType::resError; }
};

// The text a result prints as without a mask: integers in decimal, floats
// in general form (up to 15 significant digits, the user's decimal
// separator), strings as they are, Booleans "True"/"False", errors their
// message.
[[nodiscard]] QString ResultText(const TQREvResult& result);

// A function of the library. Calculate reads the evaluated arguments and
// returns the result; throwing is allowed (the evaluator turns an exception
// into an error result with its message).
class TQREvElementFunction {
 public:
  virtual ~TQREvElementFunction() = default;
  [[nodiscard]] virtual TQREvResult Calculate(const std::vector<TQREvResult>& args) = 0;
};

using TQRFunctionFactory = std::function<std::unique_ptr<TQREvElementFunction>()>;

// One registered function: its name, description ("syntax|help"), vendor
// and argument description, as the expression dialog lists them.
struct TQRLibraryEntry {
  QString Name;
  QString Description;
  QString Vendor;
  QString ArgList;
  TQRFunctionFactory Factory;
};

// The engine's function library: functions by name (letter case ignored).
class TQRFunctionLibrary {
 public:
  // Adds or replaces the entry of `name`.
  void Add(TQRLibraryEntry entry);
  [[nodiscard]] const TQRLibraryEntry* Find(const QString& name) const;
  [[nodiscard]] const std::vector<TQRLibraryEntry>& Entries() const { return entries_; }

 private:
  std::vector<TQRLibraryEntry> entries_;
};

// The process's library; start-up code registers functions into it.
[[nodiscard]] TQRFunctionLibrary& QRFunctionLibrary();
void RegisterQRFunction(TQRFunctionFactory factory, const QString& name, const QString& description,
                        const QString& vendor, const QString& arg_list);

// Named constants: a name stands for the value of an expression text
// (AddFunction("Start", "'01.02.2024'")). A report has one; the global
// environment is searched after it.
class TQREvEnvironment {
 public:
  // Adds `name` or replaces its expression.
  void AddFunction(const QString& name, const QString& expression);
  void Clear();
  // The expression of `name` (letter case ignored); false when none.
  [[nodiscard]] bool Find(const QString& name, QString* expression) const;
  [[nodiscard]] int Count() const { return static_cast<int>(names_.size()); }
  // The names in the order they were first added (valid until the next
  // change of the environment).
  [[nodiscard]] const std::vector<QString>& Names() const { return names_; }

 private:
  std::vector<QString> names_;
  std::vector<QString> expressions_;
};

[[nodiscard]] TQREvEnvironment& QRGlobalEnvironment();

class TQREvaluator {
 public:
  TQREvaluator();
  ~TQREvaluator();
  TQREvaluator(const TQREvaluator&) = delete;
  TQREvaluator& operator=(const TQREvaluator&) = delete;

  // Datasets searched for field names, in order; Table.Field names the
  // dataset by its Name.
  void SetDataSets(std::vector<db::TDataSet*> datasets);
  // Further names Table.Field may give a dataset by (a report engine's
  // user names), searched before the datasets' own names.
  void SetDataSetNames(std::vector<std::pair<QString, db::TDataSet*>> names);
  // The environment searched before the global one; may be null.
  void SetEnvironment(const TQREvEnvironment* environment);

  // Compiles `expression`. A syntax error is kept: Value then gives it.
  // Fields are looked up here and held until the next Prepare: prepare
  // again after a dataset of the evaluator was closed or made anew.
  void Prepare(const QString& expression);
  void Unprepare();
  [[nodiscard]] bool Prepared() const;
  // True when the expression holds an aggregate (SUM, COUNT, ...).
  [[nodiscard]] bool IsAggreg() const;

  // The value on the datasets' current records (aggregates give what they
  // gathered).
  [[nodiscard]] TQREvResult Value();
  // One record for the aggregates: each aggregate adds its argument's
  // value on the current records.
  void DoAggregate();
  // Clears what the aggregates gathered.
  void Reset();

  // Prepare, Value, Unprepare in one.
  [[nodiscard]] TQREvResult Calculate(const QString& expression);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tabulon::report
