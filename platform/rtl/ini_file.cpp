// The write-through INI object: each call works on a fresh reading of the
// file.
#include "platform/rtl/ini_file.h"

#include "platform/rtl/mem_ini_file.h"

namespace tabulon::vcl {

// Serves each call through a temporary TMemIniFile built from the file, so changes made by other
// programs between calls are seen. Reads throw the object away; writes change it and then call
// UpdateFile, which saves the whole text again. Because that text comes from the parsed form,
// comment lines are not kept by a write.
QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& default_value) const {
  return TMemIniFile(FileName()).ReadString(section, ident, default_value);
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
  TMemIniFile ini(FileName());
  ini.WriteString(section, ident, value);
  ini.UpdateFile();
}

void TIniFile::ReadSections(TStringList& list) const { TMemIniFile(FileName()).ReadSections(list); }

void TIniFile::ReadSection(const QString& section, TStringList& list) const {
  TMemIniFile(FileName()).ReadSection(section, list);
}

void TIniFile::ReadSectionValues(const QString& section, TStringList& list) const {
  TMemIniFile(FileName()).ReadSectionValues(section, list);
}

bool TIniFile::SectionExists(const QString& section) const { return TMemIniFile(FileName()).SectionExists(section); }

void TIniFile::EraseSection(const QString& section) {
  TMemIniFile ini(FileName());
  // Returning early avoids rewriting the file, or creating a missing one, when there is nothing to
  // erase.
  if (!ini.SectionExists(section)) return;
  ini.EraseSection(section);
  ini.UpdateFile();
}

void TIniFile::DeleteKey(const QString& section, const QString& ident) {
  TMemIniFile ini(FileName());
  // As in EraseSection, a missing key leaves the file untouched.
  if (!ini.ValueExists(section, ident)) return;
  ini.DeleteKey(section, ident);
  ini.UpdateFile();
}

}  // namespace tabulon::vcl
