// The finder companion: its menu item and the checks before the find
// dialog opens.
#include "viewer/grid/zk_finder.h"

#include "services/core/user_texts.h"
#include "services/gui/show_hint.h"
#include "viewer/grid/menu_bitmaps.h"
#include "viewer/grid/zk_db_grid.h"

namespace tabulon::viewer {
namespace {

constexpr int kTextFindInTable = 64444;  // "Поиск в таблице"
constexpr int kFinderHelpContext = 10100;

}  // namespace

TzkFinder::TzkFinder(vcl::TComponent* owner)
    : TzkGridCompanion(owner, {vcl::ClassOf<TzkFinderMenuItem>(), vcl::ClassOf<TzkFinderPopupMenu>()}) {}

TzkFinder::~TzkFinder() = default;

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
  // The find dialog comes with the search.
}

}  // namespace tabulon::viewer
