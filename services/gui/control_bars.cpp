// The band layout of control bars in "Controlbars.ini" in the settings
// folder: one section per owner class (and the caller's suffix), five keys
// per band.
#include "services/gui/zk_controls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/mem_ini_file.h"
#include "platform/vcl/control_bar.h"
#include "services/core/app_data_folder.h"

namespace tabulon::services {
namespace {

// The section of a bar: its owner's class name and the suffix. Raises the
// given text when the bar has no owner.
QString SectionOf(const vcl::TControlBar* bar, const QString& suffix, const QString& no_owner_text) {
  if (bar == nullptr || bar->Owner() == nullptr) throw vcl::Exception(no_owner_text);
  return bar->Owner()->ClassName() + suffix;
}

QString Key(const QWidget* band, const char* what) { return vcl::ComponentName(band) + QLatin1String(what); }

}  // namespace

QString ControlBarsIniFile() {
  const QString folder = GetAppDataFolder();
  const QString file = folder + QStringLiteral("Controlbars.ini");
  const QString old_file = folder + QStringLiteral("Toolbars.ini");
  // Settings of earlier versions lay under the old name.
  if (!QFileInfo::exists(file) && QFileInfo::exists(old_file)) QFile::rename(old_file, file);
  return file;
}

void RestoreControlBar(vcl::TControlBar* bar, bool restore_visible, const ControlList& keep_visible,
                       const QString& suffix) {
  const QString section =
      SectionOf(bar, suffix, QStringLiteral("Функция RestoreControlBar рассчитана на то, что ControlBar имеет предка"));
  bar->SetAutoDock(false);
  bar->SetAutoDrag(false);
  const vcl::TMemIniFile ini(ControlBarsIniFile());
  for (QWidget* band : bar->Bands()) {
    // The saved width and height are not applied: bands keep their size.
    const int left = ini.ReadInteger(section, Key(band, "_Left"), band->x());
    const int top = ini.ReadInteger(section, Key(band, "_Top"), band->y());
    band->setGeometry(left, top, band->width(), band->height());
    if (!restore_visible) continue;
    const bool keep = std::find(keep_visible.begin(), keep_visible.end(), band) != keep_visible.end();
    band->setVisible(keep || ini.ReadBool(section, Key(band, "_Visible"), !band->isHidden()));
  }
}

void SaveControlBar(vcl::TControlBar* bar, const QString& suffix) {
  const QString section =
      SectionOf(bar, suffix, QStringLiteral("Функция SaveControlBar рассчитана на то, что ControlBar имеет предка"));
  const QString file = ControlBarsIniFile();
  QDir().mkpath(QFileInfo(file).path());
  // The file is read once and written once for all bands.
  vcl::TMemIniFile ini(file);
  for (const QWidget* band : bar->Bands()) {
    ini.WriteInteger(section, Key(band, "_Left"), band->x());
    ini.WriteInteger(section, Key(band, "_Top"), band->y());
    ini.WriteInteger(section, Key(band, "_Width"), band->width());
    ini.WriteInteger(section, Key(band, "_Height"), band->height());
    ini.WriteBool(section, Key(band, "_Visible"), !band->isHidden());
  }
  ini.UpdateFile();
}

void EraseControlBar(vcl::TControlBar* bar) {
  if (bar == nullptr || bar->Owner() == nullptr) return;
  const QString section = bar->Owner()->ClassName();
  vcl::TMemIniFile ini(ControlBarsIniFile());
  if (!ini.SectionExists(section)) return;
  ini.EraseSection(section);
  ini.UpdateFile();
}

}  // namespace tabulon::services
