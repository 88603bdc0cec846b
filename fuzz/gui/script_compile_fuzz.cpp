// Fuzzes compiling scripts in every language that builds the program tree:
// any bytes, read as text, compile into a program tree or fail with a
// compile error at a place in the text, through the front end alone and
// through a script object (which must not run the text; units it uses get
// the same text). Nothing else may happen, whatever the nesting. The first
// byte chooses the identifier charset (bit 0), how the rest is read (bit 1):
// UTF-8, or raw UTF-16 units so that unpaired surrogates reach the reader,
// and the language (the bits above, modulo the number of languages).
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/script/fs_compiler.h"
#include "platform/script/fs_script.h"
#include "platform/script/fs_tree.h"

namespace {

void CheckPlace(const tabulon::fs::EfsCompileError& error, const QString& unit_name) {
  const auto& pos = error.Pos();
  if (pos.line < 1 || pos.column < 1 || pos.unit != unit_name || error.Message().isEmpty()) std::abort();
}

// The bytes as little-endian UTF-16 units, taken as they are (an odd last
// byte is dropped).
QString ReadUtf16Units(const uint8_t* data, size_t size) {
  QString text;
  text.reserve(static_cast<qsizetype>(size / 2));
  for (size_t i = 0; i + 1 < size; i += 2) text.append(QChar(static_cast<char16_t>(data[i] | data[i + 1] << 8)));
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tabulon::fs;
  if (size == 0) return 0;
  static const std::vector<QString> languages = TreeLanguageNames();
  const QString& language_name = languages[static_cast<size_t>(data[0] >> 2) % languages.size()];
  const TfsLanguage* language = FindLanguage(language_name);
  if (language == nullptr) std::abort();
  const bool extended = (data[0] & 1) != 0;
  const TfsParseOptions options{.unit_name = QStringLiteral("fuzz.pas"), .extended_charset = extended};
  const QString text =
      (data[0] & 2) != 0 ? ReadUtf16Units(data + 1, size - 1)
                         : QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  try {
    (void)language->parse_unit(text, options);
  } catch (const EfsCompileError& error) {
    CheckPlace(error, options.unit_name);
  }
  try {
    (void)language->parse_expression(text, options);
  } catch (const EfsCompileError& error) {
    CheckPlace(error, options.unit_name);
  }

  TfsScript script(nullptr);
  script.SetSyntaxType(language_name);
  script.SetExtendedCharset(extended);
  script.Lines().SetText(text);
  bool ran = false;
  script.OnGetUnit = [&](TfsScript&, const QString&, QString& unit_text) { unit_text = text; };
  script.AddMethod(QStringLiteral("procedure Mark"), [&ran](auto&&...) {
    ran = true;
    return TfsValue();
  });
  const bool compiled = script.Compile();
  if ((!compiled && script.ErrorMsg().isEmpty()) || ran) std::abort();
  return 0;
}
