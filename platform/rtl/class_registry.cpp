// The class registry: an ordered list of (name, factory) pairs, matched
// without regard to letter case.
#include "platform/rtl/class_registry.h"

#include <algorithm>
#include <utility>

namespace tabulon::vcl {
namespace {

struct Entry {
  QString name;
  TComponentFactory factory;
};

std::vector<Entry>& Registry() {
  static std::vector<Entry> registry;
  return registry;
}

std::vector<Entry>::iterator Find(const QString& class_name) {
  auto& registry = Registry();
  return std::find_if(registry.begin(), registry.end(),
                      [&](const Entry& e) { return e.name.compare(class_name, Qt::CaseInsensitive) == 0; });
}

}  // namespace

void RegisterClass(const QString& class_name, TComponentFactory factory) {
  auto it = Find(class_name);
  if (it != Registry().end()) {
    it->factory = std::move(factory);
  } else {
    Registry().push_back(Entry{class_name, std::move(factory)});
  }
}

void UnRegisterClass(const QString& class_name) {
  auto it = Find(class_name);
  if (it != Registry().end()) Registry().erase(it);
}

TComponentFactory FindClass(const QString& class_name) {
  auto it = Find(class_name);
  return it == Registry().end() ? TComponentFactory{} : it->factory;
}

bool IsClassRegistered(const QString& class_name) { return Find(class_name) != Registry().end(); }

TComponent* CreateComponentOfClass(const QString& class_name, TComponent* owner) {
  auto factory = FindClass(class_name);
  return factory ? factory(owner) : nullptr;
}

std::vector<QString> RegisteredClassNames() {
  std::vector<QString> names;
  names.reserve(Registry().size());
  for (const auto& e : Registry()) names.push_back(e.name);
  return names;
}

}  // namespace tabulon::vcl
