// The global library's declarations called directly through their handlers
// (no runtime): TStringList and TComponent members, objects kept by the
// creating script, TObject.Free, Exception, the constants and the standard
// functions with the framework's clipping and error texts.
#include "platform/rtl/exceptions.h"
#include "platform/script/fs_errors.h"
#include "platform/script/fs_library.h"
#include "platform/script/fs_script.h"
#include "tests/support/qt/qt_print.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tabulon::fs {
namespace {

// The call frame a runtime would hand a handler: parameters by position.
class FakeCaller : public TfsMethodHelper {
 public:
  // Takes its own copy of the parameters, so SetParam changes only this frame. The script is held
  // by reference and must outlive the call.
  FakeCaller(TfsScript& script, std::vector<TfsValue> params) : script_(script), params_(std::move(params)) {}
  [[nodiscard]] int ParamCount() const override { return static_cast<int>(params_.size()); }
  // An index outside the frame throws, so a handler that asks for more parameters than it was
  // given fails its test and does not read past the vector.
  [[nodiscard]] const TfsValue& Params(int index) const override {
    if (index < 0 || index >= ParamCount()) throw EfsValueError(QStringLiteral("no parameter"));
    return params_[static_cast<size_t>(index)];
  }
  void SetParam(int index, const TfsValue& value) override { params_.at(static_cast<size_t>(index)) = value; }
  [[nodiscard]] TfsScript& Script() const override { return script_; }

 private:
  TfsScript& script_;
  std::vector<TfsValue> params_;
};

// Throws when the name is missing or is no class, so callers get a valid reference. The check of
// Kind comes first because the cast after it does no check of its own.
const TfsClassVariable& LibraryClass(const QString& name) {
  TfsItem* item = TfsScript::Library().Find(name);
  if (item == nullptr || item->Kind() != TfsItemKind::Class) throw std::runtime_error("no class");
  return static_cast<const TfsClassVariable&>(*item);
}

// Calls members as a runtime does: the handler found in the class or its
// ancestors, with the resolved instance and an upper-case name.
class Library : public ::testing::Test {
 protected:
  // Climbs from the class through ParentName until one declares the member: 0 looks for a method,
  // 1 for a property, 2 for an indexed property. For TStringList the next class is TStrings. It
  // returns the declaring class, which the handler is then given, and throws when a class without
  // a parent does not have the member either.
  static const TfsClassVariable* Declaring(const QString& class_name, const QString& member, int kind) {
    for (const TfsClassVariable* c = &LibraryClass(class_name);;) {
      const bool found = (kind == 0 && c->FindMethod(member) != nullptr) ||
                         (kind == 1 && c->FindProperty(member) != nullptr) ||
                         (kind == 2 && c->FindIndexProperty(member) != nullptr);
      if (found) return c;
      if (c->ParentName().isEmpty()) throw std::runtime_error("no member");
      c = &LibraryClass(c->ParentName());
    }
  }
  // A constructor has no instance yet, so the handler gets null for it. The script in the caller
  // is the one that may keep the new object.
  TfsValue Create(const QString& class_name, std::vector<TfsValue> params = {}) {
    const TfsClassVariable& c = LibraryClass(class_name);
    FakeCaller caller(*script, std::move(params));
    return c.Constructor()->handler(nullptr, &c, QStringLiteral("CREATE"), caller);
  }
  // Gives null once the object is gone, which is how the tests below see that something was freed.
  const TfsObjectRef* Ref(const TfsValue& object) { return TfsObjectTable::Instance().Find(object.AsHandle()); }
  TfsValue Call(const TfsValue& object, const QString& class_name, const QString& method,
                std::vector<TfsValue> params = {}) {
    const TfsClassVariable* c = Declaring(class_name, method, 0);
    FakeCaller caller(*script, std::move(params));
    return c->FindMethod(method)->handler(Ref(object), c, method.toUpper(), caller);
  }
  TfsValue Get(const TfsValue& object, const QString& class_name, const QString& property) {
    const TfsClassVariable* c = Declaring(class_name, property, 1);
    return c->FindProperty(property)->getter(Ref(object), c, property.toUpper());
  }
  // The ASSERT leaves only this function when the property is read-only, which is also why it
  // returns void; the calling test goes on, marked as failed.
  void Set(const TfsValue& object, const QString& class_name, const QString& property, const TfsValue& value) {
    const TfsClassVariable* c = Declaring(class_name, property, 1);
    const auto& setter = c->FindProperty(property)->setter;
    ASSERT_TRUE(static_cast<bool>(setter)) << property.toStdString() << " is read-only";
    setter(Ref(object), c, property.toUpper(), value);
  }
  // Reading and writing use the same handler and differ in the number of parameters: the index
  // alone reads, the index followed by a value writes.
  TfsValue Indexed(const TfsValue& object, const QString& class_name, const QString& property,
                   std::vector<TfsValue> params) {
    const TfsClassVariable* c = Declaring(class_name, property, 2);
    FakeCaller caller(*script, std::move(params));
    return c->FindIndexProperty(property)->handler(Ref(object), c, property.toUpper(), caller);
  }

  // Made anew for each test, and held by pointer so that a test can end the script early with
  // reset and look at what became of its objects.
  std::unique_ptr<TfsScript> script = std::make_unique<TfsScript>(nullptr);
};

// Decodes UTF-8, so Cyrillic literals arrive as the letters they spell.
TfsValue S(const char* utf8) { return TfsValue(QString::fromUtf8(utf8)); }
TfsValue I(int64_t value) { return TfsValue(value); }

TEST_F(Library, StringListMembersAndItsEndWithTheScript) {
  const QString cls = QStringLiteral("TStringList");
  const TfsValue list = Create(cls);
  ASSERT_NE(Ref(list), nullptr);
  EXPECT_EQ(Ref(list)->class_name, cls);
  // Add returns the position of the new line, starting at 0.
  EXPECT_EQ(Call(list, cls, "Add", {S("a")}).AsInteger(), 0);
  EXPECT_EQ(Call(list, cls, "Add", {S("b=2")}).AsInteger(), 1);
  EXPECT_EQ(Get(list, cls, "Count").AsInteger(), 2);
  EXPECT_EQ(Indexed(list, cls, "Strings", {I(1)}).AsString(), "b=2");
  Indexed(list, cls, "Strings", {I(0), S("x")});
  // The name part is matched in any case: B finds the line b=2.
  EXPECT_EQ(Indexed(list, cls, "Values", {S("B")}).AsString(), "2");
  // No line has the name c yet, so c=3 is appended, with the integer turned into text.
  Indexed(list, cls, "Values", {S("c"), I(3)});
  // Every line ends in CR LF, the last one too.
  EXPECT_EQ(Get(list, cls, "Text").AsString(), "x\r\nb=2\r\nc=3\r\n");
  EXPECT_EQ(Call(list, cls, "IndexOf", {S("B=2")}).AsInteger(), 1);
  EXPECT_EQ(Call(list, cls, "IndexOf", {S("zz")}).AsInteger(), -1);
  Call(list, cls, "Delete", {I(0)});
  EXPECT_EQ(Indexed(list, cls, "Strings", {I(0)}).AsString(), "b=2");
  // Strings is the default of TStrings, from which TStringList descends.
  EXPECT_TRUE(LibraryClass("TStrings").DefaultProperty() != nullptr);
  try {
    Indexed(list, cls, "Strings", {I(5)});
    ADD_FAILURE() << "no error";
  } catch (const vcl::EStringListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (5)");
  }
  EXPECT_THROW(Call(list, cls, "Delete", {I(-1)}), vcl::EStringListError);
  // A lone line feed separates lines as well, so this text makes two.
  Set(list, cls, "Text", S("p\nq"));
  EXPECT_EQ(Get(list, cls, "Count").AsInteger(), 2);
  Call(list, cls, "Clear");
  EXPECT_EQ(Get(list, cls, "Count").AsInteger(), 0);

  // Kept by the script that made it.
  script.reset();
  // The test never freed the list; ending the script did, and its handle no longer leads anywhere.
  EXPECT_EQ(Ref(list), nullptr);
}

TEST_F(Library, ComponentsOwnedOrKeptByTheScript) {
  const QString cls = QStringLiteral("TComponent");
  // Handle 0 is passed as the owner, meaning none, so the script keeps this component. The child
  // gets an owner and is left to it.
  const TfsValue parent = Create(cls, {TfsValue::MakeObject(0)});
  const TfsValue child = Create(cls, {parent});
  ASSERT_NE(Ref(parent), nullptr);
  EXPECT_EQ(Call(parent, cls, "ClassName").AsString(), "TComponent");
  Set(parent, cls, "Name", S("Box"));
  Set(parent, cls, "Tag", I(42));
  EXPECT_EQ(Get(parent, cls, "Name").AsString(), "Box");
  EXPECT_EQ(Get(parent, cls, "Tag").AsInteger(), 42);
  EXPECT_EQ(Get(child, cls, "Owner").AsHandle(), parent.AsHandle());
  // A missing owner is reported as handle 0, the same value that was passed to the constructor.
  EXPECT_EQ(Get(parent, cls, "Owner").AsHandle(), 0u);
  EXPECT_EQ(Get(parent, cls, "ComponentCount").AsInteger(), 1);
  EXPECT_EQ(Indexed(parent, cls, "Components", {I(0)}).AsHandle(), child.AsHandle());
  // With one child the only valid index is 0; the error has the same type as for a string list.
  EXPECT_THROW(Indexed(parent, cls, "Components", {I(1)}), vcl::EStringListError);
  EXPECT_FALSE(static_cast<bool>(LibraryClass(cls).FindProperty("Owner")->setter));

  // An owner that is no component is refused, naming the class.
  const TfsValue list = Create(QStringLiteral("TStringList"));
  try {
    Create(cls, {list});
    ADD_FAILURE() << "no error";
  } catch (const EfsValueError& e) {
    EXPECT_EQ(e.Message(), "Invalid object reference: TComponent expected, the object is a TStringList");
  }

  // The script frees the component it made without owner; its owner frees the child.
  script.reset();
  EXPECT_EQ(Ref(parent), nullptr);
  EXPECT_EQ(Ref(child), nullptr);
  EXPECT_EQ(Ref(list), nullptr);
}

TEST_F(Library, FreeClassNameAndException) {
  const TfsValue object = Create(QStringLiteral("TObject"));
  EXPECT_EQ(Call(object, "TObject", "ClassName").AsString(), "TObject");
  Call(object, "TObject", "Free");
  // After Free the handle is dead although the value object still holds its number.
  EXPECT_EQ(Ref(object), nullptr);
  Call(TfsValue::MakeObject(0), "TObject", "Free");  // nil.Free does nothing

  const TfsValue list = Create(QStringLiteral("TStringList"));
  Call(list, "TStringList", "Free");
  EXPECT_EQ(Ref(list), nullptr);

  const TfsValue error = Create(QStringLiteral("Exception"), {S("boom")});
  // Reads the C++ object directly, while the next check goes through the script's property; after
  // the Set below, the change has to show in the C++ object too.
  EXPECT_EQ(Ref(error)->As<TfsExceptionObject>()->message, "boom");
  EXPECT_EQ(Get(error, "Exception", "Message").AsString(), "boom");
  Set(error, "Exception", "Message", S("bang"));
  EXPECT_EQ(Ref(error)->As<TfsExceptionObject>()->message, "bang");
}

TEST(LibraryNames, ConstantsAndClassNames) {
  TfsScript& lib = TfsScript::Library();
  ASSERT_NE(lib.Find("NIL"), nullptr);
  // nil is an object value with handle 0, whereas null is the empty database-like value; the two
  // are told apart by IsObject and IsNull.
  EXPECT_TRUE(lib.Find("nil")->Value().IsObject());
  EXPECT_EQ(lib.Find("nil")->Value().AsHandle(), 0u);
  EXPECT_TRUE(lib.Find("null")->Value().IsNull());
  EXPECT_TRUE(lib.Find("True")->Value().AsBoolean());
  for (const char* name : {"TDataSet", "TDataset", "TfrxReport"}) {
    EXPECT_EQ(LibraryClass(QString::fromUtf8(name)).ParentName(), "TComponent") << name;
  }
  EXPECT_EQ(LibraryClass("TStringList").ParentName(), "TStrings");
  EXPECT_TRUE(TfsClassTree::Instance().InheritsFrom("TDataset", "TComponent"));
  // Every script falls back to the library.
  TfsScript script(nullptr);
  EXPECT_NE(script.Find("IntToStr"), nullptr);
}

TEST(LibraryFunctions, Table) {
  // When error is set, the call must throw and expected is not looked at.
  struct Case {
    const char* name;
    std::vector<TfsValue> params;
    TfsValue expected;
    const char* error;  // the message when it must fail
  };
  // The edge cases are in the values. Copy treats start 0 as 1, clips a count that runs past the
  // end, and gives an empty text for a start behind the end or a negative count. Length counts
  // letters and not UTF-8 bytes, so Жук is 3, and for an array it counts elements. A number too
  // small becomes 0, but one too large is an error, and so is inf.
  const Case cases[] = {
      {"IntToStr", {I(-5)}, S("-5"), nullptr},
      {"StrToInt", {S(" 12")}, I(12), nullptr},
      {"StrToInt", {S("x")}, {}, "'x' is not a valid integer value"},
      {"FloatToStr", {TfsValue(2.5)}, S("2,5"), nullptr},
      {"FloatToStr", {I(3)}, S("3"), nullptr},
      {"StrToFloat", {S("2,5")}, TfsValue(2.5), nullptr},
      {"StrToFloat", {S("1.5E3")}, TfsValue(1500.0), nullptr},
      {"StrToFloat", {S("x")}, {}, "'x' is not a valid floating point value"},
      {"StrToFloat", {S("inf")}, {}, "'inf' is not a valid floating point value"},
      {"StrToFloat", {S("1e-400")}, TfsValue(0.0), nullptr},
      {"StrToFloat", {S("1e400")}, {}, "'1e400' is not a valid floating point value"},
      {"Length", {S("abc")}, I(3), nullptr},
      {"Length", {S("Жук")}, I(3), nullptr},
      {"Length", {TfsValue::MakeArray({I(1), I(2)})}, I(2), nullptr},
      {"Copy", {S("Hello"), I(2), I(3)}, S("ell"), nullptr},
      {"Copy", {S("Hello"), I(0), I(2)}, S("He"), nullptr},
      {"Copy", {S("Hello"), I(4), I(10)}, S("lo"), nullptr},
      {"Copy", {S("Hello"), I(6), I(1)}, S(""), nullptr},
      {"Copy", {S("Hello"), I(2), I(-1)}, S(""), nullptr},
      {"Pos", {S("l"), S("Hello")}, I(3), nullptr},
      {"Pos", {S("z"), S("Hello")}, I(0), nullptr},
      {"Pos", {S(""), S("Hello")}, I(0), nullptr},
      {"UpperCase", {S("abc Жж")}, S("ABC ЖЖ"), nullptr},
      {"Trim", {S(" \t a b\r\n")}, S("a b"), nullptr},
  };
  TfsScript script(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken straight from the library; the local script only fills the caller's frame. These are
    // plain functions, so the handler gets null for both instance and class.
    const TfsFunctionInfo* f = TfsScript::Library().FindFunction(QString::fromUtf8(c.name));
    ASSERT_NE(f, nullptr);
    FakeCaller caller(script, c.params);
    if (c.error != nullptr) {
      try {
        (void)f->handler(nullptr, nullptr, QString::fromUtf8(c.name).toUpper(), caller);
        ADD_FAILURE() << "no error";
      } catch (const vcl::Exception& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8(c.error));
      }
      // A case that must fail has no result to compare.
      continue;
    }
    const TfsValue r = f->handler(nullptr, nullptr, QString::fromUtf8(c.name).toUpper(), caller);
    // The type is checked apart from the text, since the integer 12 and the string 12 would read
    // the same through AsString.
    EXPECT_EQ(r.Type(), c.expected.Type());
    EXPECT_EQ(r.AsString(), c.expected.AsString());
  }
}

}  // namespace
}  // namespace tabulon::fs
