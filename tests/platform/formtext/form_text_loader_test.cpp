// The loader over small test classes: creation by the class registry,
// ownership and names, placement, binders in order with unknown
// properties skipped, references resolved after all exist, Loaded after
// everything, and nothing left behind by a failing text.
#include <gtest/gtest.h>

#include <QString>

#include <vector>

#include "platform/formtext/form_text_loader.h"
#include "platform/rtl/class_registry.h"

namespace tabulon::formtext {
namespace {

// Components alive, to show that a failing load frees what it made.
int g_alive = 0;

// Records what the loader did to it, so the tests can check order as well as outcome.
class TTestBox : public vcl::TComponent {
 public:
  // Paired with the decrement in the destructor. A count that returns to its earlier value after a
  // failed load shows that no box was left alive.
  explicit TTestBox(vcl::TComponent* owner) : vcl::TComponent(owner) { ++g_alive; }
  ~TTestBox() override { --g_alive; }
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TTestBox"); }
  // Takes a snapshot at the moment of the call, because the final state could not tell whether
  // links and children were there in time. The loading flag is read before the base method runs,
  // and the tests expect it to be off once the load has returned.
  void Loaded() override {
    // What Loaded sees: the properties, the placement and the references.
    loaded_with_link = Link != nullptr;
    loaded_children = static_cast<int>(Children.size());
    was_loading = IsLoading();
    vcl::TComponent::Loaded();
  }

  int Size = 0;
  QString Caption;
  TTestBox* Link = nullptr;
  // Parent and Children describe placement only and delete nothing. The owner, which is the root
  // for nested objects too, controls lifetime.
  TTestBox* Parent = nullptr;
  std::vector<TTestBox*> Children;
  bool loaded_with_link = false;
  // Starts at -1 so that a Loaded that never ran differs from one that saw no children.
  int loaded_children = -1;
  bool was_loading = false;
};

// Adds no behaviour. It is a type of its own so that a binder can tell leaves from other boxes by
// dynamic_cast.
class TTestLeaf : public TTestBox {
 public:
  using TTestBox::TTestBox;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TTestLeaf"); }
};

// The registrations outlive a single test while SetUp runs before each one, so the flag keeps the
// placer and the binders from being added again.
void RegisterTestClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  vcl::RegisterClass<TTestBox>(QStringLiteral("TTestBox"));
  vcl::RegisterClass<TTestLeaf>(QStringLiteral("TTestLeaf"));
  // Returns false unless both components are boxes. Children are appended in the order of the
  // calls, which the tree test compares with the order of the text.
  RegisterChildPlacer([](vcl::TComponent& parent, vcl::TComponent& child) {
    auto* p = dynamic_cast<TTestBox*>(&parent);
    auto* c = dynamic_cast<TTestBox*>(&child);
    if (p == nullptr || c == nullptr) return false;
    c->Parent = p;
    p->Children.push_back(c);
    return true;
  });
  // The first binder takes Size only from leaves; the second takes it
  // from any box: the order decides.
  RegisterPropertyBinder([](vcl::TComponent& component, const TFormProperty& property, TFormFixups&) {
    auto* leaf = dynamic_cast<TTestLeaf*>(&component);
    if (leaf == nullptr || property.Name != u"Size") return false;
    // The factor 100 marks who handled the property: Size = 2 gives 200 through this binder and
    // would give 2 through the next one.
    leaf->Size = static_cast<int>(property.Value.Integer) * 100;
    return true;
  });
  RegisterPropertyBinder([](vcl::TComponent& component, const TFormProperty& property, TFormFixups& fixups) {
    auto* box = dynamic_cast<TTestBox*>(&component);
    if (box == nullptr) return false;
    if (property.Name == u"Size") {
      // The binder knows no line number. The loader has to add it and pass the failure on as
      // EFormTextError, which the failure test checks by text and line.
      if (property.Value.Kind != TFormValueKind::vaInteger) throw vcl::Exception(QStringLiteral("Size is a number"));
      box->Size = static_cast<int>(property.Value.Integer);
      return true;
    }
    if (property.Name == u"Caption") {
      box->Caption = property.Value.Text;
      return true;
    }
    if (property.Name == u"Link") {
      const QString name = property.Value.Text;
      // The target may not exist yet, so only a lookup is queued. Box and name are captured by
      // value because the function runs after this binder has returned. A name that is not found,
      // or is not a box, leaves Link null.
      fixups.Add([box, name](const TFormFixups::Lookup& lookup) { box->Link = dynamic_cast<TTestBox*>(lookup(name)); });
      return true;
    }
    // Tells the loader that the property was not taken. With no other binder claiming it, the load
    // goes on without an error, as for Unknown.Thing and Link2 below.
    return false;
  });
}

class FormTextLoader : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestClasses(); }
};

TEST_F(FormTextLoader, BuildsTheTreeOwnedByTheRoot) {
  // The links point forwards, upwards and to the root, with letter case varied, so resolving them
  // while reading would fail. The Name property must not replace the name from the object line.
  const QByteArray text =
      "object Root: TTestBox\n"
      "  Caption = 'top'\n"
      "  Unknown.Thing = [a, b]\n"
      "  Name = 'Ignored'\n"
      "  object Inner: TTestBox\n"
      "    Size = 3\n"
      "    Link = root.Leaf2\n"
      "    object Leaf1: TTestLeaf\n"
      "      Size = 2\n"
      "      Link = INNER\n"
      "    end\n"
      "  end\n"
      "  object Leaf2: TTestLeaf\n"
      "    Link = Root\n"
      "    Link2 = Nowhere\n"
      "  end\n"
      "end\n";
  const std::unique_ptr<vcl::TComponent> root_component = LoadComponentFromText(text);
  auto* root = dynamic_cast<TTestBox*>(root_component.get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Owner(), nullptr);
  EXPECT_EQ(root->Name(), QStringLiteral("Root"));
  EXPECT_EQ(root->Caption, QStringLiteral("top"));
  // Leaf1 is counted here although it is nested inside Inner: the root owns all three, while
  // Parent and Children keep the nesting.
  ASSERT_EQ(root->ComponentCount(), 3);
  auto* inner = dynamic_cast<TTestBox*>(root->FindComponent(QStringLiteral("Inner")));
  auto* leaf1 = dynamic_cast<TTestLeaf*>(root->FindComponent(QStringLiteral("Leaf1")));
  auto* leaf2 = dynamic_cast<TTestLeaf*>(root->FindComponent(QStringLiteral("Leaf2")));
  ASSERT_TRUE(inner && leaf1 && leaf2);
  EXPECT_EQ(leaf1->Owner(), root);

  EXPECT_EQ(inner->Parent, root);
  EXPECT_EQ(leaf1->Parent, inner);
  EXPECT_EQ(root->Children, (std::vector<TTestBox*>{inner, leaf2}));

  EXPECT_EQ(inner->Size, 3);
  EXPECT_EQ(leaf1->Size, 200);  // the leaf binder was asked first

  EXPECT_EQ(inner->Link, leaf2);  // a reference to a later object, after the root's name
  EXPECT_EQ(leaf1->Link, inner);  // letter case ignored
  EXPECT_EQ(leaf2->Link, root);

  // The root is left out because its text sets no Link.
  for (TTestBox* box : {inner, static_cast<TTestBox*>(leaf1), static_cast<TTestBox*>(leaf2)}) {
    EXPECT_TRUE(box->loaded_with_link);
  }
  for (TTestBox* box : {root, inner, static_cast<TTestBox*>(leaf1), static_cast<TTestBox*>(leaf2)}) {
    EXPECT_TRUE(box->was_loading);
    EXPECT_FALSE(box->IsLoading());
  }
  // Both direct children were already placed when the root's Loaded ran.
  EXPECT_EQ(root->loaded_children, 2);
}

struct FailingCase {
  QByteArray text;
  int line;
  QString message;
};

// Each text fails after at least part of it was read, and in all but the first some components
// already exist by then. The last case shows that a and A count as the same name, reported at the
// second object's line.
TEST_F(FormTextLoader, FailuresNameTheLineAndLeaveNothing) {
  const FailingCase cases[] = {
      {"object R: TNoSuchClass\nend", 1, QStringLiteral("Класс TNoSuchClass не найден")},
      {"object R: TTestBox\n  object A: TTestBox\n  end\n  object B: TMissing\n  end\nend", 4,
       QStringLiteral("Класс TMissing не найден")},
      {"object R: TTestBox\n  object A: TTestBox\n\n    Size = 'big'\n  end\nend", 4,
       QStringLiteral("Size is a number (строка 4)")},
      {"object R: TTestBox\n  object A: TTestBox\n  end\n  object a: TTestLeaf\n  end\nend", 4,
       QStringLiteral("Компонент с именем a уже существует (строка 4)")},
  };
  for (const FailingCase& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // Taken anew for each case, so a leak in one does not distort the next.
    const int alive = g_alive;
    try {
      (void)LoadComponentFromText(c.text);
      ADD_FAILURE() << "loaded";
    } catch (const EFormTextError& e) {
      EXPECT_EQ(e.Line(), c.line);
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(g_alive, alive);
  }
}

// Names are checked and references resolved through the loader's own
// index of the text's names (letter case ignored, dotted after the root).
TEST_F(FormTextLoader, NamesAndReferencesOverManyComponents) {
  // Each component links to the next one and the last wraps round to B0, so all but one of the
  // references point forwards.
  constexpr int kCount = 2000;
  QByteArray text = "object Root: TTestBox\n";
  for (int i = 0; i < kCount; ++i) {
    text += "  object B" + QByteArray::number(i) + ": TTestLeaf\n    Link = ROOT.b" +
            QByteArray::number((i + 1) % kCount) + "\n  end\n";
  }
  // A name after another root's name is none of this text's.
  text += "  object Stranger: TTestLeaf\n    Link = Other.B1\n  end\n";
  // Kept without the closing end, so that another object can still be added inside the root for
  // the failing load.
  const QByteArray body = text;
  text += "end\n";
  const std::unique_ptr<vcl::TComponent> root = LoadComponentFromText(text);
  ASSERT_EQ(root->ComponentCount(), kCount + 1);
  auto* stranger = dynamic_cast<TTestBox*>(root->FindComponent(QStringLiteral("Stranger")));
  ASSERT_NE(stranger, nullptr);
  // A reference into another root is no error; the link just stays null, even though this text has
  // a B1 of its own.
  EXPECT_EQ(stranger->Link, nullptr);
  for (int i : {0, kCount / 2, kCount - 1}) {
    auto* box = dynamic_cast<TTestBox*>(root->Components(i));
    ASSERT_NE(box, nullptr);
    // Relies on the root listing its components in text order, so index i is the object Bi.
    EXPECT_EQ(box->Link, root->Components((i + 1) % kCount));
  }

  const int alive = g_alive;
  try {
    (void)LoadComponentFromText(body + "  object b17: TTestLeaf\n  end\nend\n");
    ADD_FAILURE() << "loaded";
  } catch (const EFormTextError& e) {
    EXPECT_EQ(e.Line(), 3 * kCount + 5);
  }
  EXPECT_EQ(g_alive, alive);
}

}  // namespace
}  // namespace tabulon::formtext
