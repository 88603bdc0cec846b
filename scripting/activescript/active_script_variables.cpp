// TASVariables' late binding: names to ids, and the SETVAR and GETVAR
// calls.
#include "scripting/activescript/active_script_variables.h"

#include "platform/activescript/variant_convert.h"

namespace tabulon::scripting {
namespace {

// Upper case of the letters a to z only; other characters stay.
QString UpperAZ(QString text) {
  for (QChar& c : text) {
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - (u'a' - u'A'));
  }
  return text;
}

// An argument as a name: its text, upper-cased.
HRESULT NameOf(const VARIANT& argument, QString* name) {
  VARIANT text;
  VariantInit(&text);
  const HRESULT hr = VariantChangeType(&text, &argument, 0, VT_BSTR);
  if (FAILED(hr)) return hr;
  *name = UpperAZ(com::BstrToQString(text.bstrVal));
  VariantClear(&text);
  return S_OK;
}

}  // namespace

TASVariables::~TASVariables() {
  for (TVariable& variable : variables_) VariantClear(&variable.value);
}

HRESULT TASVariables::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT TASVariables::GetTypeInfo(UINT /*index*/, LCID /*lcid*/, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT TASVariables::GetIDsOfNames(REFIID /*riid*/, LPOLESTR* names, UINT count, LCID /*lcid*/, DISPID* ids) {
  if (ids != nullptr) {
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  }
  if (count == 0 || names == nullptr || ids == nullptr) return E_INVALIDARG;
  if (count > 1) return DISP_E_UNKNOWNNAME;
  const QString name = UpperAZ(QString::fromUtf16(names[0]));
  if (name == u"SETVAR") {
    ids[0] = kDispIdSetVar;
  } else if (name == u"GETVAR") {
    ids[0] = kDispIdGetVar;
  } else {
    return DISP_E_UNKNOWNNAME;
  }
  return S_OK;
}

HRESULT TASVariables::Invoke(DISPID id, REFIID /*riid*/, LCID /*lcid*/, WORD flags, DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO* /*excep*/, UINT* /*arg_err*/) {
  if (id == kDispIdSetVar && flags == DISPATCH_METHOD) {
    if (params == nullptr || params->cArgs == 0) return DISP_E_BADPARAMCOUNT;
    return SetVar(*params);
  }
  if (id == kDispIdGetVar && flags == (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) {
    if (params == nullptr || params->cArgs == 0) return DISP_E_BADPARAMCOUNT;
    return GetVar(*params, result);
  }
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT TASVariables::SetVar(const DISPPARAMS& params) {
  // rgvarg[0] is the last argument (the value), rgvarg[1] the one before
  // it (the name); a call with the value alone stores it under "".
  QString name;
  if (params.cArgs > 1) {
    const HRESULT hr = NameOf(params.rgvarg[1], &name);
    if (FAILED(hr)) return hr;
  }
  TVariable variable{name, {}};
  VariantInit(&variable.value);
  const HRESULT hr = VariantCopyInd(&variable.value, &params.rgvarg[0]);
  if (FAILED(hr)) return hr;
  if (!first_of_name_.contains(name)) first_of_name_.insert(name, variables_.size());
  variables_.push_back(variable);
  return S_OK;
}

HRESULT TASVariables::GetVar(const DISPPARAMS& params, VARIANT* result) const {
  QString name;
  const HRESULT hr = NameOf(params.rgvarg[0], &name);
  if (FAILED(hr)) return hr;
  if (result == nullptr) return S_OK;
  VariantClear(result);
  const auto first = first_of_name_.constFind(name);
  if (first == first_of_name_.constEnd()) return S_OK;
  return VariantCopy(result, &variables_[*first].value);
}

}  // namespace tabulon::scripting
