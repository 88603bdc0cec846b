// The class-object entry, the factories and the COM behaviour shared by the
// four engine objects.
#include "engine/entry/class_factory.h"

#include <gtest/gtest.h>

#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {
namespace {

// Matches none of the ids in kClasses, so the entry answers CLASS_E_CLASSNOTAVAILABLE for it
// unless the out pointer is null.
constexpr GUID kUnknownClass = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

// The returned holder owns the one reference the entry hands out. The check is an EXPECT because
// an ASSERT cannot be used in a function that returns a value, so a caller still gets the holder
// after a failure.
ComPtr<IClassFactory> GetFactory(REFCLSID clsid) {
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(DllGetClassObject(clsid, IID_IClassFactory, factory.PutVoid()), S_OK);
  return factory;
}

// The first call has two faults at once, an unknown class and a null out. E_INVALIDARG has to win,
// which fixes the order of the checks.
TEST(ClassObjectEntry, RefusesNullOutBeforeLookingAtTheClass) {
  EXPECT_EQ(DllGetClassObject(kUnknownClass, IID_IClassFactory, nullptr), E_INVALIDARG);
  EXPECT_EQ(DllGetClassObject(CLSID_DSBase, IID_IClassFactory, nullptr), E_INVALIDARG);
}

TEST(ClassObjectEntry, UnknownClassIsNotAvailable) {
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(DllGetClassObject(kUnknownClass, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
}

TEST(ClassObjectEntry, FactoryRefusesForeignInterfaceWithClassNotAvailable) {
  // A non-null marker that is never dereferenced. Finding nullptr afterwards proves that the entry
  // cleared it.
  void* out = reinterpret_cast<void*>(0x1);
  // The class is known, but the interface belongs to its objects and not to the factory. The
  // answer is the class error, not E_NOINTERFACE.
  EXPECT_EQ(DllGetClassObject(CLSID_DSBase, IID_IDSBase, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
}

struct ObjectClass {
  const char* name;
  CLSID clsid;
  IID iid;
};
// Each row runs through all four parameterized tests below.
const ObjectClass kClasses[] = {
    {"dataset", CLSID_DSBase, IID_IDSBase},
    {"cursor", CLSID_DSCursor, IID_IDSCursor},
    {"writer", CLSID_DSWriter, IID_IDSWriter},
    {"reader", CLSID_DSReader, IID_IDSReader},
};

class EachObjectClass : public ::testing::TestWithParam<ObjectClass> {};

// The count runs 1 from the entry, 2 after AddRef and 3 after the query for IUnknown. The refused
// queries and the LockServer pair add nothing, so three Releases give 2, 1 and 0, and the pointer
// is dead after the last.
TEST_P(EachObjectClass, FactoryCountsAndInterfaces) {
  // Its count is what this test checks: no holder takes part.
  IClassFactory* factory = GetFactory(GetParam().clsid).Detach();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->AddRef(), 2u);
  void* other = nullptr;
  EXPECT_EQ(factory->QueryInterface(IID_IUnknown, &other), S_OK);
  EXPECT_EQ(other, factory);
  EXPECT_EQ(factory->QueryInterface(IID_IUnknown, nullptr), E_INVALIDARG);
  // Preset to a live pointer so that nullptr below shows the refused query cleared it.
  other = factory;
  EXPECT_EQ(factory->QueryInterface(GetParam().iid, &other), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(factory->LockServer(1), S_OK);
  EXPECT_EQ(factory->LockServer(0), S_OK);
  EXPECT_EQ(factory->Release(), 2u);
  EXPECT_EQ(factory->Release(), 1u);
  EXPECT_EQ(factory->Release(), 0u);  // destroyed
}

// The count runs 1 on creation, 2 after AddRef, 3 after the query for IUnknown and 4 after the
// query without out. The first Release therefore answers 3, and the refused query in between
// leaves that unchanged.
TEST_P(EachObjectClass, CreateInstanceHandsOutOneReference) {
  ComPtr<IClassFactory> factory = GetFactory(GetParam().clsid);
  void* out = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, GetParam().iid, &out), S_OK);
  auto* object = static_cast<IUnknown*>(out);
  EXPECT_EQ(object->AddRef(), 2u);
  void* again = nullptr;
  EXPECT_EQ(object->QueryInterface(IID_IUnknown, &again), S_OK);
  EXPECT_EQ(again, object);
  // Unlike the factory, which answers E_INVALIDARG here, the object accepts a null out and still
  // counts a reference that has to be released.
  EXPECT_EQ(object->QueryInterface(GetParam().iid, nullptr), S_OK);  // no out: only a reference
  EXPECT_EQ(object->Release(), 3u);
  again = object;
  EXPECT_EQ(object->QueryInterface(IID_IClassFactory, &again), E_NOINTERFACE);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(object->Release(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(object->Release(), 0u);
}

TEST_P(EachObjectClass, CreateInstanceChecks) {
  ComPtr<IClassFactory> factory = GetFactory(GetParam().clsid);
  EXPECT_EQ(factory->CreateInstance(nullptr, GetParam().iid, nullptr), E_INVALIDARG);
  // An outer object with IUnknown makes a plain object; with another id it
  // is refused.
  IUnknown* outer = factory.Get();
  void* out = reinterpret_cast<void*>(0x1);
  // The object does have this interface, so the outer object alone causes the refusal. The factory
  // serves as outer merely because it is a non-null IUnknown.
  EXPECT_EQ(factory->CreateInstance(outer, GetParam().iid, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(factory->CreateInstance(outer, IID_IUnknown, &out), S_OK);
  // Zero at the first Release shows that the object was created with a single reference.
  EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 0u);
  // An interface the object does not have: the new object is destroyed.
  out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

TEST_P(EachObjectClass, ReleaseAtZeroDestroysAndReturnsZero) {
  ComPtr<IClassFactory> factory = GetFactory(GetParam().clsid);
  void* out = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, &out), S_OK);
  auto* object = static_cast<IUnknown*>(out);
  EXPECT_EQ(object->Release(), 0u);
  factory.Reset();
  // A factory never asked for an interface has count 0 and goes on Release.
  auto* bare = new DSBASE_Factory();
  // The count must not wrap below zero here: Release answers 0 although no reference was ever
  // taken.
  EXPECT_EQ(bare->Release(), 0u);
}

// The row's name becomes the test's suffix, so names must be unique and use only characters that
// gtest accepts in a test name.
INSTANTIATE_TEST_SUITE_P(Engine, EachObjectClass, ::testing::ValuesIn(kClasses),
                         [](const auto& info) { return std::string(info.param.name); });

// Interface and iid must name the same interface, since the pointer passes through void and the
// compiler cannot check it. The temporary factory is released at the end of the call statement, so
// the object outlives it.
template <class Interface>
ComPtr<Interface> Create(REFCLSID clsid, REFIID iid) {
  ComPtr<Interface> object;
  EXPECT_EQ(GetFactory(clsid)->CreateInstance(nullptr, iid, object.PutVoid()), S_OK);
  return object;
}

TEST(DatasetObject, ReservedSlotsAnswerAsTheyAlwaysHave) {
  ComPtr<IDSBase> ds = Create<IDSBase>(CLSID_DSBase, IID_IDSBase);
  EXPECT_EQ(ds->Reserved23(), kNotApplicable);
  EXPECT_EQ(ds->Reserved24(), kNotApplicable);
  EXPECT_EQ(ds->Reserved25(), kNotApplicable);
  int dummy = 0;
  EXPECT_EQ(ds->Reserved26(&dummy, nullptr, &dummy, nullptr), kOk);
}

TEST(CursorObject, SlotNineDoesNothingAndSucceeds) {
  ComPtr<IDSCursor> cursor = Create<IDSCursor>(CLSID_DSCursor, IID_IDSCursor);
  EXPECT_EQ(cursor->Reserved9(nullptr, nullptr), kOk);
}

}  // namespace
}  // namespace tabulon::engine
