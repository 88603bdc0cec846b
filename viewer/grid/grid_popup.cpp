// The companions' popup-menu protocol: adding items (with one separator
// after the user's own items), moving them to another grid and removing
// what a companion added.
#include "viewer/grid/grid_popup.h"

#include "platform/db/data_set.h"
#include "services/core/user_texts.h"
#include "viewer/grid/zk_db_grid.h"

namespace tabulon::viewer {

TzkGridCompanion::TzkGridCompanion(vcl::TComponent* owner, MenuClasses classes)
    : vcl::TComponent(owner), classes_(classes) {
  auto* owner_grid = dynamic_cast<TzkDBGrid*>(owner);
  if (owner_grid != nullptr) Follow(owner_grid);
}

TzkGridCompanion::~TzkGridCompanion() {
  if (grid_ == nullptr) return;
  // Only a companion that belongs with the grid (owned by it, or by a form
  // that holds the grid) takes its items away; one placed elsewhere leaves
  // the menu to the grid's owner.
  vcl::TComponent* owner = Owner();
  const bool with_grid = owner != nullptr && (owner == dynamic_cast<vcl::TComponent*>(grid_.data()) ||
                                              owner->FindComponent(vcl::ComponentName(grid_.data())) != nullptr);
  if (with_grid) RemoveItems(*grid_, {});
  Follow(nullptr);
}

void TzkGridCompanion::Follow(vcl::TDBGrid* grid) {
  if (auto* old = dynamic_cast<vcl::TComponent*>(grid_.data())) RemoveFreeNotification(old);
  grid_ = grid;
  if (auto* now = dynamic_cast<vcl::TComponent*>(grid)) FreeNotification(now);
}

void TzkGridCompanion::Loaded() {
  vcl::TComponent::Loaded();
  // A grid that owns the companion loads it from its own Loaded, in the
  // order of its menu; the earlier call of its form's loading is skipped.
  auto* owner_grid = dynamic_cast<TzkDBGrid*>(Owner());
  if (owner_grid != nullptr && owner_grid->IsLoading()) return;
  if (is_loaded_) return;
  is_loaded_ = true;
  if (grid_ == nullptr || !AddsItemsAtLoad()) return;
  auto* zk_grid = dynamic_cast<TzkDBGrid*>(grid_.data());
  if (zk_grid != nullptr && zk_grid != owner_grid && !AddsItemsBeside(*zk_grid)) return;
  AddItems(*grid_);
}

void TzkGridCompanion::SetThisGrid(vcl::TDBGrid* grid) {
  if (grid == nullptr) {
    Follow(nullptr);
    return;
  }
  if (grid == grid_ || (Owner() != nullptr && dynamic_cast<vcl::TComponent*>(grid) == Owner())) return;
  if (auto_popup_ && is_loaded_ && !IsDesigning()) {
    if (grid_ != nullptr) RemoveItems(*grid_, {.moving = true});
    AddItems(*grid);
  }
  Follow(grid);
}

void TzkGridCompanion::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  vcl::TComponent::Notification(component, operation);
  if (operation == vcl::TOperation::opRemove && component != nullptr &&
      component == dynamic_cast<vcl::TComponent*>(grid_.data())) {
    SetThisGrid(nullptr);
  }
}

void TzkGridCompanion::AddItems(vcl::TDBGrid& grid) {
  if (!auto_popup_ || IsDesigning()) return;
  QMenu* popup = grid.PopupMenu();
  if (popup == nullptr) {
    popup = NewPopup();
    grid.SetPopupMenu(popup);
  } else if (qobject_cast<TzkCommonGridPopupMenu*>(popup) == nullptr && !popup->actions().isEmpty() &&
             qobject_cast<TzkCommonGridMenuItem*>(popup->actions().constLast()) == nullptr) {
    // One separator between the user's items and the companions' items;
    // of the companion's item class, so it leaves with them.
    vcl::TMenuItem* line = NewItem();
    line->SetCaption(QStringLiteral("-"));
    vcl::AddMenuItem(*popup, line);
  }
  AppendItems(*popup);
}

void TzkGridCompanion::RemoveItems(vcl::TDBGrid& grid, RemoveOptions options) {
  QMenu* popup = grid.PopupMenu();
  if (popup == nullptr) return;
  auto* own_popup = dynamic_cast<vcl::TPopupMenu*>(popup);
  if (classes_.popup.Matches(popup) && own_popup != nullptr && own_popup->Owner() == this) {
    delete own_popup;
    if (options.moving) grid.SetPopupMenu(nullptr);
    return;
  }
  const QList<QAction*> actions = popup->actions();
  for (QAction* action : actions) {
    auto* item = qobject_cast<vcl::TMenuItem*>(action);
    if (item != nullptr && classes_.item.Matches(action) && item->Owner() == this) delete item;
  }
}

QString MissingGridData(const vcl::TDBGrid* grid) {
  constexpr int kTextTableNotOpen = 64500;
  constexpr int kTextNoGrid = 64503;
  constexpr int kTextNoDataSource = 64504;
  constexpr int kTextNoDataSet = 64505;
  if (grid == nullptr) return services::LoadUserText(kTextNoGrid);
  const db::TDataSource* source = grid->DataSource();
  if (source == nullptr) return services::LoadUserText(kTextNoDataSource);
  const db::TDataSet* dataset = source->DataSet();
  if (dataset == nullptr) return services::LoadUserText(kTextNoDataSet);
  if (!dataset->Active()) return services::LoadUserText(kTextTableNotOpen);
  return QString();
}

}  // namespace tabulon::viewer
