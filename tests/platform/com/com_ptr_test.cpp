// The reference holder: every way a reference is taken, handed on and given
// back leaves the object's count where a hand-written AddRef and Release
// would, and MakeObject holds a new object once.
#include "platform/com/com_ptr.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// {6C1A0001-0000-0000-0000-000000000001}
constexpr IID IID_ICounted = {0x6C1A0001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};

// An object whose count starts at 0, as the engine's do, and that notes
// its own destruction.
struct Counted : IUnknown {
  explicit Counted(bool* destroyed = nullptr) : destroyed_(destroyed) {}
  virtual ~Counted() {
    if (destroyed_ != nullptr) *destroyed_ = true;
  }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!IsEqualGUID(iid, IID_ICounted) && !IsEqualGUID(iid, IID_IUnknown)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++count; }
  ULONG Release() override {
    const ULONG now = --count;
    if (now == 0) delete this;
    return now;
  }
  ULONG count = 0;
  bool* destroyed_;
};

struct Derived : Counted {
  using Counted::Counted;
};

TEST(ComPtr, HoldingCopyingAndMovingKeepOneReferenceEach) {
  bool destroyed = false;
  auto* raw = new Counted(&destroyed);
  {
    ComPtr<Counted> a(raw);
    EXPECT_EQ(raw->count, 1u);
    ComPtr<Counted> b = a;
    EXPECT_EQ(raw->count, 2u);
    ComPtr<Counted> c = std::move(b);
    EXPECT_EQ(raw->count, 2u);
    EXPECT_EQ(b, nullptr);
    b = c;
    EXPECT_EQ(raw->count, 3u);
    ComPtr<Counted>& same = b;
    b = same;  // assigning a holder to itself keeps its reference
    EXPECT_EQ(raw->count, 3u);
    c = nullptr;
    EXPECT_EQ(raw->count, 2u);
    ComPtr<IUnknown> base = a;  // a holder of a base interface
    EXPECT_EQ(raw->count, 3u);
    EXPECT_EQ(base.Get(), raw);
  }
  EXPECT_TRUE(destroyed);
}

TEST(ComPtr, AttachDetachAndPutHandOverAReferenceWithoutCounting) {
  bool destroyed = false;
  auto* raw = new Counted(&destroyed);
  raw->AddRef();  // as a factory hands it out
  ComPtr<Counted> held = ComPtr<Counted>::Attached(raw);
  EXPECT_EQ(raw->count, 1u);
  Counted* given = held.Detach();
  EXPECT_EQ(given, raw);
  EXPECT_EQ(raw->count, 1u);
  EXPECT_FALSE(held);
  held.Attach(given);
  EXPECT_EQ(raw->count, 1u);
  // Put releases what is held before the out argument is written.
  Counted** slot = held.Put();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(*slot, nullptr);
}

TEST(ComPtr, AsAsksForAnotherInterface) {
  ComPtr<Counted> held = MakeObject<Counted>();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->count, 1u);
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(held.As(IID_IUnknown, &unknown), S_OK);
  EXPECT_EQ(held->count, 2u);
  ComPtr<IUnknown> other;
  EXPECT_EQ(held.As(IID_IClassFactory, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(held->count, 2u);
  EXPECT_EQ(ComPtr<Counted>().As(IID_IUnknown, &other), E_POINTER);
}

TEST(ComPtr, MakeObjectPassesArgumentsAndHoldsOnce) {
  bool destroyed = false;
  {
    ComPtr<Derived> made = MakeObject<Derived>(&destroyed);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->count, 1u);
    ComPtr<Counted> as_base = std::move(made);
    EXPECT_EQ(as_base->count, 1u);
  }
  EXPECT_TRUE(destroyed);
}

}  // namespace
