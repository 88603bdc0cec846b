// The script module of the command-line switches: the declarations of
// ParamStr, ParamCount and TAppParamStr, and the handlers that answer them.
#include "scripting/appparams/call_method_app_param_str.h"

#include <memory>

#include "platform/script/fs_objects.h"
#include "scripting/appparams/app_param_str.h"

namespace tabulon::scripting {

namespace {

using fs::TfsClassVariable;
using fs::TfsMethodHelper;
using fs::TfsObjectRef;
using fs::TfsObjectTable;
using fs::TfsValue;

// Declares the class TAppParamStr and two plain functions to a script and carries the script's
// calls over to C++. The constructor makes the declarations and ties them to the module's
// handlers. CallMethod then sends a call without a class to CallFunction, makes a new object for
// CREATE, and passes the other methods to CallParams once the instance is resolved. GetProp
// resolves the instance in the same way and reads one property. Names are matched in upper case,
// and a name without a match gives an empty value.
const QString kClass = QStringLiteral("TAppParamStr");
const QString kCategory = QStringLiteral("Shell /Zelkon");

// The object an instance of the class stands for; null for nil and others.
TAppParamStr* ParamsOf(const TfsObjectRef* Instance, const TfsClassVariable* ClassType) {
  return fs::InstanceOf<TAppParamStr>(Instance, ClassType, kClass);
}

// Each branch answers a declaration in the constructor's kMethods, so a new method needs both.
// Parameters are read by their position in that declaration.
TfsValue CallParams(TAppParamStr& params, const QString& name, TfsMethodHelper& caller) {
  if (name == u"VALUES") return params.GetValues(caller.Params(0).AsString());
  if (name == u"MAINSCRIPT") return params.MainScript(static_cast<int>(caller.Params(0).AsInteger()));
  if (name == u"MAINSCRIPTBYNUMBER") return params.MainScriptByNUMBER(static_cast<int>(caller.Params(0).AsInteger()));
  if (name == u"FIND") return params.Find(caller.Params(0).AsString());
  if (name == u"GETALLPARAMS") return params.GetAllParams();
  // A procedure has no result, so control goes on to the empty value below.
  if (name == u"CHECK") params.Check();
  return {};
}

TfsValue CallFunction(const QString& name, TfsMethodHelper& caller) {
  if (name == u"PARAMSTR") {
    // These are the raw arguments, not the parsed switches: index 0 is the program and "-U" stays
    // "-U".
    const QStringList arguments = AppArguments();
    const int64_t index = caller.Params(0).AsInteger();
    // An index out of range gives "" and no error; the check is made in 64 bits, before the cast.
    return index >= 0 && index < arguments.size() ? arguments[static_cast<qsizetype>(index)] : QString();
  }
  // The program itself is not counted: three arguments give 2, which is also the last valid index
  // for ParamStr. The lower bound keeps an empty replacement list from giving -1.
  if (name == u"PARAMCOUNT") return static_cast<int64_t>(std::max<qsizetype>(AppArguments().size() - 1, 0));
  return {};
}

}  // namespace

TCallMethodAppParamStr::TCallMethodAppParamStr(fs::TfsScript* AScript) : TfsRTTIModule(AScript) {
  const auto [call, get, set] = fs::ModuleHandlers(this);

  // A script's own function of either name is kept.
  if (AScript->Find(QStringLiteral("ParamStr")) == nullptr) {
    AScript->AddMethod(QStringLiteral("function ParamStr(Index: Integer): string"), call, kCategory,
                       QStringLiteral("Возвращает параметр командной строки под номером Index"));
  }
  if (AScript->Find(QStringLiteral("ParamCount")) == nullptr) {
    AScript->AddMethod(QStringLiteral("function ParamCount :integer"), call, kCategory,
                       QStringLiteral("Возвращает количество параметров командной строки приложения"));
  }

  TfsClassVariable* params = AScript->AddClass(kClass, QStringLiteral("TObject"));
  params->AddConstructor(QStringLiteral("constructor Create"), call);
  struct Property {
    const char* name;
    const char* type;
  };
  static const Property kProperties[] = {
      {.name = "UserName", .type = "String"},      {.name = "Password", .type = "String"},
      {.name = "Database", .type = "String"},      {.name = "Server", .type = "String"},
      {.name = "MainScriptLog", .type = "String"}, {.name = "Terminate", .type = "boolean"},
      {.name = "NoSave", .type = "boolean"},       {.name = "Count", .type = "integer"},
      {.name = "AppPath", .type = "String"},
  };
  // Only the get handler is passed, which leaves the properties without a setter.
  for (const Property& p : kProperties) params->AddProperty(QString::fromUtf8(p.name), QString::fromUtf8(p.type), get);
  static const char* const kMethods[] = {
      "function Values(Index :String) :String",
      "function MainScript(Index :integer=0) :String",
      "function MainScriptByNumber(Num :integer) :String",
      "function Find(ParamName :String) :Boolean",
      "function GetAllParams :string",
      "procedure Check",
  };
  for (const char* method : kMethods) params->AddMethod(QString::fromUtf8(method), call);
}

TfsValue TCallMethodAppParamStr::CallMethod(const TfsObjectRef* Instance, const TfsClassVariable* ClassType,
                                            const QString& MethodName, TfsMethodHelper& Caller) {
  // This test must come first, as the next line reads the class name through the pointer.
  if (ClassType == nullptr) return CallFunction(MethodName, Caller);
  if (ClassType->Name().compare(kClass, Qt::CaseInsensitive) != 0) return {};
  // CREATE has no object yet, so it is handled before ParamsOf. The new object passes into the
  // keeping of the calling script.
  if (MethodName == u"CREATE") return fs::KeptByCaller(new TAppParamStr, kClass, Caller);
  TAppParamStr* params = ParamsOf(Instance, ClassType);
  // A nil or foreign instance gives an empty value here, not a script error.
  return params != nullptr ? CallParams(*params, MethodName, Caller) : TfsValue();
}

TfsValue TCallMethodAppParamStr::GetProp(const TfsObjectRef* Instance, const TfsClassVariable* ClassType,
                                         const QString& PropName) {
  const TAppParamStr* params = ParamsOf(Instance, ClassType);
  if (params == nullptr) return {};
  if (PropName == u"USERNAME") return params->UserName();
  if (PropName == u"PASSWORD") return params->Password();
  if (PropName == u"DATABASE") return params->Database();
  if (PropName == u"SERVER") return params->Server();
  if (PropName == u"MAINSCRIPTLOG") return params->MainScriptLog();
  if (PropName == u"TERMINATE" || PropName == u"HASTERMINATE") return params->HasExit();
  if (PropName == u"NOSAVE") return params->NoSave();
  // Counts entries, not distinct names: "-S a -S b" gives 2.
  if (PropName == u"COUNT") return static_cast<int64_t>(params->GetCount());
  if (PropName == u"APPPATH") return params->AppPath();
  return {};
}

void RegisterCallMethodAppParamStr() {
  // The function given here is a factory: each script it is called for gets a module of its own.
  fs::RegisterRTTIModule(QStringLiteral("TCallMethodAppParamStr"),
                         [](fs::TfsScript* script) { return std::make_unique<TCallMethodAppParamStr>(script); });
}

}  // namespace tabulon::scripting
