// TzkBookMark: the grid companion that keeps ten numbered bookmarks of the
// grid's dataset. Its "Закладки" submenu holds ten set items (Alt+0 to
// Alt+9: remember the current record under the digit) and ten go-to items
// (Ctrl+0 to Ctrl+9: return to it); the grid fires them while it has the
// focus. Slots live as long as the companion; one from an earlier opening
// of the dataset is ignored (the dataset no longer accepts it as valid).
//
// Ownership and menus: see TzkGridCompanion. GUI thread only.
#pragma once

#include <array>

#include "platform/db/db_types.h"
#include "viewer/grid/grid_popup.h"

namespace tabulon::viewer {

// The "Закладки" submenu.
class TzkCommonBookMarkMenuItem : public TzkCommonGridMenuItem {
  Q_OBJECT

 public:
  using TzkCommonGridMenuItem::TzkCommonGridMenuItem;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TzkCommonBookMarkMenuItem"); }
};

// A set item "0" to "9".
class TzkBookMarkMenuItem : public TzkCommonGridMenuItem {
  Q_OBJECT

 public:
  using TzkCommonGridMenuItem::TzkCommonGridMenuItem;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TzkBookMarkMenuItem"); }
};

// A go-to item "0" to "9".
class TzkBookMark1MenuItem : public TzkCommonGridMenuItem {
  Q_OBJECT

 public:
  using TzkCommonGridMenuItem::TzkCommonGridMenuItem;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TzkBookMark1MenuItem"); }
};

class TzkBookMarkPopupMenu : public TzkCommonGridPopupMenu {
  Q_OBJECT

 public:
  using TzkCommonGridPopupMenu::TzkCommonGridPopupMenu;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TzkBookMarkPopupMenu"); }
};

class TzkBookMark : public TzkGridCompanion {
 public:
  static constexpr int kSlotCount = 10;

  explicit TzkBookMark(vcl::TComponent* owner);
  ~TzkBookMark() override;

  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TzkBookMark"); }

  // Whether the grid, its data source and an open dataset are there; the
  // first thing missing is reported by an error message box.
  [[nodiscard]] bool Check() const;

  // What a set or go-to item does for its slot.
  void SetBookMark(int slot);
  void GotoBookMark(int slot);

 protected:
  [[nodiscard]] vcl::TPopupMenu* NewPopup() override;
  [[nodiscard]] vcl::TMenuItem* NewItem() override;
  void AppendItems(QMenu& popup) override;
  [[nodiscard]] bool AddsItemsBeside(TzkDBGrid& grid) override;

 private:
  [[nodiscard]] db::TDataSet* DataSet() const;

  std::array<db::TBookmark, kSlotCount> FBookMark;
};

}  // namespace tabulon::viewer
