// TASVariables: the variables the Active Scripting host and its script
// share, handed to the script as the named item "MORVEX_VARS". A list of
// (name, value) pairs in the order set, reached by late binding only:
// "SETVAR" (id 1) appends a pair, "GETVAR" (id 2) reads the first pair of
// a name. Names are kept upper-cased (letters a to z).
//
// Ownership: reference counted (hold it in ComPtr); it owns copies of the
// values stored. Thread rules: the script's thread (the GUI thread).
#pragma once

#include <QHash>
#include <QString>

#include <vector>

#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"

namespace tabulon::scripting {

inline constexpr DISPID kDispIdSetVar = 1;
inline constexpr DISPID kDispIdGetVar = 2;

class TASVariables final : public TComObject<TASVariables, ComInterface<IDispatch, IID_IDispatch>> {
 public:
  TASVariables() = default;
  TASVariables(const TASVariables&) = delete;
  TASVariables& operator=(const TASVariables&) = delete;

  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT* arg_err) override;

 private:
  struct TVariable {
    QString name;
    VARIANT value;
  };

  friend class TComObject<TASVariables, ComInterface<IDispatch, IID_IDispatch>>;  // deletes it
  ~TASVariables();
  HRESULT SetVar(const DISPPARAMS& params);
  HRESULT GetVar(const DISPPARAMS& params, VARIANT* result) const;

  std::vector<TVariable> variables_;
  // Where each name's first pair is, so reading stays fast as the list
  // grows.
  QHash<QString, size_t> first_of_name_;
};

}  // namespace tabulon::scripting
