// Typed reads and writes shared by every INI object.
#include "platform/rtl/custom_ini_file.h"

#include "platform/rtl/number_text.h"

namespace tabulon::vcl {

// Builds key tests and integer and Boolean access on the string and section calls that a derived
// class supplies, so every storage kind shares one text form. ReadBool goes through ReadInteger,
// which goes through ReadString. ValueExists searches the section's key names and never looks at
// the value.
bool TCustomIniFile::ValueExists(const QString& section, const QString& ident) const {
  TStringList keys;
  ReadSection(section, keys);
  return keys.IndexOf(ident) >= 0;
}

int TCustomIniFile::ReadInteger(const QString& section, const QString& ident, int default_value) const {
  const QString text = ReadString(section, ident, QString());
  return TryStrToInt(text).value_or(default_value);
}

void TCustomIniFile::WriteInteger(const QString& section, const QString& ident, int value) {
  WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const QString& section, const QString& ident, bool default_value) const {
  // Any nonzero integer counts as true, so "2" reads as true.
  return ReadInteger(section, ident, default_value ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString& section, const QString& ident, bool value) {
  WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace tabulon::vcl
