// The items of a script: lookup in any letter case and through the
// library, variables set and replaced, enumerations, objects and
// components, removal by adder, declared classes and functions, and the
// module list that AddRTTI instantiates in order.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>

#include "platform/rtl/component.h"
#include "platform/script/fs_errors.h"
#include "platform/script/fs_objects.h"
#include "platform/script/fs_script.h"
#include "platform/script/fs_script_impl.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::fs {
namespace {

// A component whose ClassName is whatever the test passes, so one C++ class can stand for classes
// the scripts know and classes they do not. Instances given an owner are made with a bare new
// below, as the owner frees them; the ones without an owner live on the stack.
class TTestComponent : public vcl::TComponent {
 public:
  TTestComponent(vcl::TComponent* owner, QString class_name, const QString& name)
      : TComponent(owner), class_name_(std::move(class_name)) {
    // An empty name leaves the component nameless, the case AddForm has to skip.
    SetName(name);
  }
  [[nodiscard]] QString ClassName() const override { return class_name_; }

 private:
  QString class_name_;
};

// Stands in wherever only the declaration matters. Methods and indexed properties take the same
// handler signature, so it serves both, and returns an empty value.
TfsValue CallNothing(const TfsObjectRef*, const TfsClassVariable*, const QString&, TfsMethodHelper&) { return {}; }

TEST(ScriptItemsTest, FindIgnoresCaseAndFallsBackToTheParent) {
  TfsScript script(nullptr);
  EXPECT_EQ(script.Internals().parent, &TfsScript::Library());
  EXPECT_NE(script.Find(QStringLiteral("tstringlist")), nullptr) << "the library's classes";

  TfsScript parent(nullptr);
  parent.AddConst(QStringLiteral("Shared"), QStringLiteral("Integer"), TfsValue(7));
  // Puts a plain script in the library's place, so that the fallback is tested on an item whose
  // value the test controls.
  script.Internals().parent = &parent;
  script.AddVariable(QStringLiteral("Own"), QStringLiteral("String"), TfsValue(QStringLiteral("x")));

  // The lookup ignores case, but the item keeps the spelling it was declared with: OWN finds it
  // and Name() still answers Own.
  const TfsItem* own = script.Find(QStringLiteral("OWN"));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->Kind(), TfsItemKind::Variable);
  EXPECT_EQ(own->Name(), QStringLiteral("Own"));
  EXPECT_EQ(script.GetVariable(QStringLiteral("own")).AsString(), QStringLiteral("x"));
  EXPECT_EQ(script.GetVariable(QStringLiteral("shared")).AsInteger(), 7);
  // An unknown name yields an empty value and does not throw, so a caller who must tell a missing
  // name from an empty variable has to use Find.
  EXPECT_TRUE(script.GetVariable(QStringLiteral("Missing")).IsEmpty());

  // Setting a name the parent holds makes a variable of this script; the
  // parent's item keeps its value.
  script.SetVariable(QStringLiteral("SHARED"), TfsValue(8));
  EXPECT_EQ(script.GetVariable(QStringLiteral("Shared")).AsInteger(), 8);
  EXPECT_EQ(parent.GetVariable(QStringLiteral("Shared")).AsInteger(), 7);
  // The parent's item is an Integer constant; the type Variant shows that Find now stops at the
  // variable SetVariable made in this script.
  EXPECT_EQ(script.Find(QStringLiteral("Shared"))->TypeName(), QStringLiteral("Variant"));
  // Locals are destroyed in reverse order, so parent goes before script. Restoring the library
  // here keeps script from ending with a pointer to a destroyed parent.
  script.Internals().parent = &TfsScript::Library();
}

TEST(ScriptItemsTest, SetVariableAndAddVariableReplace) {
  TfsScript script(nullptr);
  // The name is unknown here, so SetVariable creates the variable, and with no type given it
  // becomes a Variant.
  script.SetVariable(QStringLiteral("x"), TfsValue(1));
  const TfsItem* x = script.Find(QStringLiteral("X"));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->Kind(), TfsItemKind::Variable);
  EXPECT_EQ(x->TypeName(), QStringLiteral("Variant"));

  // An existing variable or constant takes the value in place.
  script.SetVariable(QStringLiteral("X"), TfsValue(2));
  // Compares pointers, not just values: whoever holds the item from before the assignment sees the
  // new value through it.
  EXPECT_EQ(script.Find(QStringLiteral("x")), x);
  EXPECT_EQ(script.GetVariable(QStringLiteral("x")).AsInteger(), 2);
  script.AddConst(QStringLiteral("Limit"), QStringLiteral("Integer"), TfsValue(10));
  script.SetVariable(QStringLiteral("limit"), TfsValue(11));
  // A constant can be set from the host and stays a constant; only its value goes from 10 to 11.
  EXPECT_EQ(script.Find(QStringLiteral("Limit"))->Kind(), TfsItemKind::Constant);
  EXPECT_EQ(script.GetVariable(QStringLiteral("Limit")).AsInteger(), 11);

  // AddVariable of the same type keeps the item; another type or kind
  // replaces it, without leaving the old one behind.
  script.AddVariable(QStringLiteral("x"), QStringLiteral("variant"), TfsValue(3));
  // The types are compared without regard to case as well, so variant matches Variant and the item
  // survives with the value 3.
  EXPECT_EQ(script.Find(QStringLiteral("x")), x);
  EXPECT_EQ(script.GetVariable(QStringLiteral("x")).AsInteger(), 3);
  // At this point the script holds x and Limit. Each of the next two calls must leave one item per
  // name, so the count may not grow. The pointer x is not to be used any more once its type
  // changes to String.
  const int count = script.Count();
  script.AddVariable(QStringLiteral("x"), QStringLiteral("String"), TfsValue(QStringLiteral("s")));
  script.AddConst(QStringLiteral("LIMIT"), QStringLiteral("Integer"), TfsValue(12));
  EXPECT_EQ(script.Count(), count);
  EXPECT_EQ(script.Find(QStringLiteral("x"))->TypeName(), QStringLiteral("String"));
  EXPECT_EQ(script.GetVariable(QStringLiteral("x")).AsString(), QStringLiteral("s"));
  EXPECT_EQ(script.GetVariable(QStringLiteral("limit")).AsInteger(), 12);
}

TEST(ScriptItemsTest, EnumerationsAreATypeAndConstants) {
  TfsScript script(nullptr);
  // The list is split at commas, blanks around a name are dropped, and the empty entry between the
  // two commas takes no number. This gives rtNone 0, rtQR 1, rtFR 2 and rtXLS 3.
  script.AddEnum(QStringLiteral("TReportTypes"), QStringLiteral("rtNone,rtQR, rtFR ,,rtXLS"));
  const TfsItem* type = script.Find(QStringLiteral("treporttypes"));
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->Kind(), TfsItemKind::EnumType);

  // Spelled partly in another case than declared, and placed so that each index equals the
  // constant's expected value.
  const QStringList names = {QStringLiteral("rtNone"), QStringLiteral("RTQR"), QStringLiteral("rtfr"),
                             QStringLiteral("rtXLS")};
  for (int i = 0; i < names.size(); ++i) {
    const TfsItem* constant = script.Find(names[i]);
    ASSERT_NE(constant, nullptr) << names[i].toStdString();
    EXPECT_EQ(constant->Kind(), TfsItemKind::Constant);
    EXPECT_EQ(constant->TypeName(), QStringLiteral("TReportTypes"));
    EXPECT_EQ(constant->Value().AsInteger(), i);
  }
  EXPECT_EQ(script.Find(QString()), nullptr) << "an empty entry adds nothing";
  // The type itself and its four constants.
  EXPECT_EQ(script.Count(), 5);

  script.AddEnumSet(QStringLiteral("TFontStyles"), QStringLiteral("fsBold, fsItalic"));
  EXPECT_EQ(script.Find(QStringLiteral("TFontStyles"))->Kind(), TfsItemKind::EnumType);
  // The members of a set type are numbered like those of an enumeration: the second one is 1, its
  // position, and not the bit mask 2.
  EXPECT_EQ(script.GetVariable(QStringLiteral("fsItalic")).AsInteger(), 1);
}

TEST(ScriptItemsTest, ObjectsAndComponentsCarryTheirClass) {
  TfsScript script(nullptr);
  auto list = std::make_unique<vcl::TStringList>();
  // Enters the list in the object table and returns a value carrying its handle. The table does
  // not own the list, the test does, hence the Forget at the end.
  const TfsValue list_value = TfsObjectTable::Instance().ValueOf(list.get(), QStringLiteral("TStringList"));
  script.AddObject(QStringLiteral("List"), list_value);
  script.AddObject(QStringLiteral("Nothing"), TfsValue::MakeObject(0));
  script.AddObject(QStringLiteral("Stranger"), TfsValue(int64_t{0x7ffffff0}));

  EXPECT_EQ(script.Find(QStringLiteral("list"))->Kind(), TfsItemKind::Object);
  EXPECT_EQ(script.Find(QStringLiteral("list"))->TypeName(), QStringLiteral("TStringList"));
  EXPECT_EQ(script.GetVariable(QStringLiteral("list")).AsHandle(), list_value.AsHandle());
  // Handle 0 is nil and leads to no object, so there is no class to take and the item falls back
  // to TObject.
  EXPECT_EQ(script.Find(QStringLiteral("Nothing"))->TypeName(), QStringLiteral("TObject"));
  // No object was registered under this number, so the class is again TObject, and adding it
  // raises no error.
  EXPECT_EQ(script.Find(QStringLiteral("Stranger"))->TypeName(), QStringLiteral("TObject"));
  EXPECT_TRUE(script.GetVariable(QStringLiteral("Stranger")).IsObject()) << "an integer is taken as a handle";

  // A component whose class the scripts know keeps it; another becomes a
  // TComponent. AddForm adds the form and what it owns; nameless ones
  // cannot be named by a script and are left out.
  (void)TfsScript::Library();  // declares the library's classes
  // Its class is not declared to the scripts, so the item made for it gets the type TComponent.
  TTestComponent form(nullptr, QStringLiteral("TUndeclaredForm"), QStringLiteral("MainForm"));
  auto* known = new TTestComponent(&form, QStringLiteral("TComponent"), QStringLiteral("Known"));
  new TTestComponent(&form, QStringLiteral("TEditLike"), QStringLiteral("Edit1"));
  new TTestComponent(&form, QStringLiteral("TEditLike"), QString());
  const int before = script.Count();
  script.AddForm(&form);
  // MainForm, Known and Edit1 are added; the fourth component has no name.
  EXPECT_EQ(script.Count(), before + 3);
  EXPECT_EQ(script.Find(QStringLiteral("mainform"))->TypeName(), QStringLiteral("TComponent"));
  EXPECT_EQ(script.Find(QStringLiteral("Edit1"))->TypeName(), QStringLiteral("TComponent"));
  // Goes the whole way back, from the script's variable through its handle and the table to the
  // C++ component that was added.
  const TfsObjectRef* ref = TfsObjectTable::Instance().Find(script.GetVariable(QStringLiteral("Known")).AsHandle());
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->component, known);

  (void)script.AddClass(QStringLiteral("TDeclaredForm"), QStringLiteral("TComponent"));
  // The class was declared in the line before, so this component keeps its own class name where
  // MainForm above did not.
  TTestComponent other(nullptr, QStringLiteral("TDeclaredForm"), QStringLiteral("OtherForm"));
  script.AddComponent(&other);
  EXPECT_EQ(script.Find(QStringLiteral("OtherForm"))->TypeName(), QStringLiteral("TDeclaredForm"));

  // Remove drops every item holding the object, nothing else.
  script.AddObject(QStringLiteral("SameList"), list_value);
  // Removal goes by the object and not by the name: List and SameList hold the same handle and
  // both go, while Nothing holds handle 0 and stays.
  script.Remove(list_value);
  EXPECT_EQ(script.Find(QStringLiteral("List")), nullptr);
  EXPECT_EQ(script.Find(QStringLiteral("SameList")), nullptr);
  EXPECT_NE(script.Find(QStringLiteral("Nothing")), nullptr);
  // The table outlives this test, so the entry has to go before the unique_ptr frees the list, or
  // the handle would lead to freed memory.
  TfsObjectTable::Instance().Forget(list.get());
}

TEST(ScriptItemsTest, RemoveItemsByTheirAdder) {
  TfsScript script(nullptr);
  // Only the addresses of these two serve as marks for the adder; their equal values play no part,
  // since two distinct objects have distinct addresses.
  const int first = 0;
  const int second = 0;
  // The mark applies to the items added from here until the next SetAddedBy, so it must be set
  // before the items it should cover.
  script.SetAddedBy(&first);
  script.AddVariable(QStringLiteral("a"), QStringLiteral("Integer"), TfsValue(1));
  script.AddEnum(QStringLiteral("TKind"), QStringLiteral("kOne"));
  script.SetAddedBy(&second);
  script.AddVariable(QStringLiteral("b"), QStringLiteral("Integer"), TfsValue(2));
  script.AddMethod(QStringLiteral("function kOne: Integer"), CallNothing);  // hides the constant
  EXPECT_EQ(script.Find(QStringLiteral("a"))->AddedBy(), &first);
  // The constant kOne is still held under the same name, but the function added later is found
  // first.
  EXPECT_EQ(script.Find(QStringLiteral("kone"))->Kind(), TfsItemKind::Function);

  script.RemoveItems(&second);
  // What is left came from the first adder: the variable a, the type TKind and its constant kOne.
  // The variable b and the function kOne are gone.
  EXPECT_EQ(script.Count(), 3);
  EXPECT_EQ(script.Find(QStringLiteral("b")), nullptr);
  ASSERT_NE(script.Find(QStringLiteral("kOne")), nullptr);
  EXPECT_EQ(script.Find(QStringLiteral("kOne"))->Kind(), TfsItemKind::Constant) << "the hidden item shows again";

  // A variable added by another adder is a new item, removed with it.
  script.AddVariable(QStringLiteral("a"), QStringLiteral("Integer"), TfsValue(5));
  script.ClearItems(&second);
  // The first adder's variable does not come back, unlike the constant above: a variable replaces
  // the earlier variable of its name, while the function only hid the constant.
  EXPECT_EQ(script.Find(QStringLiteral("a")), nullptr);
  // TKind and kOne remain.
  EXPECT_EQ(script.Count(), 2);

  script.Lines().Add(QStringLiteral("begin end."));
  script.SetErrorMsg(QStringLiteral("old"));
  // Clear takes away the items of every adder and the error message, but leaves the program text
  // alone.
  script.Clear();
  EXPECT_EQ(script.Count(), 0);
  EXPECT_TRUE(script.ErrorMsg().isEmpty());
  EXPECT_EQ(script.Lines().Count(), 1) << "the text stays";
}

TEST(ScriptItemsTest, ItemsRemovedWhileRunningStayReadable) {
  // A running program may hold items it resolved; a handler that removes
  // or replaces them must not pull them from under it (ASan checks).
  TfsScript script(nullptr);
  const int host = 0;
  script.SetAddedBy(&host);
  script.AddVariable(QStringLiteral("Counter"), QStringLiteral("Integer"), TfsValue(1));
  script.AddConst(QStringLiteral("Title"), QStringLiteral("String"), TfsValue(QStringLiteral("t")));
  // Plain pointers taken before the removal, as a program would hold them after resolving its
  // names.
  const TfsItem* counter = script.Find(QStringLiteral("Counter"));
  const TfsItem* title = script.Find(QStringLiteral("Title"));

  // No program runs here; the flag alone makes the script hold on to removed items instead of
  // freeing them at once.
  script.Internals().running = true;
  script.RemoveItems(&host);
  script.AddConst(QStringLiteral("Counter"), QStringLiteral("Integer"), TfsValue(2));
  // The replaced variable still reads 1 through the old pointer, although the name Counter now
  // leads to a constant with the value 2.
  EXPECT_EQ(counter->Value().AsInteger(), 1);
  EXPECT_EQ(title->Name(), QStringLiteral("Title"));
  // A removed item vanishes from lookup right away; only its memory is kept for the rest of the
  // run.
  EXPECT_EQ(script.Find(QStringLiteral("Title")), nullptr);
  EXPECT_EQ(script.Find(QStringLiteral("Counter"))->Kind(), TfsItemKind::Constant);
  script.Internals().running = false;

  // From this call on, counter and title point to freed items and may not be read. Counter the
  // constant and Other make up the count below.
  script.SetVariable(QStringLiteral("Other"), TfsValue(3));  // frees what was kept
  EXPECT_EQ(script.Count(), 2);
}

TEST(ScriptItemsTest, FunctionsAndTheirDeclarations) {
  TfsScript script(nullptr);
  int calls = 0;
  script.AddMethod(
      QStringLiteral("function ScriptFilename: string"),
      [&calls](const TfsObjectRef*, const TfsClassVariable*, const QString&, TfsMethodHelper&) {
        ++calls;
        return TfsValue(QStringLiteral("a.pas"));
      },
      QStringLiteral("CommonUtils /Zelkon"), QStringLiteral("Вернет имя выполняемого скрипта"));
  // The declaration string was parsed when the method was added, so name, result type, category
  // and description can be read without calling the handler.
  const TfsFunctionInfo* info = script.FindFunction(QStringLiteral("SCRIPTFILENAME"));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->declaration.resultType, QStringLiteral("string"));
  EXPECT_EQ(info->category, QStringLiteral("CommonUtils /Zelkon"));
  EXPECT_EQ(info->description, QStringLiteral("Вернет имя выполняемого скрипта"));
  ASSERT_TRUE(info->handler);
  EXPECT_EQ(script.Find(QStringLiteral("scriptfilename"))->Kind(), TfsItemKind::Function);
  EXPECT_EQ(script.FindFunction(QStringLiteral("Missing")), nullptr);

  const int count = script.Count();
  // A try block instead of EXPECT_THROW, because the message is checked too: it quotes the whole
  // declaration and then says what the parser expected.
  try {
    script.AddMethod(QStringLiteral("procedure Broken("), CallNothing);
    ADD_FAILURE() << "no error";
  } catch (const EfsCompileError& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("Invalid declaration 'procedure Broken(': parameter name expected"));
  }
  EXPECT_EQ(script.Count(), count) << "a malformed declaration adds nothing";
}

TEST(ScriptItemsTest, ClassMembers) {
  TfsScript script(nullptr);
  TfsClassVariable* host = script.AddClass(QStringLiteral("TMyFastScriptX"), QStringLiteral("TComponent"));
  ASSERT_NE(host, nullptr);
  // Declaring a class again returns the existing one and ignores the new parent: TObject is passed
  // here, yet ParentName stays TComponent.
  EXPECT_EQ(script.AddClass(QStringLiteral("tmyfastscriptx"), QStringLiteral("TObject")), host);
  EXPECT_EQ(host->ParentName(), QStringLiteral("TComponent"));
  EXPECT_EQ(script.Find(QStringLiteral("TMYFASTSCRIPTX")), host);
  // The class also enters the class tree, which is shared by all scripts and is where inheritance
  // is asked.
  EXPECT_TRUE(TfsClassTree::Instance().InheritsFrom(QStringLiteral("TMyFastScriptX"), QStringLiteral("TComponent")));

  QStringList called;
  // Builds a handler that notes its tag when called. The tag is copied into the inner lambda,
  // since the parameter is gone once this function returns; the list is held by reference.
  auto handler = [&called](const QString& tag) {
    return [&called, tag](const TfsObjectRef*, const TfsClassVariable*, const QString&, TfsMethodHelper&) {
      called << tag;
      return TfsValue();
    };
  };
  host->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), handler(QStringLiteral("ctor")));
  host->AddMethod(QStringLiteral("procedure Clear"), handler(QStringLiteral("first")));
  // Taken before more methods are added, so the comparison below shows that neither Count nor the
  // second Clear moves the entry.
  const TfsClassVariable::TMethodInfo* clear = host->FindMethod(QStringLiteral("clear"));
  host->AddMethod(QStringLiteral("function Count: Integer"), handler(QStringLiteral("count")));
  host->AddMethod(QStringLiteral("procedure Clear"), handler(QStringLiteral("second")));
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(host->FindMethod(QStringLiteral("CLEAR")), clear) << "a method declared again keeps its place";
  EXPECT_EQ(host->FindMethod(QStringLiteral("Create")), nullptr) << "the constructor is no method";
  ASSERT_NE(host->Constructor(), nullptr);
  EXPECT_EQ(host->Constructor()->declaration.params.at(0).type, QStringLiteral("TComponent"));

  // The least a handler needs to be called without a runtime: no parameters and a script. Params
  // returns a reference, so the empty value is a member and not a temporary.
  struct NoCaller : TfsMethodHelper {
    explicit NoCaller(TfsScript& script) : script_(script) {}
    [[nodiscard]] int ParamCount() const override { return 0; }
    [[nodiscard]] const TfsValue& Params(int) const override { return empty_; }
    void SetParam(int, const TfsValue&) override {}
    [[nodiscard]] TfsScript& Script() const override { return script_; }
    TfsScript& script_;
    TfsValue empty_;
  } caller(script);
  (void)clear->handler(nullptr, host, QStringLiteral("CLEAR"), caller);
  (void)host->Constructor()->handler(nullptr, host, QStringLiteral("CREATE"), caller);
  // The pointer was obtained when Clear still had its first handler, yet calling it notes second:
  // the new declaration changed the handler inside the same entry.
  EXPECT_EQ(called, (QStringList{QStringLiteral("second"), QStringLiteral("ctor")}));

  // Leaving out the setter is what makes a property read-only; FindProperty then shows an empty
  // setter.
  host->AddProperty(QStringLiteral("IsRunning"), QStringLiteral("boolean"),
                    [](const TfsObjectRef*, const TfsClassVariable*, const QString&) { return TfsValue(false); });
  host->AddProperty(
      QStringLiteral("MainProg"), QStringLiteral("boolean"),
      [](const TfsObjectRef*, const TfsClassVariable*, const QString&) { return TfsValue(true); },
      [](const TfsObjectRef*, const TfsClassVariable*, const QString&, const TfsValue&) {});
  ASSERT_NE(host->FindProperty(QStringLiteral("isrunning")), nullptr);
  EXPECT_FALSE(host->FindProperty(QStringLiteral("isrunning"))->setter) << "read-only";
  EXPECT_TRUE(host->FindProperty(QStringLiteral("MAINPROG"))->setter);
  // Count exists in this class, but as a method; each kind of member is looked up separately.
  EXPECT_EQ(host->FindProperty(QStringLiteral("Count")), nullptr);

  EXPECT_EQ(host->DefaultProperty(), nullptr);
  // A class has no default property until one is added with is_default. Values follows without it,
  // so Strings stays the default.
  host->AddIndexProperty(QStringLiteral("property Strings[Index: Integer]: string"), CallNothing,
                         {.read_only = false, .is_default = true});
  host->AddIndexProperty(QStringLiteral("property Values[Name: string]: string"), CallNothing,
                         {.read_only = true, .is_default = false});
  ASSERT_NE(host->DefaultProperty(), nullptr);
  EXPECT_EQ(host->DefaultProperty()->declaration.name, QStringLiteral("Strings"));
  EXPECT_EQ(host->FindIndexProperty(QStringLiteral("VALUES"))->declaration.params.at(0).name, QStringLiteral("Name"));
  EXPECT_TRUE(host->FindIndexProperty(QStringLiteral("values"))->options.read_only);
  // An indexed property needs its parameters in brackets; a declaration without them is refused.
  EXPECT_THROW(host->AddIndexProperty(QStringLiteral("property Broken: string"), CallNothing, {}), EfsCompileError);

  // An event is added with a function that receives the object and the callback to attach; this
  // one does nothing, as only name and type are checked.
  host->AddEvent(QStringLiteral("OnNeedData"), QStringLiteral("TfsNotifyEvent"),
                 [](const TfsObjectRef&, TfsNotifyCallback) {});
  ASSERT_NE(host->FindEvent(QStringLiteral("ONNEEDDATA")), nullptr);
  EXPECT_EQ(host->FindEvent(QStringLiteral("onneeddata"))->type, QStringLiteral("TfsNotifyEvent"));
  EXPECT_EQ(host->FindEvent(QStringLiteral("AfterPrint")), nullptr);

  EXPECT_THROW(host->AddMethod(QStringLiteral("procedure X("), CallNothing), EfsCompileError);
}

// Two modules that note the order they are made in and declare a name
// each.
QStringList& ModuleLog() {
  // One list shared by both module classes and the test. It lives until the process ends, so a
  // test clears it before use.
  static QStringList log;
  return log;
}

// The constructor does the work: making the module notes its turn and declares its class in the
// script.
class TFirstModule : public TfsRTTIModule {
 public:
  explicit TFirstModule(TfsScript* script) : TfsRTTIModule(script) {
    ModuleLog() << QStringLiteral("first");
    (void)script->AddClass(QStringLiteral("TFirstThing"), QStringLiteral("TObject"));
  }
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TFirstModule"); }
};

// Declares SecondThing only if TFirstThing can already be found, so the function's presence proves
// that the first module was made earlier. The tag tells which of the two registered factories made
// the module.
class TSecondModule : public TfsRTTIModule {
 public:
  TSecondModule(TfsScript* script, QString tag) : TfsRTTIModule(script) {
    ModuleLog() << tag;
    if (script->Find(QStringLiteral("TFirstThing")) != nullptr) {
      script->AddMethod(QStringLiteral("function SecondThing: Integer"), CallNothing);
    }
  }
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TSecondModule"); }
};

TEST(ScriptItemsTest, AddRTTIMakesEachRegisteredModuleInOrder) {
  ModuleLog().clear();
  // Registering only stores the factory; a module is made when a script calls AddRTTI.
  RegisterRTTIModule(QStringLiteral("TFirstModule"),
                     [](TfsScript* script) { return std::make_unique<TFirstModule>(script); });
  RegisterRTTIModule(QStringLiteral("TSecondModule"), [](TfsScript* script) {
    return std::make_unique<TSecondModule>(script, QStringLiteral("second"));
  });
  // Registering a listed name again replaces it where it stands.
  RegisterRTTIModule(QStringLiteral("tsecondmodule"), [](TfsScript* script) {
    return std::make_unique<TSecondModule>(script, QStringLiteral("second again"));
  });
  const std::vector<QString> listed = RegisteredRTTIModules();
  // Other modules may be registered in the same process, so the test looks for its own place in
  // the list instead of expecting a fixed index.
  const auto first = std::find(listed.begin(), listed.end(), QStringLiteral("TFirstModule"));
  ASSERT_NE(first, listed.end());
  ASSERT_NE(first + 1, listed.end());
  // The entry keeps the spelling of its first registration, although the second one wrote
  // tsecondmodule.
  EXPECT_EQ(*(first + 1), QStringLiteral("TSecondModule"));

  {
    TfsScript script(nullptr);
    script.AddRTTI();
    script.AddRTTI();  // one of each, however often
    // Two calls leave one entry for each module, and the tag second is missing because its factory
    // was replaced before any script used it.
    EXPECT_EQ(ModuleLog(), (QStringList{QStringLiteral("first"), QStringLiteral("second again")}));
    EXPECT_EQ(script.Internals().modules.size(), RegisteredRTTIModules().size());
    // The script's modules stand in the order of the registered list, so the index found there
    // also applies here.
    EXPECT_EQ(script.Internals().modules[static_cast<size_t>(first - listed.begin())]->Script(), &script);
    EXPECT_NE(script.Find(QStringLiteral("tfirstthing")), nullptr);
    EXPECT_NE(script.FindFunction(QStringLiteral("SecondThing")), nullptr) << "the second sees the first's items";
  }

  // The registry outlasts the script and the test, so both modules are taken out again. The name
  // is matched in any case.
  UnregisterRTTIModule(QStringLiteral("TFIRSTMODULE"));
  UnregisterRTTIModule(QStringLiteral("TSecondModule"));
  const std::vector<QString> after = RegisteredRTTIModules();
  EXPECT_EQ(std::find(after.begin(), after.end(), QStringLiteral("TFirstModule")), after.end());
  // Three registrations made only two entries, so two fewer remain.
  EXPECT_EQ(after.size(), listed.size() - 2);
}

}  // namespace
}  // namespace tabulon::fs
