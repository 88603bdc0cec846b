// The empty process registry and the in-memory registry used by tests.
#include "platform/registry/registry.h"

namespace tabulon::platform {
namespace {

// Lookups go through one process-wide pointer that starts at a constant registry holding nothing,
// so callers get a usable reference before anything is installed. The in-memory registry answers
// from a map of keys, each with its own map of values, and takes effect for the process once its
// address is installed.
class EmptyRegistry : public Registry {
 public:
  bool KeyExists(RegistryRoot, const std::string&) const override { return false; }
  std::optional<std::string> ReadString(RegistryRoot, const std::string&, const std::string&) const override {
    return std::nullopt;
  }
};

const EmptyRegistry kEmptyRegistry;
const Registry* g_registry = &kEmptyRegistry;

}  // namespace

// Indexing creates the key with no values, or leaves an existing key's values as they are.
void MemoryRegistry::AddKey(RegistryRoot root, const std::string& key) { keys_[{root, key}]; }

void MemoryRegistry::SetString(RegistryRoot root, const std::string& key, const std::string& value_name,
                               const std::string& value) {
  keys_[{root, key}][value_name] = value;
}

bool MemoryRegistry::KeyExists(RegistryRoot root, const std::string& key) const {
  return keys_.count({root, key}) != 0;
}

std::optional<std::string> MemoryRegistry::ReadString(RegistryRoot root, const std::string& key,
                                                      const std::string& value_name) const {
  // Uses find at both levels because indexing would insert the missing key.
  auto k = keys_.find({root, key});
  if (k == keys_.end()) return std::nullopt;
  auto v = k->second.find(value_name);
  if (v == k->second.end()) return std::nullopt;
  return v->second;
}

const Registry& ProcessRegistry() { return *g_registry; }

void SetProcessRegistry(const Registry* registry) { g_registry = registry ? registry : &kEmptyRegistry; }

}  // namespace tabulon::platform
