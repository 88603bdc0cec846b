// TCustomIniFile: the framework's INI interface with Windows semantics.
// Section and key names are compared without regard to letter case, names
// and values are trimmed when read from text, lines beginning with ";" are
// comments, files are text in the ANSI code page with CR LF line ends.
// The typed reads and writes are built on the string ones: integers as
// decimal text (hexadecimal accepted when read), Booleans as "1" and "0".
// One thread at a time per object.
#pragma once

#include "platform/rtl/string_list.h"

#include <QString>

namespace tabulon::vcl {

class TCustomIniFile {
 public:
  explicit TCustomIniFile(QString file_name) : file_name_(std::move(file_name)) {}
  virtual ~TCustomIniFile() = default;
  TCustomIniFile(const TCustomIniFile&) = delete;
  TCustomIniFile& operator=(const TCustomIniFile&) = delete;

  const QString& FileName() const { return file_name_; }
  // True for an INI object whose content lives in memory until UpdateFile
  // (TMemIniFile); False for one that reads and writes the file on every
  // call (TIniFile).
  virtual bool HeldInMemory() const = 0;

  // The value of a key, or `default_value` when the key is missing.
  virtual QString ReadString(const QString& section, const QString& ident, const QString& default_value) const = 0;
  // Sets a key, adding the section and the key when missing; an existing
  // key keeps its place and the spelling of its name.
  virtual void WriteString(const QString& section, const QString& ident, const QString& value) = 0;
  // Section names in file order, replacing the list's lines.
  virtual void ReadSections(TStringList& list) const = 0;
  // Key names of a section, replacing the list's lines.
  virtual void ReadSection(const QString& section, TStringList& list) const = 0;
  // The section's lines as stored (name=value), replacing the list's lines.
  virtual void ReadSectionValues(const QString& section, TStringList& list) const = 0;
  virtual bool SectionExists(const QString& section) const = 0;
  virtual void EraseSection(const QString& section) = 0;
  virtual void DeleteKey(const QString& section, const QString& ident) = 0;
  // Writes pending changes to the file (nothing to do for TIniFile).
  virtual void UpdateFile() = 0;

  bool ValueExists(const QString& section, const QString& ident) const;
  int ReadInteger(const QString& section, const QString& ident, int default_value) const;
  void WriteInteger(const QString& section, const QString& ident, int value);
  bool ReadBool(const QString& section, const QString& ident, bool default_value) const;
  void WriteBool(const QString& section, const QString& ident, bool value);

 private:
  QString file_name_;
};

}  // namespace tabulon::vcl
