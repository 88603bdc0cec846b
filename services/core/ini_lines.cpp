// INI text from INI objects and back.
#include "services/core/ini_lines.h"

#include "platform/rtl/mem_ini_file.h"

namespace tabulon::services {

// Converts between an INI object and a flat list of text lines. Objects held in memory hand over
// or take the whole text at once, while others are walked section by section through their reading
// and writing calls. Writing to such an object erases its sections before the new values go in.
void IniToStrings(const vcl::TCustomIniFile& ini, vcl::TStringList& list) {
  if (const auto* mem = dynamic_cast<const vcl::TMemIniFile*>(&ini)) {
    // The local list lets the lines already in `list` stay, whatever GetStrings does to its
    // target.
    vcl::TStringList text;
    mem->GetStrings(text);
    for (const QString& line : text.Lines()) list.Add(line);
    return;
  }
  list.Clear();
  vcl::TStringList sections;
  ini.ReadSections(sections);
  for (const QString& section : sections.Lines()) {
    list.Add(u'[' + section + u']');
    vcl::TStringList values;
    ini.ReadSectionValues(section, values);
    for (const QString& line : values.Lines()) list.Add(line);
  }
}

void StringsToIni(vcl::TCustomIniFile& ini, const vcl::TStringList& list) {
  if (auto* mem = dynamic_cast<vcl::TMemIniFile*>(&ini)) {
    mem->SetStrings(list);
    return;
  }
  vcl::TStringList old_sections;
  ini.ReadSections(old_sections);
  // Walks a list of names read beforehand, so erasing doesn't disturb the loop.
  for (const QString& section : old_sections.Lines()) ini.EraseSection(section);

  vcl::TMemIniFile parsed;
  parsed.SetStrings(list);
  vcl::TStringList sections;
  parsed.ReadSections(sections);
  for (const QString& section : sections.Lines()) {
    vcl::TStringList values;
    parsed.ReadSectionValues(section, values);
    for (int i = 0; i < values.Count(); ++i) ini.WriteString(section, values.Names(i), values.ValueFromIndex(i));
  }
}

}  // namespace tabulon::services
