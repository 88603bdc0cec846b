// The error object over its record.
#include "platform/activescript/script_error_object.h"

#include <atomic>
#include <utility>

#include "platform/activescript/variant_convert.h"

namespace tabulon::com {
namespace {

class TScriptErrorObject final : public IActiveScriptError {
 public:
  explicit TScriptErrorObject(TScriptErrorData data) : data_(std::move(data)) {}

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IActiveScriptError) {
      *out = static_cast<IActiveScriptError*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetExceptionInfo(EXCEPINFO* info) override {
    if (info == nullptr) return E_POINTER;
    *info = EXCEPINFO{};
    info->bstrSource = QStringToBstr(data_.source);
    info->bstrDescription = QStringToBstr(data_.description);
    info->scode = data_.scode;
    return S_OK;
  }
  HRESULT GetSourcePosition(DWORD* context, ULONG* line, LONG* character) override {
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
  std::atomic<ULONG> count_{0};
};

}  // namespace

ComPtr<IActiveScriptError> MakeScriptErrorObject(TScriptErrorData data) {
  return MakeObject<TScriptErrorObject>(std::move(data));
}

}  // namespace tabulon::com
