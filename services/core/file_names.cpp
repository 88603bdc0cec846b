// Sanitising and splitting file names.
#include "services/core/file_names.h"

#include "services/core/string_helpers.h"

namespace tabulon::services {

// Cuts and cleans file names purely as text, without looking at the disk. FileNameWithoutExt finds
// where the name begins and where its extension starts, and FileNameExt reuses that cut, so the
// two results joined give the full name again.
bool IsPathSeparator(QChar c) { return c == u'/' || c == u'\\'; }

QString SanitizeFileName(const QString& s, SanitizeOptions options) {
  static const QString kAllowed = QStringLiteral(" .$%-_@~`!(){}^#&+,;=[]'");
  QString out = DequoteStr(s);
  for (QChar& c : out) {
    if (IsAlphaNumChar(c) || kAllowed.contains(c)) continue;
    if (options.allow_path_chars && (c == u':' || c == u'\\' || c == u'/')) continue;
    c = u'_';
  }
  return out;
}

QString NormalizeFolder(const QString& folder) {
  QString out = TrimStr(folder);
  if (!out.isEmpty() && !IsPathSeparator(out.back())) out += u'/';
  return out;
}

QString FileNameWithoutExt(const QString& file_name, FileNameOptions options) {
  qsizetype name_start = 0;
  for (qsizetype i = file_name.size(); i > 0; --i) {
    // A colon also ends the path here, so "C:a.txt" gives "a", while FileNamePart splits at
    // slashes alone.
    if (IsPathSeparator(file_name[i - 1]) || file_name[i - 1] == u':') {
      name_start = i;
      break;
    }
  }
  const qsizetype dot = file_name.lastIndexOf(u'.');
  // A dot inside a folder name is ignored: in "dir.d/file" the dot is at 3 and the name starts at
  // 6, so nothing is cut.
  const qsizetype end = dot >= name_start ? dot : file_name.size();
  return options.keep_path ? file_name.left(end) : file_name.mid(name_start, end - name_start);
}

QString FileNameExt(const QString& file_name) {
  return file_name.mid(FileNameWithoutExt(file_name, {.keep_path = true}).size());
}

QString FileNamePart(const QString& file_name) {
  for (qsizetype i = file_name.size(); i > 0; --i) {
    if (IsPathSeparator(file_name[i - 1])) return file_name.mid(i);
  }
  return file_name;
}

}  // namespace tabulon::services
