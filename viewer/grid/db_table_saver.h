// TDBTableSaver: the grid companion that adds the "Сохранить.." submenu to
// its grid's popup menu with five commands: the table to a file (through
// the save dialog and the column picker), the whole table to the clipboard,
// the current field, the current row as values separated by ";", and the
// current row as "title = value" lines. The grid creates one; one can also
// be placed on a form and pointed at any grid.
//
// Ownership and menus: see TzkGridCompanion; the command items belong to
// the submenu item and go with it. GUI thread only.
#pragma once

#include <QString>

#include "viewer/grid/grid_popup.h"

namespace tabulon::viewer {

// The submenu item and the separator the saver adds.
class TzkTabSaverMenuItem : public TzkCommonGridMenuItem {
  Q_OBJECT

 public:
  using TzkCommonGridMenuItem::TzkCommonGridMenuItem;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TzkTabSaverMenuItem"); }
};

// The popup the saver creates when its grid has none.
class TzkTabSaverPopupMenu : public TzkCommonGridPopupMenu {
  Q_OBJECT

 public:
  using TzkCommonGridPopupMenu::TzkCommonGridPopupMenu;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TzkTabSaverPopupMenu"); }
};

class TDBTableSaver : public TzkGridCompanion {
 public:
  explicit TDBTableSaver(vcl::TComponent* owner);
  ~TDBTableSaver() override;

  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TDBTableSaver"); }

  // False: Loaded adds no menu.
  [[nodiscard]] bool Enabled() const { return enabled_; }
  void SetEnabled(bool on) { enabled_ = on; }

  // With a name or `with_dialog_file_name`, the export to a file (no
  // dialog at all for a name without `with_dialog_file_name`); otherwise
  // the whole table to the clipboard. Without a grid: an error alert.
  struct TSaveTableOptions {
    bool with_dialog_file_name = true;
  };
  void SaveTable(const QString& file_name, const TSaveTableOptions& options);

  // The field and row copies of the current record.
  void SaveFieldToClipboard();
  void SaveRowToClipboard();
  void SaveRowWithTitlesToClipboard();

 protected:
  [[nodiscard]] vcl::TPopupMenu* NewPopup() override;
  [[nodiscard]] vcl::TMenuItem* NewItem() override;
  void AppendItems(QMenu& popup) override;
  [[nodiscard]] bool AddsItemsBeside(TzkDBGrid& grid) override;
  [[nodiscard]] bool AddsItemsAtLoad() const override { return enabled_; }

 private:
  bool enabled_ = true;
};

}  // namespace tabulon::viewer
