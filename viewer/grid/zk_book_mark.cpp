// The bookmarks companion: its submenu of set and go-to items, the checks
// before either, and the slots.
#include "viewer/grid/zk_book_mark.h"

#include "platform/db/data_set.h"
#include "services/core/user_texts.h"
#include "services/gui/message_form.h"
#include "viewer/grid/menu_bitmaps.h"
#include "viewer/grid/zk_db_grid.h"

namespace tabulon::viewer {
namespace {

constexpr int kTextBookMarks = 64511;  // "Закладки"

// The slot of a set or go-to item: the digit of its shortcut.
int SlotOfItem(const vcl::TMenuItem& item) {
  // AppendItems stores the slot nowhere but in the shortcut, so a click reads it back from there.
  // The modifier is ignored: Alt+3 and Ctrl+3 both give 3.
  const QKeySequence key = item.ShortCut();
  if (key.isEmpty()) return -1;
  const int code = key[0].key();
  // Anything but a digit key gives -1, which SetBookMark and GotoBookMark drop through their range
  // test.
  return code >= Qt::Key_0 && code <= Qt::Key_9 ? code - Qt::Key_0 : -1;
}

}  // namespace

TzkBookMark::TzkBookMark(vcl::TComponent* owner)
    : TzkGridCompanion(owner, {vcl::ClassOf<TzkCommonBookMarkMenuItem>(), vcl::ClassOf<TzkBookMarkPopupMenu>()}) {}

TzkBookMark::~TzkBookMark() = default;

vcl::TPopupMenu* TzkBookMark::NewPopup() { return new TzkBookMarkPopupMenu(this); }

vcl::TMenuItem* TzkBookMark::NewItem() { return new TzkCommonBookMarkMenuItem(this); }

bool TzkBookMark::AddsItemsBeside(TzkDBGrid& grid) {
  return grid.zkBookMark() == nullptr || !grid.zkBookMark()->AutoPopup();
}

void TzkBookMark::AppendItems(QMenu& popup) {
  auto* submenu = new TzkCommonBookMarkMenuItem(this);
  submenu->SetCaption(services::LoadUserText(kTextBookMarks));
  submenu->SetBitmap(MenuBitmap(QStringLiteral("zkBookMark")));
  struct Kind {
    Qt::KeyboardModifier modifier;
    const char* bitmap;
    bool go;
  };
  for (const Kind kind :
       {Kind{Qt::AltModifier, "zkBookMark", false}, Kind{Qt::ControlModifier, "zkBookMarkGOTO", true}}) {
    for (int digit = 0; digit < kSlotCount; ++digit) {
      vcl::TMenuItem* item = kind.go ? static_cast<vcl::TMenuItem*>(new TzkBookMark1MenuItem(this))
                                     : static_cast<vcl::TMenuItem*>(new TzkBookMarkMenuItem(this));
      item->SetCaption(QString::number(digit));
      item->SetShortCut(QKeySequence(QKeyCombination(kind.modifier, static_cast<Qt::Key>(Qt::Key_0 + digit))));
      // Just the first item of each group of ten carries a bitmap, marking where the set items and
      // the go-to items begin.
      if (digit == 0) item->SetBitmap(MenuBitmap(QString::fromLatin1(kind.bitmap)));
      // The flag is captured by value because the loop variable is gone by the time of a click.
      // The sender must be a menu item, since the cast's result is dereferenced untested.
      item->OnClick = {[this, go = kind.go](vcl::TComponent* sender) {
                         const int slot = SlotOfItem(*dynamic_cast<vcl::TMenuItem*>(sender));
                         if (go) {
                           GotoBookMark(slot);
                         } else {
                           SetBookMark(slot);
                         }
                       },
                       this};
      submenu->Add(item);
    }
  }
  vcl::AddMenuItem(popup, submenu);
}

db::TDataSet* TzkBookMark::DataSet() const {
  // Null as soon as one link of the chain is missing. SetBookMark and GotoBookMark use the result
  // untested, so they call this only after Check has passed.
  vcl::TDBGrid* grid = ThisGrid();
  db::TDataSource* source = grid != nullptr ? grid->DataSource() : nullptr;
  return source != nullptr ? source->DataSet() : nullptr;
}

bool TzkBookMark::Check() const {
  const QString missing = MissingGridData(ThisGrid());
  if (missing.isEmpty()) return true;
  services::ShowErrorMessage(missing, QString());
  return false;
}

void TzkBookMark::SetBookMark(int slot) {
  // The range comes first, so a bad slot is ignored silently and no message box opens for it.
  if (slot < 0 || slot >= kSlotCount || !Check()) return;
  FBookMark[static_cast<size_t>(slot)] = DataSet()->Bookmark();
}

void TzkBookMark::GotoBookMark(int slot) {
  if (slot < 0 || slot >= kSlotCount || !Check()) return;
  const db::TBookmark& place = FBookMark[static_cast<size_t>(slot)];
  db::TDataSet* dataset = DataSet();
  // A slot never set is empty and does nothing. The validity test keeps a bookmark the dataset no
  // longer accepts from reaching GotoBookmark; neither case is reported.
  if (!place.isEmpty() && dataset->BookmarkValid(place)) dataset->GotoBookmark(place);
}

}  // namespace tabulon::viewer
