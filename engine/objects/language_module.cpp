// The language-module search and the process-wide module kept after it.
#include "engine/objects/language_module.h"

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "engine/objects/error_text.h"
#include "tabulon/engine/result_codes.h"
#include "platform/nls/code_page.h"
#include "platform/nls/locale_info.h"

namespace tabulon::engine {

// Turns a numeric id into UTF-16 text. The first lookup runs a search that joins the program path
// with one language suffix after another; the first candidate file that opens is parsed into an
// id-to-text map and ends the search. Suffixes come from these registry keys, and from the
// system's language names only when the keys give no value. The outcome, found or not, is kept in
// one static state that the lookups and the test reset share. Without a module the built-in table
// answers.
const LocaleOverrideKey kLocaleOverrideKeys[6] = {
    {platform::RegistryRoot::kCurrentUser, "Software\\Zelkon\\Locales\\4"},
    {platform::RegistryRoot::kLocalMachine, "Software\\Zelkon\\Locales\\4"},
    {platform::RegistryRoot::kCurrentUser, "Software\\Zelkon\\Locales\\3"},
    {platform::RegistryRoot::kLocalMachine, "Software\\Zelkon\\Locales\\3"},
    {platform::RegistryRoot::kCurrentUser, "Software\\Zelkon\\Locales\\2"},
    {platform::RegistryRoot::kCurrentUser, "Software\\Zelkon\\Locales\\1"},
};

namespace {

namespace fs = std::filesystem;

std::string RunningProgramPath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // A failed link read gives an empty path, which FindLanguageModule treats as "no module" before
  // it builds any file name.
  return ec ? std::string() : exe.string();
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Opens `path`, or a file of the same name differing only in letter case
// (file names of language modules are matched as the desktop platform
// does, without regard to case).
std::optional<fs::path> FindFileIgnoringCase(const fs::path& path) {
  std::error_code ec;
  // The exact name is tried first, so it wins over a variant in other letter case lying in the
  // same directory.
  if (fs::is_regular_file(path, ec)) return path;
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string wanted = path.filename().string();
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string wanted_lower = lower(wanted);
  // A directory that cannot be opened sets ec, so the loop body never runs and the result is
  // simply "not found".
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (lower(it->path().filename().string()) == wanted_lower && it->is_regular_file(ec)) return it->path();
  }
  return std::nullopt;
}

std::optional<LanguageModule> TrySuffix(const LanguageModuleEnvironment& env, const std::string& suffix) {
  // An empty suffix would name a file ending in a bare dot. Refusing it here lets callers pass
  // empty list items and empty locale names unchecked.
  if (suffix.empty()) return std::nullopt;
  return LanguageModule::Load(LanguageModulePath(env.program_path, suffix));
}

// Step 2: the first override key that exists; the value named after the
// program path, else the key's default value.
std::optional<std::string> ReadOverride(const LanguageModuleEnvironment& env) {
  for (const LocaleOverrideKey& key : kLocaleOverrideKeys) {
    // The first key that exists settles the matter: when it holds neither value, the later keys
    // are not consulted and the search moves on to the language names.
    if (!env.registry->KeyExists(key.root, key.path)) continue;
    if (auto v = env.registry->ReadString(key.root, key.path, env.program_path)) return v;
    return env.registry->ReadString(key.root, key.path, "");
  }
  return std::nullopt;
}

struct ProcessState {
  // Set after a search whatever its result, so that a null module can be told from a search not
  // yet made.
  bool searched = false;
  std::optional<LanguageModule> module;
  std::optional<LanguageModuleEnvironment> env_override;
};

ProcessState& State() {
  static ProcessState state;
  return state;
}

}  // namespace

LanguageModuleEnvironment ProcessLanguageEnvironment() {
  return LanguageModuleEnvironment{RunningProgramPath(), &platform::ProcessRegistry(), nls::PreferredUiLanguages(),
                                   nls::ThreadLcid()};
}

std::optional<LanguageModule> LanguageModule::Load(const std::string& path) {
  const auto found = FindFileIgnoringCase(path);
  if (!found) return std::nullopt;
  std::ifstream in(*found, std::ios::binary);
  if (!in) return std::nullopt;
  LanguageModule module;
  module.path_ = found->string();
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    std::string_view view(line);
    // A byte order mark is dropped from the first line only; left in place, it would make that
    // line's id unreadable as a number and lose the entry.
    if (first && view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
    first = false;
    const size_t eq = view.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view id_text = Trim(view.substr(0, eq));
    uint32_t id = 0;
    auto [ptr, ec] = std::from_chars(id_text.data(), id_text.data() + id_text.size(), id);
    // The whole trimmed id must be a decimal number that fits 32 bits. "12x=...", "=..." and "#
    // note = ..." are skipped without failing the load.
    if (ec != std::errc() || ptr != id_text.data() + id_text.size() || id_text.empty()) continue;
    std::string_view text = view.substr(eq + 1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    // Spaces around the text are kept, unlike those around the id. When an id occurs twice, the
    // later line replaces the earlier one.
    module.texts_[id] = nls::Utf8ToUtf16(text);
  }
  return module;
}

std::optional<std::u16string> LanguageModule::Text(uint32_t id) const {
  auto it = texts_.find(id);
  if (it == texts_.end()) return std::nullopt;
  return it->second;
}

std::string LanguageModulePath(const std::string& program_path, const std::string& suffix) {
  const size_t slash = program_path.rfind('/');
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = program_path.rfind('.');
  // A dot counts only inside the file name. With suffix "RUS", "/opt/tool.bin" gives
  // "/opt/tool.RUS", while "/opt/v1.2/tool" has its last dot in a directory and gives
  // "/opt/v1.2/tool.RUS".
  if (dot != std::string::npos && dot >= name_start) return program_path.substr(0, dot + 1) + suffix;
  return program_path + "." + suffix;
}

std::optional<LanguageModule> FindLanguageModule(const LanguageModuleEnvironment& env) {
  if (env.program_path.empty()) return std::nullopt;
  // Steps 2 and 3: the override lists suffixes to try, in order.
  const std::optional<std::string> override_value = ReadOverride(env);
  if (override_value && !override_value->empty()) {
    std::string_view rest(*override_value);
    while (true) {
      const size_t comma = rest.find(',');
      // For "de, fr" the suffixes tried are "de" and then "fr". Without a comma, substr takes all
      // that is left, and the loop ends after that item.
      if (auto m = TrySuffix(env, std::string(Trim(rest.substr(0, comma))))) return m;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    // A non-empty override is final: if none of its suffixes loads, the language names below are
    // not tried.
    return std::nullopt;
  }
  // Step 4: the preferred UI languages, or the thread locale's ISO names.
  if (env.preferred_ui_languages) {
    for (const std::string& name : *env.preferred_ui_languages)
      if (auto m = TrySuffix(env, name)) return m;
  } else {
    const std::string language = nls::Iso639LanguageName(env.thread_lcid);
    const std::string country = nls::Iso3166CountryName(env.thread_lcid);
    if (!language.empty() && !country.empty())
      if (auto m = TrySuffix(env, language + "-" + country)) return m;
    if (auto m = TrySuffix(env, language)) return m;
  }
  // Then the abbreviated language name ("RUS") and its first two letters.
  const std::string abbreviated = nls::AbbreviatedLanguageName(env.thread_lcid);
  if (auto m = TrySuffix(env, abbreviated)) return m;
  // Only a longer name is shortened, so a two-letter name is not tried twice.
  if (abbreviated.size() > 2)
    if (auto m = TrySuffix(env, abbreviated.substr(0, 2))) return m;
  return std::nullopt;
}

const LanguageModule* ProcessLanguageModule() {
  ProcessState& state = State();
  if (!state.searched) {
    state.module = FindLanguageModule(state.env_override ? *state.env_override : ProcessLanguageEnvironment());
    state.searched = true;
  }
  return state.module ? &*state.module : nullptr;
}

std::optional<std::u16string> LoadEngineString(uint32_t id) {
  // A module replaces the built-in table as a whole. An id it lacks yields nothing rather than the
  // English text.
  if (const LanguageModule* module = ProcessLanguageModule()) return module->Text(id);
  const char* text = BuiltInErrorText(id);
  if (text == nullptr) return std::nullopt;
  return nls::Utf8ToUtf16(text);
}

void ResetLanguageModuleForTests(std::optional<LanguageModuleEnvironment> env) {
  ProcessState& state = State();
  state.searched = false;
  state.module.reset();
  state.env_override = std::move(env);
}

}  // namespace tabulon::engine
