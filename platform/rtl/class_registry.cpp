// The class registry: component class names and their factories.
#include "platform/rtl/class_registry.h"

#include <utility>

#include "platform/rtl/named_registry.h"

namespace tabulon::vcl {
namespace {

// Keeps one process-wide registry that the functions below pass their calls to. It is a local
// static made on first use, so registrations during static initialisation find it ready.
TNamedRegistry<TComponentFactory>& Registry() {
  static TNamedRegistry<TComponentFactory> registry;
  return registry;
}

}  // namespace

void RegisterClass(const QString& class_name, TComponentFactory factory) {
  Registry().Register(class_name, std::move(factory));
}

void UnRegisterClass(const QString& class_name) { Registry().Unregister(class_name); }

TComponentFactory FindClass(const QString& class_name) { return Registry().FactoryOf(class_name); }

bool IsClassRegistered(const QString& class_name) { return Registry().Contains(class_name); }

TComponent* CreateComponentOfClass(const QString& class_name, TComponent* owner) {
  // This is a copy of the factory, so the registry may change while it runs; an unknown name gives
  // an empty one.
  auto factory = FindClass(class_name);
  return factory ? factory(owner) : nullptr;
}

std::vector<QString> RegisteredClassNames() { return Registry().Names(); }

}  // namespace tabulon::vcl
