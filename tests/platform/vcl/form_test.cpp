// Forms: the application's form list, chained handlers told apart by their
// Data, the destroy handler before the children go, closing, the MDI frame
// and its children, and the window state beside the normal rectangle.
#include "platform/vcl/form.h"
#include "tests/support/qt/qt_print.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/application.h"

namespace tabulon::vcl {
namespace {

// A control on a form that is a component of it.
class Control : public QWidget, public TComponent {
 public:
  // The form is both the widget parent and the component owner, so a Control counts in
  // ComponentCount as well as in findChildren.
  Control(TForm* form, const QString& name) : QWidget(form), TComponent(form) { SetName(name); }
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TControl"); }
  // Gives the component side its QObject, which here is the widget itself.
  QObject* AsObject() override { return this; }
};

// Compares addresses and does not look inside the form, so it can be asked about a form that has
// already been freed.
bool Listed(const TForm* form) {
  for (int i = 0; i < FormCount(); ++i) {
    if (Forms(i) == form) return true;
  }
  return false;
}

// Delivers the pending deleteLater requests of all objects at once. Without a running event loop
// they would stay queued, and the tests could not tell a kept form from one waiting to be freed.
void FreeDeferred() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST(Form, ListedWhileItLivesInCreationOrder) {
  // The counts are taken relative to this one, so forms that already exist do not disturb the
  // test.
  const int before = FormCount();
  auto owner = std::make_unique<TDataModule>(nullptr);
  auto* first = new TForm(owner.get());
  auto second = std::make_unique<TForm>(nullptr, "TSecond");
  ASSERT_EQ(FormCount(), before + 2);
  EXPECT_EQ(Forms(before), first);
  EXPECT_EQ(Forms(before + 1), second.get());
  EXPECT_EQ(second->ClassName(), "TSecond");
  EXPECT_TRUE(Listed(first));
  owner.reset();  // frees the first form
  EXPECT_EQ(FormCount(), before + 1);
  second.reset();
  EXPECT_EQ(FormCount(), before);
}

// A component that chains itself into a form's show handler and puts the
// previous one back only while the form's handler is still its own.
struct Chained {
  TForm* form;
  TNotifyEvent previous;
  QStringList* log;
  QString name;

  void Hook() {
    // The handler found here is kept for two uses: the new one calls it, and Unhook puts it back.
    previous = form->OnShow;
    // The name is logged before the previous handler runs, so the latest hook comes first. The
    // lambda holds this, so a Chained must stay at its address while its handler can still be
    // called. The same pointer goes into Data, since that is what Unhook can compare.
    form->OnShow = TNotifyEvent{[this](TComponent* sender) {
                                  log->append(name);
                                  previous(sender);
                                },
                                this};
  }
  void Unhook() {
    // Restoring previous while another handler sits on top would cut that one out of the chain.
    if (form->OnShow.Data == this) form->OnShow = previous;
  }
};

TEST(Form, ChainedHandlersRunAndAreToldApartByData) {
  TForm form(nullptr);
  QStringList log;
  form.OnShow = TNotifyEvent{[&log](TComponent*) { log.append("form"); }, &form};
  Chained first{&form, {}, &log, "first"};
  Chained second{&form, {}, &log, "second"};
  first.Hook();
  second.Hook();
  form.show();
  EXPECT_EQ(log, (QStringList{"second", "first", "form"}));

  // The first one leaves while the second still chains through it: the
  // form's handler is not its own, so it leaves it alone.
  first.Unhook();
  EXPECT_EQ(form.OnShow.Data, &second);
  // Puts back the handler that second had saved, whose Data is &first. The next first.Unhook()
  // therefore matches and restores the form's own handler.
  second.Unhook();
  EXPECT_EQ(form.OnShow.Data, &first);
  first.Unhook();
  EXPECT_EQ(form.OnShow.Data, &form);

  log.clear();
  // Showing a visible widget does nothing, so the form is hidden first to make OnShow run again.
  form.hide();
  form.show();
  EXPECT_EQ(log, QStringList{"form"});
}

TEST(Form, DestroyHandlerRunsOnceWhileChildrenStillExist) {
  auto form = std::make_unique<TForm>(nullptr);
  new Control(form.get(), "Edit");
  // A plain widget is a child but no component, which is why the handler must see one component
  // and two widgets.
  new QWidget(form.get());
  int calls = 0;
  int components_seen = -1;
  qsizetype widgets_seen = -1;
  form->OnDestroy = TNotifyEvent{[&](TComponent* sender) {
                                   ++calls;
                                   auto* f = static_cast<TForm*>(sender);
                                   components_seen = f->ComponentCount();
                                   widgets_seen = f->findChildren<QWidget*>().size();
                                 },
                                 nullptr};
  // Two explicit calls and the destructor below add up to a single run of the handler. It sees the
  // children because it runs before any of them is freed.
  form->DoDestroy();
  form->DoDestroy();
  EXPECT_EQ(calls, 1);
  form.reset();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(components_seen, 1);
  EXPECT_EQ(widgets_seen, 2);

  // Here nobody calls DoDestroy, so the destructor has to run the handler while the component is
  // still in the list.
  auto second = std::make_unique<TForm>(nullptr);
  new Control(second.get(), "Edit");
  second->OnDestroy = TNotifyEvent{[&](TComponent* sender) {
                                     ++calls;
                                     components_seen = static_cast<TForm*>(sender)->ComponentCount();
                                   },
                                   nullptr};
  second.reset();
  EXPECT_EQ(calls, 2) << "the destructor calls it when nobody did";
  EXPECT_EQ(components_seen, 1);
}

TEST(Form, CloseQueryRefusalKeepsTheFormAndCaFreeFreesIt) {
  // Held by a raw pointer because caFree makes the form free itself; a smart pointer would free it
  // a second time.
  auto* form = new TForm(nullptr);
  QPointer<TForm> alive(form);
  bool allow = false;
  // The handler captures allow by reference, so the test can change the answer later without a new
  // handler.
  form->OnCloseQuery = TCloseQueryEvent{[&allow](TComponent*, bool& can_close) { can_close = allow; }, nullptr};
  form->CloseAction = TCloseAction::caFree;
  form->show();
  EXPECT_FALSE(form->close());
  // Gives a wrongly requested deletion the chance to happen before alive is checked.
  FreeDeferred();
  ASSERT_FALSE(alive.isNull());
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->CloseQuery());

  allow = true;
  // With consent given, CloseAction decides: caHide closes the form but keeps the object, caNone
  // makes close() return false and leaves the form visible, and caFree destroys it.
  form->CloseAction = TCloseAction::caHide;
  EXPECT_TRUE(form->close());
  FreeDeferred();
  ASSERT_FALSE(alive.isNull());
  EXPECT_FALSE(form->isVisible());

  form->show();
  form->CloseAction = TCloseAction::caNone;
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isVisible());

  form->CloseAction = TCloseAction::caFree;
  EXPECT_TRUE(form->close());
  FreeDeferred();
  EXPECT_TRUE(alive.isNull());
  EXPECT_FALSE(Listed(form));
}

class MDITest : public ::testing::Test {
 protected:
  // The frames are locals or smart pointers of the test body and are gone by now, so the main form
  // must not go on pointing at one.
  void TearDown() override { SetMainForm(nullptr); }
};

TEST_F(MDITest, ChildMovesIntoASubWindowAndBack) {
  TForm frame(nullptr, "TMainForm");
  frame.SetFormStyle(TFormStyle::fsMDIForm);
  ASSERT_NE(frame.MDIClient(), nullptr);
  EXPECT_EQ(frame.MDIClient()->parentWidget(), &frame);
  // The child is given no frame of its own and finds it through the main form, so this has to come
  // before the child's SetFormStyle.
  SetMainForm(&frame);
  frame.SetNormalBounds(QRect(20, 20, 600, 400));
  frame.show();

  TForm child(nullptr);
  child.SetNormalBounds(QRect(0, 0, 200, 150));
  child.SetFormStyle(TFormStyle::fsMDIChild);
  QMdiSubWindow* sub = child.MDISubWindow();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->widget(), &child);
  EXPECT_EQ(sub->mdiArea(), frame.MDIClient());
  // While the form is an MDI child, the widget that stands for its window is the sub-window around
  // it.
  EXPECT_EQ(child.WindowWidget(), sub);
  EXPECT_EQ(child.BoundsRect().size(), QSize(200, 150)) << "the sub-window takes the form's size";
  EXPECT_EQ(frame.MDIChildren(), std::vector<TForm*>{&child});

  child.SetFormStyle(TFormStyle::fsNormal);
  // Lets a sub-window released with deleteLater go before the checks that the area is empty.
  FreeDeferred();
  EXPECT_EQ(child.MDISubWindow(), nullptr);
  EXPECT_TRUE(child.isWindow());
  EXPECT_EQ(child.parentWidget(), nullptr);
  EXPECT_TRUE(frame.MDIChildren().empty());
  EXPECT_TRUE(frame.MDIClient()->subWindowList().empty());
}

TEST_F(MDITest, FrameFreedWithAChildInside) {
  auto frame = std::make_unique<TForm>(nullptr, "TMainForm");
  frame->SetFormStyle(TFormStyle::fsMDIForm);
  SetMainForm(frame.get());
  TDataModule owner(nullptr);
  // The data module owns the child, but the sub-window in the frame's area holds it as a widget,
  // so two sides could free it.
  auto* child = new TForm(&owner);
  QPointer<TForm> alive(child);
  child->SetFormStyle(TFormStyle::fsMDIChild);
  ASSERT_NE(child->MDISubWindow(), nullptr);
  frame.reset();  // the area and its sub-windows go with it
  EXPECT_TRUE(alive.isNull());
  // The child left its owner's list as it was destroyed; otherwise the data module would free it
  // again at the end of the test.
  EXPECT_EQ(owner.ComponentCount(), 0);
  EXPECT_FALSE(Listed(child));

  // An MDI child owned by its frame goes with the frame's components.
  frame = std::make_unique<TForm>(nullptr, "TMainForm");
  frame->SetFormStyle(TFormStyle::fsMDIForm);
  SetMainForm(frame.get());
  // Now both paths start from the frame: it owns the child as a component and holds it inside its
  // area. The child must still be freed just once.
  auto* owned = new TForm(frame.get());
  alive = owned;
  owned->SetFormStyle(TFormStyle::fsMDIChild);
  owned->show();
  frame.reset();
  FreeDeferred();
  EXPECT_TRUE(alive.isNull());
}

TEST(Form, BorderIconsSurviveLaterStyleChanges) {
  TForm form(nullptr);
  form.SetBorderIcons(biSystemMenu);
  // A later style change makes the window flags anew: the icons must hold.
  form.SetFormStyle(TFormStyle::fsStayOnTop);
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

TEST(FormState, MaximisedFormKeepsItsNormalRectangle) {
  TForm form(nullptr);
  const QRect normal(100, 80, 300, 200);
  form.SetNormalBounds(normal);
  form.show();
  ASSERT_EQ(form.BoundsRect(), normal);
  form.SetWindowState(TWindowState::wsMaximized);
  // Lets the window state change arrive before the state and the rectangles are read.
  QApplication::processEvents();
  EXPECT_EQ(form.WindowState(), TWindowState::wsMaximized);
  EXPECT_EQ(form.NormalBounds(), normal);

  const QRect moved(30, 20, 500, 400);
  // BoundsRect follows the window as it stands, while NormalBounds keeps the rectangle to return
  // to, so this call changes the first and not the second.
  form.SetMaximizedBounds(moved);
  QApplication::processEvents();
  EXPECT_EQ(form.WindowState(), TWindowState::wsMaximized) << "moved by code, still maximised";
  EXPECT_EQ(form.BoundsRect(), moved);
  EXPECT_EQ(form.NormalBounds(), normal);

  // A new normal rectangle while maximised waits for the normal state.
  const QRect later(50, 60, 320, 240);
  form.SetNormalBounds(later);
  EXPECT_EQ(form.BoundsRect(), moved);
  form.SetWindowState(TWindowState::wsNormal);
  QApplication::processEvents();
  EXPECT_EQ(form.WindowState(), TWindowState::wsNormal);
  EXPECT_EQ(form.BoundsRect(), later);
  EXPECT_EQ(form.NormalBounds(), later);
}

TEST(FormState, SetNormalBoundsOnAHiddenFormDoesNotShowIt) {
  TForm form(nullptr);
  const QRect normal(40, 30, 250, 180);
  form.SetNormalBounds(normal);
  EXPECT_FALSE(form.isVisible());
  // Qt sets this attribute on an explicit show or hide, so it also reveals a form that was shown
  // and hidden again at once.
  EXPECT_FALSE(form.testAttribute(Qt::WA_WState_ExplicitShowHide)) << "not even marked to show";
  EXPECT_EQ(form.BoundsRect(), normal);
  EXPECT_EQ(form.NormalBounds(), normal);

  form.SetWindowState(TWindowState::wsMaximized);
  // The state is maximised but the form is hidden; the new normal rectangle must be stored without
  // showing it.
  form.SetNormalBounds(QRect(1, 2, 210, 110));
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.NormalBounds(), QRect(1, 2, 210, 110));
}

}  // namespace
}  // namespace tabulon::vcl
