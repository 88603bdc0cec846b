// The framework's string list: lines, name=value access, CR LF text and
// files in the ANSI code page.
#include "platform/rtl/string_list.h"

#include "platform/rtl/ansi_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"

#include <QFile>
#include <QSaveFile>

namespace tabulon::vcl {

// Lines are held in one list that both the index calls and the name=value calls work on. Calls
// taking an index go through CheckIndex, which throws before the list is touched, while access by
// name searches from the top and acts on the first match. Text and SetText turn the list into one
// string and back. Loading notes the encoding it found in encoding_, and saving writes FileBytes,
// which uses it.
void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) {
    throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(IntToStr(index)));
  }
}

const QString& TStringList::Strings(int index) const {
  CheckIndex(index);
  return lines_[index];
}

void TStringList::SetStrings(int index, const QString& line) {
  CheckIndex(index);
  lines_[index] = line;
}

int TStringList::Add(const QString& line) {
  lines_.append(line);
  return Count() - 1;
}

void TStringList::Insert(int index, const QString& line) {
  // An index equal to Count() is let through and appends; CheckIndex alone would refuse it. Each
  // index that gets to CheckIndex here is outside its range too, so it throws.
  if (index < 0 || index > Count()) CheckIndex(index);
  lines_.insert(index, line);
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  lines_.removeAt(index);
}

int TStringList::IndexOf(const QString& line) const {
  for (int i = 0; i < Count(); ++i) {
    if (lines_[i].compare(line, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

QString TStringList::Names(int index) const {
  const QString& line = Strings(index);
  const qsizetype eq = line.indexOf(u'=');
  return eq < 0 ? QString() : line.left(eq);
}

QString TStringList::ValueFromIndex(int index) const {
  const QString& line = Strings(index);
  const qsizetype eq = line.indexOf(u'=');
  return eq < 0 ? QString() : line.mid(eq + 1);
}

int TStringList::IndexOfName(const QString& name) const {
  for (int i = 0; i < Count(); ++i) {
    const qsizetype eq = lines_[i].indexOf(u'=');
    // Lines without "=" are skipped, so the empty name finds "=x" but not "abc", though Names
    // returns empty text for both.
    if (eq >= 0 && QStringView(lines_[i]).left(eq).compare(name, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

QString TStringList::Values(const QString& name) const {
  const int i = IndexOfName(name);
  return i < 0 ? QString() : ValueFromIndex(i);
}

void TStringList::SetValues(const QString& name, const QString& value) {
  const int i = IndexOfName(name);
  if (value.isEmpty()) {
    if (i >= 0) lines_.removeAt(i);
  } else if (i >= 0) {
    // The name is rewritten as the caller spelled it: setting "KEY" to "2" on the line "Key=1"
    // gives "KEY=2".
    lines_[i] = name + u'=' + value;
  } else {
    lines_.append(name + u'=' + value);
  }
}

QString TStringList::Text() const {
  QString out;
  for (const QString& line : lines_) {
    out += line;
    out += QStringLiteral("\r\n");
  }
  return out;
}

void TStringList::SetText(const QString& text) {
  lines_.clear();
  qsizetype start = 0;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines_.append(text.mid(start, i - start));
      // Stepping over the LF keeps CR LF one break: "a\r\n\r\nb" gives "a", an empty line and "b".
      if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < n) lines_.append(text.mid(start));
}

void TStringList::LoadFromFile(const QString& file_name) {
  QFile file(file_name);
  if (!file.open(QIODevice::ReadOnly)) {
    throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(file_name, file.errorString()));
  }
  SetText(DecodeTextBytes(file.readAll(), &encoding_));
}

void TStringList::SaveToFile(const QString& file_name) const {
  QSaveFile file(file_name);
  // The order matters: commit runs only after a write that reported no error, and until it runs
  // the target keeps its old contents.
  if (!file.open(QIODevice::WriteOnly) || file.write(FileBytes()) < 0 || !file.commit()) {
    throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(file_name, file.errorString()));
  }
}

}  // namespace tabulon::vcl
