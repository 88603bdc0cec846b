// The class registry: creation by name without regard to letter case,
// replacement on a second registration, unknown names.
#include "platform/rtl/class_registry.h"

#include <gtest/gtest.h>

#include <memory>

namespace tabulon::vcl {
namespace {

// Registers a small component class under a name, creates it through the registry and checks what
// comes back, including who owns it. The second class differs from the first just in the name it
// reports, so ClassName() shows which registration a lookup found. The steps share the one
// registry and depend on their order: register, replace, unregister, look up again.
class TPlain : public TComponent {
 public:
  explicit TPlain(TComponent* owner) : TComponent(owner) {}
  QString ClassName() const override { return QStringLiteral("TPlain"); }
};

class TOther : public TPlain {
 public:
  using TPlain::TPlain;
  QString ClassName() const override { return QStringLiteral("TOther"); }
};

TEST(ClassRegistry, CreatesByNameOwnedByTheOwnerAndReplacesOnReRegistration) {
  RegisterClass<TPlain>(QStringLiteral("TPlain"));
  TPlain owner(nullptr);
  // The result is not deleted here because it belongs to owner; the null owner below is why that
  // other object sits in a unique_ptr.
  TComponent* made = CreateComponentOfClass(QStringLiteral("tplain"), &owner);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->ClassName(), QStringLiteral("TPlain"));
  EXPECT_EQ(made->Owner(), &owner);
  EXPECT_EQ(owner.ComponentCount(), 1);

  RegisterClass<TOther>(QStringLiteral("TPLAIN"));
  std::unique_ptr<TComponent> other(CreateComponentOfClass(QStringLiteral("TPlain"), nullptr));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->ClassName(), QStringLiteral("TOther"));

  // One removal is enough: the name registered as "TPlain" and then as "TPLAIN" was a single
  // entry.
  UnRegisterClass(QStringLiteral("TPlain"));
  EXPECT_FALSE(IsClassRegistered(QStringLiteral("TPlain")));
  EXPECT_EQ(CreateComponentOfClass(QStringLiteral("TPlain"), &owner), nullptr);
  EXPECT_EQ(CreateComponentOfClass(QString(), &owner), nullptr);
}

}  // namespace
}  // namespace tabulon::vcl
