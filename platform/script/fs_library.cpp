// The global library script: the classes every script knows (TObject,
// TComponent, TStrings/TStringList, Exception and the dataset and report
// class names), nil, Null, True and False; the functions are in
// fs_library_functions.cpp. Objects a script creates are owned by the
// object table and kept by that script (freed when it is destroyed) unless
// a component owner frees them.
#include "platform/script/fs_library.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"
#include "platform/script/fs_errors.h"

namespace tabulon::fs {

// Builds the one script that other scripts fall back to. The first call of TfsScript::Library()
// creates it and runs AddLibraryDeclarations, which enters the class names in the shared class
// tree, gives the library script its classes and constants, and lastly adds the functions. Members
// are lambdas that run later, when a script uses them: they receive a TfsObjectRef pointer, null
// for nil, and most turn it into a C++ object through a checking helper that raises instead of
// returning null. Constructors register what they create in the shared TfsObjectTable together
// with the calling script, and scripts then hold handles rather than pointers.
void AddLibraryFunctions(TfsScript& library);  // fs_library_functions.cpp

namespace {

// A component a script creates with "TComponent.Create".
class TfsScriptComponent : public vcl::TComponent {
 public:
  using TComponent::TComponent;
  // Scripts see this name through ClassName. It is also the class name given to the object table
  // when Owner or Components returns such an object, so it matches the class declared in
  // AddTComponent.
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TComponent"); }
};

// An object a script creates with "TObject.Create": it has no state.
struct TfsPlainObject {
  char unused = 0;
};

// Never returns, so the helpers can dereference the instance right after their null check.
// `expected` is the script class named in the message.
[[noreturn]] void RaiseNil(const QString& expected) {
  throw EfsValueError(QStringLiteral("Object reference is nil: %1 expected").arg(expected));
}

// Tells two failures apart: nil, and a live object that is not a component. A reference whose
// class_name is TStringList and whose component is null gives "TComponent expected, the object is
// a TStringList".
vcl::TComponent& ComponentOf(const TfsObjectRef* instance) {
  if (instance == nullptr) RaiseNil(QStringLiteral("TComponent"));
  if (instance->component == nullptr) {
    throw EfsValueError(
        QStringLiteral("Invalid object reference: TComponent expected, the object is a %1").arg(instance->class_name));
  }
  return *instance->component;
}

// The members are declared on TStrings, but the object behind the reference has to be a
// vcl::TStringList. As gives null for another type, which becomes an error naming the object's
// actual class.
vcl::TStringList& ListOf(const TfsObjectRef* instance) {
  if (instance == nullptr) RaiseNil(QStringLiteral("TStrings"));
  vcl::TStringList* list = instance->As<vcl::TStringList>();
  if (list == nullptr) {
    throw EfsValueError(
        QStringLiteral("Invalid object reference: TStrings expected, the object is a %1").arg(instance->class_name));
  }
  return *list;
}

// Reads the index as 64 bits and checks it before narrowing: without that, 4294967296 would become
// 0 and address the first item. Only the int range is checked here, so -1 passes; whether the
// index lies inside a particular list is left to the code that uses it.
int IndexParam(TfsMethodHelper& caller) {
  const int64_t index = caller.Params(0).AsInteger();
  if (index < INT32_MIN || index > INT32_MAX) {
    throw vcl::EStringListError(QStringLiteral("List index out of bounds (%1)").arg(vcl::IntToStr(index)));
  }
  return static_cast<int>(index);
}

void AddTObject(TfsScript& lib) {
  TfsClassVariable* c = lib.AddClass(QStringLiteral("TObject"), {});
  c->AddConstructor(QStringLiteral("constructor Create"),
                    [](const TfsObjectRef*, const TfsClassVariable*, const QString&, TfsMethodHelper& caller) {
                      return KeptByCaller(new TfsPlainObject, QStringLiteral("TObject"), caller);
                    });
  c->AddMethod(QStringLiteral("procedure Free"),
               [](const TfsObjectRef* instance, const TfsClassVariable*, const QString&, TfsMethodHelper&) {
                 // Free of nil does nothing, as in the framework.
                 if (instance == nullptr) return TfsValue();
                 // A running script (the caller itself, through SelfScript, or
                 // one that called it) would be deleted under its own frames.
                 if (const auto* script = dynamic_cast<const TfsScript*>(instance->component);
                     script != nullptr && script->IsRunning()) {
                   throw EfsValueError(QStringLiteral("Cannot free a running script"));
                 }
                 // Idle scripts and objects without a component get here, since dynamic_cast of a
                 // null pointer gives null. The object is released by handle because the table
                 // owns it, not by deleting the pointer.
                 TfsObjectTable::Instance().Free(instance->handle);
                 return TfsValue();
               });
  c->AddMethod(QStringLiteral("function ClassName: String"),
               [](const TfsObjectRef* instance, const TfsClassVariable*, const QString&, TfsMethodHelper&) {
                 // Unlike Free, this needs an object to answer for, so nil is an error.
                 if (instance == nullptr) RaiseNil(QStringLiteral("TObject"));
                 // A component is asked for its own name through the virtual call. Other objects
                 // have no such method, so the name stored in the reference is used.
                 if (instance->component != nullptr) return TfsValue(instance->component->ClassName());
                 return TfsValue(instance->class_name);
               });
}

void AddTComponent(TfsScript& lib) {
  TfsClassVariable* c = lib.AddClass(QStringLiteral("TComponent"), QStringLiteral("TObject"));
  c->AddConstructor(
      QStringLiteral("constructor Create(AOwner: TComponent)"),
      [](const TfsObjectRef*, const TfsClassVariable*, const QString&, TfsMethodHelper& caller) {
        TfsObjectTable& table = TfsObjectTable::Instance();
        // A nil owner resolves to a null reference and so to a component without an owner.
        const TfsObjectRef* owner_ref = table.Resolve(caller.Params(0), QStringLiteral("TComponent"));
        vcl::TComponent* owner = owner_ref != nullptr ? owner_ref->component : nullptr;
        // The calling script is passed along so that the table can tie the component to it; with a
        // component owner, that owner frees it instead.
        return TfsValue::MakeObject(table.HandleOfCreated(new TfsScriptComponent(owner), {}, &caller.Script()));
      });
  c->AddProperty(
      QStringLiteral("Name"), QStringLiteral("String"),
      [](const TfsObjectRef* i, const TfsClassVariable*, const QString&) { return TfsValue(ComponentOf(i).Name()); },
      [](const TfsObjectRef* i, const TfsClassVariable*, const QString&, const TfsValue& v) {
        ComponentOf(i).SetName(v.AsString());
      });
  c->AddProperty(
      QStringLiteral("Tag"), QStringLiteral("Integer"),
      [](const TfsObjectRef* i, const TfsClassVariable*, const QString&) {
        // Tag is pointer-sized while script integers are 64-bit, hence the casts in the getter and
        // the setter.
        return TfsValue(static_cast<int64_t>(ComponentOf(i).Tag()));
      },
      [](const TfsObjectRef* i, const TfsClassVariable*, const QString&, const TfsValue& v) {
        ComponentOf(i).SetTag(static_cast<intptr_t>(v.AsInteger()));
      });
  c->AddProperty(QStringLiteral("Owner"), QStringLiteral("TComponent"),
                 [](const TfsObjectRef* i, const TfsClassVariable*, const QString&) {
                   vcl::TComponent* owner = ComponentOf(i).Owner();
                   // Without an owner there is no object to ask for its class name, so an empty
                   // name goes with the null pointer.
                   return TfsObjectTable::Instance().ValueOf(owner, owner != nullptr ? owner->ClassName() : QString());
                 });
  c->AddProperty(QStringLiteral("ComponentCount"), QStringLiteral("Integer"),
                 [](const TfsObjectRef* i, const TfsClassVariable*, const QString&) {
                   return TfsValue(ComponentOf(i).ComponentCount());
                 });
  c->AddIndexProperty(
      QStringLiteral("property Components[Index: Integer]: TComponent"),
      [](const TfsObjectRef* i, const TfsClassVariable*, const QString&, TfsMethodHelper& caller) {
        const vcl::TComponent& self = ComponentOf(i);
        const int index = IndexParam(caller);
        // IndexParam has only made sure that the value fits an int. With three children, 0 to 2
        // pass while -1 and 3 raise, so the lookup below stays in range.
        if (index < 0 || index >= self.ComponentCount()) {
          throw vcl::EStringListError(QStringLiteral("List index out of bounds (%1)").arg(vcl::IntToStr(index)));
        }
        vcl::TComponent* child = self.Components(index);
        return TfsObjectTable::Instance().ValueOf(child, child->ClassName());
      },
      TfsClassVariable::TIndexedPropertyOptions{.read_only = true, .is_default = false});
}

// TStringList gets only its constructor here. The other members are declared on TStrings, so a
// value typed as TStrings offers them too.
void AddStrings(TfsScript& lib) {
  TfsClassVariable* strings = lib.AddClass(QStringLiteral("TStrings"), QStringLiteral("TObject"));
  TfsClassVariable* list = lib.AddClass(QStringLiteral("TStringList"), QStringLiteral("TStrings"));
  list->AddConstructor(QStringLiteral("constructor Create"),
                       [](const TfsObjectRef*, const TfsClassVariable*, const QString&, TfsMethodHelper& caller) {
                         return KeptByCaller(new vcl::TStringList, QStringLiteral("TStringList"), caller);
                       });
  // One handler for the methods and indexed properties, by name.
  const TfsCallMethodEvent call = [](const TfsObjectRef* i, const TfsClassVariable*, const QString& name,
                                     TfsMethodHelper& caller) -> TfsValue {
    // Resolved before the name is looked at, so nil or an object of another class raises the same
    // error for each member served here.
    vcl::TStringList& self = ListOf(i);
    // The branches compare with upper-case spellings. A member added with this handler needs its
    // own branch in upper case, or the call falls through to the empty value at the end.
    if (name == u"ADD") return self.Add(caller.Params(0).AsString());
    if (name == u"CLEAR") {
      self.Clear();
      return {};
    }
    if (name == u"DELETE") {
      self.Delete(IndexParam(caller));
      return {};
    }
    if (name == u"INDEXOF") return self.IndexOf(caller.Params(0).AsString());
    if (name == u"STRINGS") {
      const int index = IndexParam(caller);
      // The same branch reads and writes, told apart by the parameter count: reading S[2] passes
      // only 2, while S[2] := 'x' passes 2 and then 'x'.
      if (caller.ParamCount() > 1) {
        self.SetStrings(index, caller.Params(1).AsString());
        return {};
      }
      return self.Strings(index);
    }
    if (name == u"VALUES") {
      // The key is text, so it does not go through IndexParam. The parameter count again separates
      // reading from assigning.
      const QString key = caller.Params(0).AsString();
      if (caller.ParamCount() > 1) {
        self.SetValues(key, caller.Params(1).AsString());
        return {};
      }
      return self.Values(key);
    }
    return {};
  };
  strings->AddMethod(QStringLiteral("function Add(const S: string): Integer"), call);
  strings->AddMethod(QStringLiteral("procedure Clear"), call);
  strings->AddMethod(QStringLiteral("procedure Delete(Index: Integer)"), call);
  strings->AddMethod(QStringLiteral("function IndexOf(const S: string): Integer"), call);
  strings->AddProperty(
      QStringLiteral("Count"), QStringLiteral("Integer"),
      [](const TfsObjectRef* i, const TfsClassVariable*, const QString&) { return TfsValue(ListOf(i).Count()); });
  strings->AddProperty(
      QStringLiteral("Text"), QStringLiteral("String"),
      [](const TfsObjectRef* i, const TfsClassVariable*, const QString&) { return TfsValue(ListOf(i).Text()); },
      [](const TfsObjectRef* i, const TfsClassVariable*, const QString&, const TfsValue& v) {
        ListOf(i).SetText(v.AsString());
      });
  // As the default property it can be used without its name: S[0] means S.Strings[0]. Values below
  // is not the default and has to be named.
  strings->AddIndexProperty(QStringLiteral("property Strings[Index: Integer]: string"), call,
                            TfsClassVariable::TIndexedPropertyOptions{.read_only = false, .is_default = true});
  strings->AddIndexProperty(QStringLiteral("property Values[Name: String]: string"), call,
                            TfsClassVariable::TIndexedPropertyOptions{.read_only = false, .is_default = false});
}

void AddException(TfsScript& lib) {
  TfsClassVariable* c = lib.AddClass(QStringLiteral("Exception"), QStringLiteral("TObject"));
  c->AddConstructor(QStringLiteral("constructor Create(const Msg: string)"),
                    [](const TfsObjectRef*, const TfsClassVariable*, const QString&, TfsMethodHelper& caller) {
                      return KeptByCaller(new TfsExceptionObject{caller.Params(0).AsString()},
                                          QStringLiteral("Exception"), caller);
                    });
  // The Exception counterpart of ListOf. The object must have been registered as exactly
  // TfsExceptionObject for As to find it.
  auto object_of = [](const TfsObjectRef* i) -> TfsExceptionObject& {
    if (i == nullptr) RaiseNil(QStringLiteral("Exception"));
    TfsExceptionObject* e = i->As<TfsExceptionObject>();
    if (e == nullptr) {
      throw EfsValueError(
          QStringLiteral("Invalid object reference: Exception expected, the object is a %1").arg(i->class_name));
    }
    return *e;
  };
  // Both accessors capture object_of by value because they run long after this function has
  // returned; a captured reference would dangle.
  c->AddProperty(
      QStringLiteral("Message"), QStringLiteral("String"),
      [object_of](const TfsObjectRef* i, const TfsClassVariable*, const QString&) {
        return TfsValue(object_of(i).message);
      },
      [object_of](const TfsObjectRef* i, const TfsClassVariable*, const QString&, const TfsValue& v) {
        object_of(i).message = v.AsString();
      });
}

}  // namespace

void AddLibraryDeclarations(TfsScript& library) {
  // The tree is shared by the whole process and holds just names and bases; the calls on `library`
  // further down declare the same classes for the script itself. A class added here needs the same
  // base in both places, and each base is listed before the classes derived from it.
  TfsClassTree& tree = TfsClassTree::Instance();
  tree.AddClass(QStringLiteral("TObject"), {});
  tree.AddClass(QStringLiteral("TComponent"), QStringLiteral("TObject"));
  tree.AddClass(QStringLiteral("TStrings"), QStringLiteral("TObject"));
  tree.AddClass(QStringLiteral("TStringList"), QStringLiteral("TStrings"));
  tree.AddClass(QStringLiteral("Exception"), QStringLiteral("TObject"));
  tree.AddClass(QStringLiteral("TDataSet"), QStringLiteral("TComponent"));
  tree.AddClass(QStringLiteral("TfrxReport"), QStringLiteral("TComponent"));

  AddTObject(library);
  AddTComponent(library);
  AddStrings(library);
  AddException(library);
  // Names only: program modules give them members. "TDataset" is the same
  // name, since names ignore letter case.
  library.AddClass(QStringLiteral("TDataSet"), QStringLiteral("TComponent"));
  library.AddClass(QStringLiteral("TfrxReport"), QStringLiteral("TComponent"));

  // nil is an object value with handle 0, while Null is a separate Variant value and not an object
  // reference.
  library.AddConst(QStringLiteral("nil"), QStringLiteral("TObject"), TfsValue::MakeObject(0));
  library.AddConst(QStringLiteral("Null"), QStringLiteral("Variant"), TfsValue::MakeNull());
  library.AddConst(QStringLiteral("True"), QStringLiteral("Boolean"), TfsValue(true));
  library.AddConst(QStringLiteral("False"), QStringLiteral("Boolean"), TfsValue(false));

  AddLibraryFunctions(library);
}

// The static is initialized by the first call, and calls from other threads wait until it is done.
// Code run by AddLibraryDeclarations must use the script passed to it and not call Library(),
// because re-entering the initialization of a static is undefined behavior.
TfsScript& TfsScript::Library() {
  // Made once, never freed: scripts made at any time fall back to it.
  static TfsScript* const library = [] {
    auto* script = new TfsScript(LibraryTag{});
    AddLibraryDeclarations(*script);
    return script;
  }();
  return *library;
}

}  // namespace tabulon::fs
