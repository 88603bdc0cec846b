// The JScript engine object (IActiveScript, IActiveScriptParse,
// IActiveScriptStats) over js::TJsEngine, and the host object that turns a
// named item's member calls into IDispatch calls.
#include "platform/activescript_js/jscript_engine.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJSValue>
#include <QStringList>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/activescript/active_script_interfaces.h"
#include "platform/activescript/com_classes.h"
#include "platform/activescript/ole_error.h"
#include "platform/activescript/script_error_object.h"
#include "platform/activescript/variant_convert.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/jsengine/js_engine.h"

namespace tabulon::com {
namespace {

// The name the engine gives its texts (seen in stack traces only).
const QString kScriptName = QStringLiteral("jscript");

// A JS value as an argument: whole numbers within 32 bits go as VT_I4, as
// the script's integers do.
void ToVariant(const QJSValue& value, VARIANT* out) {
  // `out` must already be an initialised VARIANT. Clearing leaves VT_EMPTY, which is how undefined
  // is passed.
  VariantClear(out);
  if (value.isUndefined()) return;
  if (value.isNull()) {
    out->vt = VT_NULL;
  } else if (value.isBool()) {
    out->vt = VT_BOOL;
    out->boolVal = value.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (value.isNumber()) {
    const double number = value.toNumber();
    // 3.0 becomes VT_I4 3, while 2.5 and 3000000000 stay VT_R8. NaN fails the equality and the
    // infinities fail the range test, so the cast below sees only values a LONG can hold.
    if (std::trunc(number) == number && number >= std::numeric_limits<LONG>::min() &&
        number <= std::numeric_limits<LONG>::max()) {
      out->vt = VT_I4;
      out->lVal = static_cast<LONG>(number);
    } else {
      out->vt = VT_R8;
      out->dblVal = number;
    }
  } else if (value.isString()) {
    out->vt = VT_BSTR;
    out->bstrVal = QStringToBstr(value.toString());
  } else {
    // Objects and other remaining kinds go by their QVariant form: as text if they convert to it,
    // otherwise as empty.
    QVariantToVariant(value.toVariant(), out);
  }
}

QJSValue FromVariant(const VARIANT& value) {
  const QVariant plain = VariantToQVariant(value);
  switch (plain.typeId()) {
    // Covers an empty result and also one VariantToQVariant cannot represent, such as an
    // interface: the text sees undefined for both.
    case QMetaType::UnknownType: return QJSValue(QJSValue::UndefinedValue);
    case QMetaType::Nullptr: return QJSValue(QJSValue::NullValue);
    case QMetaType::Bool: return QJSValue(plain.toBool());
    case QMetaType::Int: return QJSValue(plain.toInt());
    case QMetaType::QString: return QJSValue(plain.toString());
    // 64-bit integers and doubles both end up as a script number, which is a double, so integers
    // beyond 2^53 may be rounded.
    default: return QJSValue(plain.toDouble());
  }
}

// A named item as the text sees it: each member name the item's
// GetIDsOfNames knows is a method, called with the flags method and
// property get together, or as a plain method when the item answers
// DISP_E_MEMBERNOTFOUND to that.
class TDispatchHost final : public js::TJsHostObject {
 public:
  explicit TDispatchHost(ComPtr<IDispatch> item) : item_(std::move(item)) {}

  // GetIDsOfNames gives an id without telling properties from methods, so every known name is
  // presented as a method.
  TMember Member(const QString& upper_name) override { return Id(upper_name) ? TMember::Method : TMember::None; }
  QJSValue Get(const QString& /*upper_name*/) override { return QJSValue(QJSValue::UndefinedValue); }
  void Set(const QString& upper_name, const QJSValue& /*value*/) override {
    // Thrown for any name, known to the item or not: assignments are never passed on to it.
    throw js::TJsHostError(QStringLiteral("Object doesn't support this property or method: '%1'").arg(upper_name),
                           QStringLiteral("TypeError"));
  }
  QJSValue Call(const QString& upper_name, const QJSValueList& args) override {
    const auto id = Id(upper_name);
    if (!id) return QJSValue(QJSValue::UndefinedValue);
    // The arguments in reverse order: rgvarg[0] is the last written.
    std::vector<VARIANT> values(static_cast<size_t>(args.size()));
    for (size_t i = 0; i < values.size(); ++i) {
      VariantInit(&values[i]);
      // For a call with (1, 2, 3), values[0] receives 3 and values[2] receives 1. The slot is
      // initialised first because ToVariant clears its target.
      ToVariant(args[static_cast<qsizetype>(values.size() - 1 - i)], &values[i]);
    }
    DISPPARAMS params{values.data(), nullptr, static_cast<UINT>(values.size()), 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO excep;
    HRESULT hr = item_->Invoke(*id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params,
                               &result, &excep, nullptr);
    if (hr == DISP_E_MEMBERNOTFOUND) {
      // The same arguments serve the second attempt, so they are not freed until after it.
      hr = item_->Invoke(*id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &params, &result, &excep, nullptr);
    }
    // Done before the failure branch, since the throw there would skip any later cleanup.
    for (VARIANT& value : values) VariantClear(&value);
    if (FAILED(hr)) {
      (void)FillInExcepInfo(&excep);
      // The description is copied before ClearExcepInfo releases it, and everything is freed
      // before the throw. An item that gives no description is reported with the system text for
      // `hr`.
      QString message = BstrToQString(excep.bstrDescription);
      ClearExcepInfo(&excep);
      VariantClear(&result);
      if (message.isEmpty()) message = vcl::OleErrorText(hr);
      throw js::TJsHostError(message);
    }
    ClearExcepInfo(&excep);
    // Converted before `result` is cleared, because the VARIANT still owns any string in it.
    QJSValue value = FromVariant(result);
    VariantClear(&result);
    return value;
  }

 private:
  // The member's id, asked once per name; none for a name the item does
  // not know.
  std::optional<DISPID> Id(const QString& upper_name) {
    const auto found = ids_.constFind(upper_name);
    if (found != ids_.constEnd()) return *found;
    // A local copy, because GetIDsOfNames takes non-const text pointers.
    std::u16string name = com::QStringToOleText(upper_name);
    LPOLESTR names[] = {name.data()};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(item_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id))) return std::nullopt;
    // Only ids that were found are stored; a name the item refuses is asked for again at its next
    // use.
    ids_.insert(upper_name, id);
    return id;
  }

  // This reference keeps the item alive for as long as the host object exists.
  ComPtr<IDispatch> item_;
  QHash<QString, DISPID> ids_;
};

// The script engine behind three COM interfaces that share `js_`, `site_` and `state_`. InitNew
// creates `js_`, which state changes, named items and parsing all require. AddNamedItem also needs
// the site, so SetScriptSite has to come before it; parsing works without one and then returns
// errors through `excep`. Close is final.
class TJScriptEngine final : public TComObject<TJScriptEngine, ComInterface<IActiveScript, IID_IActiveScript>,
                                               ComInterface<IActiveScriptParse, IID_IActiveScriptParse>,
                                               ComInterface<IActiveScriptStats, IID_IActiveScriptStats>> {
 public:
  TJScriptEngine() { total_.start(); }

  // ---- IActiveScript
  HRESULT SetScriptSite(IActiveScriptSite* site) override {
    if (site == nullptr) return E_POINTER;
    // A site can be set once. Close empties `site_`, so the state test is what refuses a new site
    // afterwards.
    if (site_ || state_ == SCRIPTSTATE_CLOSED) return E_UNEXPECTED;
    site_ = ComPtr<IActiveScriptSite>(site);
    return S_OK;
  }
  HRESULT GetScriptSite(REFIID riid, void** site) override {
    if (site == nullptr) return E_POINTER;
    *site = nullptr;
    // S_FALSE passes SUCCEEDED, so a caller has to look at the pointer as well.
    if (!site_) return S_FALSE;
    return site_->QueryInterface(riid, site);
  }
  HRESULT SetScriptState(SCRIPTSTATE state) override {
    // `js_` exists only between InitNew and Close, so this refuses both an engine not yet
    // initialised and a closed one.
    if (!js_) return E_UNEXPECTED;
    // Texts run as they are parsed: a state change has nothing to start.
    state_ = state;
    return S_OK;
  }
  HRESULT GetScriptState(SCRIPTSTATE* state) override {
    if (state == nullptr) return E_POINTER;
    *state = state_;
    return S_OK;
  }
  HRESULT Close() override {
    js_.reset();
    site_.Reset();
    // SetScriptSite and InitNew both test for this state, so a closed engine cannot be revived.
    // Calling Close again does no harm.
    state_ = SCRIPTSTATE_CLOSED;
    return S_OK;
  }
  HRESULT AddNamedItem(LPCOLESTR name, DWORD flags) override {
    if (name == nullptr) return E_POINTER;
    if (!js_ || !site_) return E_UNEXPECTED;
    // An item without the visible flag is accepted but ignored: the site is not asked for it and
    // the text gets no global of that name.
    if ((flags & SCRIPTITEM_ISVISIBLE) == 0) return S_OK;
    ComPtr<IUnknown> item;
    HRESULT hr = site_->GetItemInfo(name, SCRIPTINFO_IUNKNOWN, item.Put(), nullptr);
    if (FAILED(hr)) return hr;
    ComPtr<IDispatch> dispatch;
    // Members are reached through IDispatch alone, so an item that lacks it is refused with the
    // query's own result and no global is set.
    hr = item.As(IID_IDispatch, &dispatch);
    if (FAILED(hr)) return hr;
    js_->Global().setProperty(QString::fromUtf16(name),
                              js_->NewHostObject(std::make_shared<TDispatchHost>(std::move(dispatch))));
    return S_OK;
  }

  // ---- IActiveScriptParse
  HRESULT InitNew() override {
    // A second call is refused rather than replacing `js_`, which would lose the globals already
    // added.
    if (js_ || state_ == SCRIPTSTATE_CLOSED) return E_UNEXPECTED;
    js_ = std::make_unique<js::TJsEngine>();
    state_ = SCRIPTSTATE_INITIALIZED;
    return S_OK;
  }
  HRESULT ParseScriptText(LPCOLESTR code, LPCOLESTR /*item_name*/, IUnknown* /*context*/, LPCOLESTR /*delimiter*/,
                          DWORD source_context, ULONG starting_line, DWORD /*flags*/, VARIANT* result,
                          EXCEPINFO* excep) override {
    if (!js_) return E_UNEXPECTED;
    const QString text = code != nullptr ? QString::fromUtf16(code) : QString();
    // OnEnterScript and OnLeaveScript stay paired whether the text succeeds or fails, and an error
    // is reported only after the leave call.
    if (site_) (void)site_->OnEnterScript();
    QElapsedTimer run;
    // Started after OnEnterScript and read before OnLeaveScript, so the site's work in those two
    // calls is not counted. Time the text spends in named items' methods is.
    run.start();
    QJSValue value;
    js::TJsError error;
    const bool ok = js_->Evaluate(text, kScriptName, &value, &error);
    run_ms_ += run.elapsed();
    if (site_) (void)site_->OnLeaveScript();
    if (ok) {
      // ToVariant clears the target first, so a caller's `result` must be initialised. It is left
      // untouched when the text fails.
      if (result != nullptr) ToVariant(value, result);
      return S_OK;
    }
    return Report(text, error, source_context, starting_line, excep);
  }

  // ---- IActiveScriptStats
  HRESULT GetStat(DWORD id, ULONG* high, ULONG* low) override {
    if (high == nullptr || low == nullptr) return E_POINTER;
    // Times are in milliseconds and are returned as two 32-bit halves: 4294967301 gives high 1 and
    // low 5.
    uint64_t value = 0;
    switch (id) {
      case SCRIPTSTAT_STATEMENT_COUNT:
      case SCRIPTSTAT_INSTRUCTION_COUNT: break;  // not counted
      case SCRIPTSTAT_INTSTRUCTION_TIME: value = static_cast<uint64_t>(run_ms_); break;
      case SCRIPTSTAT_TOTAL_TIME: value = static_cast<uint64_t>(total_.elapsed()); break;
      default: return E_INVALIDARG;
    }
    *high = static_cast<ULONG>(value >> 32);
    *low = static_cast<ULONG>(value);
    return S_OK;
  }
  HRESULT ResetStats() override {
    run_ms_ = 0;
    total_.restart();
    return S_OK;
  }

 private:
  // Hands the error to the site (then it counts as reported), or without a
  // site into `excep`.
  HRESULT Report(const QString& text, const js::TJsError& error, DWORD source_context, ULONG starting_line,
                 EXCEPINFO* excep) {
    // The engine's lines count from 1 and the record's from 0; a line of 0 or less is taken as the
    // first.
    const int line = error.line > 0 ? error.line - 1 : 0;
    const QStringList lines = text.split(u'\n');
    // The bounds test gives an empty line text when the error's line lies past the end of the
    // text.
    QString line_text = line < lines.size() ? lines[line] : QString();
    // Splitting at the line feed leaves the carriage return of a CRLF ending in place.
    if (line_text.endsWith(u'\r')) line_text.chop(1);
    if (!site_) {
      if (excep != nullptr) {
        *excep = EXCEPINFO{};
        // The caller owns these strings and frees them.
        excep->bstrSource = QStringToBstr(error.name);
        excep->bstrDescription = QStringToBstr(error.message);
        excep->scode = DISP_E_EXCEPTION;
      }
      return DISP_E_EXCEPTION;
    }
    const ComPtr<IActiveScriptError> report =
        MakeScriptErrorObject({error.name, error.message, source_context, starting_line + static_cast<ULONG>(line), 0,
                               line_text, DISP_E_EXCEPTION});
    if (!report) return E_OUTOFMEMORY;
    (void)site_->OnScriptError(report.Get());
    // Tells the caller that the site has already had the error; `excep` is not filled in on this
    // path.
    return SCRIPT_E_REPORTED;
  }

  ComPtr<IActiveScriptSite> site_;
  std::unique_ptr<js::TJsEngine> js_;
  SCRIPTSTATE state_ = SCRIPTSTATE_UNINITIALIZED;
  qint64 run_ms_ = 0;
  // Runs from construction or the last ResetStats, not from InitNew.
  QElapsedTimer total_;
};

}  // namespace

void RegisterJScriptEngine() {
  RegisterComClass(QStringLiteral("JScript"), CLSID_JScript, MakeClassFactory([](REFIID riid, void** out) {
                     const ComPtr<TJScriptEngine> engine = MakeObject<TJScriptEngine>();
                     if (!engine) return E_OUTOFMEMORY;
                     // The cast picks one of the several interface bases. The local reference ends
                     // on return, so the caller's is the one that remains, and a refused interface
                     // lets the new engine go.
                     return static_cast<IActiveScript*>(engine.Get())->QueryInterface(riid, out);
                   }));
}

}  // namespace tabulon::com
