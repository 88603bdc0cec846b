// Column-set lines, the writers' column list, restoring a set over rows,
// variant file names and the conversion of old set files.
#include "viewer/columns/column_sets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/rtl/number_text.h"
#include "services/core/app_data_folder.h"
#include "services/core/file_names.h"
#include "services/core/old_files.h"
#include "services/core/user_texts.h"

namespace tabulon::viewer {
namespace {

constexpr int kTextByDefault = 64485;  // "По умолчанию"

// The same builder serves writing and lookup: ColumnSetLines passes "Field=" with the equals sign,
// RestoreColumnSet passes plain "Field". A change to the key's form therefore reaches both sides
// at once.
QString Key(int n, const char* what) {
  return QStringLiteral("Column") + ColumnSetNumber(n) + QString::fromLatin1(what);
}

// The name of a file path after its last separator, and the folder before
// it (ending in the separator; empty without one).
std::pair<QString, QString> SplitPath(const QString& path) {
  // A cut of 0 means no separator was found, so the folder is empty and the whole path is the
  // name. A colon counts as a separator too: "D:a.ini" splits into "D:" and "a.ini".
  qsizetype cut = 0;
  for (qsizetype i = path.size(); i > 0; --i) {
    if (services::IsPathSeparator(path[i - 1]) || path[i - 1] == u':') {
      cut = i;
      break;
    }
  }
  return {path.left(cut), path.mid(cut)};
}

}  // namespace

QString ColumnSetNumber(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

QStringList ColumnSetLines(const std::vector<ColumnSetRow>& rows) {
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(rows.size()) * 3);
  int n = 0;
  for (const ColumnSetRow& row : rows) {
    // Unmarked rows and rows without a field are numbered too. The numbers must have no gap, since
    // RestoreColumnSet ends at the first number with no keys.
    ++n;
    lines << Key(n, "Field=") + row.field_name;
    lines << Key(n, "Visible=") + (row.marked ? QStringLiteral("1") : QStringLiteral("0"));
    lines << Key(n, "Title=") + row.title;
  }
  return lines;
}

QStringList ColumnSpecList(const std::vector<ColumnSetRow>& rows) {
  QStringList list;
  for (const ColumnSetRow& row : rows) {
    if (!row.marked) continue;
    if (row.field_name.isEmpty() && row.title.isEmpty()) continue;
    if (row.field_name.isEmpty()) {
      list << row.title;
    } else if (row.title.isEmpty()) {
      list << row.field_name;
    } else {
      list << row.field_name + u'=' + row.title;
    }
  }
  return list;
}

void RestoreColumnSet(const vcl::TStringList& set, std::vector<ColumnSetRow>& rows) {
  // The set's values by lower-case name, the first line of a name winning
  // as in a name lookup of the list.
  QHash<QString, QString> values;
  values.reserve(set.Count());
  for (int i = 0; i < set.Count(); ++i) {
    const QString& line = set.Strings(i);
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) continue;
    const QString name = line.left(eq).toLower();
    // Only the first "=" separates, so a title that itself contains "=" is kept whole.
    if (!values.contains(name)) values.insert(name, line.mid(eq + 1));
  }
  // Both sides are lowered, so key names match in any case; the field names compared below must
  // match exactly.
  const auto find = [&](int n, const char* what) { return values.constFind(Key(n, what).toLower()); };
  const int count = static_cast<int>(rows.size());
  for (int n = 1;; ++n) {
    const auto field = find(n, "Field");
    const auto visible_text = find(n, "Visible");
    const auto title = find(n, "Title");
    if (field == values.cend() && visible_text == values.cend() && title == values.cend()) return;
    // A missing "Visible" is read as empty text. Text that gives no integer ends the whole
    // restore, and the rows already placed stay as they are.
    const std::optional<int32_t> visible = vcl::TryStrToInt(visible_text == values.cend() ? QString() : *visible_text);
    if (!visible) return;
    if (field == values.cend() || field->isEmpty()) continue;  // a column without a field cannot be found again
    // The search starts at row n, so rows placed by earlier entries are not disturbed. With rows
    // A, B, C and a set listing C then A, entry 1 finds C in row 3 and gives C, B, A; entry 2 then
    // finds A in row 3 and gives C, A, B.
    for (int i = n - 1; i < count; ++i) {
      ColumnSetRow& row = rows[static_cast<size_t>(i)];
      if (row.field_name != *field) continue;
      row.marked = *visible != 0;
      row.title = title == values.cend() ? QString() : *title;
      // The swap comes last because `row` refers to slot i, which holds the displaced row
      // afterwards. Rows in between do not shift.
      if (i != n - 1) std::swap(row, rows[static_cast<size_t>(n - 1)]);
      break;
    }
  }
}

bool SaveColumnSetFile(const QString& file_name, const std::vector<ColumnSetRow>& rows) {
  try {
    const QString folder = SplitPath(file_name).first;
    // A bare file name has no folder to create.
    if (!folder.isEmpty() && !QDir().mkpath(folder)) return false;
    vcl::TStringList(ColumnSetLines(rows)).SaveToFile(file_name);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

vcl::TStringList LoadColumnSetFile(const QString& file_name) {
  vcl::TStringList list;
  if (!QFileInfo(file_name).isFile()) return list;
  try {
    list.LoadFromFile(file_name);
  } catch (const std::exception&) {
    // Lines read before the failure are dropped, so a caller gets a whole set or an empty one.
    // RestoreColumnSet changes nothing for an empty set.
    list.Clear();
  }
  return list;
}

QString ColumnSetFolder() { return services::GetAppDataFolder() + QStringLiteral("TableSaver/"); }

QString DefaultColumnSetFile(const QString& grid_id) { return ColumnSetFolder() + grid_id + QStringLiteral(".ini"); }

QString DefaultVariantEntry() { return u'{' + services::LoadUserText(kTextByDefault) + u'}'; }

QStringList ListColumnSetVariants(const QString& default_file) {
  if (default_file.isEmpty()) return {};
  const auto [folder, name] = SplitPath(default_file);
  const QString prefix = services::FileNameWithoutExt(name) + u'.';
  const QString ini = QStringLiteral(".ini");
  QStringList files = QDir(folder.isEmpty() ? QStringLiteral(".") : folder).entryList(QDir::Files, QDir::Name);
  QStringList variants;
  for (const QString& file : files) {
    // The length test keeps the default file itself out: for "grid1.ini" the prefix "grid1." and
    // ".ini" need 10 characters and the name has 9. "grid1.wide.ini" passes and yields "wide".
    if (!file.startsWith(prefix) || !file.endsWith(ini) || file.size() < prefix.size() + ini.size()) continue;
    QString variant = file.mid(prefix.size());
    variant.remove(variant.indexOf(ini), ini.size());
    variants << variant;
  }
  return variants;
}

QString ColumnSetVariantFile(const QString& default_file, const QString& name) {
  // The stem keeps its folder so that its length is also the offset of the extension:
  // "sets/grid1.ini" with the name "wide" gives "sets/grid1.wide.ini".
  const QString stem = services::FileNameWithoutExt(default_file, {.keep_path = true});
  return stem + u'.' + name + default_file.mid(stem.size());
}

QString SafeVariantName(const QString& name) {
  QString safe = services::SanitizeFileName(name.trimmed());
  for (qsizetype i = 1; i < safe.size(); ++i) {
    // The test sees characters already replaced, so "..." becomes "._." and no two dots stay side
    // by side.
    if (safe[i] == u'.' && safe[i - 1] == u'.') safe[i] = u'_';
  }
  return safe;
}

void ConvertOldSaverFiles(const QString& folder) {
  services::RenameOldExtension(folder, QStringLiteral(".mem"), QStringLiteral(".ini"));
}

void RenameOldSaverFiles() {
  static bool done = false;
  // The flag is set before the conversion runs, so a conversion that fails is not tried again in
  // this run.
  if (std::exchange(done, true)) return;
  ConvertOldSaverFiles(ColumnSetFolder());
}

}  // namespace tabulon::viewer
