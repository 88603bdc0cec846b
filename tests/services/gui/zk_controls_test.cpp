// Control helpers: subtrees disabled and put back by their own flags,
// controls and components found by class, name, tag and position, the MDI
// questions about the main form, control-bar layouts in Controlbars.ini and
// the mouse handlers that drag a control.
#include "services/gui/zk_controls.h"
#include "tests/support/qt/qt_print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/ini_file.h"
#include "platform/vcl/application.h"
#include "platform/vcl/control_bar.h"
#include "platform/vcl/form.h"
#include "services/core/app_data_folder.h"
#include "services/gui/work_area.h"

namespace tabulon::services {
namespace {

using vcl::ClassOf;
using vcl::TForm;
using vcl::TFormStyle;
using vcl::TWindowState;

// A control that is a component, so it has a name and a tag.
class TestControl : public QWidget, public vcl::TComponent {
 public:
  // The widget parent and the component owner are separate links. The control searches and the
  // enable walk follow widget parents, while the component search follows the owner, so a test can
  // build either tree without the other.
  TestControl(QWidget* parent, const QString& name, intptr_t tag = 0, vcl::TComponent* owner = nullptr)
      : QWidget(parent), TComponent(owner) {
    SetName(name);
    SetTag(tag);
  }
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TTestControl"); }
  // Leads from the TComponent side of this object to its QObject side, which is a different base
  // of the same class.
  QObject* AsObject() override { return this; }
};

// TestEdit and TestPanel add nothing but a C++ type of their own. ClassName() is the same for
// both, so the class lists in these tests can tell them apart only by type.
class TestEdit : public TestControl {
 public:
  using TestControl::TestControl;
};

class TestPanel : public TestControl {
 public:
  using TestControl::TestControl;
};

// Qt sets WA_ForceDisabled when a widget itself is disabled by setEnabled(false). isEnabled() is
// also false under a disabled ancestor, so it cannot show the widget's own flag.
bool OwnEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

// ---- SetChildControlsEnabled

// root
//   panel_a (enabled)     -> a_on (enabled), a_off (disabled)
//   panel_b (disabled)    -> b_on (own flag enabled), b_off (disabled)
//   edit_c (enabled)
struct Tree {
  // Held by value and declared first: the initialisers below need its address, and as their Qt
  // ancestor it deletes the controls made with new. Each panel must likewise stay above the edits
  // created in it.
  QWidget root;
  TestPanel* panel_a = new TestPanel(&root, "PanelA");
  TestEdit* a_on = new TestEdit(panel_a, "AOn");
  TestEdit* a_off = new TestEdit(panel_a, "AOff");
  TestPanel* panel_b = new TestPanel(&root, "PanelB");
  TestEdit* b_on = new TestEdit(panel_b, "BOn");
  TestEdit* b_off = new TestEdit(panel_b, "BOff");
  TestEdit* edit_c = new TestEdit(&root, "EditC");

  // Leaves the own flags at {1, 1, 0, 0, 1, 0, 1} in the order of All(). b_on keeps its own flag
  // set and is disabled only through panel_b.
  Tree() {
    a_off->setEnabled(false);
    b_off->setEnabled(false);
    panel_b->setEnabled(false);
  }
  // Parents come before their children here. The expected vectors in the tests are compared by
  // position, so a change of this order has to be made in them too.
  [[nodiscard]] std::vector<QWidget*> All() const { return {panel_a, a_on, a_off, panel_b, b_on, b_off, edit_c}; }
  [[nodiscard]] std::vector<bool> OwnFlags() const {
    std::vector<bool> flags;
    for (const QWidget* w : All()) flags.push_back(OwnEnabled(w));
    return flags;
  }
};

// Names only the base class, yet the tests expect edits and panels to match it, so a class in the
// list also covers its descendants.
const vcl::TClassList kAnyControl = {ClassOf<TestControl>()};

TEST(SetChildControlsEnabled, SaveAndRestoreKeepEachControlsOwnFlagUnderADisabledBranch) {
  Tree tree;
  ASSERT_FALSE(tree.b_on->isEnabled()) << "the disabled panel disables its child";
  const std::vector<bool> before = tree.OwnFlags();

  SetChildControlsEnabled(&tree.root, kSaveAndDisable, kAnyControl, true);
  for (const QWidget* w : tree.All()) EXPECT_FALSE(OwnEnabled(w)) << vcl::ComponentName(w).toStdString();
  // The parent is disabled before its children are stored; the stored flag
  // is still each child's own one.
  const std::vector<std::pair<QWidget*, intptr_t>> stored = {{tree.panel_a, 1}, {tree.a_on, 1}, {tree.a_off, 0},
                                                             {tree.panel_b, 0}, {tree.b_on, 1}, {tree.b_off, 0},
                                                             {tree.edit_c, 1}};
  for (const auto& [control, tag] : stored) {
    // The saved state travels with the control as an attached object whose Tag is 1 for enabled
    // and 0 for disabled, so no separate list has to be kept between save and restore.
    const TOldEnabledFlag* flag = TOldEnabledFlag::Of(control);
    ASSERT_NE(flag, nullptr) << vcl::ComponentName(control).toStdString();
    EXPECT_EQ(flag->Tag, tag) << vcl::ComponentName(control).toStdString();
  }

  SetChildControlsEnabled(&tree.root, kRestoreSaved, kAnyControl, true);
  EXPECT_EQ(tree.OwnFlags(), before);
  EXPECT_TRUE(tree.a_on->isEnabled());
  EXPECT_FALSE(tree.b_on->isEnabled()) << "still under the disabled panel";
  // Enabling the panel alone brings b_on back, because the restore had already given it its own
  // flag 1. Had the effective state been saved instead, b_on would stay disabled here.
  tree.panel_b->setEnabled(true);
  EXPECT_TRUE(tree.b_on->isEnabled());
}

// The second save runs when every control is already disabled, so it replaces each stored 1 with 0
// and the restore then leaves the whole tree disabled. A caller that needs the first state back
// must restore before saving again.
TEST(SetChildControlsEnabled, TwoSavesOverwriteTheStoredState) {
  Tree tree;
  SetChildControlsEnabled(&tree.root, kSaveAndDisable, kAnyControl, true);
  SetChildControlsEnabled(&tree.root, kSaveAndDisable, kAnyControl, true);
  int flags = 0;
  // The children of panel_a include its two edits as well as the flag object. The cast counts only
  // the flag, which shows that it is a QObject child of its control.
  for (const QObject* child : tree.panel_a->children()) flags += dynamic_cast<const TOldEnabledFlag*>(child) ? 1 : 0;
  EXPECT_EQ(flags, 1) << "an existing flag is reused";
  SetChildControlsEnabled(&tree.root, kRestoreSaved, kAnyControl, true);
  for (const QWidget* w : tree.All()) EXPECT_FALSE(OwnEnabled(w)) << vcl::ComponentName(w).toStdString();
}

TEST(SetChildControlsEnabled, SelectionByClassExclusionAndDepth) {
  struct Case {
    const char* what;
    uint8_t mode;
    vcl::TClassList classes;
    bool recursive;
    vcl::TClassList exclude_classes;
    bool exclude_panel_a;
    std::vector<bool> own;  // panel_a, a_on, a_off, panel_b, b_on, b_off, edit_c
  };
  // Every row starts from {1, 1, 0, 0, 1, 0, 1}. Enabling the top level only turns panel_b to 1
  // and leaves a_off and b_off at 0. With TestEdit as the only class, the panels do not match and
  // are not entered, so a_off stays 0 even in a deep walk. Excluding TestPanel stops the walk in
  // the same way: only edit_c drops to 0. Excluding the control panel_a keeps its first three
  // values while the rest is disabled.
  const Case cases[] = {
      {"disable all, deep", kDisable, kAnyControl, true, {}, false, {0, 0, 0, 0, 0, 0, 0}},
      {"enable all, deep", kEnable, kAnyControl, true, {}, false, {1, 1, 1, 1, 1, 1, 1}},
      {"enable top level only", kEnable, kAnyControl, false, {}, false, {1, 1, 0, 1, 1, 0, 1}},
      {"panels are skipped with their subtrees",
       kEnable,
       {ClassOf<TestEdit>()},
       true,
       {},
       false,
       {1, 1, 0, 0, 1, 0, 1}},
      {"excluded class", kDisable, kAnyControl, true, {ClassOf<TestPanel>()}, false, {1, 1, 0, 0, 1, 0, 0}},
      {"excluded control keeps its subtree", kDisable, kAnyControl, true, {}, true, {1, 1, 0, 0, 0, 0, 0}},
      {"restore without stored flags does nothing", kRestoreSaved, kAnyControl, true, {}, false, {1, 1, 0, 0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    // Each case changes the flags, so it gets a fresh tree. That is also why the table holds only
    // a bool for the excluded control: panel_a has no address until this point.
    Tree tree;
    const ControlList exclude = c.exclude_panel_a ? ControlList{tree.panel_a} : ControlList{};
    SetChildControlsEnabled(&tree.root, c.mode, c.classes, c.recursive, c.exclude_classes, exclude);
    const std::vector<bool> expected(c.own.begin(), c.own.end());
    EXPECT_EQ(tree.OwnFlags(), expected) << c.what;
  }
}

// ---- FindControlByClass and FindComponentByClass

TEST(FindControlByClass, ClassNameTagAfterAndDepth) {
  // Depth first, the children run First, Panel, Inner, FIRST, Last, Window. Two names differ only
  // in case and three controls share tag 7, so name, tag and depth each decide some of the rows.
  QWidget root;
  auto* first = new TestEdit(&root, "First", 0);
  auto* panel = new TestPanel(&root, "Panel", 7);
  auto* inner = new TestEdit(panel, "Inner", 7);
  auto* inner_first = new TestEdit(panel, "FIRST", 0);
  auto* last = new TestEdit(&root, "Last", 7);
  auto* window = new TestEdit(&root, "Window", 0);
  // The widget stays in root's list of children after this call, so a search over that list has to
  // leave windows out explicitly.
  window->setWindowFlag(Qt::Window);  // a window parented to root is no control of it

  const vcl::TClassList edits = {ClassOf<TestEdit>()};
  const vcl::TClassList panels = {ClassOf<TestPanel>()};
  struct Case {
    const char* what;
    vcl::TClassList classes;
    intptr_t tag;
    QString name;
    QWidget* after;
    bool recursive;
    QWidget* expected;
  };
  // Unlike the enable walk, a deep search enters containers that do not match: after First it
  // passes through Panel, which is no edit, and finds Inner. An empty name matches any name, but
  // tag 0 is a real filter that only kAnyTag lifts. The control given as the starting point marks
  // a position and need not match itself: searching for tag 0 after Inner, whose tag is 7, gives
  // FIRST. All conditions must hold on one control, so tag 7 with the name "first" finds nothing.
  const Case cases[] = {
      {"first match", edits, kAnyTag, "", nullptr, false, first},
      {"next at the top level", edits, kAnyTag, "", first, false, last},
      {"next depth first", edits, kAnyTag, "", first, true, inner},
      {"after the last match", edits, kAnyTag, "", last, true, nullptr},
      {"tag 0 only", edits, 0, "", first, true, inner_first},
      {"tag 0 skips tagged ones at the top", edits, 0, "", first, false, nullptr},
      {"tag 7 deep", edits, 7, "", nullptr, true, inner},
      {"name without case", edits, kAnyTag, "last", nullptr, true, last},
      {"same name further down", edits, kAnyTag, "first", first, true, inner_first},
      {"other class", panels, kAnyTag, "", nullptr, true, panel},
      {"tag and name together", edits, 7, "first", nullptr, true, nullptr},
      {"windows are no controls", edits, kAnyTag, "Window", nullptr, true, nullptr},
      {"after a control of another class", edits, kAnyTag, "", panel, false, last},
      {"after a control of another tag", edits, 0, "", last, true, nullptr},
      {"after a non-matching control, deeper", edits, 0, "", inner, true, inner_first},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindControlByClass(&root, c.classes, c.tag, c.name, c.after, c.recursive), c.expected) << c.what;
  }
}

TEST(FindComponentByClass, AfterAndName) {
  // The components have no widget parent and are reachable only through this owner. The expected
  // results follow the order in which they are created.
  TestControl owner(nullptr, "Owner");
  auto* a = new TestEdit(nullptr, "A", 0, &owner);
  auto* b = new TestPanel(nullptr, "B", 0, &owner);
  auto* c = new TestEdit(nullptr, "C", 0, &owner);
  const vcl::TClassList edits = {ClassOf<TestEdit>()};
  struct Case {
    vcl::TClassList classes;
    vcl::TComponent* after;
    QString name;
    vcl::TComponent* expected;
  };
  // The search starts behind the given component and does not wrap round, so looking for "a" after
  // a itself gives null. As with controls, names ignore case and the starting component may be of
  // another class.
  const Case cases[] = {
      {edits, nullptr, "", a},
      {edits, a, "", c},
      {edits, c, "", nullptr},  // after the last match
      {edits, nullptr, "c", c},
      {{ClassOf<TestPanel>()}, nullptr, "", b},
      {{ClassOf<TestPanel>(), ClassOf<TestEdit>()}, b, "", c},
      {edits, b, "", c},  // after a component of another class
      {edits, a, "a", nullptr},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(FindComponentByClass(&owner, k.classes, k.after, k.name), k.expected)
        << (k.after ? k.after->Name().toStdString() : "null") << " " << k.name.toStdString();
  }
}

// ---- MDI questions

class MainFormTest : public ::testing::Test {
 protected:
  // The main form is shared by the whole process, while the forms of these tests are locals.
  // Clearing it lets the next test start without one, which several of them check first.
  void TearDown() override { vcl::SetMainForm(nullptr); }
};

TEST_F(MainFormTest, ClientSizeOfANonMDIMainFormIsTheWorkAreaOfItsMonitor) {
  TForm main(nullptr, "TMainForm");
  main.SetNormalBounds(QRect(900, 50, 300, 200));  // on the right monitor
  main.show();
  vcl::SetMainForm(&main);
  // The size is pinned to 1024 by 768 before the comparison, so the two client functions cannot
  // pass by agreeing with a wrong area. The test therefore needs a screen setup whose right
  // monitor has that work area.
  const QRect area = GetMainFormWorkArea();
  EXPECT_EQ(area.size(), QSize(1024, 768));
  EXPECT_EQ(MDIClientHeight(), area.height());
  EXPECT_EQ(MDIClientWidth(), area.width());
  EXPECT_FALSE(IsMainFormMDI());
}

TEST_F(MainFormTest, ClientSizeOfAVisibleMDIFrameLeavesOutItsEdgeControls) {
  TForm main(nullptr, "TMainForm");
  auto* layout = new QVBoxLayout(&main);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* top = new QWidget(&main);
  top->setFixedHeight(30);
  layout->addWidget(top);
  main.SetFormStyle(TFormStyle::fsMDIForm);
  auto* bottom = new QWidget(&main);
  bottom->setFixedHeight(20);
  layout->addWidget(bottom);
  auto* hidden = new QWidget(&main);
  hidden->setFixedHeight(40);
  layout->insertWidget(0, hidden);
  // A hidden widget takes no room in a Qt layout, so its 40 pixels must not appear in the expected
  // height.
  hidden->hide();
  vcl::SetMainForm(&main);

  // Until the frame is shown its client area is not used, and the height falls back to the work
  // area as for a form that is not MDI.
  main.SetNormalBounds(QRect(10, 10, 400, 300));
  EXPECT_EQ(MDIClientHeight(), GetMainFormWorkArea().height()) << "a hidden frame";
  main.show();
  ASSERT_TRUE(IsMainFormMDI());
  // The frame is 300 high and the visible edge controls take 30 and 20, which leaves 250. Nothing
  // sits at the sides, so the width stays at the full 400.
  EXPECT_EQ(MDIClientHeight(), 300 - 30 - 20);
  EXPECT_EQ(MDIClientWidth(), 400);
  EXPECT_EQ(MDIClientHeight(), main.MDIClient()->height());
}

TEST_F(MainFormTest, MaximisedMDIChildIsTheFirstOneNotMinimised) {
  TForm main(nullptr, "TMainForm");
  main.SetFormStyle(TFormStyle::fsMDIForm);
  main.SetNormalBounds(QRect(10, 10, 600, 400));
  main.show();
  // The frame is already visible and MDI, but it has not been registered as the main form, and
  // only the registered one is asked.
  EXPECT_FALSE(IsMDIChildMaximized()) << "no main form";
  vcl::SetMainForm(&main);
  EXPECT_FALSE(IsMDIChildMaximized()) << "no children";

  // The children are declared after main, so they are destroyed before the frame that hosts their
  // sub-windows.
  auto lower = std::make_unique<TForm>(nullptr);
  lower->SetFormStyle(TFormStyle::fsMDIChild);
  lower->show();
  lower->SetWindowState(TWindowState::wsMaximized);
  EXPECT_TRUE(IsMDIChildMaximized());

  // Qt keeps one maximised child, the active one: the second child is
  // minimised, the first maximised again, and the second raised without
  // activation so it comes first in the frame's order.
  auto upper = std::make_unique<TForm>(nullptr);
  upper->SetFormStyle(TFormStyle::fsMDIChild);
  upper->show();
  upper->SetWindowState(TWindowState::wsMinimized);
  lower->SetWindowState(TWindowState::wsMaximized);
  upper->MDISubWindow()->raise();
  ASSERT_EQ(main.MDIChildren().front(), upper.get());
  ASSERT_EQ(lower->WindowState(), TWindowState::wsMaximized);
  EXPECT_TRUE(IsMDIChildMaximized()) << "the minimised one is passed over";

  // Now the front child is neither minimised nor maximised. It ends the search with false,
  // although the child behind it is maximised.
  upper->SetWindowState(TWindowState::wsNormal);
  lower->SetWindowState(TWindowState::wsMaximized);
  upper->MDISubWindow()->raise();
  ASSERT_EQ(main.MDIChildren().front(), upper.get());
  ASSERT_EQ(upper->WindowState(), TWindowState::wsNormal);
  ASSERT_EQ(lower->WindowState(), TWindowState::wsMaximized);
  EXPECT_FALSE(IsMDIChildMaximized()) << "only the first one not minimised counts";
}

TEST_F(MainFormTest, SetMDIChildStyleFollowsTheMainForm) {
  // Declared before both frames, so it outlives them. The later switch to a plain main form has
  // taken it out of the MDI area by then.
  TForm form(nullptr);
  SetMDIChildStyle(&form);
  EXPECT_EQ(form.FormStyle(), TFormStyle::fsNormal) << "no main form: nothing happens";

  TForm frame(nullptr, "TMainForm");
  frame.SetFormStyle(TFormStyle::fsMDIForm);
  vcl::SetMainForm(&frame);
  SetMDIChildStyle(&form);
  EXPECT_EQ(form.FormStyle(), TFormStyle::fsMDIChild);
  ASSERT_NE(form.MDISubWindow(), nullptr);
  EXPECT_EQ(form.MDISubWindow()->mdiArea(), frame.MDIClient());

  TForm plain(nullptr, "TMainForm");
  // Replacing the main form does not touch the child by itself. The next SetMDIChildStyle call
  // gives up the sub-window and makes the form a top-level window again.
  vcl::SetMainForm(&plain);
  SetMDIChildStyle(&form);
  EXPECT_EQ(form.FormStyle(), TFormStyle::fsNormal);
  EXPECT_EQ(form.MDISubWindow(), nullptr);
  EXPECT_TRUE(form.isWindow());
  SetMDIChildStyle(&form);
  EXPECT_EQ(form.FormStyle(), TFormStyle::fsNormal) << "a normal form stays normal";
}

// ---- Control-bar layouts

class ControlBarTest : public ::testing::Test {
 protected:
  // Emptying the folder first keeps a layout left by an earlier run out of the test. The bar and
  // both tools are owned by the form, whose "TMainForm" becomes the section name, and the tool
  // names become the key prefixes.
  void SetUp() override {
    folder_ = GetAppDataFolder();
    QDir(folder_).removeRecursively();
    form_ = std::make_unique<TForm>(nullptr, "TMainForm");
    bar_ = new vcl::TControlBar(form_.get(), form_.get());
    bar_->setGeometry(0, 0, 400, 60);
    one_ = new TestControl(bar_, "Tool1", 0, form_.get());
    one_->setGeometry(5, 6, 100, 25);
    two_ = new TestControl(bar_, "Tool2", 0, form_.get());
    two_->setGeometry(120, 6, 80, 25);
  }
  void TearDown() override { QDir(folder_).removeRecursively(); }

  // Relies on the folder path ending with a separator, since the file name is appended directly.
  [[nodiscard]] QString Ini() const { return folder_ + "Controlbars.ini"; }
  // SetUp has removed the folder, so it is created again before the file is opened. Without the
  // Text flag the CRLF line ends reach the disk unchanged. A failed ASSERT leaves only this
  // helper, not the calling test.
  static void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // A file that cannot be opened reads as empty, so a comparison with expected content fails
  // instead of crashing.
  static QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QString folder_;
  // Owns the whole setup. The raw pointers below refer to widgets inside this form and are valid
  // only while it lives.
  std::unique_ptr<TForm> form_;
  vcl::TControlBar* bar_ = nullptr;
  TestControl* one_ = nullptr;
  TestControl* two_ = nullptr;
};

TEST_F(ControlBarTest, SaveThenRestorePutsBandsBackWithTheirCurrentSizes) {
  two_->hide();
  SaveControlBar(bar_, "");
  EXPECT_EQ(ControlBarsIniFile(), Ini());
  const vcl::TIniFile ini(Ini());
  const std::pair<const char*, const char*> keys[] = {
      {"Tool1_Left", "5"},    {"Tool1_Top", "6"},    {"Tool1_Width", "100"}, {"Tool1_Height", "25"},
      {"Tool1_Visible", "1"}, {"Tool2_Left", "120"}, {"Tool2_Visible", "0"},
  };
  for (const auto& [key, value] : keys) EXPECT_EQ(ini.ReadString("TMainForm", key, "?"), value) << key;

  // Position and size both differ from the saved ones, so the check can tell them apart: the
  // position returns to (5, 6) while the size stays 50 by 20, although Width and Height are in the
  // file.
  one_->setGeometry(200, 30, 50, 20);
  two_->show();
  RestoreControlBar(bar_, true, {}, "");
  EXPECT_EQ(one_->geometry(), QRect(5, 6, 50, 20)) << "the saved size is not applied";
  EXPECT_EQ(two_->pos(), QPoint(120, 6));
  EXPECT_TRUE(two_->isHidden());
  EXPECT_FALSE(bar_->AutoDock());
  EXPECT_FALSE(bar_->AutoDrag());
}

TEST_F(ControlBarTest, VisibilityIsRestoredOnlyWhenAskedAndKeepVisibleWins) {
  one_->hide();
  two_->hide();
  SaveControlBar(bar_, "");
  one_->show();
  two_->show();
  // Both bands were saved as hidden. With the flag false the saved Visible values are ignored, and
  // with it true a band in the keep-visible list is still left showing.
  RestoreControlBar(bar_, false, {}, "");
  EXPECT_FALSE(one_->isHidden());
  EXPECT_FALSE(two_->isHidden());
  RestoreControlBar(bar_, true, {two_}, "");
  EXPECT_TRUE(one_->isHidden());
  EXPECT_FALSE(two_->isHidden());
}

TEST_F(ControlBarTest, RestoreWithoutASectionOrWithGarbageLeavesBandsWhereTheyAre) {
  RestoreControlBar(bar_, true, {}, "");
  EXPECT_EQ(one_->geometry(), QRect(5, 6, 100, 25));
  EXPECT_FALSE(one_->isHidden());
  EXPECT_FALSE(bar_->AutoDrag()) << "dragging is switched off all the same";

  two_->hide();
  // Each key is judged on its own. "abc" and an empty value leave Tool1 at (5, 6). "7x" is refused
  // as a whole, not read as 7, while the valid Top beside it is applied, so Tool2 ends at (120,
  // 9). Unreadable Visible values keep the current state, which is why one band is shown and the
  // other hidden beforehand.
  WriteFile(Ini(),
            "[TMainForm]\r\nTool1_Left=abc\r\nTool1_Top=\r\nTool1_Visible=maybe\r\n"
            "Tool2_Left=7x\r\nTool2_Top=9\r\nTool2_Visible=yes\r\n");
  RestoreControlBar(bar_, true, {}, "");
  EXPECT_EQ(one_->pos(), QPoint(5, 6));
  EXPECT_FALSE(one_->isHidden());
  EXPECT_EQ(two_->pos(), QPoint(120, 9));
  EXPECT_TRUE(two_->isHidden());
}

TEST_F(ControlBarTest, SuffixedSectionsAreSeparateAndEraseKeepsThem) {
  SaveControlBar(bar_, "_2");
  // Moves the band between the two saves so that the sections differ: "_2" holds (5, 6) and the
  // plain one (50, 1). The restore below can then show which section it read.
  one_->move(50, 1);
  SaveControlBar(bar_, "");
  const vcl::TIniFile ini(Ini());
  EXPECT_TRUE(ini.SectionExists("TMainForm_2"));
  EXPECT_TRUE(ini.SectionExists("TMainForm"));

  RestoreControlBar(bar_, false, {}, "_2");
  EXPECT_EQ(one_->pos(), QPoint(5, 6));

  EraseControlBar(bar_);
  // The ini object was opened before the erase and still reports the section as gone, so its
  // queries must see the current state of the file.
  EXPECT_FALSE(ini.SectionExists("TMainForm"));
  EXPECT_TRUE(ini.SectionExists("TMainForm_2"));
  EraseControlBar(bar_);  // no section: nothing to do
  EXPECT_TRUE(ini.SectionExists("TMainForm_2"));
}

TEST_F(ControlBarTest, OldToolbarsFileIsMovedToTheNewName) {
  const QByteArray content = "[TMainForm]\r\nTool1_Left=42\r\n";
  WriteFile(folder_ + "Toolbars.ini", content);
  // Asking for the path is what triggers the move. The directory listing shows that the old name
  // is gone, and the content is carried over byte for byte.
  EXPECT_EQ(ControlBarsIniFile(), Ini());
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files), QStringList{"Controlbars.ini"});
  EXPECT_EQ(ReadFile(Ini()), content);

  // With both files present the old one is left alone.
  WriteFile(folder_ + "Toolbars.ini", "[Old]\r\n");
  RestoreControlBar(bar_, false, {}, "");
  // 42 can only come from Controlbars.ini, because the old file now holds just an unrelated
  // section.
  EXPECT_EQ(one_->x(), 42);
  EXPECT_EQ(ReadFile(folder_ + "Toolbars.ini"), "[Old]\r\n");
  EXPECT_EQ(ReadFile(Ini()), content);
}

TEST_F(ControlBarTest, BarsWithoutOwnerFailWithTheirTexts) {
  vcl::TControlBar orphan(nullptr, nullptr);
  new TestControl(&orphan, "Tool", 0);
  struct Case {
    std::function<void()> call;
    QString text;
  };
  // The messages are compared in full, and each names its own function, so the two texts cannot be
  // swapped or merged.
  const Case cases[] = {
      {[&] { SaveControlBar(&orphan, ""); },
       QStringLiteral("Функция SaveControlBar рассчитана на то, что ControlBar имеет предка")},
      {[&] { RestoreControlBar(&orphan, true, {}, ""); },
       QStringLiteral("Функция RestoreControlBar рассчитана на то, что ControlBar имеет предка")},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // Records the failure without leaving the test, so the remaining case still runs.
      ADD_FAILURE() << "no exception for " << c.text.toStdString();
    } catch (const vcl::Exception& e) {
      EXPECT_EQ(e.Message(), c.text);
    }
  }
  // A restore with an owner switches dragging off even when no section exists, so the owner check
  // has to come before that step.
  EXPECT_TRUE(orphan.AutoDrag()) << "a refused restore changes nothing";
  // Unlike saving and restoring, erasing accepts a bar without an owner. None of the three calls
  // may leave an ini file behind.
  EXPECT_NO_THROW(EraseControlBar(&orphan));
  EXPECT_FALSE(QFileInfo::exists(Ini()));
}

// ---- TMoverMouse

TEST(MoverMouse, LeftButtonDragsTheControl) {
  QWidget parent;
  QWidget control(&parent);
  control.move(100, 50);
  TMoverMouse& mover = MoverMouse();
  EXPECT_EQ(&mover, &MoverMouse()) << "one instance";

  // Stores (10, 12) as the grab point in the control's own coordinates. The move to (15, 9)
  // differs from it by (5, -3), which takes the control from (100, 50) to (105, 47).
  mover.GetMouseDown(&control, Qt::LeftButton, 10, 12);
  mover.GetMouseMove(&control, Qt::LeftButton, 15, 9);
  EXPECT_EQ(control.pos(), QPoint(105, 47));
  // The control moved under the mouse: the same local point moves no more.
  mover.GetMouseMove(&control, Qt::LeftButton, 10, 12);
  EXPECT_EQ(control.pos(), QPoint(105, 47));

  // The grab point must survive a press of another button. The moves at (30, 30) would shift the
  // control by (20, 18) if the handler did not require the left button.
  mover.GetMouseDown(&control, Qt::RightButton, 0, 0);
  EXPECT_EQ(mover.OldX, 10) << "another button keeps the grab point";
  mover.GetMouseMove(&control, Qt::RightButton, 30, 30);
  mover.GetMouseMove(&control, Qt::NoButton, 30, 30);
  EXPECT_EQ(control.pos(), QPoint(105, 47));
}

}  // namespace
}  // namespace tabulon::services
