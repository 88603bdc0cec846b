// The object handle table: stable handles, no reuse, errors naming the
// expected class for freed, unknown and wrong-class handles, and the end of
// objects with their keeper; and the class tree it checks classes with.
#include "platform/rtl/string_list.h"
#include "platform/script/fs_errors.h"
#include "platform/script/fs_objects.h"
#include "tests/support/qt/qt_print.h"
#include "tests/support/qt/raised_message.h"

#include <gtest/gtest.h>

#include <memory>

namespace tabulon::fs {
namespace {

// The destructor sets the caller's flag, so a test can see that the component was destroyed
// without touching its pointer afterwards. The flag must outlive the component; null means nobody
// is watching.
class TTestComponent : public vcl::TComponent {
 public:
  explicit TTestComponent(vcl::TComponent* owner, bool* destroyed = nullptr)
      : TComponent(owner), destroyed_(destroyed) {}
  ~TTestComponent() override {
    if (destroyed_ != nullptr) *destroyed_ = true;
  }
  // The table stores this name when HandleOfComponent is given an empty class name, as the keeper
  // test checks. SetUp does not add it to the class tree.
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TTestComponent"); }

 private:
  bool* destroyed_;
};

// The tests share one process-wide table, so handles and entries carry over from one test to the
// next. A test therefore forgets its stack objects before it ends and compares counts with a
// number taken at its start.
class ObjectTable : public ::testing::Test {
 protected:
  // This runs before each test and adds the same classes again. That does no harm, because a class
  // that is added twice keeps its first parent.
  void SetUp() override {
    TfsClassTree& tree = TfsClassTree::Instance();
    tree.AddClass(QStringLiteral("TComponent"), QStringLiteral("TObject"));
    tree.AddClass(QStringLiteral("TStrings"), QStringLiteral("TObject"));
    tree.AddClass(QStringLiteral("TStringList"), QStringLiteral("TStrings"));
  }
  TfsObjectTable& table = TfsObjectTable::Instance();
};

// The message of the EfsValueError `resolve` raises ("" when none).
template <class F>
QString ErrorOf(F resolve) {
  return tabulon::testing::RaisedMessage<EfsValueError>(resolve);
}

TEST_F(ObjectTable, AnObjectKeepsItsHandleAndHandlesAreNotReused) {
  vcl::TStringList a, b;
  // No TfsObjectLife is passed, so the list is only borrowed: the table knows its address and will
  // not delete it.
  const uint32_t ha = table.HandleOf(&a, QStringLiteral("TStringList"));
  EXPECT_NE(ha, 0u);
  EXPECT_EQ(table.HandleOf(&a, QStringLiteral("TStringList")), ha);
  const uint32_t hb = table.HandleOf(&b, QStringLiteral("TStringList"));
  EXPECT_NE(hb, ha);
  // A null object gets handle 0, which is why real handles are checked to be nonzero.
  EXPECT_EQ(table.ValueOf<vcl::TStringList>(nullptr, QStringLiteral("TStringList")).AsHandle(), 0u);

  const TfsObjectRef* ref = table.Find(ha);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->As<vcl::TStringList>(), &a);
  EXPECT_EQ(ref->As<TfsObjectRef>(), nullptr);  // registered as another type
  EXPECT_EQ(ref->class_name, "TStringList");

  // Forget drops the entry and leaves the list alive. Registering the same address again must give
  // a third handle, or a script still holding the first one would silently reach the new
  // registration.
  table.Forget(&a);
  EXPECT_EQ(table.Find(ha), nullptr);
  const uint32_t again = table.HandleOf(&a, QStringLiteral("TStringList"));
  EXPECT_NE(again, ha);
  EXPECT_NE(again, hb);
  // Both lists are locals, so their entries have to go before the addresses die with this scope.
  table.Forget(&a);
  table.Forget(&b);
}

TEST_F(ObjectTable, ResolveErrorsNameTheExpectedClass) {
  vcl::TStringList list;
  const TfsValue value = table.ValueOf(&list, QStringLiteral("TStringList"));
  auto component = std::make_unique<TTestComponent>(nullptr);
  const TfsValue component_value = table.ValueOf(component.get(), QStringLiteral("TComponent"));

  // Good references, by object value or by integer, through an ancestor class in any case.
  EXPECT_EQ(table.Resolve(value, QStringLiteral("TStringList"))->As<vcl::TStringList>(), &list);
  // The plain integer is looked up as a handle, and "tstrings" matches through the parent:
  // TStringList leads to TStrings whatever the case.
  EXPECT_EQ(table.Resolve(TfsValue(int64_t{value.AsHandle()}), QStringLiteral("tstrings"))->address, &list);
  EXPECT_EQ(table.Resolve(value, QStringLiteral("TObject"))->handle, value.AsHandle());
  // As checks the C++ type of the pointer that was registered, not the script class name. The
  // entry is called TComponent here, yet it is read back as TTestComponent.
  EXPECT_EQ(table.Resolve(component_value, QStringLiteral("TComponent"))->As<TTestComponent>(), component.get());
  // Handle 0 and a null value both resolve to nullptr without an error when no options are given;
  // the last row of the table below turns that off with allow_nil.
  EXPECT_EQ(table.Resolve(TfsValue::MakeObject(0), QStringLiteral("TStringList")), nullptr);
  EXPECT_EQ(table.Resolve(TfsValue::MakeNull(), QStringLiteral("TComponent")), nullptr);

  struct Case {
    TfsValue value;
    const char* expected_class;
    bool allow_nil;
    const char* message;
  };
  // The first three rows never reach an object: an unknown handle, a negative number and a string,
  // which is not converted to a number. Where the handle is found but the class is wrong, the
  // message also gives the registered class name, so component_value reports TComponent and not
  // TTestComponent.
  const Case cases[] = {
      {TfsValue(int64_t{12345}), "TStringList", true, "Invalid object reference: TStringList expected"},
      {TfsValue(int64_t{-1}), "TStringList", true, "Invalid object reference: TStringList expected"},
      {TfsValue(QStringLiteral("7")), "TStringList", true, "Invalid object reference: TStringList expected"},
      {value, "TComponent", true, "Invalid object reference: TComponent expected, the object is a TStringList"},
      {component_value, "TStrings", true, "Invalid object reference: TStrings expected, the object is a TComponent"},
      {TfsValue::MakeObject(0), "TStringList", false, "Object reference is nil: TStringList expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ErrorOf([&] {
                (void)table.Resolve(c.value, QString::fromUtf8(c.expected_class),
                                    TfsObjectTable::TResolveOptions{.allow_nil = c.allow_nil});
              }),
              QString::fromUtf8(c.message));
  }

  // A freed component: its handle is an error, not a dangling pointer.
  component.reset();
  // Nobody called Forget: the component's end removed its entry. The message below therefore lacks
  // the actual class, just as for a handle that was never issued.
  EXPECT_EQ(table.Find(component_value.AsHandle()), nullptr);
  EXPECT_EQ(ErrorOf([&] { (void)table.Resolve(component_value, QStringLiteral("TComponent")); }),
            "Invalid object reference: TComponent expected");
  table.Forget(&list);
}

TEST_F(ObjectTable, KeeperEndFreesOwnedObjectsAndAdoptedComponents) {
  int deleted = 0;
  bool adopted_destroyed = false;
  bool owned_child_destroyed = false;
  auto keeper = std::make_unique<TTestComponent>(nullptr);
  // The keeper itself is not registered, so it is not part of this count.
  const size_t before = table.Count();

  auto* list = new vcl::TStringList;
  // The life record names the keeper and the function that deletes the list. The keeper's end must
  // run that function exactly once, since a second call would delete the list twice.
  const uint32_t owned =
      table.HandleOf(list, QStringLiteral("TStringList"), TfsObjectLife{keeper.get(), [&deleted](void* p) {
                                                                          ++deleted;
                                                                          delete static_cast<vcl::TStringList*>(p);
                                                                        }});
  auto* adopted = new TTestComponent(nullptr, &adopted_destroyed);
  // A child of the adopted component goes with it (its owner frees it).
  auto* child = new TTestComponent(adopted, &owned_child_destroyed);
  // The component has no owner of its own; adopting it ties its end to the keeper.
  const uint32_t adopted_handle = table.AdoptComponent(adopted, QStringLiteral("TComponent"), keeper.get());
  const uint32_t child_handle = table.HandleOfComponent(child, {});
  EXPECT_EQ(table.Find(child_handle)->class_name, "TTestComponent");
  // The three new entries are the list, the adopted component and its child.
  EXPECT_EQ(table.Count(), before + 3);

  keeper.reset();
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(adopted_destroyed);
  EXPECT_TRUE(owned_child_destroyed);
  EXPECT_EQ(table.Find(owned), nullptr);
  EXPECT_EQ(table.Find(adopted_handle), nullptr);
  EXPECT_EQ(table.Find(child_handle), nullptr);
  EXPECT_EQ(table.Count(), before);
}

TEST_F(ObjectTable, FreeDeletesOwnedAndComponentsButOnlyForgetsBorrowed) {
  int deleted = 0;
  auto* owned_list = new vcl::TStringList;
  // With a null keeper no other object's end deletes this list, so the deleter runs through Free.
  const uint32_t owned = table.HandleOf(owned_list, QStringLiteral("TStringList"),
                                        TfsObjectLife{nullptr, [&deleted](void* p) {
                                                        ++deleted;
                                                        delete static_cast<vcl::TStringList*>(p);
                                                      }});
  bool destroyed = false;
  // A component needs no deleter to be destroyed by Free, unlike the plain list above.
  const uint32_t component = table.HandleOfComponent(new TTestComponent(nullptr, &destroyed), {});
  vcl::TStringList borrowed_list;
  const uint32_t borrowed = table.HandleOf(&borrowed_list, QStringLiteral("TStringList"));

  table.Free(owned);
  table.Free(component);
  table.Free(borrowed);
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(destroyed);
  // Writing to the list after Free shows that only its entry was dropped.
  borrowed_list.Add(QStringLiteral("still alive"));
  for (const uint32_t h : {owned, component, borrowed}) {
    EXPECT_EQ(table.Find(h), nullptr);
    // Freeing a handle twice raises an error instead of being ignored, for borrowed objects too.
    EXPECT_THROW(table.Free(h), EfsValueError);
  }
}

TEST(ScriptClassTree, InheritanceIgnoresCase) {
  TfsClassTree& tree = TfsClassTree::Instance();
  tree.AddClass(QStringLiteral("TTreeBase"), QStringLiteral("TObject"));
  tree.AddClass(QStringLiteral("TTreeLeaf"), QStringLiteral("TTreeBase"));
  tree.AddClass(QStringLiteral("ttreeleaf"), QStringLiteral("TObject"));  // the first parent stays
  EXPECT_TRUE(tree.InheritsFrom(QStringLiteral("TTREELEAF"), QStringLiteral("ttreebase")));
  EXPECT_TRUE(tree.InheritsFrom(QStringLiteral("TTreeLeaf"), QStringLiteral("TObject")));
  EXPECT_FALSE(tree.InheritsFrom(QStringLiteral("TTreeBase"), QStringLiteral("TTreeLeaf")));
  // A class the tree does not know still inherits from itself, ignoring case, but from nothing
  // else, not even TObject.
  EXPECT_TRUE(tree.InheritsFrom(QStringLiteral("TUnknown"), QStringLiteral("tunknown")));
  EXPECT_FALSE(tree.InheritsFrom(QStringLiteral("TUnknown"), QStringLiteral("TObject")));
  // The answer is the parent from the first AddClass, in the spelling given there, although the
  // question uses another case.
  EXPECT_EQ(tree.ParentOf(QStringLiteral("ttreeleaf")), "TTreeBase");
  // TObject counts as known although these tests only ever name it as a parent.
  EXPECT_TRUE(tree.IsKnown(QStringLiteral("tobject")));
  EXPECT_FALSE(tree.IsKnown(QStringLiteral("TUnknown")));
}

}  // namespace
}  // namespace tabulon::fs
