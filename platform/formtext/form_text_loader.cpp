// Loading components from form text: the parsed tree is walked once to
// create, name and place each component and give it its properties; the
// references are resolved after, then Loaded runs on every component.
#include "platform/formtext/form_text_loader.h"

#include <QHash>

#include <vector>

#include "platform/rtl/class_registry.h"

namespace tabulon::formtext {
namespace {

std::vector<TPropertyBinder>& Binders() {
  static std::vector<TPropertyBinder> binders;
  return binders;
}

std::vector<TChildPlacer>& Placers() {
  static std::vector<TChildPlacer> placers;
  return placers;
}

[[noreturn]] void FailClass(const QString& class_name, int line) {
  throw EFormTextError(QStringLiteral("Класс %1 не найден").arg(class_name), line);
}

// The components of one load by name, letter case ignored as the owner's
// own search does; a hash keeps long texts linear (the owner's search
// walks every component).
class TNameIndex {
 public:
  [[nodiscard]] vcl::TComponent* Find(const QString& name) const {
    return name.isEmpty() ? nullptr : names_.value(name.toCaseFolded(), nullptr);
  }
  void Add(const QString& name, vcl::TComponent* component) {
    if (!name.isEmpty()) names_.insert(name.toCaseFolded(), component);
  }

 private:
  QHash<QString, vcl::TComponent*> names_;
};

class TLoader {
 public:
  explicit TLoader(TFormFixups& fixups) : fixups_(fixups) {}

  [[nodiscard]] const TNameIndex& Names() const { return names_; }

  void Apply(vcl::TComponent& component, const TFormObject& object) {
    component.BeginLoading();
    if (!object.Name.isEmpty()) component.SetName(object.Name);
    for (const TFormProperty& property : object.Properties) ApplyProperty(component, property);
  }

  void LoadChildren(vcl::TComponent& root, vcl::TComponent& parent, const TFormObject& object) {
    for (const TFormObject& child_object : object.Children) {
      vcl::TComponent* child = vcl::CreateComponentOfClass(child_object.ClassName, &root);
      if (child == nullptr) FailClass(child_object.ClassName, child_object.Line);
      if (names_.Find(child_object.Name) != nullptr) {
        throw EFormTextError(QStringLiteral("Компонент с именем %1 уже существует (строка %2)")
                                 .arg(child_object.Name)
                                 .arg(child_object.Line),
                             child_object.Line);
      }
      for (const TChildPlacer& placer : Placers()) {
        if (placer(parent, *child)) break;
      }
      names_.Add(child_object.Name, child);
      Apply(*child, child_object);
      LoadChildren(root, *child, child_object);
    }
  }

 private:
  void ApplyProperty(vcl::TComponent& component, const TFormProperty& property) {
    // "Name" is the loader's: it was set from the object's header.
    if (property.Name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0) return;
    try {
      for (const TPropertyBinder& binder : Binders()) {
        if (binder(component, property, fixups_)) return;
      }
    } catch (const EFormTextError&) {
      throw;
    } catch (const vcl::Exception& e) {
      throw EFormTextError(e.Message() + QStringLiteral(" (строка %1)").arg(property.Line), property.Line);
    }
  }

  TFormFixups& fixups_;
  TNameIndex names_;
};

}  // namespace

void TFormFixups::Run(const Lookup& lookup) {
  for (const Fixup& fixup : fixups_) fixup(lookup);
}

void RegisterPropertyBinder(TPropertyBinder binder) { Binders().push_back(std::move(binder)); }
void RegisterChildPlacer(TChildPlacer placer) { Placers().push_back(std::move(placer)); }

std::unique_ptr<vcl::TComponent> LoadComponentFromText(const QByteArray& text, const TFormLoadOptions& options) {
  const TFormObject tree = ParseFormText(text, options.limits);
  std::unique_ptr<vcl::TComponent> root(vcl::CreateComponentOfClass(tree.ClassName, nullptr));
  if (!root) FailClass(tree.ClassName, tree.Line);
  TFormFixups fixups;
  TLoader loader(fixups);
  loader.Apply(*root, tree);
  loader.LoadChildren(*root, *root, tree);

  // A reference names a component of the text: the root or one it owns,
  // written plainly or after the root's name ("Form1.Table1").
  vcl::TComponent* root_ptr = root.get();
  const TNameIndex& names = loader.Names();
  fixups.Run([root_ptr, &names](const QString& reference) -> vcl::TComponent* {
    QString name = reference;
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
      if (name.left(dot).compare(root_ptr->Name(), Qt::CaseInsensitive) != 0) return nullptr;
      name = name.mid(dot + 1);
    }
    if (name.isEmpty()) return nullptr;
    if (name.compare(root_ptr->Name(), Qt::CaseInsensitive) == 0) return root_ptr;
    return names.Find(name);
  });
  root->EndLoading();
  return root;
}

}  // namespace tabulon::formtext
