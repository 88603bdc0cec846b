// TActiveScript: the Active Scripting host. It runs a VBScript or JScript
// file through the engine registered for it, hands the script the named
// item "MORVEX_VARS" (a TASVariables shared with the caller through
// SetVariable), and keeps the last script error as texts (ErrorMsg,
// ErrorPos) or shows it in the exception dialog (UseGlobalException). It is
// the engine's site (IActiveScriptSite, IActiveScriptSiteWindow).
//
// Ownership: a component freed by its owner; its COM counting is not what
// keeps it alive (AddRef and Release do nothing). It owns the engine it
// started and the variables object. Returned references stay valid until
// the next call that changes them. GUI thread only. Failures raise:
// vcl::EOleSysError (platform/activescript/ole_error.h) for COM errors,
// vcl::EFileError for a script file that cannot be read.
#pragma once

#include <QString>
#include <QVariant>

#include "platform/activescript/active_script_interfaces.h"
#include "platform/com/com_ptr.h"
#include "platform/rtl/component.h"

namespace tabulon::scripting {

class TASVariables;

class TActiveScript : public vcl::TComponent, public IActiveScriptSite, public IActiveScriptSiteWindow {
 public:
  explicit TActiveScript(vcl::TComponent* AOwner);
  // Closes the engine, then releases the variables object.
  ~TActiveScript() override;

  [[nodiscard]] QString ClassName() const override;
  [[nodiscard]] bool UseGlobalException() const { return FUseGlobalExceptionDialog; }
  void SetUseGlobalException(bool value) { FUseGlobalExceptionDialog = value; }
  [[nodiscard]] const QString& ErrorMsg() const { return FErrorMsg; }
  [[nodiscard]] const QString& ErrorPos() const { return FErrorPos; }

  // Calls the variables object's "SetVar" by late binding.
  void SetVariable(const QString& Name, const QVariant& Value);
  // Reads the file and runs it in a new engine: ".VBS" files and files
  // without extension under VBScript, the rest under JScript.
  void ExecScript(const QString& ScriptFile);
  // The engine's four statistics in a message box; nothing without an
  // engine.
  void ShowStatistics();

  // IUnknown, shared by both site interfaces.
  HRESULT QueryInterface(REFIID riid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IActiveScriptSite
  HRESULT GetLCID(LCID* lcid) override;
  HRESULT GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** type_info) override;
  HRESULT GetDocVersionString(BSTR* version) override;
  HRESULT OnScriptTerminate(const VARIANT* result, const EXCEPINFO* excep) override;
  HRESULT OnStateChange(SCRIPTSTATE state) override;
  HRESULT OnScriptError(IActiveScriptError* error) override;
  HRESULT OnEnterScript() override;
  HRESULT OnLeaveScript() override;

  // IActiveScriptSiteWindow
  HRESULT GetWindow(NATIVE_HWND* window) override;
  HRESULT EnableModeless(BOOL32 enable) override;

 private:
  void StartEngine(const CLSID& clsid);
  void CloseEngine();

  ComPtr<IActiveScript> FEngine;
  ComPtr<IActiveScriptParse> FParser;
  ComPtr<IActiveScriptStats> FStatistics;
  bool FUseGlobalExceptionDialog = false;
  QString FErrorMsg;
  QString FErrorPos;
  TASVariables* FScriptVars = nullptr;  // kept alive by FScriptVarsDisp
  ComPtr<IDispatch> FScriptVarsDisp;
  bool error_reported_ = false;  // OnScriptError was reached by the running parse
};

}  // namespace tabulon::scripting
