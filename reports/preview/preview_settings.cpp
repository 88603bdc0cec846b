// The preview window's "qrpreview.ini".
#include "reports/preview/preview_settings.h"

#include <QDir>

#include "platform/rtl/ini_file.h"
#include "services/core/app_data_folder.h"

namespace tabulon::reports {
namespace {

// Reading and writing share this section and key; after a change to either, widths already stored
// are no longer found and the default is used.
const QString kSection = QStringLiteral("common");
const QString kKey = QStringLiteral("splitter");

}  // namespace

// No separator is added, so the folder name has to end with one.
QString PreviewIniFileName() { return services::GetAppDataFolder() + QStringLiteral("qrpreview.ini"); }

int ReadThumbWidth(int default_width) {
  const vcl::TIniFile ini(PreviewIniFileName());
  return ini.ReadInteger(kSection, kKey, default_width);
}

void WriteThumbWidth(int width) {
  // mkpath also succeeds when the folder already exists, so it can run before every write.
  QDir().mkpath(services::GetAppDataFolder());
  vcl::TIniFile ini(PreviewIniFileName());
  ini.WriteInteger(kSection, kKey, width);
}

}  // namespace tabulon::reports
