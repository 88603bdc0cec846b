// The windows that show an export's result when "Показать результирующую
// таблицу" is checked: the table viewer and the text viewer live above the
// grid, so the program installs them here at start-up. Without them
// nothing is shown. GUI thread only.
#pragma once

#include <QString>

#include <functional>

namespace tabulon::viewer {

struct TResultViewers {
  // Opens the table viewer on a written table file.
  std::function<void(const QString& file_name)> show_table;
  // Opens the text viewer on a written text file and loads it.
  std::function<void(const QString& file_name)> show_text;
};

// Installs the viewers; returns the previous ones.
TResultViewers SetResultViewers(TResultViewers viewers);
[[nodiscard]] const TResultViewers& ResultViewers();

}  // namespace tabulon::viewer
