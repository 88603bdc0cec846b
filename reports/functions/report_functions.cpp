// The report functions and their registration. Each reads the evaluated
// arguments and gives a result; misuse gives the engine's wrong-arguments
// error with the function's own name, a failure inside gives "ERROR:" or
// "ERROR :" (as each function has always written it) and the message.
#include "reports/functions/report_functions.h"

#include <cmath>
#include <optional>

#include "platform/rtl/date_format.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "reports/functions/ean13_font.h"

namespace tabulon::reports {
namespace {

using report::TQREvResultType;

// Calculates the functions that report expressions call and hands them to the report engine. A
// Calculate method checks how many arguments came and of what kind, reads them through ReadNumber,
// ReadInteger or ArgumentText, and packs the outcome into a TQREvResult. Standard exceptions
// raised inside the guarded blocks turn into error results through ExceptionText, so a bad cell
// shows a message while the report goes on. The function classes keep no state between calls.
// RegisterReportFunctions ties these classes to their names through factories.
TQREvResult WrongArguments(const char* name) {
  return TQREvResult::Error(QStringLiteral("Wrong arguments for %1").arg(QLatin1String(name)));
}

// The value of a number argument: an integer's own value, a float's value;
// nothing for strings, Booleans and errors.
std::optional<double> ReadNumber(const TQREvResult& r) {
  // A double holds whole numbers exactly only up to 2^53, so 9007199254740993 reads here as
  // 9007199254740992.
  if (r.Kind == TQREvResultType::resInt) return static_cast<double>(r.intResult);
  if (r.Kind == TQREvResultType::resDouble) return r.dblResult;
  return std::nullopt;
}

// Reads a count such as the digits of ROUND. A float loses its fraction toward zero: 2.7 gives 2
// and -2.7 gives -2. NaN, infinities and magnitudes from 1e18 up give nothing, because casting a
// double outside the int64_t range is undefined behaviour.
std::optional<int64_t> ReadInteger(const TQREvResult& r) {
  if (r.Kind == TQREvResultType::resInt) return r.intResult;
  if (r.Kind == TQREvResultType::resDouble && std::isfinite(r.dblResult) && std::fabs(r.dblResult) < 1e18) {
    return static_cast<int64_t>(std::trunc(r.dblResult));
  }
  return std::nullopt;
}

// An argument as text: integers in decimal, floats in the general form of
// the program's settings, Booleans "TRUE"/"FALSE", strings as they are.
QString ArgumentText(const TQREvResult& r, bool booleans_as_words) {
  switch (r.Kind) {
    case TQREvResultType::resInt: return QString::number(r.intResult);
    case TQREvResultType::resDouble: return vcl::GeneralFloatText(r.dblResult);
    case TQREvResultType::resBool:
      if (booleans_as_words) return r.booResult ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
      // Without the words, a Boolean yields whatever its strResult holds; only the barcode
      // function asks for this.
      return r.strResult;
    default: return r.strResult;
  }
}

// The pointer form of dynamic_cast gives null for other exception types instead of throwing, so
// those fall through to what(), read as UTF-8.
QString ExceptionText(const std::exception& e) {
  if (const auto* v = dynamic_cast<const vcl::Exception*>(&e)) return v->Message();
  return QString::fromUtf8(e.what());
}

// Indexed by the absolute digit count, so a caller must keep that within 0 to 9. Each entry is
// exact in a double.
constexpr double kPowersOfTen[10] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// The framework's date-time range: 01.01.0001 to 31.12.9999.
constexpr double kMinDateTime = -693593.0;
// Exclusive bound: it is the midnight after the last day, so 2958465.75, an evening hour of
// 31.12.9999, still passes.
constexpr double kMaxDateTime = 2958466.0;

}  // namespace

// Scales x so that the wanted digit stands just before the point, rounds to a whole number and
// scales back. ROUND(1250, -2) goes 12.5, 12, 13 and ends as 1300; ROUND(-0.125, 2) goes -12.5,
// -12, -13 and ends as -0.13.
TQREvResult TzkRoundFunction::Calculate(const std::vector<TQREvResult>& args) {
  if (args.empty()) return WrongArguments("ROUND");
  // A missing n means 0, while an n that is not a number leaves this empty and is refused below.
  // Arguments after the second are ignored.
  const std::optional<int64_t> n = args.size() >= 2 ? ReadInteger(args[1]) : std::optional<int64_t>(0);
  const std::optional<double> x = ReadNumber(args[0]);
  // The emptiness tests must come before *n is read, and the range test keeps the index into
  // kPowersOfTen inside the table.
  if (!n || !x || *n < -9 || *n > 9) return WrongArguments("ROUND");
  try {
    // Negative counts divide first and multiply back, so the scale is an
    // exact power of ten either way.
    const double scale = kPowersOfTen[std::abs(*n)];
    const double g = *n >= 0 ? *x * scale : *x / scale;
    // Catches an x that was already infinite or NaN as well as a product that overflows, such as
    // 1e305 with n = 9. The throw is caught below and becomes the "ERROR:" result.
    if (!std::isfinite(g)) throw vcl::Exception(QStringLiteral("Floating point overflow"));
    double f = std::trunc(g);
    // trunc cuts toward zero, so the step of one goes away from zero on the side of g's sign.
    if (std::fabs(g - f) >= 0.5) f += g > 0 ? 1 : -1;
    return TQREvResult::Double(*n >= 0 ? f / scale : f * scale);
  } catch (const std::exception& e) {
    return TQREvResult::Error(QStringLiteral("ERROR:") + ExceptionText(e));
  }
}

// Integers go through double as well, so even the most negative int64_t has an absolute value
// here.
TQREvResult TzkABSFunction::Calculate(const std::vector<TQREvResult>& args) {
  const std::optional<double> x = args.empty() ? std::nullopt : ReadNumber(args[0]);
  if (!x) return WrongArguments("ABS");
  return TQREvResult::Double(std::fabs(*x));
}

TQREvResult TzkIsNOtNullFunction::Calculate(const std::vector<TQREvResult>& args) {
  const std::optional<double> x = args.empty() ? std::nullopt : ReadNumber(args[0]);
  if (!x) return WrongArguments("ISNOTNULL");
  // Negative zero compares equal to 0 and gives 0; NaN differs from everything and gives 1.
  return TQREvResult::Int(*x != 0 ? 1 : 0);
}

// Compares each later argument with the first and stops at the first difference. No arguments, or
// a single number, count as equal.
TQREvResult TzkEQUALSFunction::Calculate(const std::vector<TQREvResult>& args) {
  if (args.empty()) return TQREvResult::Int(1);
  const TQREvResult& first = args[0];
  if (!ReadNumber(first)) return WrongArguments("EQUALS");
  for (size_t i = 1; i < args.size(); ++i) {
    const TQREvResult& a = args[i];
    // Starting from true means an argument that is not a number is passed over: EQUALS(5, "x", 5)
    // gives 1.
    bool equal = true;
    // Two integers are compared as integers, because as doubles 2^53 and 2^53 + 1 would look the
    // same.
    if (a.Kind == TQREvResultType::resInt && first.Kind == TQREvResultType::resInt) {
      equal = a.intResult == first.intResult;
    } else if (const std::optional<double> v = ReadNumber(a)) {
      // The comparison is exact, with no tolerance, and NaN equals nothing. The dereference relies
      // on the check of the first argument before the loop.
      equal = *v == *ReadNumber(first);
    }
    if (!equal) return TQREvResult::Int(0);
  }
  return TQREvResult::Int(1);
}

TQREvResult TzkQuotedFunction::Calculate(const std::vector<TQREvResult>& args) {
  if (args.size() != 1) return WrongArguments("QUOTED");
  try {
    QString text = ArgumentText(args[0], true);
    // Inner quotes must be doubled before the outer pair is added, or the outer pair would be
    // doubled too: it's becomes 'it''s'.
    text.replace(u'\'', QStringLiteral("''"));
    return TQREvResult::String(u'\'' + text + u'\'');
  } catch (const std::exception& e) {
    return TQREvResult::Error(QStringLiteral("ERROR :") + ExceptionText(e));
  }
}

// The format comes first, the value second and the optional replacement text third. Only the value
// has to be a number; the other two are taken as text whatever their kind.
TQREvResult TzkFormatDateTimeFunction::Calculate(const std::vector<TQREvResult>& args) {
  if (args.size() < 2 || args.size() > 3) return WrongArguments("zkFormatDateTime");
  const std::optional<double> value = ReadNumber(args[1]);
  if (!value) return WrongArguments("zkFormatDateTime");
  try {
    const QString format = ArgumentText(args[0], true);
    const QString null_text = args.size() == 3 ? ArgumentText(args[2], true) : QString();
    // Zero is answered before the range check and without formatting; with two arguments the
    // result is an empty string.
    if (*value == 0) return TQREvResult::String(null_text);
    // NaN needs the isfinite test, since both range comparisons are false for it and would let it
    // through.
    if (!std::isfinite(*value) || *value < kMinDateTime || *value >= kMaxDateTime) {
      throw vcl::EConvertError(QStringLiteral("Invalid floating point operation"));
    }
    return TQREvResult::String(vcl::FormatDateTimeDef(format, null_text, QChar(), *value));
  } catch (const std::exception& e) {
    return TQREvResult::Error(QStringLiteral("ERROR :") + ExceptionText(e));
  }
}

TQREvResult TzkCodage_CB_Function::Calculate(const std::vector<TQREvResult>& args) {
  if (args.size() != 1) return WrongArguments("GZCodeEAN13_A");
  try {
    // The text goes to PadEAN13Code unchecked; a standard exception from there comes back as an
    // error result.
    return TQREvResult::String(PadEAN13Code(ArgumentText(args[0], false)));
  } catch (const std::exception& e) {
    return TQREvResult::Error(QStringLiteral("ERROR :") + ExceptionText(e));
  }
}

// Several classes are registered twice, under a Latin and a Russian name, and behave the same
// under both. Their wrong-arguments error carries the Latin name either way, so a misused ОКРУГЛ
// reports ROUND.
void RegisterReportFunctions() {
  using report::RegisterQRFunction;
  using report::TQRFunctionFactory;
  const QString zelkon = QStringLiteral("Zelkon");
  // The tag only carries the type T into the lambda; its value is not used. The returned factory
  // makes a new object on each call.
  const auto make = [](auto tag) -> TQRFunctionFactory {
    using T = decltype(tag);
    return [] { return std::make_unique<T>(); };
  };
  RegisterQRFunction(make(TzkRoundFunction()), QStringLiteral("ROUND"),
                     QStringLiteral("ROUND(<Exp>[,<n>])|Округление <expr> до <n> -(0-по умолчанию)"), zelkon,
                     QStringLiteral("2NN"));
  RegisterQRFunction(make(TzkRoundFunction()), QStringLiteral("ОКРУГЛ"),
                     QStringLiteral("ОКРУГЛ(<Exp>[,<n>])|Округление <expr> до <n> -(0-по умолчанию)"), zelkon,
                     QStringLiteral("2NN"));
  RegisterQRFunction(make(TzkABSFunction()), QStringLiteral("ABS"),
                     QStringLiteral("ABS(<Exp>)|АБСОЛЮТНОЕ ЗНАЧЕНИЕ <expr>"), zelkon, QStringLiteral("2N"));
  RegisterQRFunction(make(TzkIsNOtNullFunction()), QStringLiteral("ISNOTNULL"),
                     QStringLiteral("ISNOTNULL(<Exp>)|=1,если не нуль, иначе =0"), zelkon, QStringLiteral("2N"));
  RegisterQRFunction(make(TzkIsNOtNullFunction()), QStringLiteral("НЕНУЛЬ"),
                     QStringLiteral("НЕНУЛЬ(<Exp>)|=1,если не нуль, иначе =0"), zelkon, QStringLiteral("2N"));
  RegisterQRFunction(make(TzkEQUALSFunction()), QStringLiteral("EQUALS"),
                     QStringLiteral("EQUALS(<Exp>,<Exp>[,..])|=1,если равны, иначе =0"), zelkon, QStringLiteral("2NN"));
  RegisterQRFunction(make(TzkEQUALSFunction()), QStringLiteral("РАВНЫ"),
                     QStringLiteral("РАВНЫ(<Exp>,<Exp>[,..])|=1,если равны, иначе =0"), zelkon, QStringLiteral("2NN"));
  RegisterQRFunction(make(TzkQuotedFunction()), QStringLiteral("QUOTED"),
                     QStringLiteral("QUOTED(<EXP>)|Взять <EXP> в кавычки - результат-строка"), zelkon,
                     QStringLiteral("7S"));
  RegisterQRFunction(make(TzkQuotedFunction()), QStringLiteral("КАВЫЧКИ"),
                     QStringLiteral("КАВЫЧКИ(<EXP>)|Взять <EXP> в кавычки - результат-строка"), zelkon,
                     QStringLiteral("7S"));
  RegisterQRFunction(make(TzkFormatDateTimeFunction()), QStringLiteral("zkFormatDateTime"),
                     QStringLiteral("zkFormatDateTime(<FORMAT>,<VALUE> [,<NULLSTR>]|Форматировать дату/время с "
                                    "контролем нулевого значения"),
                     zelkon, QStringLiteral("3SNS"));
  RegisterQRFunction(make(TzkCodage_CB_Function()), QStringLiteral("GZCODEEAN13_A"),
                     QStringLiteral("GZCodeEAN13_A(<Barcode>)|Returns Code String for barcode Code EAN13"),
                     QStringLiteral("String"), QStringLiteral("7S"));
}

}  // namespace tabulon::reports
