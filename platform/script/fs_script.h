// TfsScript: the script object. It holds a script text and its language,
// the items the program declares to it (variables, constants, objects,
// classes, enumerations, functions), compiles the text into a program tree
// and runs it; errors are kept in ErrorMsg, ErrorPos and ErrorUnit.
//
// Declarations: classes (parent, constructor, methods, properties, indexed
// and default properties, events), enumerations and functions. Every
// method and function names a handler that the engine calls with the
// instance, the declared class and the upper-case name; parameters are
// read through the caller by position.
//
// Ownership: a script owns its items and the module instances AddRTTI
// makes; it is a component (owned by its owner, else by its creator).
// Pointers to items (Find, AddClass) stay valid until the item is removed
// or the script cleared or destroyed. Objects a script creates without an
// owner are freed when the script is destroyed. GUI thread only; Terminate
// may be called from a handler or an event of the same thread.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/component.h"
#include "platform/rtl/string_list.h"
#include "platform/script/fs_declaration.h"
#include "platform/script/fs_errors.h"
#include "platform/script/fs_objects.h"
#include "platform/script/fs_value.h"

namespace tabulon::fs {

class TfsScript;
class TfsClassVariable;

// What a handler reads its call through: the parameters by position
// (defaults filled in), and var parameters to write back.
class TfsMethodHelper {
 public:
  virtual ~TfsMethodHelper() = default;
  [[nodiscard]] virtual int ParamCount() const = 0;
  // Parameter `index` (0 first); out of range raises EfsValueError.
  [[nodiscard]] virtual const TfsValue& Params(int index) const = 0;
  // Writes a var parameter back to the caller's variable; for other
  // parameters the value is dropped.
  virtual void SetParam(int index, const TfsValue& value) = 0;
  // The script that runs the call.
  [[nodiscard]] virtual TfsScript& Script() const = 0;
};

// Handlers. Instance is the object (null for plain functions, for
// constructors and for nil); ClassType the declared class (null for plain
// functions). Names arrive in upper case. An exception a handler raises
// becomes a run-time error of the script with its text.
using TfsCallMethodEvent = std::function<TfsValue(const TfsObjectRef* Instance, const TfsClassVariable* ClassType,
                                                  const QString& MethodName, TfsMethodHelper& Caller)>;
using TfsGetValueEvent =
    std::function<TfsValue(const TfsObjectRef* Instance, const TfsClassVariable* ClassType, const QString& PropName)>;
using TfsSetValueEvent = std::function<void(const TfsObjectRef* Instance, const TfsClassVariable* ClassType,
                                            const QString& PropName, const TfsValue& Value)>;

// Binds an event of an object to a callback (an empty callback unbinds).
// The callback runs the script procedure assigned to the event, with the
// sender as its parameter.
using TfsNotifyCallback = std::function<void(vcl::TComponent* Sender)>;
using TfsEventBinder = std::function<void(const TfsObjectRef& Instance, TfsNotifyCallback Callback)>;

// A binder for a component's TNotifyEvent member (T::*member).
template <class T>
[[nodiscard]] TfsEventBinder BindNotifyEvent(vcl::TNotifyEvent T::*member) {
  return [member](const TfsObjectRef& instance, TfsNotifyCallback callback) {
    if (T* object = instance.As<T>()) {
      (object->*member).Code = std::move(callback);
      (object->*member).Data = nullptr;
    }
  };
}

enum class TfsItemKind : uint8_t { Variable, Constant, Object, Class, EnumType, Function, ScriptRoutine };

// An item of a script: what a name stands for.
class TfsItem {
 public:
  virtual ~TfsItem() = default;
  [[nodiscard]] TfsItemKind Kind() const { return kind_; }
  [[nodiscard]] const QString& Name() const { return name_; }
  [[nodiscard]] const QString& TypeName() const { return type_name_; }
  // The object that was the script's AddedBy when the item was added.
  [[nodiscard]] const void* AddedBy() const { return added_by_; }

  // Variables, constants and objects: the value.
  [[nodiscard]] const TfsValue& Value() const { return value_; }
  [[nodiscard]] TfsValue& MutableValue() { return value_; }
  void SetValue(const TfsValue& value) { value_ = value; }

 protected:
  TfsItem(TfsItemKind kind, QString name, QString type_name, const void* added_by)
      : kind_(kind), name_(std::move(name)), type_name_(std::move(type_name)), added_by_(added_by) {}

 private:
  TfsItemKind kind_;
  QString name_;
  QString type_name_;
  const void* added_by_;
  TfsValue value_;
};

// A variable, constant or object item; an enumeration type (no value).
class TfsVariableItem : public TfsItem {
 public:
  TfsVariableItem(TfsItemKind kind, QString name, QString type_name, const void* added_by)
      : TfsItem(kind, std::move(name), std::move(type_name), added_by) {}
};

// A declared function (plain, outside classes).
struct TfsFunctionInfo {
  TfsDeclaration declaration;
  QString category;
  QString description;
  TfsCallMethodEvent handler;
};

class TfsFunctionItem : public TfsItem {
 public:
  TfsFunctionItem(TfsFunctionInfo info, const void* added_by)
      : TfsItem(TfsItemKind::Function, info.declaration.name, info.declaration.resultType, added_by),
        info_(std::move(info)) {}
  [[nodiscard]] const TfsFunctionInfo& Info() const { return info_; }

 private:
  TfsFunctionInfo info_;
};

// A declared class.
class TfsClassVariable : public TfsItem {
 public:
  TfsClassVariable(QString name, QString parent, const void* added_by);
  ~TfsClassVariable() override;

  [[nodiscard]] const QString& ParentName() const { return parent_; }

  // Members; the syntax is a declaration text (see fs_declaration.h). A
  // malformed text raises EfsCompileError quoting it. A method declared a
  // second time replaces the first.
  void AddConstructor(const QString& syntax, TfsCallMethodEvent handler);
  void AddMethod(const QString& syntax, TfsCallMethodEvent handler);
  // A property; without setter it is read-only.
  void AddProperty(const QString& name, const QString& type, TfsGetValueEvent getter, TfsSetValueEvent setter = {});
  // An indexed property, read and written through a method handler: the
  // handler gets the upper-case property name with the index parameters
  // (and, when writing, the new value last). `syntax` declares the index
  // parameters and type: "property Strings[Index: Integer]: string".
  struct TIndexedPropertyOptions {
    bool read_only = false;
    bool is_default = false;  // obj[i] means obj.Name[i]
  };
  void AddIndexProperty(const QString& syntax, TfsCallMethodEvent handler, TIndexedPropertyOptions options);
  // An event property: a script procedure assigned to it is bound through
  // `binder`; `type` is the event's type name ("TfsNotifyEvent").
  void AddEvent(const QString& name, const QString& type, TfsEventBinder binder);

  struct TMethodInfo {
    TfsDeclaration declaration;
    TfsCallMethodEvent handler;
  };
  struct TPropertyInfo {
    QString name;
    QString type;
    TfsGetValueEvent getter;
    TfsSetValueEvent setter;
  };
  struct TIndexedPropertyInfo {
    TfsDeclaration declaration;  // name, index parameters, result type
    TfsCallMethodEvent handler;
    TIndexedPropertyOptions options;
  };
  struct TEventInfo {
    QString name;
    QString type;
    TfsEventBinder binder;
  };
  // Lookups by name (letter case ignored) in this class only; null when
  // not declared here.
  [[nodiscard]] const TMethodInfo* FindMethod(const QString& name) const;
  [[nodiscard]] const TMethodInfo* Constructor() const;
  [[nodiscard]] const TPropertyInfo* FindProperty(const QString& name) const;
  [[nodiscard]] const TIndexedPropertyInfo* FindIndexProperty(const QString& name) const;
  [[nodiscard]] const TIndexedPropertyInfo* DefaultProperty() const;
  [[nodiscard]] const TEventInfo* FindEvent(const QString& name) const;

 private:
  struct Members;
  QString parent_;
  std::unique_ptr<Members> members_;
};

// A script module: declares program classes and functions to a script in
// its constructor. Derived modules are listed once at start-up
// (RegisterRTTIModule); every script's AddRTTI makes one of each.
class TfsRTTIModule {
 public:
  explicit TfsRTTIModule(TfsScript* AScript) : script_(AScript) {}
  virtual ~TfsRTTIModule() = default;
  TfsRTTIModule(const TfsRTTIModule&) = delete;
  TfsRTTIModule& operator=(const TfsRTTIModule&) = delete;
  [[nodiscard]] virtual QString ClassName() const = 0;
  [[nodiscard]] TfsScript* Script() const { return script_; }

 private:
  TfsScript* script_;
};

// The handlers of a module whose declarations all name its CallMethod,
// GetProp and SetProp, as the program's modules do; they call `module`,
// which must outlive the declarations (a module lives as long as its
// script).
struct TfsModuleHandlers {
  TfsCallMethodEvent call;
  TfsGetValueEvent get;
  TfsSetValueEvent set;
};
template <class M>
[[nodiscard]] TfsModuleHandlers ModuleHandlers(M* module) {
  return TfsModuleHandlers{
      .call = [module](const TfsObjectRef* i, const TfsClassVariable* c, const QString& n,
                       TfsMethodHelper& h) { return module->CallMethod(i, c, n, h); },
      .get = [module](const TfsObjectRef* i, const TfsClassVariable* c,
                      const QString& n) { return module->GetProp(i, c, n); },
      .set = [module](const TfsObjectRef* i, const TfsClassVariable* c, const QString& n,
                      const TfsValue& v) { module->SetProp(i, c, n, v); },
  };
}

using TfsRTTIModuleFactory = std::function<std::unique_ptr<TfsRTTIModule>(TfsScript* AScript)>;
// The global list of module classes, in registration order.
void RegisterRTTIModule(const QString& class_name, TfsRTTIModuleFactory factory);
void UnregisterRTTIModule(const QString& class_name);
[[nodiscard]] std::vector<QString> RegisteredRTTIModules();

// The unit-lookup event: sets UnitText to the text of UnitName; raising
// an exception makes the compile fail with its message.
using TfsGetUnitEvent = std::function<void(TfsScript& Sender, const QString& UnitName, QString& UnitText)>;

class TfsScript : public vcl::TComponent {
 public:
  explicit TfsScript(vcl::TComponent* AOwner);
  ~TfsScript() override;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TfsScript"); }

  // ----- the text and how to compile it -----
  [[nodiscard]] vcl::TStringList& Lines() { return lines_; }
  [[nodiscard]] const QString& SyntaxType() const { return syntax_type_; }
  void SetSyntaxType(const QString& value) { syntax_type_ = value; }
  [[nodiscard]] vcl::TStringList& IncludePath() { return include_path_; }
  [[nodiscard]] vcl::TStringList& Macros() { return macros_; }
  // True (the default): Execute runs the main block; False: only the
  // globals are set up.
  [[nodiscard]] bool MainProg() const { return main_prog_; }
  void SetMainProg(bool value) { main_prog_ = value; }
  // Identifiers may hold non-ASCII letters.
  [[nodiscard]] bool ExtendedCharset() const { return extended_charset_; }
  void SetExtendedCharset(bool value) { extended_charset_ = value; }
  [[nodiscard]] const void* AddedBy() const { return added_by_; }
  void SetAddedBy(const void* value) { added_by_ = value; }
  TfsGetUnitEvent OnGetUnit;

  // ----- errors of the last Compile, Execute or Evaluate -----
  [[nodiscard]] const QString& ErrorMsg() const { return error_msg_; }
  // "line:column" ("" when none).
  [[nodiscard]] const QString& ErrorPos() const { return error_pos_; }
  // The unit holding the error ("" for the main text).
  [[nodiscard]] const QString& ErrorUnit() const { return error_unit_; }
  void SetErrorMsg(const QString& value) { error_msg_ = value; }
  void SetErrorPos(const QString& value) { error_pos_ = value; }
  void SetErrorUnit(const QString& value) { error_unit_ = value; }
  // Sets ErrorMsg, ErrorPos (the place's "line:column") and ErrorUnit.
  void SetError(const QString& message, const TfsSourcePos& pos) {
    error_msg_ = message;
    error_pos_ = pos.Text();
    error_unit_ = pos.unit;
  }

  // ----- compiling and running -----
  // Compiles Lines in SyntaxType (units through OnGetUnit, once each);
  // false with the error fields set when it fails.
  [[nodiscard]] bool Compile();
  // Runs the compiled program (compiling first when needed). Run-time
  // errors are kept in the error fields; nothing is raised.
  void Execute();
  // Compile then Execute; false when either failed.
  [[nodiscard]] bool Run();
  // Stops the running script at its next statement.
  void Terminate();
  [[nodiscard]] bool IsRunning() const;
  // Evaluates an expression against the script's items and globals (their
  // current values). On failure the result is the error's text and
  // EvaluationFailed() is true.
  [[nodiscard]] TfsValue Evaluate(const QString& Expression);
  [[nodiscard]] bool EvaluationFailed() const { return evaluation_failed_; }
  // Calls a script routine or declared function by name with Params (an
  // array for several parameters, a single value otherwise).
  [[nodiscard]] TfsValue CallFunction(const QString& Name, const TfsValue& Params);
  // As CallFunction, writing var parameters back into Params.
  [[nodiscard]] TfsValue CallFunction1(const QString& Name, TfsValue& Params);

  // ----- items -----
  // The item named Name (letter case ignored) in this script, else in the
  // global library; null when none.
  [[nodiscard]] TfsItem* Find(const QString& Name) const;
  // The value of a variable, constant or object; empty when unknown.
  [[nodiscard]] TfsValue GetVariable(const QString& Name) const;
  // Sets an existing item's value, or adds a variable of type "Variant".
  void SetVariable(const QString& Name, const TfsValue& Value);
  void AddVariable(const QString& Name, const QString& Typ, const TfsValue& Value);
  void AddConst(const QString& Name, const QString& Typ, const TfsValue& Value);
  // An object (a handle value) under a name.
  void AddObject(const QString& Name, const TfsValue& Obj);
  void AddComponent(vcl::TComponent* Form);
  // The form and the components it owns, each under its name.
  void AddForm(vcl::TComponent* Form);
  // Enumerations: the type and its values as constants 0, 1, ...
  void AddEnum(const QString& Typ, const QString& Names);
  void AddEnumSet(const QString& Typ, const QString& Names);
  // A class, returned for its members; a second declaration of the same
  // name returns the first.
  TfsClassVariable* AddClass(const QString& Name, const QString& Parent);
  // A plain function; a malformed text raises EfsCompileError quoting it.
  void AddMethod(const QString& Syntax, TfsCallMethodEvent Handler, const QString& Category = {},
                 const QString& Description = {});
  [[nodiscard]] const TfsFunctionInfo* FindFunction(const QString& Name) const;
  // Adds an object item under Name (Add of the module list).
  void Add(const QString& Name, const TfsValue& Item);
  void AddCodeLine(const QString& UnitName, const QString& APos);
  // Removes the items holding the object Item, and those added by Owner.
  void Remove(const TfsValue& Item);
  void RemoveItems(const void* Owner);
  // ClearItems: RemoveItems and drops the compiled program.
  void ClearItems(const void* Owner);
  // Drops every item, module, the text's program and the error fields.
  void Clear();
  [[nodiscard]] int Count() const;
  // Makes one instance of each registered module, in order.
  void AddRTTI();

  // The global library every script falls back to for names it does not
  // hold: TObject, TComponent, TStrings, TStringList, Exception, the
  // dataset and report class names, nil, Null and the standard functions.
  // Made on first use; lives until the process ends.
  [[nodiscard]] static TfsScript& Library();

  struct Impl;  // shared by the engine's source files (fs_script_impl.h)
  [[nodiscard]] Impl& Internals() { return *impl_; }

 private:
  struct LibraryTag {};
  explicit TfsScript(LibraryTag);  // the library: no parent, no modules

  std::unique_ptr<Impl> impl_;
  vcl::TStringList lines_;
  vcl::TStringList include_path_;
  vcl::TStringList macros_;
  QString syntax_type_ = QStringLiteral("PascalScript");
  bool main_prog_ = true;
  bool extended_charset_ = false;
  const void* added_by_ = nullptr;
  QString error_msg_;
  QString error_pos_;
  QString error_unit_;
  bool evaluation_failed_ = false;
};

// For handlers of declared classes whose objects are plain C++ objects.
// The value of a new `object` the calling script keeps: the object table
// owns it and deletes it on the script's Free or when that script ends.
template <class T>
[[nodiscard]] TfsValue KeptByCaller(T* object, const QString& class_name, TfsMethodHelper& caller) {
  return TfsObjectTable::Instance().ValueOf(
      object, class_name,
      TfsObjectLife{.keeper = &caller.Script(), .deleter = [](void* p) { delete static_cast<T*>(p); }});
}
// The T an instance of the declared class `class_name` (letter case
// ignored) stands for; null for nil, for another declared class and for an
// object of another type.
template <class T>
[[nodiscard]] T* InstanceOf(const TfsObjectRef* Instance, const TfsClassVariable* ClassType,
                            const QString& class_name) {
  if (Instance == nullptr || ClassType == nullptr) return nullptr;
  if (ClassType->Name().compare(class_name, Qt::CaseInsensitive) != 0) return nullptr;
  return Instance->As<T>();
}

}  // namespace tabulon::fs
