// The table saver companion: its submenu of five commands and what each
// does through the table saver's commands.
#include "viewer/grid/db_table_saver.h"

#include <functional>

#include "services/core/user_texts.h"
#include "services/gui/show_hint.h"
#include "viewer/grid/menu_bitmaps.h"
#include "viewer/grid/zk_db_grid.h"
#include "viewer/tablesaver/clipboard_copies.h"
#include "viewer/tablesaver/grid_id.h"
#include "viewer/tablesaver/save_table_with_dialog.h"

namespace tabulon::viewer {
namespace {

// Builds a submenu of table, field and row commands and carries them out on the current grid.
// AppendItems creates the submenu and its items, and a click runs the stored action, which calls
// one of the Save methods. SaveTable chooses between file and clipboard itself, while the field
// and row methods hand the grid to a copy function. The grid is looked up at the click, not when
// the menu is built.
constexpr int kTextSave = 64433;         // "Сохранить"
constexpr int kTextSaveToFile = 64434;   // "Сохранить таблицу в файле"
constexpr int kTextTableToClip = 64435;  // "Сохранить таблицу в буфере обмена"
constexpr int kTextFieldToClip = 64436;  // "Сохранить поле в буфере обмена"
constexpr int kTextRowToClip = 64437;    // "Сохранить строку в буфере обмена"
constexpr int kTextRowTitlesToClip = 64438;  // "Сохранить строку с наименованиями в буфере обмена"
constexpr int kTextNoGrid = 64503;  // "Не определена сетка."
constexpr int kHelpSaveToFile = 10200;

}  // namespace

TDBTableSaver::TDBTableSaver(vcl::TComponent* owner)
    : TzkGridCompanion(owner, {vcl::ClassOf<TzkTabSaverMenuItem>(), vcl::ClassOf<TzkTabSaverPopupMenu>()}) {}

TDBTableSaver::~TDBTableSaver() = default;

vcl::TPopupMenu* TDBTableSaver::NewPopup() { return new TzkTabSaverPopupMenu(this); }

vcl::TMenuItem* TDBTableSaver::NewItem() { return new TzkTabSaverMenuItem(this); }

// True when the grid has no table saver, or has one whose AutoPopup is off.
bool TDBTableSaver::AddsItemsBeside(TzkDBGrid& grid) {
  return grid.TableSaver() == nullptr || !grid.TableSaver()->AutoPopup();
}

void TDBTableSaver::AppendItems(QMenu& popup) {
  vcl::TMenuItem* submenu = NewItem();
  submenu->SetCaption(services::LoadUserText(kTextSave) + QStringLiteral(".."));
  submenu->SetBitmap(MenuBitmap(QStringLiteral("DBTabSavImage")));
  struct Command {
    int text;
    QKeySequence shortcut;
    int help_context;
    std::function<void()> action;
  };
  // The order here is the menu order. The first two commands share SaveTable: with an empty name,
  // the dialog flag alone decides between file and clipboard.
  const Command commands[] = {
      {kTextSaveToFile, {}, kHelpSaveToFile, [this] { SaveTable(QString(), {.with_dialog_file_name = true}); }},
      {kTextTableToClip, {}, 0, [this] { SaveTable(QString(), {.with_dialog_file_name = false}); }},
      {kTextFieldToClip, QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_C)), 0,
       [this] { SaveFieldToClipboard(); }},
      {kTextRowToClip, {}, 0, [this] { SaveRowToClipboard(); }},
      {kTextRowTitlesToClip, {}, 0, [this] { SaveRowWithTitlesToClipboard(); }},
  };
  for (const Command& command : commands) {
    // Owned by the submenu item, so they go with it when the menu is
    // removed or moved.
    auto* item = new vcl::TMenuItem(submenu);
    item->SetCaption(services::LoadUserText(command.text));
    item->SetShortCut(command.shortcut);
    item->SetHelpContext(command.help_context);
    // The action is copied into the handler because the commands array is gone once this method
    // returns, long before a click.
    item->OnClick = {[action = command.action](vcl::TComponent*) { action(); }, this};
    submenu->Add(item);
  }
  vcl::AddMenuItem(popup, submenu);
}

void TDBTableSaver::SaveTable(const QString& file_name, const TSaveTableOptions& options) {
  vcl::TDBGrid* grid = ThisGrid();
  if (grid == nullptr) {
    (void)services::ShowErrorHint(services::LoadUserText(kTextNoGrid), QStringLiteral(" "), -1);
    return;
  }
  // A name alone is enough for the file route: a name with the flag false exports without a
  // dialog, and no name with the flag false falls to the clipboard. The grid id is asked for with
  // a different use on each route.
  if (!file_name.isEmpty() || options.with_dialog_file_name) {
    SaveTableWithDialog({.grid = grid, .dataset = nullptr}, TableSaverGridId(grid, TGridIdUse::kFile), file_name,
                        {.with_dialog = options.with_dialog_file_name});
  } else {
    SaveTableToClipboard({.grid = grid, .dataset = nullptr}, TableSaverGridId(grid, TGridIdUse::kClipboard));
  }
}

// Unlike SaveTable, the three copies pass ThisGrid() on as it is, null included, and show no alert
// here.
void TDBTableSaver::SaveFieldToClipboard() { CopyFieldToClipboard(ThisGrid()); }

void TDBTableSaver::SaveRowToClipboard() { CopyRowToClipboard(ThisGrid()); }

void TDBTableSaver::SaveRowWithTitlesToClipboard() { CopyRowWithTitlesToClipboard(ThisGrid()); }

}  // namespace tabulon::viewer
