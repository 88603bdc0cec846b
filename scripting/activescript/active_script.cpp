// The Active Scripting host: engine start-up, the run of a file, the site
// callbacks and the statistics box.
#include "scripting/activescript/active_script.h"

#include <QWidget>

#include <string>

#include "platform/activescript/com_classes.h"
#include "platform/activescript/ole_error.h"
#include "platform/activescript/script_error_object.h"
#include "platform/activescript/variant_convert.h"
#include "platform/rtl/string_list.h"
#include "platform/vcl/application.h"
#include "scripting/activescript/active_script_engines.h"
#include "scripting/activescript/active_script_variables.h"
#include "services/core/file_names.h"
#include "services/gui/except_form.h"
#include "services/gui/message_form.h"
#include "services/gui/modal_form.h"
#include "services/gui/modal_responder.h"
#include "services/gui/wait_cursor.h"

namespace tabulon::scripting {
namespace {

// The name by which a script refers to the shared variables; StartEngine adds it to each new
// engine.
const char16_t kItemName[] = u"MORVEX_VARS";

}  // namespace

// Both members point to one object: FScriptVarsDisp holds the reference that keeps it alive,
// FScriptVars is a plain pointer to it. The object belongs to the component, not to an engine, so
// variables set before ExecScript are there for the engine it starts.
TActiveScript::TActiveScript(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {
  const ComPtr<TASVariables> variables = MakeObject<TASVariables>();
  if (!variables) throw vcl::EOleSysError(E_OUTOFMEMORY);
  FScriptVars = variables.Get();
  FScriptVarsDisp = variables;
}

// The engine goes first, because it may still hold the variables object and call this site while
// it closes.
TActiveScript::~TActiveScript() {
  CloseEngine();
  FScriptVars = nullptr;
  FScriptVarsDisp.Reset();
}

QString TActiveScript::ClassName() const { return QStringLiteral("TActiveScript"); }

void TActiveScript::SetVariable(const QString& Name, const QVariant& Value) {
  // GetIDsOfNames takes a pointer to writable characters, so the name sits in a local string and
  // not in a literal.
  std::u16string member = u"SetVar";
  LPOLESTR names[] = {member.data()};
  DISPID id = DISPID_UNKNOWN;
  vcl::OleCheck(FScriptVarsDisp->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id));
  // Late binding hands the value by reference, the name as a string; the
  // last argument comes first.
  VARIANT value;
  VariantInit(&value);
  com::QVariantToVariant(Value, &value);
  VARIANT args[2];
  VariantInit(&args[0]);
  args[0].vt = VT_BYREF | VT_VARIANT;
  // args[0] only borrows the value, which must therefore live until Invoke returns; it is cleared
  // through the variable itself and not through args[0].
  args[0].pvarVal = &value;
  VariantInit(&args[1]);
  args[1].vt = VT_BSTR;
  args[1].bstrVal = com::QStringToBstr(Name);
  DISPPARAMS params{args, nullptr, 2, 0};
  const HRESULT hr =
      FScriptVarsDisp->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  // Both variants are freed before the result is checked, so a failed call doesn't leak the name
  // or the value.
  VariantClear(&args[1]);
  VariantClear(&value);
  vcl::OleCheck(hr);
}

// The file is read before the engine is replaced, so an unreadable file raises with the earlier
// engine and its statistics still in place.
void TActiveScript::ExecScript(const QString& ScriptFile) {
  const services::TWaitCursor wait;
  vcl::TStringList lines;
  lines.LoadFromFile(ScriptFile);
  const std::u16string text = com::QStringToOleText(lines.Lines().join(QStringLiteral("\r\n")));

  const QString extension = services::FileNameExt(ScriptFile).toUpper();
  // The extension is in upper case by now, so "run.vbs" and "run" select VBScript, and "run.js" or
  // "run.txt" JScript.
  const bool vbscript = extension == u".VBS" || extension.isEmpty();
  StartEngine(ActiveScriptEngineClsid(vbscript ? kVBScriptEngine : kJScriptEngine));

  // Must be reset before the parse call, since OnScriptError sets it while that call is running.
  error_reported_ = false;
  const HRESULT hr = FParser->ParseScriptText(text.c_str(), nullptr, nullptr, nullptr, 0, 0, 0, nullptr, nullptr);
  // A failure the site heard of is the script's error, kept in ErrorMsg or
  // shown; any other is the engine's own and raises.
  if (FAILED(hr) && !error_reported_) throw vcl::EOleSysError(hr);
}

// Replaces the current engine with a new one. The site is set before the named item is added,
// because the engine turns to the site to resolve that name.
void TActiveScript::StartEngine(const CLSID& clsid) {
  CloseEngine();
  ComPtr<IActiveScript> engine;
  vcl::OleCheck(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript, engine.PutVoid()));
  // Stored at once, so if a later step raises, the next CloseEngine still closes the half-prepared
  // engine.
  FEngine = engine;
  vcl::OleCheck(FEngine.As(IID_IActiveScriptParse, &FParser));
  // The statistics interface is required: an engine without it raises here.
  vcl::OleCheck(FEngine.As(IID_IActiveScriptStats, &FStatistics));
  vcl::OleCheck(FStatistics->ResetStats());
  vcl::OleCheck(FEngine->SetScriptSite(this));
  vcl::OleCheck(FParser->InitNew());
  vcl::OleCheck(FEngine->AddNamedItem(kItemName, SCRIPTITEM_ISVISIBLE));
}

// Drops the secondary interfaces, then closes the engine so that it lets go of the site, and
// releases it last. With no engine open it does nothing, so it can be called before every start
// and from the destructor.
void TActiveScript::CloseEngine() {
  FParser.Reset();
  FStatistics.Reset();
  if (FEngine) {
    (void)FEngine->Close();
    FEngine.Reset();
  }
}

void TActiveScript::ShowStatistics() {
  if (!FEngine || !FStatistics) return;
  static constexpr const char* kNames[] = {"SCRIPTSTAT_STATEMENT_COUNT = ", "SCRIPTSTAT_INSTRUCTION_COUNT = ",
                                           "SCRIPTSTAT_INTSTRUCTION_TIME = ", "SCRIPTSTAT_TOTAL_TIME = "};
  QStringList lines;
  // The statistic ids run from 1 to 4, hence id - 1 as the index; the names must stay in the order
  // of the ids.
  for (DWORD id = SCRIPTSTAT_STATEMENT_COUNT; id <= SCRIPTSTAT_TOTAL_TIME; ++id) {
    ULONG high = 0;
    ULONG low = 0;
    (void)FStatistics->GetStat(id, &high, &low);
    // Joins the two 32-bit halves: high 1 and low 5 give 4294967301. Both start at zero, so a
    // failed GetStat that writes nothing shows 0.
    const uint64_t value = (uint64_t{high} << 32) | low;
    lines << QString::fromLatin1(kNames[id - 1]) + QString::number(static_cast<qint64>(value));
  }
  services::TMessageForm box(lines.join(QStringLiteral("\r\n")), QStringLiteral("Статистика"),
                             services::MessageIcon::kInformation, vcl::MainForm());
  services::ExecModal(box);
}

HRESULT TActiveScript::QueryInterface(REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  // The casts matter, because the two site interfaces lie at different addresses within the
  // object. IUnknown is always answered through IActiveScriptSite, as COM expects one identity
  // pointer per object.
  if (riid == IID_IUnknown || riid == IID_IActiveScriptSite) {
    *out = static_cast<IActiveScriptSite*>(this);
  } else if (riid == IID_IActiveScriptSiteWindow) {
    *out = static_cast<IActiveScriptSiteWindow*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  return S_OK;
}

ULONG TActiveScript::AddRef() { return 1; }
ULONG TActiveScript::Release() { return 1; }

HRESULT TActiveScript::GetLCID(LCID* lcid) {
  if (lcid == nullptr) return E_POINTER;
  *lcid = LOCALE_SYSTEM_DEFAULT;
  return S_OK;
}

// The name isn't examined, since StartEngine adds just one item. Both outputs are nulled first, so
// they are defined on every return path.
HRESULT TActiveScript::GetItemInfo(LPCOLESTR /*name*/, DWORD mask, IUnknown** item, ITypeInfo** type_info) {
  if (item != nullptr) *item = nullptr;
  if (type_info != nullptr) *type_info = nullptr;
  if ((mask & SCRIPTINFO_IUNKNOWN) != 0) {
    if (item == nullptr) return E_POINTER;
    // QueryInterface adds the reference that the engine will release.
    return FScriptVarsDisp->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(item));
  }
  return S_OK;
}

HRESULT TActiveScript::GetDocVersionString(BSTR* version) {
  if (version != nullptr) *version = nullptr;
  return E_NOTIMPL;
}

HRESULT TActiveScript::OnScriptTerminate(const VARIANT* /*result*/, const EXCEPINFO* /*excep*/) { return S_OK; }
HRESULT TActiveScript::OnStateChange(SCRIPTSTATE /*state*/) { return S_OK; }

HRESULT TActiveScript::OnScriptError(IActiveScriptError* error) {
  // Set before the null check, so ExecScript counts the failure as reported even when no error
  // object came with it.
  error_reported_ = true;
  if (error == nullptr) return S_OK;
  // In dialog mode the error is only shown; ErrorMsg and ErrorPos keep their earlier texts.
  if (FUseGlobalExceptionDialog) {
    auto* form = new services::TExceptForm(nullptr);
    form->SetScriptError(error);
    services::ShowModalForm(*form);
    return S_OK;
  }
  const com::TScriptErrorData read = com::ReadScriptError(*error);
  FErrorMsg = QStringLiteral("Source: ") + read.source + QStringLiteral(". Description: ") + read.description +
              QStringLiteral(".");
  // The line is counted from zero and shown from one, so 0 reads "Line: 1"; it is widened first so
  // that adding one can't overflow. The character position is shown as read.
  FErrorPos = QStringLiteral("Line: %1 Pos: %2").arg(qint64{read.line} + 1).arg(read.character);
  return S_OK;
}

HRESULT TActiveScript::OnEnterScript() { return S_OK; }
HRESULT TActiveScript::OnLeaveScript() { return S_OK; }

// Gives the engine a parent window for its own boxes; without a main form the handle is 0 and the
// call still succeeds.
HRESULT TActiveScript::GetWindow(NATIVE_HWND* window) {
  if (window == nullptr) return E_POINTER;
  QWidget* main_form = vcl::MainForm();
  *window = main_form != nullptr ? static_cast<NATIVE_HWND>(main_form->winId()) : 0;
  return S_OK;
}

HRESULT TActiveScript::EnableModeless(BOOL32 /*enable*/) { return S_OK; }

}  // namespace tabulon::scripting
