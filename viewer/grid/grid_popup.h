// The popup-menu protocol of the grid's companions (finder, bookmarks,
// table saver, layout saver): the marker classes of the items and popups a
// companion adds, and TzkGridCompanion, the base that adds a companion's
// items to its grid's popup menu, moves them with ThisGrid and removes them.
//
// Ownership: a companion owns the items and the popup it creates; the grid
// is not owned (the companion forgets it when it goes). GUI thread only.
#pragma once

#include <QPointer>

#include "platform/dbctrls/db_grid.h"
#include "platform/vcl/menus.h"

namespace tabulon::viewer {

class TzkDBGrid;

// Marks an item a companion added.
class TzkCommonGridMenuItem : public vcl::TMenuItem {
  Q_OBJECT

 public:
  using vcl::TMenuItem::TMenuItem;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TzkCommonGridMenuItem"); }
};

// Marks a popup a companion created because its grid had none.
class TzkCommonGridPopupMenu : public vcl::TPopupMenu {
  Q_OBJECT

 public:
  using vcl::TPopupMenu::TPopupMenu;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TzkCommonGridPopupMenu"); }
};

class TzkGridCompanion : public vcl::TComponent {
 public:
  ~TzkGridCompanion() override;

  // The grid the companion works on; at creation the owner when that is a
  // TzkDBGrid. Null forgets the grid; another grid takes the items along
  // (when AutoPopup is on and the companion is loaded).
  [[nodiscard]] vcl::TDBGrid* ThisGrid() const { return grid_; }
  void SetThisGrid(vcl::TDBGrid* grid);
  // Whether the companion adds menu items.
  [[nodiscard]] bool AutoPopup() const { return auto_popup_; }
  void SetAutoPopup(bool on) { auto_popup_ = on; }
  [[nodiscard]] bool IsLoaded() const { return is_loaded_; }

  // The first call adds the companion's items; later ones do nothing more.
  void Loaded() override;

 protected:
  // The companion's own item and popup classes: removal recognises what it
  // added by them (and by ownership).
  struct MenuClasses {
    vcl::TClass item;
    vcl::TClass popup;
  };
  TzkGridCompanion(vcl::TComponent* owner, MenuClasses classes);

  // A new popup of the companion's popup class, owned by the companion.
  [[nodiscard]] virtual vcl::TPopupMenu* NewPopup() = 0;
  // A new item of the companion's item class, owned by the companion.
  [[nodiscard]] virtual vcl::TMenuItem* NewItem() = 0;
  // Appends the companion's items to `popup`.
  virtual void AppendItems(QMenu& popup) = 0;
  // Whether Loaded adds items for `grid`, a TzkDBGrid that is not the
  // companion's owner; a companion whose grid already has one of its kind
  // says no.
  [[nodiscard]] virtual bool AddsItemsBeside(TzkDBGrid& /*grid*/) { return true; }
  // Whether the first Loaded adds the items at all (a companion that can be
  // switched off says no while off).
  [[nodiscard]] virtual bool AddsItemsAtLoad() const { return true; }

  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  void AddItems(vcl::TDBGrid& grid);
  struct RemoveOptions {
    bool moving = false;
  };
  void RemoveItems(vcl::TDBGrid& grid, RemoveOptions options);
  void Follow(vcl::TDBGrid* grid);

  MenuClasses classes_;
  QPointer<vcl::TDBGrid> grid_;
  bool auto_popup_ = true;
  bool is_loaded_ = false;
};

// What a companion misses to work on its grid's data, the first of: the
// grid, its data source, its dataset, the dataset open ("Таблица не
// открыта."); an empty text when all is there.
[[nodiscard]] QString MissingGridData(const vcl::TDBGrid* grid);

}  // namespace tabulon::viewer
