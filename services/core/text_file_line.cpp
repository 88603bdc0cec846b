// Reading one line of a text file.
#include "services/core/text_file_line.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"
#include "services/core/app_data_folder.h"

#include <QDir>
#include <QFileInfo>

namespace tabulon::services {
namespace {

QString FindFile(const QString& file_name) {
  if (QFileInfo(file_name).isFile()) return file_name;
  // An absolute name is not looked for elsewhere. A name written with a
  // drive letter counts as absolute too.
  const bool absolute =
      QDir::isAbsolutePath(file_name) || file_name.startsWith(u'\\') || (file_name.size() > 1 && file_name[1] == u':');
  if (!absolute) {
    for (const QString& folder : {ExecutableFolder(), GetAppDataFolder()}) {
      const QString candidate = folder + file_name;
      if (QFileInfo(candidate).isFile()) return candidate;
    }
  }
  throw vcl::Exception(QStringLiteral("Файл ") + file_name + QStringLiteral(" не найден"));
}

}  // namespace

QString ReadTextFileLine(const QString& file_name, int line_no) {
  if (file_name.isEmpty()) throw vcl::Exception(QStringLiteral("Файл не указан"));
  vcl::TStringList lines;
  lines.LoadFromFile(FindFile(file_name));
  if (line_no == 0) return lines.Text();
  if (lines.Count() == 0) return QString();
  return lines.Strings(line_no - 1);
}

}  // namespace tabulon::services
