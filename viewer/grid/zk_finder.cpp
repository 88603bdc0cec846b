// The finder companion: its menu item and the checks before the find
// dialog opens.
#include "viewer/grid/zk_finder.h"

#include "services/core/user_texts.h"
#include "services/gui/show_hint.h"
#include "viewer/grid/menu_bitmaps.h"
#include "viewer/grid/zk_db_grid.h"
#include "viewer/grid/zk_find_dialog_form.h"

namespace tabulon::viewer {
namespace {

constexpr int kTextFindInTable = 64444;  // "Поиск в таблице"
constexpr int kFinderHelpContext = 10100;

}  // namespace

TzkFinder::TzkFinder(vcl::TComponent* owner)
    : TzkGridCompanion(owner, {vcl::ClassOf<TzkFinderMenuItem>(), vcl::ClassOf<TzkFinderPopupMenu>()}) {}

TzkFinder::~TzkFinder() {
  TzkFindDialogForm* dialog = FDialog;
  if (dialog == nullptr) return;
  FDialog = nullptr;
  dialog_component_ = nullptr;
  RemoveFreeNotification(dialog);
  dialog->Finder = nullptr;
  // A searching dialog cannot go now: the search closes it when it ends.
  if (dialog->FInExecProc) {
    dialog->NeedDestroy = true;
  } else {
    delete dialog;
  }
}

vcl::TPopupMenu* TzkFinder::NewPopup() { return new TzkFinderPopupMenu(this); }

vcl::TMenuItem* TzkFinder::NewItem() { return new TzkFinderMenuItem(this); }

bool TzkFinder::AddsItemsBeside(TzkDBGrid& grid) { return grid.Finder() == nullptr || !grid.Finder()->AutoPopup(); }

void TzkFinder::AppendItems(QMenu& popup) {
  vcl::TMenuItem* item = NewItem();
  item->SetCaption(services::LoadUserText(kTextFindInTable));
  item->SetShortCut(QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_F)));
  item->SetHelpContext(kFinderHelpContext);
  item->SetBitmap(MenuBitmap(QStringLiteral("zk_Finder")));
  item->OnClick = {[this](vcl::TComponent*) { Execute(); }, this};
  vcl::AddMenuItem(popup, item);
}

void TzkFinder::Execute() {
  const QString missing = MissingGridData(ThisGrid());
  if (!missing.isEmpty()) {
    services::ShowErrorHint(missing, QStringLiteral(" "), -1);
    return;
  }
  // A dialog that closed and waits for its deferred deletion goes now, so
  // that its notice puts the options back before they are remembered anew.
  if (FDialog != nullptr && !FDialog->isVisible() && !FDialog->FInExecProc) delete FDialog;
  vcl::TDBGrid* grid = ThisGrid();
  OldOptions = grid->Options();
  grid->SetOptions(grid->Options() | vcl::dgAlwaysShowSelection);
  if (FDialog == nullptr) {
    FDialog = new TzkFindDialogForm(nullptr);
    dialog_component_ = FDialog;
    FreeNotification(dialog_component_);
  }
  FDialog->Finder = this;
  FDialog->show();
  FDialog->raise();
  FDialog->activateWindow();
}

void TzkFinder::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  TzkGridCompanion::Notification(component, operation);
  if (operation != vcl::TOperation::opRemove || component == nullptr || component != dialog_component_) return;
  FDialog = nullptr;
  dialog_component_ = nullptr;
  if (vcl::TDBGrid* grid = ThisGrid()) grid->SetOptions(OldOptions);
}

}  // namespace tabulon::viewer
