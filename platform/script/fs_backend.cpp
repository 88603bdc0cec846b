// The registry of script languages that run on an engine of their own:
// language names (letter case ignored) to the factories of their backends.
// Filled at start-up and by tests, read when a script compiles.
#include "platform/script/fs_backend.h"

#include <utility>

#include "platform/rtl/named_registry.h"

namespace tabulon::fs {
namespace {

vcl::TNamedRegistry<TfsBackendFactory>& Registry() {
  static vcl::TNamedRegistry<TfsBackendFactory> registry;
  return registry;
}

}  // namespace

void RegisterScriptBackend(const QString& syntax_type, TfsBackendFactory factory) {
  Registry().Register(syntax_type, std::move(factory));
}

void UnregisterScriptBackend(const QString& syntax_type) { Registry().Unregister(syntax_type); }

TfsBackendFactory FindScriptBackend(const QString& syntax_type) {
  if (syntax_type.isEmpty()) return {};
  return Registry().FactoryOf(syntax_type);
}

}  // namespace tabulon::fs
