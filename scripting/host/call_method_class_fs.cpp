// The script module of the script host: the declarations of TMyFastScript,
// SelfScript and ScriptFilename, and the handlers that run them on a host.
#include "scripting/host/call_method_class_fs.h"

#include <memory>

#include "platform/script/fs_errors.h"
#include "platform/script/fs_objects.h"
#include "scripting/host/fast_script.h"

namespace tabulon::scripting {

namespace {

using fs::TfsClassVariable;
using fs::TfsMethodHelper;
using fs::TfsObjectRef;
using fs::TfsObjectTable;
using fs::TfsValue;

// Lets a script create, fill, compile and run script hosts, its own host included. The constructor
// declares the class, its properties and two plain functions; CallMethod sends CREATE to NewHost
// and other host methods through HostOf to CallHost, while GetProp and SetProp start with HostOf
// themselves. Objects cross between script and C++ as handles of the shared TfsObjectTable: HostOf
// and the parameter helpers resolve them, ValueOfScript and ValueOfList make them. An unknown
// property or plain function raises through RaiseNotFound, but an unknown method of a host gives
// an empty value.
const QString kHostClass = QStringLiteral("TMyFastScript");
const QString kModuleName = QStringLiteral("TCallMethodClassFS");
// The first letter is a Latin "c", as the program has always written it.
const QString kPropertyKind = QStringLiteral("c") + QStringLiteral("войство");
const QString kMethodKind = QStringLiteral("процедура или функция");
const QString kCategory = QStringLiteral("CommonUtils /Zelkon");

// Being noreturn, it can end a function that must return a value, as GetProp does. With a class
// name the text ends in "TMyFastScript.NAME", without one in the bare name.
[[noreturn]] void RaiseNotFound(const QString& kind, const QString& class_name, const QString& name) {
  const QString prefix = class_name.isEmpty() ? QString() : class_name + u'.';
  throw vcl::Exception(QStringLiteral("В модуле ") + kModuleName + QStringLiteral(" не найдено: ") + kind + u' ' +
                       prefix + name);
}

// The host an instance stands for; a nil or foreign instance raises the
// object table's error.
TMyFastScript& HostOf(const TfsObjectRef* instance) {
  // The handle is looked up anew and the instance's own pointer is not used. A null instance
  // becomes handle 0, which is nil and is refused because allow_nil is false.
  const TfsObjectRef* ref =
      TfsObjectTable::Instance().Resolve(TfsValue::MakeObject(instance != nullptr ? instance->handle : 0), kHostClass,
                                         TfsObjectTable::TResolveOptions{.allow_nil = false});
  auto* host = ref->As<TMyFastScript>();
  // The lookup goes by class name, the cast by C++ type; this check covers a cast that fails, so
  // the reference returned is never made from null.
  if (host == nullptr) throw fs::EfsValueError(QStringLiteral("Invalid object reference: %1 expected").arg(kHostClass));
  return *host;
}

// A script value for a host, or for any script object that is none.
TfsValue ValueOfScript(fs::TfsScript* script) {
  // The running script may be a plain TfsScript. It then goes into the table with an empty class
  // name, so that it is not presented as a host.
  const bool is_host = dynamic_cast<TMyFastScript*>(script) != nullptr;
  return TfsObjectTable::Instance().ValueOf(script, is_host ? kHostClass : QString());
}

// A string list of the host, lent to scripts for the host's life.
TfsValue ValueOfList(TMyFastScript& host, vcl::TStringList& list) {
  // The host is named as keeper, and no deleter is given because the list belongs to the host and
  // is not the script's to free.
  return TfsObjectTable::Instance().ValueOf(&list, QStringLiteral("TStringList"),
                                            fs::TfsObjectLife{.keeper = &host, .deleter = {}});
}

// Reduces an object to a bare address that serves as its identity. A component is represented by
// its TComponent pointer, other objects by the address in the table; a null reference gives null.
const void* AddressOf(const TfsObjectRef* ref) {
  if (ref == nullptr) return nullptr;
  return ref->component != nullptr ? static_cast<const void*>(ref->component) : ref->address;
}

const void* ObjectParam(TfsMethodHelper& caller, int index) {
  // No options are passed, so nil is accepted, as for AddedBy in SetProp, and arrives as a null
  // address.
  return AddressOf(TfsObjectTable::Instance().Resolve(caller.Params(index), QStringLiteral("TObject")));
}

// The caller decides about nil: NewHost accepts it as "no owner", while AddComponent and AddForm
// refuse it.
vcl::TComponent* ComponentParam(TfsMethodHelper& caller, int index, fs::TfsObjectTable::TResolveOptions options) {
  const TfsObjectRef* ref =
      TfsObjectTable::Instance().Resolve(caller.Params(index), QStringLiteral("TComponent"), options);
  return ref != nullptr ? ref->component : nullptr;
}

QString Text(TfsMethodHelper& caller, int index) { return caller.Params(index).AsString(); }

TfsValue NewHost(TfsMethodHelper& caller) {
  vcl::TComponent* owner = ComponentParam(caller, 0, TfsObjectTable::TResolveOptions{.allow_nil = true});
  // The handle is recorded as created by the calling script, and the script receives that handle,
  // not a pointer.
  return TfsValue::MakeObject(
      TfsObjectTable::Instance().HandleOfCreated(new TMyFastScript(owner), kHostClass, &caller.Script()));
}

// The host's own operations and the engine's operations on it.
TfsValue CallHost(TMyFastScript& host, const QString& name, TfsMethodHelper& caller) {
  // The branches mirror kMethods in the constructor: a new method needs a declaration there and
  // its upper-case name here. Parameter numbers follow the declared order, so AddConst(Name, Typ,
  // Value) reads 0, 1 and 2. Procedures, and names without a branch, end at the empty value below.
  if (name == u"LOADFROMFILE") {
    host.LoadFromFile(Text(caller, 0));
  } else if (name == u"GETERRORSTRING") {
    return host.GetErrorString();
  } else if (name == u"SHOWERRORSTR") {
    host.ShowErrorStr();
  } else if (name == u"HINTERRORSTR") {
    host.HintErrorStr();
  } else if (name == u"RAISEERRORSTR") {
    host.RaiseErrorStr();
  } else if (name == u"EVALUATE") {
    return host.Evaluate(Text(caller, 0));
  } else if (name == u"GETVARIABLE") {
    return host.GetVariable(Text(caller, 0));
  } else if (name == u"SETVARIABLE") {
    // The qualified name picks the engine's own SetVariable and bypasses a member of that name in
    // TMyFastScript, also when it is virtual. Without the qualifier another function could run.
    host.fs::TfsScript::SetVariable(Text(caller, 0), caller.Params(1));
  } else if (name == u"ADD") {
    host.Add(Text(caller, 0), caller.Params(1));
  } else if (name == u"ADDCODELINE") {
    host.AddCodeLine(Text(caller, 0), Text(caller, 1));
  } else if (name == u"REMOVE") {
    host.Remove(caller.Params(0));
  } else if (name == u"REMOVEITEMS") {
    // The parameter is the owner whose items go, not an item; it is passed on as an address only.
    host.RemoveItems(ObjectParam(caller, 0));
  } else if (name == u"CLEAR") {
    host.Clear();
  } else if (name == u"CLEARITEMS") {
    host.ClearItems(ObjectParam(caller, 0));
  } else if (name == u"COUNT") {
    return host.Count();
  } else if (name == u"ADDCONST") {
    host.AddConst(Text(caller, 0), Text(caller, 1), caller.Params(2));
  } else if (name == u"ADDENUM") {
    host.AddEnum(Text(caller, 0), Text(caller, 1));
  } else if (name == u"ADDENUMSET") {
    host.AddEnumSet(Text(caller, 0), Text(caller, 1));
  } else if (name == u"ADDCOMPONENT") {
    host.AddComponent(ComponentParam(caller, 0, TfsObjectTable::TResolveOptions{.allow_nil = false}));
  } else if (name == u"ADDFORM") {
    host.AddForm(ComponentParam(caller, 0, TfsObjectTable::TResolveOptions{.allow_nil = false}));
  } else if (name == u"ADDOBJECT") {
    host.AddObject(Text(caller, 0), caller.Params(1));
  } else if (name == u"ADDVARIABLE") {
    host.AddVariable(Text(caller, 0), Text(caller, 1), caller.Params(2));
  } else if (name == u"CALLFUNCTION") {
    // The parameters go in by value as far as the script is concerned: nothing is written back,
    // unlike in CALLFUNCTION1.
    return host.CallFunction(Text(caller, 0), caller.Params(1));
  } else if (name == u"CALLFUNCTION1") {
    // Params is declared "var", so the called function may change it. The call works on a local
    // copy, which is then stored back as parameter 1; without that step the script would keep the
    // old value. If the call throws, the script's variable is left as it was.
    TfsValue params = caller.Params(1);
    TfsValue result = host.CallFunction1(Text(caller, 0), params);
    caller.SetParam(1, params);
    return result;
  } else if (name == u"COMPILE") {
    return host.Compile();
  } else if (name == u"EXECUTE") {
    host.Execute();
  } else if (name == u"RUN") {
    return host.Run();
  } else if (name == u"TERMINATE") {
    host.Terminate();
  }
  return {};
}

}  // namespace

TCallMethodClassFS::TCallMethodClassFS(fs::TfsScript* AScript) : TfsRTTIModule(AScript) {
  const auto [call, get, set] = fs::ModuleHandlers(this);

  TfsClassVariable* host = AScript->AddClass(kHostClass, QStringLiteral("TComponent"));
  host->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), call);
  // These texts are the script's view of the methods. Their parameter order, and "var" in
  // CallFunction1, must agree with what CallHost reads and writes back.
  static const char* const kMethods[] = {
      "procedure LoadFromFile(const Value: string)",
      "function  GetErrorString :string",
      "procedure ShowErrorStr",
      "procedure HintErrorStr",
      "procedure RaiseErrorStr",
      "function GetVariable(VariableName :string) :variant",
      "procedure SetVariable(VariableName :string; VariableValue :variant)",
      "procedure Add(const Name: String; Item: TObject)",
      "procedure AddCodeLine(const UnitName, APos: String)",
      "procedure Remove(Item: TObject)",
      "procedure RemoveItems(Owner: TObject)",
      "procedure Clear",
      "procedure ClearItems(Owner: TObject)",
      "function Count: Integer",
      "procedure AddConst(const Name, Typ: String; const Value: Variant)",
      "procedure AddEnum(const Typ, Names: String)",
      "procedure AddEnumSet(const Typ, Names: String)",
      "procedure AddComponent(Form: TComponent)",
      "procedure AddForm(Form: TComponent)",
      "procedure AddObject(const Name: String; Obj: TObject)",
      "procedure AddVariable(const Name, Typ: String; const Value: Variant)",
      "function CallFunction(const Name: String; const Params: Variant): Variant",
      "function CallFunction1(const Name: String; var Params: Variant): Variant",
      "function Compile: Boolean",
      "procedure Execute",
      "function Run: Boolean",
      "procedure Terminate",
      "procedure Clear",
      "function Evaluate(const Expression: String): Variant",
  };
  for (const char* method : kMethods) host->AddMethod(QString::fromUtf8(method), call);

  struct Property {
    const char* name;
    const char* type;
    // False leaves the property without a set handler. For Macros and IncludePath this protects
    // only the reference: GetProp hands out the host's own list, whose lines a script can still
    // change.
    bool writable;
  };
  static const Property kProperties[] = {
      {.name = "FileName", .type = "string", .writable = true},
      {.name = "ScriptVarName", .type = "string", .writable = true},
      {.name = "Lines", .type = "TStrings", .writable = true},
      {.name = "SyntaxType", .type = "string", .writable = true},
      {.name = "AddedBy", .type = "TObject", .writable = true},
      {.name = "ErrorMSG", .type = "string", .writable = true},
      {.name = "ErrorPos", .type = "string", .writable = true},
      {.name = "ErrorUnit", .type = "string", .writable = true},
      {.name = "ExtendedCharset", .type = "boolean", .writable = true},
      {.name = "IsRunning", .type = "boolean", .writable = false},
      {.name = "Macros", .type = "TStrings", .writable = false},
      {.name = "MainProg", .type = "boolean", .writable = true},
      {.name = "IncludePath", .type = "TStrings", .writable = false},
  };
  for (const Property& p : kProperties) {
    // An empty event stands for "no setter". A property marked writable also needs a branch in
    // SetProp, or assigning it raises "not found".
    host->AddProperty(QString::fromUtf8(p.name), QString::fromUtf8(p.type), get,
                      p.writable ? set : fs::TfsSetValueEvent());
  }

  // SelfScript has a handler of its own and does not pass through CallMethod. The lambda holds the
  // module's pointer, so the module has to live as long as the declaration can be called. The
  // script is asked for at each call.
  AScript->AddMethod(
      QStringLiteral("function SelfScript: TMyFastScript"),
      [this](const TfsObjectRef*, const TfsClassVariable*, const QString&, TfsMethodHelper&) {
        return ValueOfScript(Script());
      },
      kCategory, QStringLiteral("Вернёт ссылку на выполняемый скрипт"));
  AScript->AddMethod(QStringLiteral("function ScriptFilename: string"), call, kCategory,
                     QStringLiteral("Вернет имя выполняемого скрипта"));
}

TfsValue TCallMethodClassFS::CallMethod(const TfsObjectRef* Instance, const TfsClassVariable* ClassType,
                                        const QString& MethodName, TfsMethodHelper& Caller) {
  // A null class means a plain function. The class name is compared without regard to case, unlike
  // the method names, which are matched in upper case.
  const bool host_class = ClassType != nullptr && ClassType->Name().compare(kHostClass, Qt::CaseInsensitive) == 0;
  if (!host_class) {
    if (MethodName == u"SCRIPTFILENAME") {
      // Only a TMyFastScript has a file name; in a plain engine the call raises, with the engine's
      // class name in the message. SelfScript works in both.
      if (auto* host = dynamic_cast<TMyFastScript*>(Script())) return host->FileName();
      RaiseNotFound(kMethodKind, Script()->ClassName(), MethodName);
    }
    // This does not return, so the code below deals with the host class only.
    RaiseNotFound(kMethodKind, {}, MethodName);
  }
  // Must come before the instance test, since a constructor call has no host to resolve.
  if (MethodName == u"CREATE") return NewHost(Caller);
  // A method called without an instance gives an empty value; an instance that resolves to nil or
  // to a foreign object raises in HostOf.
  if (Instance == nullptr) return {};
  return CallHost(HostOf(Instance), MethodName, Caller);
}

TfsValue TCallMethodClassFS::GetProp(const TfsObjectRef* Instance, const TfsClassVariable*, const QString& PropName) {
  // The host is resolved before the name is looked at, so a bad instance is reported ahead of an
  // unknown property.
  TMyFastScript& host = HostOf(Instance);
  if (PropName == u"FILENAME") return host.FileName();
  if (PropName == u"SCRIPTVARNAME") return host.ScriptVarName();
  if (PropName == u"SYNTAXTYPE") return host.SyntaxType();
  if (PropName == u"ERRORMSG") return host.ErrorMsg();
  if (PropName == u"ERRORPOS") return host.ErrorPos();
  if (PropName == u"ERRORUNIT") return host.ErrorUnit();
  if (PropName == u"EXTENDEDCHARSET") return host.ExtendedCharset();
  if (PropName == u"ISRUNNING") return host.IsRunning();
  if (PropName == u"MAINPROG") return host.MainProg();
  // The script gets the list itself and not a copy, so lines it adds appear in the host at once.
  // The same holds for Macros and IncludePath.
  if (PropName == u"LINES") return ValueOfList(host, host.Lines());
  if (PropName == u"MACROS") return ValueOfList(host, host.Macros());
  if (PropName == u"INCLUDEPATH") return ValueOfList(host, host.IncludePath());
  // The host keeps a handle for AddedBy, so it is wrapped as it is, with no new entry made in the
  // table.
  if (PropName == u"ADDEDBY") return TfsValue::MakeObject(host.AddedByHandle());
  RaiseNotFound(kPropertyKind, kHostClass, PropName);
}

void TCallMethodClassFS::SetProp(const TfsObjectRef* Instance, const TfsClassVariable*, const QString& PropName,
                                 const TfsValue& Value) {
  TMyFastScript& host = HostOf(Instance);
  if (PropName == u"FILENAME") {
    // Assigning FileName loads the file, just as the method LoadFromFile does; it does not merely
    // rename the script.
    host.LoadFromFile(Value.AsString());
  } else if (PropName == u"SCRIPTVARNAME") {
    host.SetScriptVarName(Value.AsString());
  } else if (PropName == u"SYNTAXTYPE") {
    host.SetSyntaxType(Value.AsString());
  } else if (PropName == u"ERRORMSG") {
    host.SetErrorMsg(Value.AsString());
  } else if (PropName == u"ERRORPOS") {
    host.SetErrorPos(Value.AsString());
  } else if (PropName == u"ERRORUNIT") {
    host.SetErrorUnit(Value.AsString());
  } else if (PropName == u"LINES") {
    const TfsObjectRef* ref = TfsObjectTable::Instance().Resolve(Value, QStringLiteral("TStrings"),
                                                                 TfsObjectTable::TResolveOptions{.allow_nil = false});
    const auto* source = ref->As<vcl::TStringList>();
    // An object can pass as TStrings by its class and still not be a TStringList, the one type
    // copied here. The message then names the class it has.
    if (source == nullptr) {
      throw fs::EfsValueError(
          QStringLiteral("Invalid object reference: TStrings expected, the object is a %1").arg(ref->class_name));
    }
    // For Host.Lines := Host.Lines there is nothing to copy, and clearing the target would empty
    // the source too.
    if (source != &host.Lines()) {
      // The lines are copied out first and then put into the host's existing list. The list object
      // stays the same, so a reference a script got from Lines earlier remains good and shows the
      // new text.
      const QStringList lines = source->Lines();
      host.Lines().Clear();
      for (const QString& line : lines) host.Lines().Add(line);
    }
  } else if (PropName == u"ADDEDBY") {
    // Nil clears it; anything else must be a live object.
    const TfsObjectRef* ref = TfsObjectTable::Instance().Resolve(Value, QStringLiteral("TObject"));
    // The handle is stored, not the pointer, with 0 for nil; GetProp returns the same handle.
    host.SetAddedByObject(ref != nullptr ? ref->handle : 0);
  } else if (PropName == u"EXTENDEDCHARSET") {
    host.SetExtendedCharset(Value.AsBoolean());
  } else if (PropName == u"MAINPROG") {
    host.SetMainProg(Value.AsBoolean());
  } else {
    // IsRunning, Macros and IncludePath have no branch above and would end here as well, in line
    // with their missing setter.
    RaiseNotFound(kPropertyKind, kHostClass, PropName);
  }
}

void RegisterCallMethodClassFS() {
  // The factory runs once for each script that takes the module in, and the constructor declares
  // everything to that script.
  fs::RegisterRTTIModule(QStringLiteral("TCallMethodClassFS"),
                         [](fs::TfsScript* script) { return std::make_unique<TCallMethodClassFS>(script); });
}

}  // namespace tabulon::scripting
