// TIniFile: an INI object that keeps nothing in memory: every read reads
// the file and every write reads, changes and rewrites it at once, as the
// Windows profile functions do. Same text rules as TMemIniFile. A missing
// file reads as empty; a write creates it (not its folder). Writes raise
// EFileError when the file cannot be written. One thread at a time.
#pragma once

#include "platform/rtl/custom_ini_file.h"

namespace tabulon::vcl {

class TMemIniFile;

class TIniFile : public TCustomIniFile {
 public:
  explicit TIniFile(const QString& file_name) : TCustomIniFile(file_name) {}

  bool HeldInMemory() const override { return false; }
  QString ReadString(const QString& section, const QString& ident, const QString& default_value) const override;
  void WriteString(const QString& section, const QString& ident, const QString& value) override;
  void ReadSections(TStringList& list) const override;
  void ReadSection(const QString& section, TStringList& list) const override;
  void ReadSectionValues(const QString& section, TStringList& list) const override;
  bool SectionExists(const QString& section) const override;
  void EraseSection(const QString& section) override;
  void DeleteKey(const QString& section, const QString& ident) override;
  void UpdateFile() override {}
};

}  // namespace tabulon::vcl
