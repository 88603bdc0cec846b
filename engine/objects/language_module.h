// Finding the string table of the engine's texts. A language module is an
// optional text file of "id=text" lines (UTF-8) named like the program file
// with a language suffix as its extension; the search follows the
// program's language override in the registry, then the preferred
// user-interface languages, then the thread locale's names. Without one,
// the program's own (English) table serves. The module is searched for
// once per process and kept.
//
// Thread rules: the first lookup searches; the result is kept in a plain
// process-wide value, as the engine's other process-wide values are.
// Returned pointers stay valid until ResetLanguageModuleForTests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace tabulon::engine {

// What the search asks of the system; ProcessLanguageEnvironment() gives
// the real one, tests inject their own.
struct LanguageModuleEnvironment {
  std::string program_path;            // full path of the running program
  const platform::Registry* registry;  // read-only registry (never null)
  // The preferred user-interface languages; nothing when the system does
  // not offer the list (then the thread locale's ISO names are tried).
  std::optional<std::vector<std::string>> preferred_ui_languages;
  uint32_t thread_lcid;
};

LanguageModuleEnvironment ProcessLanguageEnvironment();

// The registry keys that may hold a per-program language override, in the
// order they are tried.
struct LocaleOverrideKey {
  platform::RegistryRoot root;
  const char* path;
};
extern const LocaleOverrideKey kLocaleOverrideKeys[6];

class LanguageModule {
 public:
  // Reads a module file; nothing when the file cannot be read.
  static std::optional<LanguageModule> Load(const std::string& path);

  const std::string& path() const { return path_; }
  // The text with that id, or nothing.
  std::optional<std::u16string> Text(uint32_t id) const;

 private:
  std::string path_;
  std::map<uint32_t, std::u16string> texts_;
};

// The program path with its extension (the text after the last "." of the
// file name) replaced by `suffix`, or with "." and the suffix appended when
// the file name has no extension.
std::string LanguageModulePath(const std::string& program_path, const std::string& suffix);

// Runs the search; nothing means the program's own table.
std::optional<LanguageModule> FindLanguageModule(const LanguageModuleEnvironment& env);

// The process's language module, searched for on first use; null when the
// program's own table is used.
const LanguageModule* ProcessLanguageModule();

// The text of a string-table entry from the process's module (or the
// program's own table when there is none); nothing when the table has no
// entry with that id.
std::optional<std::u16string> LoadEngineString(uint32_t id);

// Forgets the module found, so that the next lookup searches again, and
// makes later searches use `env` (the process environment when nothing).
void ResetLanguageModuleForTests(std::optional<LanguageModuleEnvironment> env = std::nullopt);

}  // namespace tabulon::engine
