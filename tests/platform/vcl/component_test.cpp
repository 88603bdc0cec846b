// The component model: owners free what they own last-first, removal
// notices reach the owner and free-notice subscribers, widget components
// freed by their Qt parent leave their owner, loading ends owned-first,
// names are found without letter case.
#include "platform/rtl/component.h"
#include "tests/support/qt/qt_print.h"

#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tabulon::vcl {
namespace {

// A component that writes what happens to it into a shared log.
class Probe : public TComponent {
 public:
  // The log is borrowed, so it must outlive the probe. The tests declare it before their
  // components for that reason.
  Probe(TComponent* owner, const QString& name, QStringList* log) : TComponent(owner), log_(log) { SetName(name); }
  // Runs before the TComponent destructor, so the "free" line comes ahead of the removal notices
  // and of the lines from owned components. The suffix tells a component freed by its owner from
  // one deleted directly.
  ~Probe() override { log_->append("free " + Name() + (IsDestroying() ? " destroying" : "")); }
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TProbe"); }
  void Loaded() override {
    // Logged before the base call, so the line shows the loading state on entry.
    log_->append("loaded " + Name() + (IsLoading() ? " loading" : ""));
    TComponent::Loaded();
  }

 protected:
  // Only removals are logged. The leaving component's name can still be read here, because the
  // notice comes while its TComponent part is alive.
  void Notification(TComponent* component, TOperation operation) override {
    if (operation == TOperation::opRemove) log_->append(Name() + " hears " + component->Name() + " go");
    TComponent::Notification(component, operation);
  }

 private:
  QStringList* log_;
};

// A control that is a component.
class ProbeControl : public QWidget, public Probe {
 public:
  // Bases are destroyed in reverse order, so the Probe part goes first and its notices are sent
  // while the QWidget part still exists.
  ProbeControl(TComponent* owner, QWidget* parent, const QString& name, QStringList* log)
      : QWidget(parent), Probe(owner, name, log) {}
  // Leads from the component side of the object to its QObject side.
  QObject* AsObject() override { return this; }
};

TEST(Component, OwnerFreesOwnedLastFirstAndMarksThemDestroying) {
  QStringList log;
  auto owner = std::make_unique<Probe>(nullptr, "Owner", &log);
  new Probe(owner.get(), "A", &log);
  auto* b = new Probe(owner.get(), "B", &log);
  // Owned by B and not by Owner, hence the count of 3 below.
  new Probe(b, "B1", &log);
  new Probe(owner.get(), "C", &log);
  ASSERT_EQ(owner->ComponentCount(), 3);
  owner.reset();
  QStringList freed;
  for (const QString& line : log) {
    if (line.startsWith("free ")) freed.append(line);
  }
  // Owner's own line is first because its destructor body runs before the base frees what it owns.
  // B1 follows B for the same reason, as B frees it in turn.
  const QStringList expected = {"free Owner", "free C destroying", "free B destroying", "free B1 destroying",
                                "free A destroying"};
  EXPECT_EQ(freed, expected);
}

TEST(Component, RemovalNoticesReachOwnerAndSubscribers) {
  QStringList log;
  Probe owner(nullptr, "Owner", &log);
  Probe watcher(nullptr, "Watcher", &log);
  auto* a = new Probe(&owner, "A", &log);
  auto* b = new Probe(&owner, "B", &log);
  a->FreeNotification(&watcher);
  delete a;
  // The subscriber hears first, then the owner, then the remaining sibling. A was deleted
  // directly, so its line has no "destroying".
  EXPECT_EQ(log, (QStringList{"free A", "Watcher hears A go", "Owner hears A go", "B hears A go"}));
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), b);

  // A subscriber that goes first is dropped: the watched one tells nobody
  // dead when it goes.
  log.clear();
  auto early = std::make_unique<Probe>(nullptr, "Early", &log);
  b->FreeNotification(early.get());
  early.reset();
  // Drops the lines written by the subscriber's own end, leaving only what b's removal causes.
  log.clear();
  delete b;
  EXPECT_EQ(log, (QStringList{"free B", "Owner hears B go"}));

  // A removed subscription is not told either.
  log.clear();
  auto* c = new Probe(&owner, "C", &log);
  c->FreeNotification(&watcher);
  c->RemoveFreeNotification(&watcher);
  delete c;
  // A and B are gone by now, so there is no sibling left to hear it.
  EXPECT_EQ(log, (QStringList{"free C", "Owner hears C go"}));
}

TEST(Component, WidgetComponentFreedByItsQtParentLeavesItsOwner) {
  QStringList log;
  Probe owner(nullptr, "Owner", &log);
  auto parent = std::make_unique<QWidget>();
  // Two sides can free this control: its Qt parent and its component owner. Whichever does so
  // first must make the other forget it, or it would be deleted twice.
  new ProbeControl(&owner, parent.get(), "Edit", &log);
  auto* kept = new Probe(&owner, "Kept", &log);
  ASSERT_EQ(owner.ComponentCount(), 2);
  parent.reset();
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), kept);
  EXPECT_TRUE(log.contains("Owner hears Edit go"));
}

TEST(Component, LoadingEndsOwnedFirst) {
  QStringList log;
  Probe owner(nullptr, "Owner", &log);
  auto* a = new Probe(&owner, "A", &log);
  auto* b = new Probe(&owner, "B", &log);
  auto* b1 = new Probe(b, "B1", &log);
  // Called on the root only; the loop checks that the state reaches B1, two levels down.
  owner.BeginLoading();
  for (const TComponent* c : {static_cast<TComponent*>(&owner), static_cast<TComponent*>(a),
                              static_cast<TComponent*>(b), static_cast<TComponent*>(b1)}) {
    EXPECT_TRUE(c->IsLoading());
    EXPECT_EQ(c->ComponentState() & csLoading, csLoading);
  }
  owner.EndLoading();
  // Each component follows the ones it owns, so B1 comes before B and Owner is last. Every line
  // says "loading": the state is still on when Loaded() is entered.
  EXPECT_EQ(log, (QStringList{"loaded A loading", "loaded B1 loading", "loaded B loading", "loaded Owner loading"}));
  for (const TComponent* c : {static_cast<TComponent*>(&owner), static_cast<TComponent*>(a),
                              static_cast<TComponent*>(b), static_cast<TComponent*>(b1)}) {
    EXPECT_FALSE(c->IsLoading());
  }
  owner.SetDesigning(true);
  // Compared for equality and not masked, so a loading bit left over would fail here.
  EXPECT_EQ(owner.ComponentState(), csDesigning);
}

TEST(Component, FindComponentIgnoresLetterCase) {
  QStringList log;
  Probe owner(nullptr, "Owner", &log);
  auto* edit = new Probe(&owner, "Edit1", &log);
  // An unnamed component, so that looking up the empty name has something it could wrongly match.
  // A lookup of "Edit" likewise must not settle for the start of Edit1.
  new Probe(&owner, "", &log);
  struct Case {
    QString name;
    TComponent* expected;
  };
  const Case cases[] = {{"Edit1", edit}, {"EDIT1", edit}, {"edit1", edit}, {"Edit", nullptr}, {"", nullptr}};
  for (const Case& c : cases) EXPECT_EQ(owner.FindComponent(c.name), c.expected) << c.name.toStdString();
}

TEST(Component, ClassReferencesAndQtObjectHelpers) {
  QStringList log;
  Probe plain(nullptr, "Plain", &log);
  ProbeControl control(nullptr, nullptr, "Control", &log);
  control.SetTag(42);
  QWidget widget;
  widget.setObjectName("Widget");
  const TClassList controls = {ClassOf<QWidget>()};
  // The helper takes either side of an object. The control passes as a QObject, while the plain
  // probe is no widget and fails.
  EXPECT_TRUE(InheritsFromAny(static_cast<QObject*>(&control), controls));
  EXPECT_FALSE(InheritsFromAny(static_cast<TComponent*>(&plain), controls));
  EXPECT_TRUE(InheritsFromAny(static_cast<TComponent*>(&plain), TClassList{ClassOf<Probe>()}));
  EXPECT_FALSE(InheritsFromAny(&widget, TClassList{ClassOf<Probe>()}));
  EXPECT_EQ(ComponentName(&control), "Control");
  // A widget that is no component gives its Qt object name, and 0 as its tag.
  EXPECT_EQ(ComponentName(&widget), "Widget");
  EXPECT_EQ(ComponentTag(&control), 42);
  EXPECT_EQ(ComponentTag(&widget), 0);
  EXPECT_EQ(AsComponent(&widget), nullptr);
  EXPECT_EQ(AsComponent(&control), static_cast<TComponent*>(&control));
}

}  // namespace
}  // namespace tabulon::vcl
