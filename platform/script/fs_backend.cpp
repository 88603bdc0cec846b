// The registry of script languages that run on an engine of their own:
// language names (letter case ignored) to the factories of their backends.
// Filled at start-up and by tests, read when a script compiles.
#include "platform/script/fs_backend.h"

#include <utility>

namespace tabulon::fs {
namespace {

struct TBackendEntry {
  QString name;
  TfsBackendFactory factory;
};

std::vector<TBackendEntry>& Registry() {
  static std::vector<TBackendEntry> registry;
  return registry;
}

}  // namespace

void RegisterScriptBackend(const QString& syntax_type, TfsBackendFactory factory) {
  for (TBackendEntry& entry : Registry()) {
    if (entry.name.compare(syntax_type, Qt::CaseInsensitive) == 0) {
      entry.factory = std::move(factory);
      return;
    }
  }
  Registry().push_back(TBackendEntry{.name = syntax_type, .factory = std::move(factory)});
}

void UnregisterScriptBackend(const QString& syntax_type) {
  std::erase_if(Registry(),
                [&](const TBackendEntry& entry) { return entry.name.compare(syntax_type, Qt::CaseInsensitive) == 0; });
}

TfsBackendFactory FindScriptBackend(const QString& syntax_type) {
  if (syntax_type.isEmpty()) return {};
  for (const TBackendEntry& entry : Registry()) {
    if (entry.name.compare(syntax_type, Qt::CaseInsensitive) == 0) return entry.factory;
  }
  return {};
}

}  // namespace tabulon::fs
