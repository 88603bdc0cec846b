// The designer's opening and commands on an offscreen host form: the loop
// and when it ends, the caption, hints and status texts, placing new
// elements, deleting them, the popup menu and switching elements off.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QStatusBar>

#include <QListWidget>
#include <QScrollArea>

#include "platform/db/client_data_set.h"
#include "platform/vcl/menus.h"
#include "reports/designer/qr_edit_panel_form.h"
#include "reports/editor/forms/edit_report_properties_form.h"
#include "reports/editor/forms/see_all_form.h"
#include "services/gui/modal_form.h"
#include "services/gui/show_hint.h"
#include "tests/reports/designer/designer_fixture.h"
#include "tests/support/qt/screenshots.h"

namespace tabulon::reports {
namespace {

using testing::DesignerHost;
using Sel = std::vector<vcl::TCustomControl*>;

// Drives the report designer as a user would, through a DesignerHost holding a report with a
// detail band and two labels. Most tests pass a callback to host.Run, which calls it while the
// editing loop is active; mouse helpers then press, move and click at report coordinates, and the
// checks read the selection, frame style, cursor and waiting element. Others call the designer's
// hooks or dialogs without the loop. The waiting element in the editor's FAppendObj and the
// designer's frame style link the placing, moving and deleting tests.
TEST(DesignerEditTest, LoopRunsUntilEditingEndsOrTheFormHides) {
  {
    DesignerHost host;
    bool was_editing = false;
    bool was_shown = false;
    // The flags are taken inside the callback because editing has already ended when Run returns.
    host.Run([&] {
      was_editing = host.editor->IsEditing;
      was_shown = host.form->isVisible();
    });
    EXPECT_TRUE(was_editing);
    EXPECT_TRUE(was_shown);
    EXPECT_FALSE(host.editor->IsEditing);
  }
  {
    DesignerHost host;
    // Edit blocks, so the hiding must be queued beforehand; the zero timer fires once the loop
    // handles events.
    QTimer::singleShot(0, [&] { host.form->hide(); });
    host.designer->Edit();  // returns once the form is hidden
    EXPECT_FALSE(host.form->isVisible());
  }
  {
    // Freeing the host form frees the editor and the designer inside the
    // loop; the loop ends without touching them.
    DesignerHost host;
    QTimer::singleShot(0, [&] { host.form.reset(); });
    host.designer->Edit();
    // The designer went with the form, so its pointer must not be used from here on; only the
    // host's own form pointer is looked at.
    EXPECT_EQ(host.form, nullptr);
  }
}

// A designer closed in the middle of a drag leaves no frame, rubber band
// or cursor behind, and the next Edit on the same editor starts afresh.
TEST(DesignerEditTest, ClosingMidDragResetsForTheNextEdit) {
  struct Case {
    const char* name;
    Qt::KeyboardModifiers mods;  // Ctrl starts a rubber band
  };
  for (const Case& c : {Case{"move", {}}, Case{"rubber band", Qt::ControlModifier}}) {
    SCOPED_TRACE(c.name);
    DesignerHost host;
    host.Run([&] {
      // There is no matching release: Run ends while the button is still down, which leaves the
      // drag half done.
      host.Press(QPoint(100, 50), c.mods);
      host.Move(QPoint(120, 70));
    });
    EXPECT_EQ(host.designer->GetFrameStyle(), TFrameStyle::fsNone);
    EXPECT_EQ(host.designer->SelRegFrame, nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The pointer had moved by (20, 20), but an unfinished move is dropped, so the label keeps its
    // first place.
    EXPECT_EQ(host.label1->BoundsRect(), QRect(90, 5, 41, 17));
    host.Run([&] {
      EXPECT_TRUE(host.editor->IsEditing);
      host.Drag(QPoint(205, 65), QPoint(215, 65));  // Label2 by two steps
    });
    // Only Label2 is selected, so nothing of the selection from the broken-off drag has leaked
    // into this edit.
    EXPECT_EQ(host.Selection(), Sel{host.label2});
    EXPECT_EQ(host.label2->Left(), 210);
    EXPECT_EQ(host.label1->BoundsRect(), QRect(90, 5, 41, 17));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
}

TEST(DesignerEditTest, OpeningSetsCaptionStatusBarPopupAndHooks) {
  DesignerHost host;
  auto* orders = new db::TClientDataSet(host.form.get());
  orders->SetName(QStringLiteral("Orders"));
  auto* extra = new db::TClientDataSet(host.form.get());
  extra->SetName(QStringLiteral("Extra"));
  host.report->SetDataSet(orders);
  host.form->setWindowTitle(QStringLiteral("Счёт"));
  int previous_close = 0;
  // The handler is a function plus a data pointer. The counter's address serves as a mark by which
  // the stored handler is recognised further down.
  host.form->OnClose = {[&](vcl::TComponent*, vcl::TCloseAction&) { ++previous_close; }, &previous_close};
  host.Run([&] {
    // The caption lists the data sets found on the form, not just the one the report uses: Extra
    // is there too.
    EXPECT_EQ(host.form->windowTitle(), QStringLiteral("Счёт :Таблица: Orders,Extra"));
    ASSERT_NE(host.designer->thStatusBar, nullptr);
    EXPECT_EQ(host.designer->thStatusBar->parentWidget(), host.form.get());
    EXPECT_TRUE(host.designer->thStatusBar->isVisible());
    EXPECT_EQ(host.form->WindowState(), vcl::TWindowState::wsMaximized);
    // The scroll box fills the form above the status bar.
    auto* box = host.form->findChild<QScrollArea*>();
    ASSERT_NE(box, nullptr);
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so the next widget
    // starts one further down.
    EXPECT_EQ(box->geometry().bottom() + 1, host.designer->thStatusBar->geometry().top());
    EXPECT_EQ(box->width(), host.form->width());
  });
  // The host's close goes to the tool window, which keeps the previous one.
  TQREditPanelForm* panel = host.designer->Panel();
  ASSERT_NE(panel, nullptr);
  // This is checked after Run has returned: the tool window still holds the close event once
  // editing is over.
  EXPECT_EQ(host.form->OnClose.Data, panel);
  EXPECT_EQ(panel->FOldOnClose.Data, &previous_close);
  auto* popup = qobject_cast<vcl::TPopupMenu*>(host.editor->ThPopupMenu.data());
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->Name(), QStringLiteral("POPUPREPORT_ZK"));
  // The form owns the menu, so the menu's life is tied to the form and not to one editing session.
  EXPECT_EQ(popup->Owner(), host.form.get());
  const QList<QAction*> items = popup->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text(), QStringLiteral("Активен"));
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_EQ(items[2]->text(), QStringLiteral("Удалить"));
  EXPECT_EQ(items[2]->shortcut(), QKeySequence(Qt::Key_Delete));
}

TEST(DesignerEditTest, HintsNameTheKindAndTheElement) {
  DesignerHost host;
  auto* group = host.Add<report::TQRGroup>(QStringLiteral("Group1"), host.report);
  auto* shape_ah = host.Add<report::TQRShapeAH>(QStringLiteral("ShapeAH1"), host.detail);
  auto* memo = host.Add<report::TQRMemo>(QStringLiteral("Memo1"), host.detail);
  // The three elements were added after the host was built, so they have to be hooked before they
  // carry a hint.
  host.designer->SetEvents(nullptr);
  host.designer->SetEvents(nullptr);  // hooking again adds nothing
  const std::pair<QWidget*, const char*> cases[] = {
      {host.label1, "Текст : Label1"},
      {host.detail, "Панель для вывода : Detail1"},
      {group, "Панель для группировки : Group1"},
      {shape_ah, "Вертикальная линия снизу доверху : ShapeAH1"},
      {memo, "Текст, загр. из файла : Memo1"},
  };
  for (const auto& [widget, hint] : cases) EXPECT_EQ(widget->toolTip(), QString::fromUtf8(hint));
  // The tooltip itself never shows.
  QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), host.label1->mapToGlobal(QPoint(1, 1)));
  EXPECT_TRUE(QApplication::sendEvent(host.label1, &tip));
}

TEST(DesignerEditTest, HookingLinksAGroupFooterBand) {
  DesignerHost host;
  auto* group = host.Add<report::TQRGroup>(QStringLiteral("Group1"), host.report);
  auto* footer = host.Add<report::TQRBand>(QStringLiteral("Footer1"), host.report);
  // The band type alone does not link the two; the group has no footer until the hooking pass
  // below.
  footer->SetBandType(report::TQRBandType::rbGroupFooter);
  ASSERT_EQ(group->FooterBand(), nullptr);
  host.designer->SetEvents(nullptr);
  EXPECT_EQ(group->FooterBand(), footer);
  footer->SetBandType(report::TQRBandType::rbSummary);
  // Hooking works the link out anew: the band is no longer a group footer, so the old link is
  // cleared and not merely left alone.
  host.designer->SetEvents(nullptr);
  EXPECT_EQ(group->FooterBand(), nullptr);
}

TEST(DesignerEditTest, WaitingElementShowsWhereItCanGo) {
  DesignerHost host;
  host.Run([&] {
    // The new label now waits in the editor's FAppendObj, and until it is placed the cursor tells
    // whether the spot under it will do.
    host.designer->CreateNewAPPENDOBJ(QStringLiteral("TQRLabel"));
    const std::pair<QPoint, Qt::CursorShape> cases[] = {
        {{300, 150}, Qt::CrossCursor},      // a band
        {{100, 50}, Qt::CrossCursor},       // an element
        {{700, 900}, Qt::ForbiddenCursor},  // the bare report
    };
    for (const auto& [at, shape] : cases) {
      host.Hover(at);
      ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
      EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), shape);
    }
    host.Click(QPoint(300, 150));
    // Placing without Shift goes straight into moving, which has a cursor of its own. The override
    // cursor belongs to the whole application, so one left behind would reach the following tests.
    host.designer->SetFrameStyle(TFrameStyle::fsNone);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  });
}

TEST(DesignerEditTest, StatusBarShowsPositionZoomAndControl) {
  struct Case {
    QPoint at;
    const char* first;
    const char* third;
  };
  // The first text is the pointer's place on the report, the third the element's hint and its
  // position within its parent. For Label1 at 90:5 in a band at 0:40, the point 100:50 lies 10
  // right of and 5 below the label's corner. Over the bare report the third text is empty.
  const Case cases[] = {
      {{100, 50}, "100:50", "  Текст : Label1 : 90:5"},
      {{300, 150}, "300:150", "  Панель для вывода : Detail1 : 0:40"},
      {{700, 900}, "700:900", ""},
  };
  DesignerHost host;
  host.Run([&] {
    for (const Case& c : cases) {
      host.Hover(c.at);
      EXPECT_EQ(host.designer->StatusText(0), QString::fromUtf8(c.first));
      EXPECT_EQ(host.designer->StatusText(1), QStringLiteral("  100%"));
      EXPECT_EQ(host.designer->StatusText(2), QString::fromUtf8(c.third));
    }
  });
}

TEST(DesignerEditTest, PlacingWithShiftKeepsPlacingAndWithoutStartsMoving) {
  DesignerHost host;
  host.Run([&] {
    host.designer->CreateNewAPPENDOBJ(QStringLiteral("TQRLabel"));
    ASSERT_NE(host.editor->FAppendObj, nullptr);
    EXPECT_EQ(host.editor->FAppendObj->Name(), QStringLiteral("New_TQRLabel1"));
    host.Click(QPoint(300, 150), Qt::ShiftModifier);
    auto* first = dynamic_cast<report::TQRLabel*>(host.form->FindComponent(QStringLiteral("New_TQRLabel1")));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Parent(), host.detail);
    EXPECT_EQ(first->Left(), 300);
    // The click is in report coordinates and the band starts at 40, so the top within the band is
    // 150 - 40 = 110. The left stays 300, as the band starts at 0.
    EXPECT_EQ(first->Top(), 110);
    // With Shift the placed label is not selected; the next one is already waiting under the next
    // free number.
    EXPECT_TRUE(host.Selection().empty());
    ASSERT_NE(host.editor->FAppendObj, nullptr);
    EXPECT_EQ(host.editor->FAppendObj->Name(), QStringLiteral("New_TQRLabel2"));

    // A plain press places the label and begins moving it in the same gesture, so the release has
    // to follow to finish the move.
    host.Press(QPoint(400, 200));
    auto* second = host.form->FindComponent(QStringLiteral("New_TQRLabel2"));
    EXPECT_EQ(host.editor->FAppendObj, nullptr);
    EXPECT_EQ(host.Selection(), Sel{dynamic_cast<vcl::TCustomControl*>(second)});
    EXPECT_EQ(host.designer->GetFrameStyle(), TFrameStyle::fsMove);
    host.Release(QPoint(400, 200));
    // Placed elements are hooked: a click selects them.
    host.Click(QPoint(302, 152));
    EXPECT_EQ(host.Selection(), Sel{first});
  });
}

TEST(DesignerEditTest, WaitingElementIsFreedByRightClickOrAClickOffTheBands) {
  DesignerHost host;
  host.Run([&] {
    host.designer->CreateNewAPPENDOBJ(QStringLiteral("TQRMemo"));
    auto* memo = dynamic_cast<report::TQRMemo*>(host.editor->FAppendObj);
    ASSERT_NE(memo, nullptr);
    EXPECT_FALSE(memo->AutoSize());
    EXPECT_EQ(memo->BoundsRect().size(), QSize(100, 100));
    host.Click(QPoint(300, 150), {}, Qt::RightButton);
    // The right click also opens the popup menu, which would otherwise stay open over the next
    // click.
    host.editor->ThPopupMenu->hide();
    EXPECT_EQ(host.editor->FAppendObj, nullptr);
    EXPECT_EQ(host.form->FindComponent(QStringLiteral("New_TQRMemo1")), nullptr);

    host.designer->CreateNewAPPENDOBJ(QStringLiteral("TQRLabel"));
    // The click does two things: it drops the waiting label, which cannot go onto another element,
    // and then selects Label1 like any other click.
    host.Click(QPoint(100, 50));  // on Label1: no band
    EXPECT_EQ(host.editor->FAppendObj, nullptr);
    EXPECT_EQ(host.form->FindComponent(QStringLiteral("New_TQRLabel1")), nullptr);
    EXPECT_EQ(host.Selection(), Sel{host.label1});
  });
}

// A new band is placed on the report at once and waits for no click: a
// click on it afterwards selects it like any band, and nothing is freed.
TEST(DesignerEditTest, NewBandGoesOntoTheReportAndPlacingEnds) {
  struct Case {
    const char* class_name;
    report::TQRBandType type;
    Qt::MouseButton button;
  };
  const Case cases[] = {
      {"TQRBand", report::TQRBandType::rbSummary, Qt::LeftButton},
      {"TQRBand", report::TQRBandType::rbSummary, Qt::RightButton},
      {"TQRGroup", report::TQRBandType::rbGroupHeader, Qt::LeftButton},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.class_name) + (c.button == Qt::LeftButton ? " left" : " right"));
    DesignerHost host;
    host.Run([&] {
      host.designer->CreateNewAPPENDOBJ(QString::fromLatin1(c.class_name));
      EXPECT_EQ(host.editor->FAppendObj, nullptr);
      EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
      // The QPointer turns null if the band is destroyed, so the check after the click can find a
      // freed band without touching dead memory.
      QPointer<report::TQRCustomBand> band = dynamic_cast<report::TQRCustomBand*>(
          host.form->FindComponent(QStringLiteral("New_") + QString::fromLatin1(c.class_name) + QStringLiteral("1")));
      ASSERT_NE(band, nullptr);
      EXPECT_EQ(band->Parent(), host.report);
      EXPECT_EQ(band->BandType(), c.type);
      // A known place puts the click at (50, 320) inside the band: 50 of 600 across and 20 of 50
      // down.
      band->SetBounds(0, 300, 600, 50);
      host.Click(QPoint(50, 320), {}, c.button);
      // The menu may not exist after a left click, hence the test for null.
      if (host.editor->ThPopupMenu != nullptr) host.editor->ThPopupMenu->hide();
      ASSERT_NE(band, nullptr);
      EXPECT_EQ(host.Selection(), Sel{band.data()});
      host.designer->FSelectedList.Clear();
    });
  }
}

TEST(DesignerEditTest, DeletingFreesOnlyNewElementsAndNamesComeBack) {
  DesignerHost host;
  host.Run([&] {
    host.designer->CreateNewAPPENDOBJ(QStringLiteral("TQRLabel"));
    host.Click(QPoint(300, 150));
    auto* placed = host.form->FindComponent(QStringLiteral("New_TQRLabel1"));
    ASSERT_NE(placed, nullptr);
    // Guards one of the label's selection handles, to show that the handles are destroyed together
    // with their element.
    QPointer<TRectLabel> handle = host.designer->HandlesOf(dynamic_cast<vcl::TCustomControl*>(placed))[0];
    ASSERT_NE(handle, nullptr);
    // The selection now mixes a placed label with one of the report's own, the case in which
    // deleting must tell them apart.
    host.designer->FSelectedList.Add(host.label1);

    // The menu items take their state from the selection when the menu pops up, so this call must
    // come before each look at isEnabled or isChecked.
    host.designer->PopupMenuPopup();
    EXPECT_FALSE(host.designer->DeleteItem()->isEnabled());  // Label1 is the report's own
    // Called directly, the handler runs although its item is disabled. It frees the new label and
    // leaves Label1 both in place and selected.
    host.designer->OnDeleteItemClick();
    EXPECT_EQ(host.form->FindComponent(QStringLiteral("New_TQRLabel1")), nullptr);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(host.Selection(), Sel{host.label1});
    EXPECT_NE(host.form->FindComponent(QStringLiteral("Label1")), nullptr);

    host.designer->CreateNewAPPENDOBJ(QStringLiteral("TQRLabel"));
    // The deleted label gave its name back, so numbering starts at 1 again and does not go on to
    // 2.
    EXPECT_EQ(host.editor->FAppendObj->Name(), QStringLiteral("New_TQRLabel1"));
    host.Click(QPoint(400, 150));
    host.designer->PopupMenuPopup();
    EXPECT_TRUE(host.designer->DeleteItem()->isEnabled());
    // A disabled QAction ignores trigger(), so this works only because the item was enabled by the
    // popup call above.
    host.designer->DeleteItem()->trigger();
    EXPECT_TRUE(host.Selection().empty());
    EXPECT_EQ(host.form->FindComponent(QStringLiteral("New_TQRLabel1")), nullptr);
    host.designer->PopupMenuPopup();
    EXPECT_FALSE(host.designer->DeleteItem()->isEnabled());  // nothing selected
  });
}

TEST(DesignerEditTest, ActiveItemSwitchesTheSelectionAndItsMarkers) {
  DesignerHost host;
  host.Run([&] {
    host.Click(QPoint(100, 50));
    host.Click(QPoint(210, 65), Qt::ShiftModifier);
    host.designer->PopupMenuPopup();
    EXPECT_TRUE(host.designer->ActiveItem()->isChecked());
    // Triggering flips the checked item, and the new state goes to both selected labels, not just
    // the one clicked last.
    host.designer->ActiveItem()->trigger();
    for (auto* label : {host.label1, host.label2}) {
      EXPECT_FALSE(label->Enabled());
      ASSERT_NE(EnabledMarkerOf(label), nullptr);
      EXPECT_FALSE(EnabledMarkerOf(label)->isHidden());
      EXPECT_EQ(EnabledMarkerOf(label)->geometry(), QRect(5, 5, 5, 5));
    }
    host.designer->PopupMenuPopup();
    EXPECT_FALSE(host.designer->ActiveItem()->isChecked());
    host.designer->ActiveItem()->trigger();
    EXPECT_TRUE(host.label1->Enabled());
    // Switching the label on again hides its marker but does not destroy it, so the lookup still
    // finds it.
    EXPECT_TRUE(EnabledMarkerOf(host.label1)->isHidden());
  });
}

TEST(DesignerEditTest, ElementListChoiceBecomesTheMovingSelection) {
  DesignerHost host;
  // The responder acts in place of the user when the modal form opens, so it has to exist before
  // the list is asked for; otherwise the call would wait for input.
  services::ScopedModalFormResponder responder([](vcl::TForm& form) {
    // The cast to a reference throws if some other form opens, so a wrong dialog cannot pass
    // unnoticed.
    auto& list = dynamic_cast<TSeeAllForm&>(form);
    for (int row = 1; row < list.Spis->count(); ++row) {
      if (list.Spis->item(row)->text().startsWith(QStringLiteral("Label2"))) list.Spis->setCurrentRow(row);
    }
    list.BitBtnOkClick();
  });
  host.Run([&] {
    host.Click(QPoint(100, 50));
    host.designer->ShowElementList();
    EXPECT_EQ(host.Selection(), Sel{host.label2});
    EXPECT_EQ(host.designer->GetFrameStyle(), TFrameStyle::fsMove);
    // The choice starts a move with no button pressed, so no release will end it; the test ends it
    // by hand.
    host.designer->SetFrameStyle(TFrameStyle::fsNone);
  });
}

TEST(DesignerEditTest, ReportPropertiesAreKeptInEdFWhileShown) {
  DesignerHost host;
  bool seen = false;
  services::ScopedModalFormResponder responder([&](vcl::TForm& form) {
    auto* properties = dynamic_cast<TEditReportPropertiesForm*>(&form);
    // A failed ASSERT leaves only this lambda, not the test. The flag then stays false, and the
    // check after the call reports it.
    ASSERT_NE(properties, nullptr);
    // Compared while the form is open, because EdF is null again by the time ShowReportProperties
    // returns.
    seen = host.designer->EdF == properties;
    EXPECT_EQ(properties->ThRepEdit, host.editor);
    EXPECT_TRUE(properties->OnStored && properties->OnDefault);
  });
  host.designer->ShowReportProperties();
  EXPECT_TRUE(seen);
  EXPECT_EQ(host.designer->EdF, nullptr);
}

TEST(DesignerEditTest, ScreenshotWithASelection) {
  DesignerHost host;
  host.label1->SetCaption(QStringLiteral("Сумма"));
  host.label2->SetCaption(QStringLiteral("Итог"));
  QImage shot;
  host.Run([&] {
    host.Click(QPoint(100, 50));
    host.Click(QPoint(210, 65), Qt::ShiftModifier);
    // Wide enough for the tool bars' first arrangement.
    host.form->showNormal();
    host.form->resize(1040, 560);
    // Lets the events queued by the new size be handled, so the grab shows the form after its
    // layout has settled.
    QCoreApplication::processEvents();
    shot = host.form->grab().toImage();
  });
  // The image is still null if the callback never reached the grab.
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(testing::ScreenshotPath("designer_selection.png")));
}

}  // namespace
}  // namespace tabulon::reports
