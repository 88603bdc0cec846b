// The id under which the table saver keeps a grid's settings in
// "TableSaver.ini" and its column sets: the class name of the grid's owner,
// a full stop and the grid's name. GUI thread only.
#pragma once

#include <QString>

namespace tabulon::vcl {
class TDBGrid;
}

namespace tabulon::viewer {

// Which command asks: they differ for a grid without a name.
enum class TGridIdUse : uint8_t {
  kFile,       // "<owner class>." for a grid without a name; "Default" when empty
  kClipboard,  // "Default" for a grid without a name
};

[[nodiscard]] QString TableSaverGridId(const vcl::TDBGrid* grid, TGridIdUse use);

// "TableSaver.ini" in the settings folder, which is created when missing so
// the file can be written.
[[nodiscard]] QString TableSaverSettingsFile();

}  // namespace tabulon::viewer
