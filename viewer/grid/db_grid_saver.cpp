// The layout saver: its life with the grid and the owner form, its menu
// item, the layout in memory and the operations that restore, save and
// reset a grid's layout.
#include "viewer/grid/db_grid_saver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPushButton>

#include <algorithm>
#include <exception>

#include "platform/db/data_set.h"
#include "platform/db/data_source.h"
#include "platform/dbctrls/grid_columns.h"
#include "platform/rtl/number_text.h"
#include "platform/vcl/exception_handler.h"
#include "platform/vcl/form.h"
#include "services/core/file_names.h"
#include "services/core/user_texts.h"
#include "services/gui/show_hint.h"
#include "services/gui/wait_cursor.h"
#include "viewer/grid/col_edit_form.h"
#include "viewer/grid/grid_layout_files.h"
#include "viewer/grid/menu_bitmaps.h"
#include "viewer/grid/zk_db_grid.h"

namespace tabulon::viewer {
namespace {

constexpr int kTextTableEditor = 64480;  // "Редактор таблицы"
constexpr int kSaverHelpContext = 10000;

// The component that holds the grid: its owner, or for a grid that is no
// component the form it sits on.
vcl::TComponent* GridHolder(vcl::TDBGrid& grid) {
  if (auto* component = dynamic_cast<vcl::TComponent*>(&grid); component != nullptr && component->Owner()) {
    return component->Owner();
  }
  for (QWidget* parent = grid.parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
    if (auto* form = dynamic_cast<vcl::TComponent*>(parent)) return form;
  }
  return nullptr;
}

// A file name of the caller's: made safe (path characters kept); without a
// folder, the default folder's "Grids" and the name with ".ini".
QString CallerLayoutName(const QString& file_name) {
  const QString safe = services::SanitizeFileName(file_name, {.allow_path_chars = true});
  const bool has_folder = std::any_of(safe.begin(), safe.end(), services::IsPathSeparator);
  if (has_folder) return safe;
  return GridLayoutFolder(GridLayoutDefaultFolder()) + services::FileNameWithoutExt(safe) + QStringLiteral(".ini");
}

}  // namespace

TDBGridSaver::TDBGridSaver(vcl::TComponent* owner)
    : TzkGridCompanion(owner, {vcl::ClassOf<TzkSaverMenuItem>(), vcl::ClassOf<TzkSaverPopupMenu>()}) {}

TDBGridSaver::~TDBGridSaver() {
  // Unchain from the owner form when the handler is still ours.
  if (hooked_form_ != nullptr && hooked_form_->OnDestroy.Data == this) hooked_form_->OnDestroy = FOldOnFormDestroy;
}

vcl::TPopupMenu* TDBGridSaver::NewPopup() { return new TzkSaverPopupMenu(this); }

vcl::TMenuItem* TDBGridSaver::NewItem() { return new TzkSaverMenuItem(this); }

void TDBGridSaver::AppendItems(QMenu& popup) {
  vcl::TMenuItem* item = NewItem();
  item->SetCaption(services::LoadUserText(kTextTableEditor));
  item->SetHelpContext(kSaverHelpContext);
  item->SetBitmap(MenuBitmap(QStringLiteral("zkGridsaver")));
  item->OnClick = {[this](vcl::TComponent*) { DoEditor(); }, this};
  vcl::AddMenuItem(popup, item);
}

void TDBGridSaver::Loaded() {
  // A grid that owns the saver loads it from its own Loaded.
  auto* owner_grid = dynamic_cast<TzkDBGrid*>(Owner());
  if (owner_grid != nullptr && owner_grid->IsLoading()) {
    TzkGridCompanion::Loaded();
    return;
  }
  vcl::TDBGrid* grid = ThisGrid();
  if (grid != nullptr) FDefaultReadOnly = grid->ReadOnly();
  if (IsLoadedOnce) {
    TzkGridCompanion::Loaded();
    return;
  }
  IsLoadedOnce = true;
  auto* zk_grid = dynamic_cast<TzkDBGrid*>(grid);
  if (zk_grid != nullptr && zk_grid != Owner()) FEnabled = false;
  auto* form = dynamic_cast<vcl::TForm*>(Owner());
  if (FEnabled && owner_grid == nullptr && !IsDesigning() && form != nullptr && hooked_form_ == nullptr) {
    hooked_form_ = form;
    FOldOnFormDestroy = form->OnDestroy;
    form->OnDestroy = {[this](vcl::TComponent* sender) { FormDestroy(sender); }, this};
  }
  TzkGridCompanion::Loaded();
  if (grid != nullptr) RestoreGrid();
}

void TDBGridSaver::FormDestroy(vcl::TComponent* sender) {
  SaveAtDestruction();
  FEnabled = false;
  if (hooked_form_ != nullptr) hooked_form_->OnDestroy = FOldOnFormDestroy;
  hooked_form_ = nullptr;
  const vcl::TNotifyEvent previous = FOldOnFormDestroy;
  previous(sender);
}

void TDBGridSaver::SaveAtDestruction() {
  // Nothing may leave a destructor: a failed write is reported and the
  // program goes on.
  try {
    SaveGrid();
  } catch (const std::exception& error) {
    services::ShowErrorHint(vcl::ExceptionMessage(error), QStringLiteral(" "), -1);
  }
}

// ---- The layout in memory

QString TDBGridSaver::GridOwnerClass() const {
  vcl::TDBGrid* grid = ThisGrid();
  vcl::TComponent* holder = grid != nullptr ? GridHolder(*grid) : nullptr;
  // A holder that is being destroyed no longer knows its class: the name
  // taken while it was whole serves.
  if (holder != nullptr && !holder->IsDestroying()) owner_class_ = holder->ClassName();
  return owner_class_;
}

QString TDBGridSaver::LayoutFileName() const {
  vcl::TDBGrid* grid = ThisGrid();
  if (grid == nullptr) return QString();
  return GridLayoutFileName(GridLayoutBaseFolder(), {GridOwnerClass(), vcl::ComponentName(grid), FThVariant});
}

vcl::TStringList& TDBGridSaver::Values() {
  LoadValues(LayoutFileName());
  return *FValues;
}

void TDBGridSaver::LoadValues(const QString& file_name) {
  if (!FValues) FValues = std::make_unique<vcl::TStringList>();
  if (file_name == OldSectionName) return;
  // Old files become current ones before any layout is read, so a save
  // that comes first does not write over one.
  MigrateGridLayouts();
  vcl::TStringList lines;
  if (!ReadLayoutLines(file_name, lines) && GridLayoutBaseFolder() != GridLayoutDefaultFolder() &&
      ThisGrid() != nullptr) {
    const QString fallback =
        GridLayoutFileName(GridLayoutDefaultFolder(), {GridOwnerClass(), vcl::ComponentName(ThisGrid()), FThVariant});
    (void)ReadLayoutLines(fallback, lines);
  }
  *FValues = std::move(lines);
  OldSectionName = file_name;
}

void TDBGridSaver::WriteValues(const QString& file_name) {
  LoadValues(LayoutFileName());
  WriteLayoutLines(file_name, *FValues);
}

void TDBGridSaver::Record(const QString& key, const QString& value) {
  LoadValues(LayoutFileName());
  FValues->SetValues(key, value);
}

// ---- Column records

void TDBGridSaver::SetValues(const TColumnValues& values) {
  Record(ColumnRecordName(values.Nomer), FormatColumnRecord(values));
}

std::optional<TColumnRecord> TDBGridSaver::GetValues(int nomer) {
  LoadValues(LayoutFileName());
  return ParseColumnRecord(FValues->Values(ColumnRecordName(nomer)));
}

void TDBGridSaver::EndValues(int value) {
  MigrateGridLayouts();
  DeleteRecordsFrom(value);
  WriteValues(LayoutFileName());
}

void TDBGridSaver::DeleteRecordsFrom(int value) {
  LoadValues(LayoutFileName());
  // Records may have gaps: every record name at or beyond the index goes.
  for (int i = FValues->Count() - 1; i >= 0; --i) {
    const QString name = FValues->Names(i);
    if (!name.startsWith(QStringLiteral("Column"), Qt::CaseInsensitive)) continue;
    const QString digits = name.mid(6);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); })) continue;
    const std::optional<int32_t> index = vcl::TryStrToInt(digits);
    if (!index || *index >= value) FValues->Delete(i);
  }
}

bool TDBGridSaver::IsInserted(int id) const {
  return std::find(FInserted.begin(), FInserted.end(), id) != FInserted.end();
}

bool TDBGridSaver::ColumnsUnknown() const {
  vcl::TDBGrid* grid = ThisGrid();
  if (grid == nullptr || grid->Columns().State() != vcl::TDBGridColumnsState::csDefault) return false;
  const db::TDataSource* source = grid->DataSource();
  return source == nullptr || source->DataSet() == nullptr || !source->DataSet()->Active();
}

void TDBGridSaver::RecordColumns() {
  vcl::TDBGrid* grid = ThisGrid();
  LoadValues(LayoutFileName());
  vcl::TDBGridColumns& columns = grid->Columns();
  for (int i = 0; i < columns.Count(); ++i) {
    const vcl::TColumn* column = columns[i];
    TColumnValues values;
    values.ID = column->ID();
    values.Nomer = i;
    values.FieldName = column->FieldName();
    values.ColumnName = column->Title().Caption();
    values.Width = column->Width();
    values.pVisible = column->Visible();
    values.AlignMent = column->Alignment();
    values.ReadOnly = column->ReadOnly();
    values.Title_AlignMent = column->Title().Alignment();
    values.Color = column->Color();
    values.ParentColor = grid->Color();
    values.Font = column->Font();
    values.ParentFont = grid->Font();
    values.TitleColor = column->Title().Color();
    values.ParentTitleColor = grid->FixedColor();
    values.TitleFont = column->Title().Font();
    values.ParentTitleFont = grid->TitleFont();
    values.FInserted = IsInserted(column->ID());
    FValues->SetValues(ColumnRecordName(i), FormatColumnRecord(values));
  }
}

// ---- Operations

void TDBGridSaver::RestoreGrid() {
  if (!FEnabled || IsDesigning() || ThisGrid() == nullptr) return;
  MigrateGridLayouts();
  LoadValues(LayoutFileName());
  ApplyValues();
}

void TDBGridSaver::SaveGrid() {
  if (!FEnabled || IsDesigning() || ThisGrid() == nullptr) return;
  const services::TWaitCursor wait;
  if (auto* zk_grid = dynamic_cast<TzkDBGrid*>(ThisGrid())) SetCELLROWS(zk_grid->CellHeights());
  // Columns made from the fields while no dataset is open say nothing of
  // the columns stored: their records are kept as they are.
  if (!ColumnsUnknown()) {
    RecordColumns();
    DeleteRecordsFrom(ThisGrid()->Columns().Count());
  }
  MigrateGridLayouts();
  WriteValues(LayoutFileName());
}

void TDBGridSaver::RestoreGridFromFile(const QString& file_name) {
  if (file_name.isEmpty()) {
    RestoreGrid();
    return;
  }
  if (ThisGrid() == nullptr) return;
  LoadValues(LayoutFileName());
  const QString name = CallerLayoutName(file_name);
  vcl::TStringList lines;
  if (!ReadLayoutLines(name, lines)) return;
  *FValues = std::move(lines);
  ApplyValues();
}

void TDBGridSaver::SaveGridToFile(const QString& file_name) {
  if (ThisGrid() == nullptr) return;
  const services::TWaitCursor wait;
  if (auto* zk_grid = dynamic_cast<TzkDBGrid*>(ThisGrid())) SetCELLROWS(zk_grid->CellHeights());
  RecordColumns();
  DeleteRecordsFrom(ThisGrid()->Columns().Count());
  const QString name = file_name.isEmpty() ? LayoutFileName() : CallerLayoutName(file_name);
  WriteLayoutLines(name, *FValues, {.create_folder = false});
}

void TDBGridSaver::SetDefault() {
  MigrateGridLayouts();
  if (ThisGrid() != nullptr) DeleteLayoutFile(LayoutFileName());
  FEnabled = false;
}

void TDBGridSaver::DoEditor() {
  const auto form = std::make_unique<TColEditForm>(*this);
  form->BitBtnInsert()->setEnabled(!CannotAddColumns());
  QCoreApplication::processEvents();
  (void)form->ShowModal();
}

}  // namespace tabulon::viewer
