// The in-memory INI object: parsing INI text, keys and sections, writing
// the file.
#include "platform/rtl/mem_ini_file.h"

#include <QFileInfo>

#include <algorithm>

namespace tabulon::vcl {
namespace {

// Blanks and control characters, as the framework trims.
QString TrimText(const QString& s) {
  // b and e bound the kept text, with e just past its end. For text of blanks alone they meet, and
  // the result is empty.
  qsizetype b = 0;
  qsizetype e = s.size();
  while (b < e && s[b].unicode() <= u' ') ++b;
  while (e > b && s[e - 1].unicode() <= u' ') --e;
  return s.mid(b, e - b);
}

}  // namespace

TMemIniFile::TMemIniFile(const QString& file_name) : TCustomIniFile(file_name) {
  // A missing file or a folder is not loaded, and the object starts without sections. An empty
  // name gives an object that lives in memory only, since UpdateFile then does nothing.
  if (!file_name.isEmpty() && QFileInfo(file_name).isFile()) {
    TStringList list;
    list.LoadFromFile(file_name);
    SetStrings(list);
  }
}

const TMemIniFile::Section* TMemIniFile::Find(const QString& section) const {
  // index_ maps the case-folded name to a position in sections_. The result points into sections_,
  // so do not keep it across a call that adds or erases sections.
  const auto it = index_.constFind(section.toCaseFolded());
  return it == index_.cend() ? nullptr : &sections_[*it];
}

TMemIniFile::Section& TMemIniFile::AddSection(const QString& name) {
  // Before the push, size() is the position the new section will get. Callers must first check
  // with Find that the name is new, or this entry would replace the older section's.
  index_.insert(name.toCaseFolded(), sections_.size());
  sections_.push_back(Section{name, {}});
  return sections_.back();
}

TMemIniFile::Section* TMemIniFile::Find(const QString& section) {
  return const_cast<Section*>(static_cast<const TMemIniFile*>(this)->Find(section));
}

QString TMemIniFile::ReadString(const QString& section, const QString& ident, const QString& default_value) const {
  const Section* s = Find(section);
  if (s == nullptr) return default_value;
  const int i = s->lines.IndexOfName(ident);
  return i < 0 ? default_value : s->lines.ValueFromIndex(i);
}

void TMemIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
  Section* s = Find(section);
  // A new section goes after all the others, so existing ones keep their order in the file.
  if (s == nullptr) s = &AddSection(section);
  const int i = s->lines.IndexOfName(ident);
  if (i >= 0) {
    s->lines.SetStrings(i, s->lines.Names(i) + u'=' + value);
  } else {
    s->lines.Add(ident + u'=' + value);
  }
}

void TMemIniFile::ReadSections(TStringList& list) const {
  list.Clear();
  for (const Section& s : sections_) list.Add(s.name);
}

void TMemIniFile::ReadSection(const QString& section, TStringList& list) const {
  list.Clear();
  if (const Section* s = Find(section)) {
    for (int i = 0; i < s->lines.Count(); ++i) list.Add(s->lines.Names(i));
  }
}

void TMemIniFile::ReadSectionValues(const QString& section, TStringList& list) const {
  list.Clear();
  if (const Section* s = Find(section)) list = s->lines;
}

bool TMemIniFile::SectionExists(const QString& section) const { return Find(section) != nullptr; }

void TMemIniFile::EraseSection(const QString& section) {
  sections_.erase(std::remove_if(sections_.begin(), sections_.end(),
                                 [&](const Section& s) { return s.name.compare(section, Qt::CaseInsensitive) == 0; }),
                  sections_.end());
  // Erasing shifts the sections behind it, so the positions must be rebuilt: with A, B and C,
  // erasing A moves C from 2 to 1.
  index_.clear();
  for (size_t i = 0; i < sections_.size(); ++i) index_.insert(sections_[i].name.toCaseFolded(), i);
}

void TMemIniFile::DeleteKey(const QString& section, const QString& ident) {
  if (Section* s = Find(section)) {
    const int i = s->lines.IndexOfName(ident);
    // One line goes per call. SetStrings does not merge repeated keys, so another line with the
    // same name can remain.
    if (i >= 0) s->lines.Delete(i);
  }
}

void TMemIniFile::UpdateFile() {
  if (FileName().isEmpty()) return;
  TStringList list;
  GetStrings(list);
  list.SaveToFile(FileName());
}

// Writes each section as its header, its lines and an empty line; SetStrings skips the empty lines
// when the text is read back.
void TMemIniFile::GetStrings(TStringList& list) const {
  list.Clear();
  for (const Section& s : sections_) {
    list.Add(u'[' + s.name + u']');
    for (const QString& line : s.lines.Lines()) list.Add(line);
    list.Add(QString());
  }
}

void TMemIniFile::SetStrings(const TStringList& list) {
  Clear();
  Section* current = nullptr;
  for (const QString& raw : list.Lines()) {
    const QString line = TrimText(raw);
    // Comments and blank lines are not stored, so UpdateFile writes the file without them.
    if (line.isEmpty() || line.startsWith(u';')) continue;
    // A header needs both brackets; a line such as "[abc" is kept as an ordinary line of the
    // current section.
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      const QString name = TrimText(line.mid(1, line.size() - 2));
      current = Find(name);
      // A repeated header continues the earlier section: "[Main]" followed later by "[MAIN]" fills
      // one section, spelled "Main".
      if (current == nullptr) current = &AddSection(name);
      continue;
    }
    // Lines before the first header belong to no section and are dropped.
    if (current == nullptr) continue;
    const qsizetype eq = line.indexOf(u'=');
    // Only the first "=" divides name from value, so "a = b=c" is stored as "a=b=c". A line
    // without one is stored whole.
    current->lines.Add(eq < 0 ? line : TrimText(line.left(eq)) + u'=' + TrimText(line.mid(eq + 1)));
  }
}

}  // namespace tabulon::vcl
