// The table saver's grid ids.
#include "viewer/tablesaver/grid_id.h"

#include <QDir>

#include "platform/dbctrls/db_grid.h"
#include "platform/rtl/component.h"
#include "services/core/app_data_folder.h"

namespace tabulon::viewer {

// Builds the key for a grid's stored settings and the path of the file that holds them.
QString TableSaverGridId(const vcl::TDBGrid* grid, TGridIdUse use) {
  const QString default_id = QStringLiteral("Default");
  if (grid == nullptr) return default_id;
  const QString name = vcl::ComponentName(grid);
  const auto* component = dynamic_cast<const vcl::TComponent*>(grid);
  const vcl::TComponent* owner = component != nullptr ? component->Owner() : nullptr;
  if (name.isEmpty() && use == TGridIdUse::kClipboard) return default_id;
  // Owner class TMainForm and name Grid1 give "TMainForm.Grid1"; with no owner the name stands
  // alone.
  const QString id = owner != nullptr ? owner->ClassName() + QLatin1Char('.') + name : name;
  return id.isEmpty() ? default_id : id;
}

QString TableSaverSettingsFile() {
  const QString folder = services::GetAppDataFolder();
  QDir().mkpath(folder);
  // The name is appended without a separator, so the folder path must already end in one.
  return folder + QStringLiteral("TableSaver.ini");
}

}  // namespace tabulon::viewer
