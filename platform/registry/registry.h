// Read-only registry stand-in. Linux has no registry: the process registry
// is empty unless a test installs one of its own, so every lookup made
// through it finds no key.
//
// Ownership: SetProcessRegistry keeps the pointer, not the object; the
// caller keeps the registry alive until it installs another (or null,
// which restores the empty one). Thread rules: install before use.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace tabulon::platform {

enum class RegistryRoot { kCurrentUser, kLocalMachine };

class Registry {
 public:
  virtual ~Registry() = default;
  // True when the key exists and can be opened for reading.
  virtual bool KeyExists(RegistryRoot root, const std::string& key) const = 0;
  // The string value of a key; an empty name reads the key's default
  // (unnamed) value. Nothing when the key or the value does not exist.
  virtual std::optional<std::string> ReadString(RegistryRoot root, const std::string& key,
                                                const std::string& value_name) const = 0;
};

// A registry held in memory, for tests.
class MemoryRegistry : public Registry {
 public:
  void AddKey(RegistryRoot root, const std::string& key);
  void SetString(RegistryRoot root, const std::string& key, const std::string& value_name, const std::string& value);

  bool KeyExists(RegistryRoot root, const std::string& key) const override;
  std::optional<std::string> ReadString(RegistryRoot root, const std::string& key,
                                        const std::string& value_name) const override;

 private:
  using KeyId = std::pair<RegistryRoot, std::string>;
  std::map<KeyId, std::map<std::string, std::string>> keys_;
};

// The registry the process reads; an empty one unless replaced.
const Registry& ProcessRegistry();
void SetProcessRegistry(const Registry* registry);

}  // namespace tabulon::platform
