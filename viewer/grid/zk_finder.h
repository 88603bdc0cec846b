// TzkFinder: the grid companion that searches the grid's dataset for a
// text. Its menu item "Поиск в таблице" (Ctrl+F) runs Execute, which checks
// the grid and its data and shows the modeless find dialog.
//
// Ownership and menus: see TzkGridCompanion. The dialog has no owner; it is
// freed when it closes or with the finder (a dialog that is searching is
// asked to close itself when the search ends). While the dialog is open the
// grid shows its selection always; closing puts the grid's options back.
// GUI thread only.
#pragma once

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

  // Checks the grid and its data (an error alert for what is missing),
  // remembers the grid's options and switches always-show-selection on,
  // then shows the find dialog (created on first use).
  void Execute();
  // The open dialog; null before the first Execute and after it closed.
  [[nodiscard]] TzkFindDialogForm* Dialog() const { return FDialog; }

 protected:
  [[nodiscard]] vcl::TPopupMenu* NewPopup() override;
  [[nodiscard]] vcl::TMenuItem* NewItem() override;
  void AppendItems(QMenu& popup) override;
  [[nodiscard]] bool AddsItemsBeside(TzkDBGrid& grid) override;
  // Besides the grid: the dialog going puts the grid's options back.
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  vcl::TDBGridOptions OldOptions = 0;
  // Kept by the dialog's removal notice: null once it is gone. The notice
  // comes while the dialog is being destroyed, so it is recognised by the
  // component pointer taken when it was made.
  TzkFindDialogForm* FDialog = nullptr;
  vcl::TComponent* dialog_component_ = nullptr;
};

}  // namespace tabulon::viewer
