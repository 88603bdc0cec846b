// The designer's mouse on an offscreen host form: the five-pixel step,
// handles for odd sizes and several elements, shift toggling, the rubber
// band (also scrolled), resizing by a handle, right clicks and zoom.
#include <gtest/gtest.h>

#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include "tests/reports/designer/designer_fixture.h"

namespace tabulon::reports {
namespace {

using testing::DesignerHost;

constexpr QPoint kAnchor(100, 50);  // inside Label1 (report 90,45 .. 131,62)

struct SnapCase {
  QPoint to;
  int left;
  int top;
};

TEST(DesignerMouseTest, MovingSnapsToFivePixelSteps) {
  const SnapCase cases[] = {
      {{107, 50}, 95, 5},    // 105 is the nearest step: 5 to the right
      {{102, 51}, 90, 5},    // rounds back onto the anchor: nothing moves
      {{100, 50}, 90, 5},    // exactly on the anchor
      {{98, 47}, 90, 0},     // 45 is nearest in Y: 5 up
      {{113, 58}, 105, 15},  // 115 and 60
      {{97, 47}, 85, 0},     // 95 and 45: a step back in both
  };
  for (const SnapCase& c : cases) {
    SCOPED_TRACE(QStringLiteral("to %1,%2").arg(c.to.x()).arg(c.to.y()).toStdString());
    DesignerHost host;
    host.Run([&] {
      host.Press(kAnchor);
      EXPECT_EQ(host.designer->GetFrameStyle(), TFrameStyle::fsMove);
      host.Move(c.to);
      host.Release(c.to);
    });
    EXPECT_EQ(host.label1->Left(), c.left);
    EXPECT_EQ(host.label1->Top(), c.top);
    EXPECT_EQ(host.label1->Width(), 41);
    EXPECT_EQ(host.designer->GetFrameStyle(), TFrameStyle::fsNone);
  }
}

TEST(DesignerMouseTest, SeveralStepsFollowTheAnchor) {
  DesignerHost host;
  host.Run([&] {
    host.Press(kAnchor);
    // 107 -> 105 (+5); 109 -> 110 (+5); 111 -> 110 (nothing).
    for (const QPoint to : {QPoint(107, 50), QPoint(109, 50), QPoint(111, 50)}) host.Move(to);
    host.Release(QPoint(111, 50));
  });
  EXPECT_EQ(host.label1->Left(), 100);
}

struct HandleCase {
  QRect bounds;                // band-local; the band is at report (0, 40)
  std::array<QPoint, 8> tops;  // rlTopLeft .. rlLeft, report coordinates
};

TEST(DesignerMouseTest, HandlesSitAroundOddAndEvenSizes) {
  const HandleCase cases[] = {
      {QRect(90, 5, 41, 17),
       {QPoint(88, 43), {108, 43}, {129, 43}, {129, 51}, {129, 60}, {108, 60}, {88, 60}, {88, 51}}},
      {QRect(10, 10, 40, 16), {QPoint(8, 48), {28, 48}, {48, 48}, {48, 56}, {48, 64}, {28, 64}, {8, 64}, {8, 56}}},
      {QRect(0, 0, 3, 1), {QPoint(-2, 38), {-1, 38}, {1, 38}, {1, 38}, {1, 39}, {-1, 39}, {-2, 39}, {-2, 38}}},
  };
  for (const HandleCase& c : cases) {
    DesignerHost host;
    host.label1->SetBounds(c.bounds.x(), c.bounds.y(), c.bounds.width(), c.bounds.height());
    host.designer->FSelectedList.Add(host.label1);
    const auto handles = host.designer->HandlesOf(host.label1);
    for (size_t i = 0; i < handles.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_NE(handles[i], nullptr);
      EXPECT_EQ(handles[i]->ID, static_cast<TRectLabType>(i));
      EXPECT_EQ(handles[i]->geometry(), QRect(c.tops[i], QSize(5, 5)));
      EXPECT_FALSE(handles[i]->isHidden());
      EXPECT_FALSE(handles[i]->Grey());
    }
  }
}

bool IsCorner(size_t id) {
  const auto type = static_cast<TRectLabType>(id);
  return type == TRectLabType::rlTopLeft || type == TRectLabType::rlTopRight || type == TRectLabType::rlBottomRight ||
         type == TRectLabType::rlBottomLeft;
}

TEST(DesignerMouseTest, SeveralSelectedShowGreyCornersOnly) {
  DesignerHost host;
  auto& list = host.designer->FSelectedList;
  list.Add(host.label1);
  list.Add(host.label2);
  for (auto* element :
       {static_cast<vcl::TCustomControl*>(host.label1), static_cast<vcl::TCustomControl*>(host.label2)}) {
    const auto handles = host.designer->HandlesOf(element);
    for (size_t i = 0; i < handles.size(); ++i) {
      SCOPED_TRACE(i);
      if (!IsCorner(i)) {
        EXPECT_TRUE(handles[i] == nullptr || handles[i]->isHidden());
        continue;
      }
      ASSERT_NE(handles[i], nullptr);
      EXPECT_FALSE(handles[i]->isHidden());
      EXPECT_TRUE(handles[i]->Grey());
    }
  }
  // Back to one: black, all eight; the other's handles are freed.
  QPointer<TRectLabel> gone = host.designer->HandlesOf(host.label2)[0];
  list.Remove(host.label2);
  EXPECT_EQ(gone, nullptr);
  for (TRectLabel* handle : host.designer->HandlesOf(host.label1)) {
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(handle->isHidden());
    EXPECT_FALSE(handle->Grey());
  }
}

TEST(DesignerMouseTest, FreedElementLeavesTheSelection) {
  DesignerHost host;
  host.designer->FSelectedList.Add(host.label1);
  host.designer->FSelectedList.Add(host.label2);
  delete host.label2;
  ASSERT_EQ(host.Selection().size(), 1u);
  EXPECT_EQ(host.Selection()[0], host.label1);
  EXPECT_FALSE(host.designer->HandlesOf(host.label1)[1]->isHidden());  // one again: all eight
}

TEST(DesignerMouseTest, ShiftClickTogglesAndPlainClickReplaces) {
  DesignerHost host;
  const QPoint on1 = kAnchor;
  const QPoint on2(210, 65);
  using Sel = std::vector<vcl::TCustomControl*>;
  host.Run([&] {
    host.Click(on1);
    EXPECT_EQ(host.Selection(), Sel{host.label1});
    host.Click(on2, Qt::ShiftModifier);
    EXPECT_EQ(host.Selection(), (Sel{host.label1, host.label2}));
    host.Click(on1, Qt::ShiftModifier);
    EXPECT_EQ(host.Selection(), Sel{host.label2});
    host.Click(on2, Qt::ShiftModifier);  // the only selected one
    EXPECT_TRUE(host.Selection().empty());
    host.Click(on1);
    host.Click(on2);
    EXPECT_EQ(host.Selection(), Sel{host.label2});
  });
}

TEST(DesignerMouseTest, CtrlDragSelectsTheLabelsNeverTheBand) {
  DesignerHost host;
  host.Run([&] {
    host.Click(QPoint(300, 150));  // the band alone
    EXPECT_EQ(host.Selection(), std::vector<vcl::TCustomControl*>{host.detail});
    host.Press(QPoint(95, 48), Qt::ControlModifier);  // on Label1, Ctrl held
    ASSERT_NE(host.designer->SelRegFrame, nullptr);
    host.Move(QPoint(205, 60));
    EXPECT_EQ(host.designer->SelRegFrame->BoundsRect(), QRect(QPoint(95, 48), QPoint(205, 60)));
    host.Release(QPoint(205, 60), Qt::ControlModifier);
  });
  EXPECT_EQ(host.Selection(), (std::vector<vcl::TCustomControl*>{host.label1, host.label2}));
  EXPECT_EQ(host.designer->SelRegFrame, nullptr);
}

TEST(DesignerMouseTest, RubberBandTouchingAnEdgeSelects) {
  DesignerHost host;
  host.Run([&] {
    // Label2 spans report x 200..230, y 60..75: a band ending at x 200
    // touches it, one ending at 199 does not.
    host.Drag(QPoint(150, 100), QPoint(199, 70), Qt::ControlModifier);
    EXPECT_TRUE(host.Selection().empty());
    host.Drag(QPoint(150, 100), QPoint(200, 70), Qt::ControlModifier);
    EXPECT_EQ(host.Selection(), std::vector<vcl::TCustomControl*>{host.label2});
  });
}

TEST(DesignerMouseTest, RubberBandAfterScrollingPicksWhatItCovers) {
  DesignerHost host;
  auto* lower = host.Add<report::TQRBand>(QStringLiteral("Summary1"), host.report);
  lower->SetBounds(0, 600, 600, 200);
  auto* far_label = host.Add<report::TQRLabel>(QStringLiteral("Label3"), lower);
  far_label->SetAutoSize(false);
  far_label->SetBounds(100, 50, 40, 20);  // report 100,650 .. 140,670
  host.Run([&] {
    auto* box = host.form->findChild<QScrollArea*>();
    ASSERT_NE(box, nullptr);
    box->verticalScrollBar()->setValue(560);
    ASSERT_GT(box->verticalScrollBar()->value(), 0);
    // In report coordinates the band covers Label3 only, wherever the
    // report is scrolled to.
    host.Drag(QPoint(90, 640), QPoint(150, 680), Qt::ControlModifier);
  });
  EXPECT_EQ(host.Selection(), std::vector<vcl::TCustomControl*>{far_label});
}

TEST(DesignerMouseTest, HandleDragResizesTheOnlySelection) {
  // Label1 at band-local (90, 5) 40 x 15: the handles' centres used here
  // lie on the five-pixel grid, so each step is exactly the drag.
  struct Case {
    TRectLabType id;
    QPoint by;
    QRect expected;  // band-local
  };
  const Case cases[] = {
      {TRectLabType::rlBottomRight, {10, 5}, QRect(90, 5, 50, 20)},
      {TRectLabType::rlLeft, {-10, 5}, QRect(80, 5, 50, 15)},
      {TRectLabType::rlTop, {10, -5}, QRect(90, 0, 40, 20)},
      {TRectLabType::rlTopRight, {-5, 5}, QRect(90, 10, 35, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.id));
    DesignerHost host;
    host.label1->SetBounds(90, 5, 40, 15);
    host.Run([&] {
      host.Click(kAnchor);
      TRectLabel* handle = host.designer->HandlesOf(host.label1)[static_cast<size_t>(c.id)];
      ASSERT_NE(handle, nullptr);
      const QPoint start = handle->geometry().topLeft() + QPoint(2, 2);
      host.Press(start);
      EXPECT_EQ(host.designer->GetFrameStyle(), TFrameStyle::fsSize);
      host.Move(start + c.by);
      host.Release(start + c.by);
    });
    EXPECT_EQ(host.label1->BoundsRect(), c.expected);
  }
}

TEST(DesignerMouseTest, RightClickReturnsToNoFrameAndPopsUp) {
  DesignerHost host;
  host.Run([&] {
    host.Press(kAnchor);
    ASSERT_EQ(host.designer->GetFrameStyle(), TFrameStyle::fsMove);
    host.Click(kAnchor, {}, Qt::RightButton);
    EXPECT_EQ(host.designer->GetFrameStyle(), TFrameStyle::fsNone);
    EXPECT_EQ(host.Selection(), std::vector<vcl::TCustomControl*>{host.label1});
    ASSERT_NE(host.editor->ThPopupMenu, nullptr);
    EXPECT_TRUE(host.editor->ThPopupMenu->isVisible());
    host.editor->ThPopupMenu->hide();
    // A right click on the bare report clears the selection.
    host.Click(QPoint(700, 900), {}, Qt::RightButton);
    EXPECT_TRUE(host.Selection().empty());
    host.editor->ThPopupMenu->hide();
    host.Release(QPoint(700, 900));  // the left button held since the first press
  });
}

TEST(DesignerMouseTest, ZoomedMovesGiveUnzoomedBounds) {
  DesignerHost host;
  host.report->SetZoom(200);  // Label1 at report 180,90 .. 262,124
  host.Run([&] {
    host.Press(QPoint(200, 100));
    host.Move(QPoint(210, 110));
    host.Release(QPoint(210, 110));
  });
  EXPECT_EQ(host.label1->BoundsRect(), QRect(95, 10, 41, 17));
}

}  // namespace
}  // namespace tabulon::reports
