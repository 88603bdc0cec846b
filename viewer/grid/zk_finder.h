// TzkFinder: the grid companion that searches the grid's dataset for a
// text. Its menu item "Поиск в таблице" (Ctrl+F) runs Execute, which checks
// the grid and its data and shows the modeless find dialog.
//
// Ownership and menus: see TzkGridCompanion. The dialog is owned by the
// application and freed when it closes. GUI thread only.
#pragma once

#include <QPointer>

#include "viewer/grid/grid_popup.h"

namespace tabulon::viewer {

class TzkFindDialogForm;

class TzkFinderMenuItem : public TzkCommonGridMenuItem {
  Q_OBJECT

 public:
  using TzkCommonGridMenuItem::TzkCommonGridMenuItem;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TzkFinderMenuItem"); }
};

class TzkFinderPopupMenu : public TzkCommonGridPopupMenu {
  Q_OBJECT

 public:
  using TzkCommonGridPopupMenu::TzkCommonGridPopupMenu;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TzkFinderPopupMenu"); }
};

class TzkFinder : public TzkGridCompanion {
 public:
  explicit TzkFinder(vcl::TComponent* owner);
  ~TzkFinder() override;

  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TzkFinder"); }

  // Checks the grid and its data (an error alert for what is missing), then
  // shows the find dialog.
  void Execute();

 protected:
  [[nodiscard]] vcl::TPopupMenu* NewPopup() override;
  [[nodiscard]] vcl::TMenuItem* NewItem() override;
  void AppendItems(QMenu& popup) override;
  [[nodiscard]] bool AddsItemsBeside(TzkDBGrid& grid) override;

 private:
  vcl::TDBGridOptions OldOptions = 0;
  QPointer<TzkFindDialogForm> FDialog;
};

}  // namespace tabulon::viewer
