// Controls: the owner and the parent are separate (either may free the
// control first), bounds reach the widget with negative sizes made 0, the
// control's own Enabled switch leaves the widget usable, names reach Qt.
#include "platform/vcl/control.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tabulon::vcl {
namespace {

class Owner : public TComponent {
 public:
  using TComponent::TComponent;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TOwner"); }
};

TEST(ControlTest, OwnerAndParentFreeTheControlEitherWay) {
  {
    // The owner goes first: the control leaves its parent.
    auto owner = std::make_unique<Owner>(nullptr);
    QWidget parent;
    auto* control = new TCustomControl(owner.get(), QStringLiteral("TPanelX"));
    control->SetParent(&parent);
    ASSERT_EQ(parent.children().size(), 1);
    owner.reset();
    EXPECT_TRUE(parent.children().isEmpty());
  }
  {
    // The parent goes first: the control leaves its owner's list.
    Owner owner(nullptr);
    auto parent = std::make_unique<QWidget>();
    auto* control = new TCustomControl(&owner, QStringLiteral("TPanelX"));
    control->SetParent(parent.get());
    ASSERT_EQ(owner.ComponentCount(), 1);
    parent.reset();
    EXPECT_EQ(owner.ComponentCount(), 0);
  }
}

TEST(ControlTest, BoundsReachTheWidgetAndNegativeSizesBecomeZero) {
  struct Case {
    QRect set;
    QRect expected;
  };
  const Case cases[] = {
      {QRect(5, 7, 40, 20), QRect(5, 7, 40, 20)},
      {QRect(-3, -4, -10, 8), QRect(-3, -4, 0, 8)},
      {QRect(0, 0, 12, -1), QRect(0, 0, 12, 0)},
  };
  QWidget parent;
  TCustomControl control(nullptr, QStringLiteral("TPanelX"));
  control.SetParent(&parent);
  for (const Case& c : cases) {
    control.SetBounds(c.set.left(), c.set.top(), c.set.width(), c.set.height());
    EXPECT_EQ(control.BoundsRect(), c.expected);
    EXPECT_EQ(control.geometry(), c.expected);
  }
  control.SetTop(30);
  control.SetWidth(9);
  EXPECT_EQ(control.geometry(), QRect(0, 30, 9, 0));
}

TEST(ControlTest, ParentShowsTheControlUnlessItWasHidden) {
  QWidget parent;
  parent.show();
  TCustomControl shown(nullptr, QStringLiteral("TPanelX"));
  shown.SetParent(&parent);
  EXPECT_TRUE(shown.isVisible());

  TCustomControl hidden(nullptr, QStringLiteral("TPanelX"));
  hidden.hide();
  hidden.SetParent(&parent);
  EXPECT_FALSE(hidden.isVisible());

  shown.SetParent(nullptr);
  EXPECT_EQ(shown.Parent(), nullptr);
}

TEST(ControlTest, OwnEnabledSwitchNameAndOrder) {
  QWidget parent;
  TCustomControl a(nullptr, QStringLiteral("TQRLabel"));
  TCustomControl b(nullptr, QStringLiteral("TQRLabel"));
  a.SetParent(&parent);
  b.SetParent(&parent);
  EXPECT_EQ(a.ClassName(), "TQRLabel");

  a.SetEnabled(false);
  EXPECT_FALSE(a.Enabled());
  EXPECT_TRUE(a.isEnabled());  // still picked and moved in a designer

  a.SetName(QStringLiteral("Label1"));
  EXPECT_EQ(a.Name(), "Label1");
  EXPECT_EQ(a.objectName(), "Label1");

  a.BringToFront();
  EXPECT_EQ(parent.children().last(), &a);
  a.SendToBack();
  EXPECT_EQ(parent.children().first(), &a);
}

}  // namespace
}  // namespace tabulon::vcl
