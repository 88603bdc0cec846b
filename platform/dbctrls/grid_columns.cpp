// Grid columns: set values, values taken from the field or the grid, and
// the collection with its default and customized states.
#include "platform/dbctrls/grid_columns.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QtMath>

#include <algorithm>
#include <string_view>

#include "platform/db/data_link.h"
#include "platform/db/field.h"
#include "platform/db/value_text.h"
#include "platform/dbctrls/db_grid.h"

namespace tabulon::vcl {
namespace {

// Sets a column's own value and tells the grid.
template <typename T>
void SetOwn(std::optional<T>& slot, const T& value, TColumn& column) {
  // The value is stored without comparing, so setting one equal to the inherited value still pins
  // it: the column stops following its source until RestoreDefaults.
  slot = value;
  column.Changed();
}

// The column's own value, else the grid's, else `fallback` without a grid.
template <typename T, typename GridValue>
T OwnOrGrid(const std::optional<T>& slot, const TColumn& column, GridValue grid_value, const T& fallback) {
  if (slot) return *slot;
  const TDBGrid* grid = column.Grid();
  return grid != nullptr ? grid_value(*grid) : fallback;
}

// Every character a number's display text may hold besides the decimal
// separator: digits, the minus sign and the exponent mark.
constexpr char16_t kNumberChars[] = u"0123456789-E";

// Pixels of `chars` characters of a field's text in `font`.
int TextWidth(const QFont& font, int chars, bool number) {
  // Text that is not a number is estimated by the width of "0", so wide letters may need more room
  // than this gives.
  if (!number) return chars * QFontMetrics(font).horizontalAdvance(u'0');
  const QFontMetricsF fm(font);
  // The search starts from the separator because kNumberChars leaves it out.
  qreal widest = fm.horizontalAdvance(db::kDecimalSeparator);
  for (const char16_t c : std::u16string_view(kNumberChars)) widest = std::max(widest, fm.horizontalAdvance(QChar(c)));
  // Rounding up comes after multiplying, so the error stays under one pixel: 10 characters of 6.25
  // pixels give 63, while rounding each character first would give 70.
  return qCeil(chars * widest);
}

}  // namespace

// ---- TColumnTitle

QString TColumnTitle::Caption() const {
  // A caption set to the empty string counts as set, so the title stays blank and does not fall
  // back to the field.
  if (caption_) return *caption_;
  if (const db::TField* field = column_->Field()) return field->DisplayLabel();
  return column_->FieldName();
}

void TColumnTitle::SetCaption(const QString& caption) { SetOwn(caption_, caption, *column_); }

void TColumnTitle::SetAlignment(TAlignment alignment) { SetOwn(alignment_, alignment, *column_); }

TColor TColumnTitle::Color() const {
  return OwnOrGrid(
      color_, *column_, [](const TDBGrid& g) { return g.FixedColor(); }, clBtnFace);
}

void TColumnTitle::SetColor(TColor color) { SetOwn(color_, color, *column_); }

TFont TColumnTitle::Font() const {
  return OwnOrGrid(
      font_, *column_, [](const TDBGrid& g) { return g.TitleFont(); }, TFont{});
}

void TColumnTitle::SetFont(const TFont& font) { SetOwn(font_, font, *column_); }

// Sends no notice of its own; TColumn::RestoreDefaults calls this and then notifies once for the
// column and its title together.
void TColumnTitle::RestoreDefaults() {
  caption_.reset();
  alignment_.reset();
  color_.reset();
  font_.reset();
}

// ---- TColumn

TColumn::TColumn(TDBGridColumns* collection) : collection_(collection), title_(this) {}

TColumn::~TColumn() = default;

TDBGrid* TColumn::Grid() const { return collection_ != nullptr ? collection_->Grid() : nullptr; }

int TColumn::Index() const { return collection_ != nullptr ? collection_->IndexOf(this) : -1; }

void TColumn::SetIndex(int index) {
  // Move clamps the target, so an index past the end puts the column last.
  if (collection_ != nullptr) collection_->Move(Index(), index);
}

void TColumn::SetFieldName(const QString& name) {
  if (name == field_name_) return;
  field_name_ = name;
  // The cached field belongs to the old name; dropping it makes the next Field() call look up the
  // new one.
  field_ = nullptr;
  Changed();
}

// The lookup is lazy and its result is cached in the mutable field_. A failed lookup is tried
// again on the next call. A cached pointer is returned without asking whether the dataset is still
// open, so ClearFields must run before the fields are destroyed.
db::TField* TColumn::Field() const {
  if (field_ == nullptr && !field_name_.isEmpty()) {
    const TDBGrid* grid = Grid();
    const db::TDataSet* dataset = grid != nullptr ? grid->DataLink()->DataSet() : nullptr;
    if (dataset != nullptr && dataset->Active()) field_ = dataset->FindField(field_name_);
  }
  return field_;
}

void TColumn::SetField(db::TField* field) {
  field_ = field;
  // The name is taken along with the pointer, so the column can find its field again after
  // ClearFields. A null field clears both.
  field_name_ = field != nullptr ? field->FieldName() : QString();
  Changed();
}

void TColumn::SetWidth(int width) {
  // An unset width equals no number, so setting the very width DefaultWidth gives still stores it,
  // and the column then stops following its field.
  if (width_ == width) return;
  width_ = width;
  Changed();
}

// The field's width replaces the grid's default, and the title can only widen the result. For a
// text field of 10 characters with a 7-pixel "0" and margins of 4, the width is 74; a title 90
// pixels wide raises it to 94. Without a grid, 4 and 64 stand in.
int TColumn::DefaultWidth() const {
  const TDBGrid* grid = Grid();
  const db::TField* field = Field();
  const int margins = grid != nullptr ? grid->CellTextMargins() : 4;
  int width = grid != nullptr ? grid->DefaultColWidth() : 64;
  if (field != nullptr) {
    const bool number = dynamic_cast<const db::TNumericField*>(field) != nullptr;
    width = TextWidth(Font().font, field->DisplayWidth(), number) + margins;
  }
  if (grid != nullptr && (grid->Options() & dgTitles)) {
    width = std::max(width, QFontMetrics(title_.Font().font).horizontalAdvance(title_.Caption()) + margins);
  }
  return width;
}

bool TColumn::Visible() const {
  if (visible_) return *visible_;
  const db::TField* field = Field();
  // A column without a field is shown, so a column for a def that has no field stays visible.
  return field == nullptr || field->Visible();
}

void TColumn::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  Changed();
}

bool TColumn::Expandable() const {
  const db::TField* field = Field();
  return field != nullptr &&
         (field->DataType() == db::TFieldType::ftADT || field->DataType() == db::TFieldType::ftArray);
}

void TColumn::SetExpanded(bool expanded) {
  if (expanded_ == expanded) return;
  expanded_ = expanded;
  Changed();
}

TAlignment TColumn::Alignment() const {
  if (alignment_) return *alignment_;
  const db::TField* field = Field();
  return field != nullptr ? field->Alignment() : TAlignment::taLeftJustify;
}

void TColumn::SetAlignment(TAlignment alignment) { SetOwn(alignment_, alignment, *this); }

bool TColumn::ReadOnly() const {
  if (read_only_) return *read_only_;
  const db::TField* field = Field();
  return field != nullptr && field->ReadOnly();
}

void TColumn::SetReadOnly(bool read_only) { SetOwn(read_only_, read_only, *this); }

TColor TColumn::Color() const {
  return OwnOrGrid(
      color_, *this, [](const TDBGrid& g) { return g.Color(); }, clWindow);
}

void TColumn::SetColor(TColor color) { SetOwn(color_, color, *this); }

TFont TColumn::Font() const {
  return OwnOrGrid(
      font_, *this, [](const TDBGrid& g) { return g.Font(); }, TFont{});
}

void TColumn::SetFont(const TFont& font) { SetOwn(font_, font, *this); }

// The field name and the expanded state are kept. All slots are emptied before the single notice,
// so the grid reads the inherited values at once.
void TColumn::RestoreDefaults() {
  width_.reset();
  visible_.reset();
  alignment_.reset();
  read_only_.reset();
  color_.reset();
  font_.reset();
  title_.RestoreDefaults();
  Changed();
}

void TColumn::Changed() {
  if (collection_ != nullptr) collection_->Changed();
}

// ---- TDBGridColumns

TDBGridColumns::~TDBGridColumns() {
  ++update_count_;  // the grid is going: no notices
  // The raised count makes a Changed call during this clearing set pending_ and return, without
  // touching grid_.
  items_.clear();
}

int TDBGridColumns::IndexOf(const TColumn* column) const {
  for (int i = 0; i < Count(); ++i) {
    if (Items(i) == column) return i;
  }
  return -1;
}

TColumn* TDBGridColumns::FindItemID(int id) const {
  for (const auto& column : items_) {
    if (column->ID() == id) return column.get();
  }
  return nullptr;
}

// Sends no notice, so callers can finish setting up the column first. Numbers come from a counter
// that is not turned back, so a deleted column's ID is not given out again.
TColumn* TDBGridColumns::AddColumn() {
  items_.push_back(NewColumn());
  TColumn* column = items_.back().get();
  column->collection_ = this;
  column->id_ = next_id_++;
  return column;
}

TColumn* TDBGridColumns::Add() {
  // The state changes before the notice, so the grid already sees a customized set when it reacts.
  state_ = TDBGridColumnsState::csCustomized;
  TColumn* column = AddColumn();
  Changed();
  return column;
}

TColumn* TDBGridColumns::AddBesideFields() {
  if (state_ == TDBGridColumnsState::csCustomized) return Add();
  TColumn* column = AddColumn();
  // Must be set before Changed: a rebuild or ClearDefaultColumns would discard the column without
  // this mark.
  column->beside_fields_ = true;
  Changed();
  return column;
}

// An index out of range is ignored. The state is left alone, so in the default state the next
// rebuild brings a deleted field column back.
void TDBGridColumns::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  items_.erase(items_.begin() + index);
  Changed();
}

void TDBGridColumns::Clear() {
  // Unlike ClearDefaultColumns, this also removes the columns added beside the fields.
  items_.clear();
  Changed();
}

void TDBGridColumns::ClearDefaultColumns() {
  std::erase_if(items_, [](const std::unique_ptr<TColumn>& column) { return !column->beside_fields_; });
  Changed();
}

// The target is the column's final index, as the column is taken out before it is put back: moving
// 0 to 2 in A B C D gives B C A D. The object itself stays in place in memory, so pointers to it
// remain valid.
void TDBGridColumns::Move(int from, int to) {
  if (from < 0 || from >= Count()) return;
  to = std::clamp(to, 0, Count() - 1);
  if (from == to) return;
  std::unique_ptr<TColumn> column = std::move(items_[static_cast<size_t>(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(column));
  Changed();
}

void TDBGridColumns::SetState(TDBGridColumnsState state) {
  if (state == state_) return;
  state_ = state;
  // Going back to default rebuilds at once, which discards the field columns with their set
  // values. Going to customized keeps the columns and sends no notice.
  if (state == TDBGridColumnsState::csDefault) RebuildColumns();
}

// Walks the fields and the defs together so that a def of unknown type lands at its own place.
// With defs A, X (unknown), B and fields A, B, field A moves next_def to 1; for B the search skips
// X and stops at 2, so X is added before B, giving A, X, B.
std::vector<TDBGridColumns::TDefaultColumn> TDBGridColumns::DefaultColumns() const {
  std::vector<TDefaultColumn> out;
  const db::TDataSet* dataset = grid_ != nullptr ? grid_->DataLink()->DataSet() : nullptr;
  if (dataset == nullptr || !dataset->Active()) return out;
  const db::TFieldDefs& defs = dataset->FieldDefs();
  out.reserve(static_cast<size_t>(dataset->Fields().Count()));
  // Defs before `end` that have no field get their columns.
  int next_def = 0;
  const auto defs_without_field = [&](int end) {
    for (; next_def < end; ++next_def) {
      if (defs[next_def].DataType == db::TFieldType::ftUnknown) out.push_back({nullptr, defs[next_def].Name});
    }
  };
  for (db::TField* field : dataset->Fields()) {
    if (field->FieldKind() == db::TFieldKind::fkData) {
      // Default fields follow their defs: look at the next def with a field
      // first.
      int def = next_def;
      while (def < defs.Count() && defs[def].DataType == db::TFieldType::ftUnknown) ++def;
      // When the fields do not follow the order of the defs, the def is searched for by name
      // instead.
      if (def >= defs.Count() || defs[def].Name != field->FieldName()) def = defs.IndexOf(field->FieldName());
      // A def before next_def has been passed already; the field is still added, but next_def does
      // not go back, so no def gets a second column.
      if (def >= next_def) {
        defs_without_field(def);
        next_def = def + 1;
      }
    }
    out.push_back({field, {}});
  }
  // Adds the unknown defs that come after the last matched field.
  defs_without_field(defs.Count());
  return out;
}

void TDBGridColumns::RebuildColumns() {
  // Each SetField and SetFieldName below calls Changed; the bracket turns these into one notice.
  BeginUpdate();
  std::vector<std::unique_ptr<TColumn>> beside;
  for (auto& column : items_) {
    // These columns are moved out before the clearing, so the same objects with their IDs and set
    // values return after the new field columns.
    if (column->beside_fields_) beside.push_back(std::move(column));
  }
  items_.clear();
  for (const TDefaultColumn& source : DefaultColumns()) {
    if (source.field != nullptr) {
      AddColumn()->SetField(source.field);
    } else {
      AddColumn()->SetFieldName(source.name);
    }
  }
  for (auto& column : beside) items_.push_back(std::move(column));
  state_ = TDBGridColumnsState::csDefault;
  // Forces a notice even when no column was made, as with a closed dataset, so the grid also
  // learns that the old columns are gone. Inside an outer bracket it waits for that one's end.
  pending_ = true;
  EndUpdate();
}

// Compares columns and sources in step. Too many columns fail inside the loop, too few at the
// final check. A source without a field must match by name too, since a null field alone does not
// tell two such defs apart.
bool TDBGridColumns::FollowDataSet() const {
  const std::vector<TDefaultColumn> sources = DefaultColumns();
  size_t next = 0;
  for (int i = 0; i < Count(); ++i) {
    const TColumn* column = Items(i);
    if (column->beside_fields_) continue;
    if (next == sources.size()) return false;
    const TDefaultColumn& source = sources[next++];
    if (column->Field() != source.field || (source.field == nullptr && column->FieldName() != source.name)) {
      return false;
    }
  }
  return next == sources.size();
}

void TDBGridColumns::ClearFields() {
  // The names stay, so Field() can find the new field objects when the dataset opens again.
  for (const auto& column : items_) column->field_ = nullptr;
}

void TDBGridColumns::EndUpdate() {
  // Brackets nest: with two open, the first EndUpdate just lowers the count and the second sends
  // the notice. A surplus call cannot take the count below zero.
  if (update_count_ > 0) --update_count_;
  if (update_count_ == 0 && pending_) Changed();
}

void TDBGridColumns::Changed() {
  if (update_count_ > 0) {
    pending_ = true;
    return;
  }
  // Cleared before the call; otherwise even an empty bracket opened inside ColumnsChanged would
  // find it set and notify again.
  pending_ = false;
  if (grid_ != nullptr) grid_->ColumnsChanged();
}

}  // namespace tabulon::vcl
