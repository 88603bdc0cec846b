// The COM error's texts and the check that raises it.
#include "platform/activescript/ole_error.h"

#include "platform/com/dispatch.h"

namespace tabulon::vcl {

// Turns failed HRESULTs into exceptions with a readable message. OleCheck throws EOleSysError,
// which takes its message from OleErrorText and keeps the code itself.
QString OleErrorText(HRESULT code) {
  struct TText {
    HRESULT code;
    const char* text;
  };
  static constexpr TText kTexts[] = {
      {REGDB_E_CLASSNOTREG, "Class not registered"},
      {E_NOINTERFACE, "No such interface supported"},
      {E_NOTIMPL, "Not implemented"},
      {E_INVALIDARG, "The parameter is incorrect"},
      {E_UNEXPECTED, "Catastrophic failure"},
      {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation"},
      {E_FAIL, "Unspecified error"},
      {DISP_E_MEMBERNOTFOUND, "Member not found"},
      {DISP_E_UNKNOWNNAME, "Unknown name"},
      {DISP_E_TYPEMISMATCH, "Type mismatch"},
      {DISP_E_BADPARAMCOUNT, "Invalid number of parameters"},
      {DISP_E_EXCEPTION, "Exception occurred"},
  };
  for (const TText& text : kTexts) {
    if (text.code == code) return QString::fromLatin1(text.text);
  }
  // A failure code is negative as an HRESULT, so the unsigned cast keeps a minus sign out of the
  // hex digits, and the padding makes them eight. 0x80020101 has no table entry and gives "OLE
  // error 80020101".
  return QStringLiteral("OLE error %1")
      .arg(QString::number(static_cast<uint32_t>(code), 16).toUpper().rightJustified(8, QLatin1Char('0')));
}

EOleSysError::EOleSysError(HRESULT code) : Exception(OleErrorText(code)), code_(code) {}

HRESULT OleCheck(HRESULT code) {
  // FAILED is true only for negative codes, so S_FALSE and other success codes are returned for
  // the caller to tell apart.
  if (FAILED(code)) throw EOleSysError(code);
  return code;
}

}  // namespace tabulon::vcl
