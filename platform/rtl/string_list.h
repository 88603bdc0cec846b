// TStringList: the framework's list of text lines with name=value access.
// Names are compared without regard to letter case; its text joins lines
// with CR LF and ends with CR LF; files are read with a byte-order mark
// deciding the encoding (else the ANSI code page) and written in the
// encoding the list was last read in (the ANSI code page for a list never
// read from a file). A plain value type: one thread at a time.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/rtl/ansi_text.h"

namespace tabulon::vcl {

class TStringList {
 public:
  TStringList() = default;
  explicit TStringList(QStringList lines) : lines_(std::move(lines)) {}

  int Count() const { return static_cast<int>(lines_.size()); }
  // Line `index`; an index outside the list raises EStringListError.
  const QString& Strings(int index) const;
  void SetStrings(int index, const QString& line);
  const QStringList& Lines() const { return lines_; }

  int Add(const QString& line);
  void Insert(int index, const QString& line);
  void Delete(int index);
  void Clear() { lines_.clear(); }
  // First line equal to `line` without regard to case, -1 when none.
  int IndexOf(const QString& line) const;

  // Name=value access: the name is the text before the first "=" (a line
  // without "=" has the empty name), the value the text after it.
  int IndexOfName(const QString& name) const;
  QString Names(int index) const;
  QString ValueFromIndex(int index) const;
  QString Values(const QString& name) const;
  // Sets the value of the first line with that name, or adds a line; an
  // empty value deletes the line.
  void SetValues(const QString& name, const QString& value);

  // All lines, each followed by CR LF.
  QString Text() const;
  // Replaces the lines with the text split at CR LF, LF or CR; a final line
  // break adds no empty line.
  void SetText(const QString& text);

  // Raise EFileError when the file cannot be read or written. Writing goes
  // to a temporary file that replaces the target only when complete.
  void LoadFromFile(const QString& file_name);
  void SaveToFile(const QString& file_name) const;
  // The bytes SaveToFile writes, and the encoding they are in: the one the
  // last LoadFromFile found (SetEncoding overrides it).
  QByteArray FileBytes() const { return EncodeTextBytes(Text(), encoding_); }
  TTextEncoding Encoding() const { return encoding_; }
  void SetEncoding(TTextEncoding encoding) { encoding_ = encoding; }

  // Update bracketing as the framework's lists have it; nested calls count.
  void BeginUpdate() { ++update_count_; }
  void EndUpdate() {
    if (update_count_ > 0) --update_count_;
  }
  int UpdateCount() const { return update_count_; }

 private:
  void CheckIndex(int index) const;

  QStringList lines_;
  int update_count_ = 0;
  TTextEncoding encoding_ = TTextEncoding::teAnsi;
};

}  // namespace tabulon::vcl
