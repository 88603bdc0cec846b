// The error object over its record.
#include "platform/activescript/script_error_object.h"

#include <utility>

#include "platform/activescript/variant_convert.h"
#include "platform/com/com_object.h"

namespace tabulon::com {
namespace {

// Carries one script error across the COM boundary in both directions. MakeScriptErrorObject moves
// a record into a reference-counted object, whose getters give out fresh copies and leave the
// record unchanged. ReadScriptError goes the other way: it queries any IActiveScriptError through
// the same three getters and gathers the answers into a new record, freeing the strings it was
// handed.
class TScriptErrorObject final
    : public TComObject<TScriptErrorObject, ComInterface<IActiveScriptError, IID_IActiveScriptError>> {
 public:
  explicit TScriptErrorObject(TScriptErrorData data) : data_(std::move(data)) {}

  HRESULT GetExceptionInfo(EXCEPINFO* info) override {
    if (info == nullptr) return E_POINTER;
    *info = EXCEPINFO{};
    info->bstrSource = QStringToBstr(data_.source);
    info->bstrDescription = QStringToBstr(data_.description);
    info->scode = data_.scode;
    return S_OK;
  }
  HRESULT GetSourcePosition(DWORD* context, ULONG* line, LONG* character) override {
    // Each of the three outputs is optional, so a caller may pass null for the parts it does not
    // want.
    if (context != nullptr) *context = data_.source_context;
    if (line != nullptr) *line = data_.line;
    if (character != nullptr) *character = data_.character;
    return S_OK;
  }
  HRESULT GetSourceLineText(BSTR* line) override {
    if (line == nullptr) return E_POINTER;
    *line = QStringToBstr(data_.line_text);
    return S_OK;
  }

 private:
  TScriptErrorData data_;
};

}  // namespace

ComPtr<IActiveScriptError> MakeScriptErrorObject(TScriptErrorData data) {
  return MakeObject<TScriptErrorObject>(std::move(data));
}

TScriptErrorData ReadScriptError(IActiveScriptError& error) {
  TScriptErrorData data;
  EXCEPINFO info;
  if (SUCCEEDED(error.GetExceptionInfo(&info))) (void)FillInExcepInfo(&info);
  data.source = BstrToQString(info.bstrSource);
  data.description = BstrToQString(info.bstrDescription);
  data.scode = info.scode;
  // The texts are QString copies by now, so the BSTRs can go.
  ClearExcepInfo(&info);
  (void)error.GetSourcePosition(&data.source_context, &data.line, &data.character);
  BSTR line_text = nullptr;
  if (SUCCEEDED(error.GetSourceLineText(&line_text))) data.line_text = BstrToQString(line_text);
  // Runs after a failed call too: the pointer started as null, which SysFreeString accepts.
  SysFreeString(line_text);
  return data;
}

}  // namespace tabulon::com
