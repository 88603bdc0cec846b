// TMemIniFile: an INI object held in memory. The constructor reads the file
// when it exists (a byte-order mark decides the encoding, else the ANSI
// code page); changes stay in memory until UpdateFile writes the whole text
// in the ANSI code page with CR LF (through a temporary file, so a failed
// write never destroys the previous file). An empty file name gives an
// object that is never read from or written to disk. One thread at a time.
#pragma once

#include "platform/rtl/custom_ini_file.h"

#include <QHash>

#include <vector>

namespace tabulon::vcl {

class TMemIniFile : public TCustomIniFile {
 public:
  explicit TMemIniFile(const QString& file_name = QString());

  bool HeldInMemory() const override { return true; }
  QString ReadString(const QString& section, const QString& ident, const QString& default_value) const override;
  void WriteString(const QString& section, const QString& ident, const QString& value) override;
  void ReadSections(TStringList& list) const override;
  void ReadSection(const QString& section, TStringList& list) const override;
  void ReadSectionValues(const QString& section, TStringList& list) const override;
  bool SectionExists(const QString& section) const override;
  void EraseSection(const QString& section) override;
  void DeleteKey(const QString& section, const QString& ident) override;
  // Raises EFileError when the file cannot be written.
  void UpdateFile() override;

  void Clear() {
    sections_.clear();
    index_.clear();
  }
  // The INI text as lines: per section "[name]", its lines, an empty line.
  // Replaces the list's lines.
  void GetStrings(TStringList& list) const;
  // Replaces the content with the INI text in `list` (see the file header
  // for the reading rules; lines before the first section are ignored).
  void SetStrings(const TStringList& list);

 private:
  struct Section {
    QString name;
    TStringList lines;  // "name=value" as stored
  };
  const Section* Find(const QString& section) const;
  Section* Find(const QString& section);
  // Appends an empty section named `name`.
  Section& AddSection(const QString& name);

  std::vector<Section> sections_;
  // Case-folded section name -> its position in sections_: finding a section
  // costs the same however many there are.
  QHash<QString, size_t> index_;
};

}  // namespace tabulon::vcl
