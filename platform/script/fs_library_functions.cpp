// The standard functions of the global library script: number and text
// conversions (IntToStr, StrToInt, FloatToStr, StrToFloat, VarToStr) and text
// routines (Length, Copy, Pos, UpperCase, Trim) with the framework's
// meaning: 1-based positions, copies clipped to the text.
#include "platform/db/value_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"
#include "platform/script/fs_library.h"

namespace tabulon::fs {

void AddLibraryFunctions(TfsScript& library);

namespace {

using Handler = TfsValue (*)(TfsMethodHelper& caller);

// A function handler over a plain function of the parameters.
TfsCallMethodEvent Call(Handler handler) {
  return [handler](const TfsObjectRef*, const TfsClassVariable*, const QString&, TfsMethodHelper& caller) {
    return handler(caller);
  };
}

TfsValue StrToFloat(TfsMethodHelper& caller) {
  const QString text = caller.Params(0).AsString();
  TfsValue value;
  if (!TryReadNumber(text, &value)) {
    throw vcl::EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
  }
  return value.AsFloat();
}

TfsValue Length(TfsMethodHelper& caller) {
  const TfsValue& v = caller.Params(0);
  if (v.IsArray()) return static_cast<int64_t>(v.Elements().size());
  return static_cast<int64_t>(v.AsString().size());
}

// Copy as the framework clips it: a start before the text starts at its
// first character, a start past it or a negative count give "".
TfsValue Copy(TfsMethodHelper& caller) {
  const QString s = caller.Params(0).AsString();
  const int64_t length = s.size();
  int64_t index = caller.Params(1).AsInteger();
  int64_t count = caller.Params(2).AsInteger();
  index = index < 1 ? 0 : std::min(index - 1, length);
  count = std::clamp<int64_t>(count, 0, length - index);
  return s.mid(static_cast<qsizetype>(index), static_cast<qsizetype>(count));
}

TfsValue Pos(TfsMethodHelper& caller) {
  const QString sub = caller.Params(0).AsString();
  if (sub.isEmpty()) return 0;
  return static_cast<int64_t>(caller.Params(1).AsString().indexOf(sub) + 1);
}

// Blanks and control characters go from both ends (characters up to " ").
TfsValue Trim(TfsMethodHelper& caller) {
  const QString s = caller.Params(0).AsString();
  qsizetype begin = 0, end = s.size();
  while (begin < end && s[begin].unicode() <= u' ') ++begin;
  while (end > begin && s[end - 1].unicode() <= u' ') --end;
  return s.mid(begin, end - begin);
}

}  // namespace

void AddLibraryFunctions(TfsScript& library) {
  library.AddMethod(QStringLiteral("function IntToStr(i: Integer): String"),
                    Call([](TfsMethodHelper& c) { return TfsValue(vcl::IntToStr(c.Params(0).AsInteger())); }));
  library.AddMethod(QStringLiteral("function VarToStr(v: Variant): String"),
                    Call([](TfsMethodHelper& c) { return TfsValue(c.Params(0).AsString()); }));
  library.AddMethod(QStringLiteral("function StrToInt(s: String): Integer"),
                    Call([](TfsMethodHelper& c) { return TfsValue(vcl::StrToInt(c.Params(0).AsString())); }));
  library.AddMethod(QStringLiteral("function FloatToStr(e: Extended): String"),
                    Call([](TfsMethodHelper& c) { return TfsValue(db::FormatFloat(c.Params(0).AsFloat(), 15)); }));
  library.AddMethod(QStringLiteral("function StrToFloat(s: String): Extended"), Call(StrToFloat));
  library.AddMethod(QStringLiteral("function Length(s: Variant): Integer"), Call(Length));
  library.AddMethod(QStringLiteral("function Copy(s: String; Index, Count: Integer): String"), Call(Copy));
  library.AddMethod(QStringLiteral("function Pos(substr, s: String): Integer"), Call(Pos));
  // Every letter, not only ASCII ones: scripts handle Russian texts.
  library.AddMethod(QStringLiteral("function UpperCase(s: String): String"),
                    Call([](TfsMethodHelper& c) { return TfsValue(c.Params(0).AsString().toUpper()); }));
  library.AddMethod(QStringLiteral("function Trim(s: String): String"), Call(Trim));
}

}  // namespace tabulon::fs
