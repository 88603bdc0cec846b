// Applying a grid layout: the stored options in their order, the fonts,
// the column records (found by field name, created for columns the user
// added, placed by record index), then putting back what a restore must
// not change.
#include <QScopeGuard>
#include <QWidget>

#include "platform/dbctrls/grid_columns.h"
#include "services/gui/wait_cursor.h"
#include "viewer/grid/db_grid_saver.h"
#include "viewer/grid/find_column.h"
#include "viewer/grid/grid_layout_options.h"
#include "viewer/grid/zk_db_grid.h"

namespace tabulon::viewer {
namespace {

// The stored parts of a font, over `font`; false when none is stored.
bool ReadStoredFont(const vcl::TStringList& values, const TFontKeys& keys, vcl::TFont& font) {
  bool any = false;
  const auto text = [&](const QString& key) -> std::optional<QString> {
    const int index = values.IndexOfName(key);
    if (index < 0) return std::nullopt;
    any = true;
    return values.ValueFromIndex(index);
  };
  const auto number = [&](const QString& key) -> std::optional<int> {
    const std::optional<QString> value = text(key);
    return value ? OptionNumber(*value) : std::nullopt;
  };
  const auto flag = [&](const QString& key) -> std::optional<bool> {
    const std::optional<QString> value = text(key);
    if (!value) return std::nullopt;
    return OptionFlag(*value);
  };
  TRecordFont stored;
  stored.Charset = number(keys.charset);
  stored.Color = number(keys.color);
  stored.Size = number(keys.size);
  stored.Bold = flag(keys.bold);
  stored.Underline = flag(keys.underline);
  stored.Italic = flag(keys.italic);
  stored.StrikeOut = flag(keys.strikeout);
  stored.Name = text(keys.name);
  stored.ApplyTo(font);
  return any;
}

bool HasFontParts(const TRecordFont& font) {
  return font.Charset || font.Color || font.Size || font.Name || font.Bold || font.Italic || font.Underline ||
         font.StrikeOut;
}

}  // namespace

void TDBGridSaver::ApplyValues() {
  vcl::TDBGrid* grid = ThisGrid();
  if (grid == nullptr) return;
  auto* zk_grid = dynamic_cast<TzkDBGrid*>(grid);
  const vcl::TStringList& values = *FValues;

  // 1. Prepare; step 8 runs on every way out.
  const bool check_title = zk_grid != nullptr && zk_grid->CheckTitle();
  if (zk_grid != nullptr) zk_grid->SetCheckTitle(false);
  const bool layout = zk_grid != nullptr && StopLayouts;
  if (layout) zk_grid->StartLayout();
  // Column changes reach any grid once, at the end.
  grid->Columns().BeginUpdate();
  QWidget* window = grid->window();
  const bool was_active = window != nullptr && window->focusWidget() == grid;
  const vcl::TGridOptions grid_options = grid->GridOptions();
  const auto finally = qScopeGuard([&, this] {
    grid->Columns().EndUpdate();
    if (layout) zk_grid->StopLayout();
    if (grid->isVisible() && was_active && window->focusWidget() != grid) grid->setFocus();
    grid->SetGridOptions(grid_options);
    if (zk_grid != nullptr) zk_grid->SetCheckTitle(check_title);
    if (zk_grid != nullptr && zk_grid->AfterRestore) zk_grid->AfterRestore(this);
  });
  const services::TWaitCursor wait;

  // 2. to 5. The options in order, a missing or unreadable key keeping the
  // grid's value; the fonts; the read-only state.
  const auto apply = [&](const TGridOption& option) {
    if (!GridHasOption(grid, option)) return;
    const int index = values.IndexOfName(QString::fromLatin1(option.key));
    if (index < 0) return;
    if (const std::optional<int> value = ParseOptionValue(option, values.ValueFromIndex(index))) {
      option.set(*grid, *value);
    }
  };
  for (const TGridOption& option : GridOptionsBeforeFonts()) apply(option);
  vcl::TFont font = grid->Font();
  if (ReadStoredFont(values, GridFontKeys(), font)) grid->SetFont(font);
  vcl::TFont title_font = grid->TitleFont();
  if (ReadStoredFont(values, TitleFontKeys(), title_font)) grid->SetTitleFont(title_font);
  if (!FDefaultReadOnly) apply(GridOption(TGridOptionId::ReadOnly));

  // 6. The columns, while their records read.
  vcl::TDBGridColumns& columns = grid->Columns();
  for (int n = 0;; ++n) {
    const std::optional<TColumnRecord> record = ParseColumnRecord(values.Values(ColumnRecordName(n)));
    if (!record) break;
    vcl::TColumn* column = FindColumnByFieldName(*grid, record->FieldName);
    if (column == nullptr) {
      if (!record->FInserted) continue;
      // Beside the columns made from the fields while those are default,
      // so a grid that shows any dataset's fields keeps them.
      column = columns.AddBesideFields();
      column->SetFieldName(record->FieldName);
      FInserted.push_back(column->ID());
    }
    if (n >= columns.Count()) {
      column->SetIndex(columns.Count() - 1);
    } else if (!FSaveWidthOnly) {
      column->SetIndex(n);
    }
    column->SetVisible(record->pVisible);
    if (column->FieldName().isEmpty()) column->SetFieldName(record->FieldName);
    if (record->Width > 0) column->SetWidth(record->Width);
    if (column->Visible() && column->Width() < 1) column->SetWidth(column->DefaultWidth());
    column->SetAlignment(record->AlignMent);
    const QString read_only_key = column->FieldName() + QStringLiteral("_READONLY");
    int first_met = FDefaultPropsList.IndexOfName(read_only_key);
    if (first_met < 0) {
      first_met =
          FDefaultPropsList.Add(read_only_key + (column->ReadOnly() ? QStringLiteral("=1") : QStringLiteral("=0")));
    }
    if (FDefaultPropsList.ValueFromIndex(first_met) == u"0") column->SetReadOnly(record->ReadOnly);
    column->Title().SetAlignment(record->Title_AlignMent);
    column->SetColor(record->IsColorDefault ? grid->Color() : record->thColor);
    column->Title().SetColor(record->IsTitleColorDefault ? grid->FixedColor() : record->thTitleColor);
    column->Title().SetCaption(record->ColumnName);
    if (HasFontParts(record->Font)) {
      vcl::TFont column_font = column->Font();
      record->Font.ApplyTo(column_font);
      column->SetFont(column_font);
    }
    if (HasFontParts(record->TitleFont)) {
      vcl::TFont column_title_font = column->Title().Font();
      record->TitleFont.ApplyTo(column_title_font);
      column->Title().SetFont(column_title_font);
    }
  }

  // 7.
  apply(GridOption(TGridOptionId::AutoSizeColumns));
}

}  // namespace tabulon::viewer
