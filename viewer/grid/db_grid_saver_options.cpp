// The layout saver's option properties: each reads the grid's value (a
// neutral one without a fitting grid) and each setter applies the value to
// the grid and records it in the layout.
#include "viewer/grid/db_grid_saver.h"

#include "viewer/grid/grid_layout_options.h"
#include "viewer/grid/zk_db_grid.h"

namespace tabulon::viewer {

// Bridges the saver's typed properties to one table of grid options. A plain getter calls
// GetOption, which finds the entry by id and runs its get on the current grid, or returns the
// neutral value when there is no grid or the option needs a TzkDBGrid and the grid is of another
// class. A setter calls SetOption, which makes the same check, changes the grid, reads the value
// back and passes it to Record as text. The two fonts bypass the table: they go straight to the
// grid and are recorded part by part through RecordFont.
int TDBGridSaver::GetOption(TGridOptionId id) const {
  const TGridOption& option = GridOption(id);
  vcl::TDBGrid* grid = ThisGrid();
  return GridHasOption(grid, option) ? option.get(*grid) : option.neutral;
}

// Grid first, record second: what is recorded is the value read back, so a layout holds what the
// grid accepted and not what the caller asked for.
void TDBGridSaver::SetOption(TGridOptionId id, int value) {
  const TGridOption& option = GridOption(id);
  vcl::TDBGrid* grid = ThisGrid();
  // Must come before option.set and option.get, because the entries of TzkDBGrid options cast the
  // grid without a check. Nothing is recorded on this path either.
  if (!GridHasOption(grid, option)) return;
  option.set(*grid, value);
  // The value the grid ends up with (it may adjust some, as the stripe
  // period).
  const int now = option.get(*grid);
  // Flags are written as "1" or "0" and other values in decimal, the forms ParseOptionValue reads
  // back; a colour of 0xFFFFFF, for example, becomes "16777215".
  Record(QString::fromLatin1(option.key),
         option.kind == TGridOptionKind::kBool ? FlagText(now != 0) : QString::number(now));
}

// Stored under the CELLHeights key, so the property and its key have different names.
int TDBGridSaver::CELLROWS() const { return GetOption(TGridOptionId::CELLHeights); }

void TDBGridSaver::SetCELLROWS(int percent) { SetOption(TGridOptionId::CELLHeights, percent); }

// Gives -1 without a TzkDBGrid, which tells "no such grid" apart from a grid with 0 fixed columns.
int TDBGridSaver::FixedCols() const { return GetOption(TGridOptionId::FixedCols); }

bool TDBGridSaver::Indicator() const { return GetOption(TGridOptionId::Indicator) != 0; }

void TDBGridSaver::SetIndicator(bool on) { SetOption(TGridOptionId::Indicator, on ? 1 : 0); }

// True only when the grid has both dgTitleClick and dgTitleHotTrack; one of them alone reads as
// false.
bool TDBGridSaver::TitleHotTrack() const { return GetOption(TGridOptionId::TitleHotTrack) != 0; }

// Switches dgTitleClick together with dgTitleHotTrack, so turning this off also takes away title
// clicks.
void TDBGridSaver::SetTitleHotTrack(bool on) { SetOption(TGridOptionId::TitleHotTrack, on ? 1 : 0); }

// Reads the grid's own TabStop property, not a bit of its Options as the neighbouring flags do.
bool TDBGridSaver::TabStop() const { return GetOption(TGridOptionId::TabStop) != 0; }

void TDBGridSaver::SetTabStop(bool on) { SetOption(TGridOptionId::TabStop, on ? 1 : 0); }

bool TDBGridSaver::AlwaysShowEditor() const { return GetOption(TGridOptionId::AlwaysShowEditor) != 0; }

void TDBGridSaver::SetAlwaysShowEditor(bool on) { SetOption(TGridOptionId::AlwaysShowEditor, on ? 1 : 0); }

bool TDBGridSaver::AlwaysShowSelection() const { return GetOption(TGridOptionId::AlwaysShowSelection) != 0; }

void TDBGridSaver::SetAlwaysShowSelection(bool on) { SetOption(TGridOptionId::AlwaysShowSelection, on ? 1 : 0); }

bool TDBGridSaver::RowLines() const { return GetOption(TGridOptionId::RowLine) != 0; }

void TDBGridSaver::SetRowLines(bool on) { SetOption(TGridOptionId::RowLine, on ? 1 : 0); }

bool TDBGridSaver::ColLines() const { return GetOption(TGridOptionId::ColLines) != 0; }

void TDBGridSaver::SetColLines(bool on) { SetOption(TGridOptionId::ColLines, on ? 1 : 0); }

bool TDBGridSaver::MultiSelect() const { return GetOption(TGridOptionId::MultiSelect) != 0; }

void TDBGridSaver::SetMultiSelect(bool on) { SetOption(TGridOptionId::MultiSelect, on ? 1 : 0); }

// Reads the dgTitles flag through the Title option. This is not TzkDBGrid::CheckTitle, which
// ApplyValues switches off for the length of a restore.
bool TDBGridSaver::CheckTitle() const { return GetOption(TGridOptionId::Title) != 0; }

void TDBGridSaver::SetCheckTitle(bool on) { SetOption(TGridOptionId::Title, on ? 1 : 0); }

bool TDBGridSaver::SelectRows() const { return GetOption(TGridOptionId::SelectRows) != 0; }

void TDBGridSaver::SetSelectRows(bool on) { SetOption(TGridOptionId::SelectRows, on ? 1 : 0); }

int TDBGridSaver::DrawingStyle() const { return GetOption(TGridOptionId::DrawingStyle); }

// A style outside the enum's range becomes the enumerator with value 0 in the table's setter;
// passing -1 therefore asks the grid for style 0.
void TDBGridSaver::SetDrawingStyle(int style) { SetOption(TGridOptionId::DrawingStyle, style); }

// This colour and GradientEndColor work on any TDBGrid, while the two gradient highlight colours
// below need a TzkDBGrid and otherwise give their neutral shades.
vcl::TColor TDBGridSaver::GradientStartColor() const { return GetOption(TGridOptionId::GradientStartColor); }

void TDBGridSaver::SetGradientStartColor(vcl::TColor color) { SetOption(TGridOptionId::GradientStartColor, color); }

vcl::TColor TDBGridSaver::GradientEndColor() const { return GetOption(TGridOptionId::GradientEndColor); }

void TDBGridSaver::SetGradientEndColor(vcl::TColor color) { SetOption(TGridOptionId::GradientEndColor, color); }

vcl::TColor TDBGridSaver::GradientHighlightStartColor() const {
  return GetOption(TGridOptionId::GradientHighlightStartColor);
}

void TDBGridSaver::SetGradientHighlightStartColor(vcl::TColor color) {
  SetOption(TGridOptionId::GradientHighlightStartColor, color);
}

vcl::TColor TDBGridSaver::GradientHighlightEndColor() const {
  return GetOption(TGridOptionId::GradientHighlightEndColor);
}

void TDBGridSaver::SetGradientHighlightEndColor(vcl::TColor color) {
  SetOption(TGridOptionId::GradientHighlightEndColor, color);
}

vcl::TColor TDBGridSaver::HighlightColor() const { return GetOption(TGridOptionId::HighlightColor); }

void TDBGridSaver::SetHighlightColor(vcl::TColor color) { SetOption(TGridOptionId::HighlightColor, color); }

// The neutral value is vcl::clNone, so a caller without a fitting grid gets that marker and not a
// drawable colour.
vcl::TColor TDBGridSaver::HighlightTextColor() const { return GetOption(TGridOptionId::HighlightTextColor); }

void TDBGridSaver::SetHighlightTextColor(vcl::TColor color) { SetOption(TGridOptionId::HighlightTextColor, color); }

vcl::TColor TDBGridSaver::ColorLine() const { return GetOption(TGridOptionId::ColorLine); }

void TDBGridSaver::SetColorLine(vcl::TColor color) { SetOption(TGridOptionId::ColorLine, color); }

vcl::TColor TDBGridSaver::ColorFixedLine() const { return GetOption(TGridOptionId::ColorFixedLine); }

void TDBGridSaver::SetColorFixedLine(vcl::TColor color) { SetOption(TGridOptionId::ColorFixedLine, color); }

bool TDBGridSaver::IsDottedLine() const { return GetOption(TGridOptionId::IsDottedLine) != 0; }

void TDBGridSaver::SetIsDottedLine(bool on) { SetOption(TGridOptionId::IsDottedLine, on ? 1 : 0); }

int TDBGridSaver::StrippedRows() const { return GetOption(TGridOptionId::StrippedRows); }

// The grid may adjust the period, so StrippedRows can return another number than the one passed
// here; the adjusted number is the one recorded.
void TDBGridSaver::SetStrippedRows(int period) { SetOption(TGridOptionId::StrippedRows, period); }

int TDBGridSaver::StrippedRowShadowLumi() const { return GetOption(TGridOptionId::StrippedRowShadowLumi); }

void TDBGridSaver::SetStrippedRowShadowLumi(int lumi) { SetOption(TGridOptionId::StrippedRowShadowLumi, lumi); }

vcl::TColor TDBGridSaver::FullRowSelectionColor() const { return GetOption(TGridOptionId::FullRowSelectionColor); }

void TDBGridSaver::SetFullRowSelectionColor(vcl::TColor color) {
  SetOption(TGridOptionId::FullRowSelectionColor, color);
}

int TDBGridSaver::TitleMinHeight() const { return GetOption(TGridOptionId::TitleMinHeight); }

void TDBGridSaver::SetTitleMinHeight(int percent) { SetOption(TGridOptionId::TitleMinHeight, percent); }

// Returns 1000 when there is no TzkDBGrid to ask, so that number alone does not prove a limit was
// set.
int TDBGridSaver::MaxColumnWidth() const { return GetOption(TGridOptionId::MaxColumnWidth); }

void TDBGridSaver::SetMaxColumnWidth(int width) { SetOption(TGridOptionId::MaxColumnWidth, width); }

bool TDBGridSaver::Enter2Tab() const { return GetOption(TGridOptionId::Enter2Tab) != 0; }

void TDBGridSaver::SetEnter2Tab(bool on) { SetOption(TGridOptionId::Enter2Tab, on ? 1 : 0); }

// Reads the HintCells option, whose stored key is spelled "Hintcells".
bool TDBGridSaver::CellHint() const { return GetOption(TGridOptionId::HintCells) != 0; }

void TDBGridSaver::SetCellHint(bool on) { SetOption(TGridOptionId::HintCells, on ? 1 : 0); }

int TDBGridSaver::Lines3dH() const { return GetOption(TGridOptionId::Lines3dH); }

void TDBGridSaver::SetLines3dH(int kind) { SetOption(TGridOptionId::Lines3dH, kind); }

int TDBGridSaver::Lines3dV() const { return GetOption(TGridOptionId::Lines3dV); }

void TDBGridSaver::SetLines3dV(int kind) { SetOption(TGridOptionId::Lines3dV, kind); }

// The table holds plain integers, so the enum is cast on the way out and in; the neutral 0 becomes
// the enumerator with value 0.
vcl::TTextLayout TDBGridSaver::CellLayout() const {
  return static_cast<vcl::TTextLayout>(GetOption(TGridOptionId::CellLayout));
}

void TDBGridSaver::SetCellLayout(vcl::TTextLayout layout) {
  SetOption(TGridOptionId::CellLayout, static_cast<int>(layout));
}

vcl::TTextLayout TDBGridSaver::TitleLayout() const {
  return static_cast<vcl::TTextLayout>(GetOption(TGridOptionId::TitleLayout));
}

void TDBGridSaver::SetTitleLayout(vcl::TTextLayout layout) {
  SetOption(TGridOptionId::TitleLayout, static_cast<int>(layout));
}

bool TDBGridSaver::RowSizing() const { return GetOption(TGridOptionId::RowSizing) != 0; }

void TDBGridSaver::SetRowSizing(bool on) { SetOption(TGridOptionId::RowSizing, on ? 1 : 0); }

bool TDBGridSaver::ColSizing() const { return GetOption(TGridOptionId::ColSizing) != 0; }

void TDBGridSaver::SetColSizing(bool on) { SetOption(TGridOptionId::ColSizing, on ? 1 : 0); }

// The one flag whose neutral value is 1: without a TzkDBGrid it reads as true, where the others
// read as false.
bool TDBGridSaver::ColMoving() const { return GetOption(TGridOptionId::ColMoving) != 0; }

void TDBGridSaver::SetColMoving(bool on) { SetOption(TGridOptionId::ColMoving, on ? 1 : 0); }

int TDBGridSaver::HintInterval() const { return GetOption(TGridOptionId::HintInterval); }

void TDBGridSaver::SetHintInterval(int ms) { SetOption(TGridOptionId::HintInterval, ms); }

int TDBGridSaver::GridLineWidth() const { return GetOption(TGridOptionId::GridLineWidth); }

void TDBGridSaver::SetGridLineWidth(int width) { SetOption(TGridOptionId::GridLineWidth, width); }

// ApplyValues restores this option last, after the column records have set their widths, and so it
// lies outside GridOptionsBeforeFonts.
bool TDBGridSaver::AutoSizeColumns() const { return GetOption(TGridOptionId::AutoSizeColumns) != 0; }

void TDBGridSaver::SetAutoSizeColumns(bool on) { SetOption(TGridOptionId::AutoSizeColumns, on ? 1 : 0); }

vcl::TColor TDBGridSaver::Color() const { return GetOption(TGridOptionId::Color); }

// ApplyValues also gives this colour to columns whose record marks their colour as default;
// FixedColor plays the same part for column titles.
void TDBGridSaver::SetColor(vcl::TColor color) { SetOption(TGridOptionId::Color, color); }

vcl::TColor TDBGridSaver::FixedColor() const { return GetOption(TGridOptionId::FixedColor); }

void TDBGridSaver::SetFixedColor(vcl::TColor color) { SetOption(TGridOptionId::FixedColor, color); }

void TDBGridSaver::SetFixedCols(int count) {
  // The table's setter ignores a negative count too, but SetOption would still go on to record the
  // grid's present count. Stopping here leaves both grid and layout untouched.
  if (count >= 0) SetOption(TGridOptionId::FixedCols, count);
}

bool TDBGridSaver::ReadOnly() const { return GetOption(TGridOptionId::ReadOnly) != 0; }

void TDBGridSaver::SetReadOnly(bool on) {
  // While FDefaultReadOnly is true the call changes nothing and records nothing, in either
  // direction. ApplyValues tests the same field before it restores the stored state.
  if (!FDefaultReadOnly) SetOption(TGridOptionId::ReadOnly, on ? 1 : 0);
}

// Without a grid the result is a default-constructed font, the counterpart of an option's neutral
// value.
vcl::TFont TDBGridSaver::Font() const { return ThisGrid() != nullptr ? ThisGrid()->Font() : vcl::TFont{}; }

void TDBGridSaver::SetFont(const vcl::TFont& font) {
  if (ThisGrid() == nullptr) return;
  ThisGrid()->SetFont(font);
  // The font is read back from the grid after the change, as SetOption does with its values, so
  // the parts recorded are those the grid holds.
  RecordFont(GridFontKeys(), ThisGrid()->Font());
}

vcl::TFont TDBGridSaver::TitleFont() const { return ThisGrid() != nullptr ? ThisGrid()->TitleFont() : vcl::TFont{}; }

void TDBGridSaver::SetTitleFont(const vcl::TFont& font) {
  if (ThisGrid() == nullptr) return;
  ThisGrid()->SetTitleFont(font);
  // Same steps as SetFont, but under the title keys, so the two fonts do not overwrite each other
  // in the layout.
  RecordFont(TitleFontKeys(), ThisGrid()->TitleFont());
}

// Splits a font into eight separate entries. ReadStoredFont looks up the same keys one at a time
// and leaves a part with no entry as the grid has it, so a part added here needs its counterpart
// there.
void TDBGridSaver::RecordFont(const TFontKeys& keys, const vcl::TFont& font) {
  Record(keys.charset, QString::number(font.charset));
  Record(keys.color, QString::number(font.color));
  // The size is stored in points as FontPointSize gives it, not taken from the QFont directly.
  Record(keys.size, QString::number(vcl::FontPointSize(font.font)));
  Record(keys.name, font.font.family());
  Record(keys.bold, FlagText(font.font.bold()));
  Record(keys.underline, FlagText(font.font.underline()));
  Record(keys.italic, FlagText(font.font.italic()));
  Record(keys.strikeout, FlagText(font.font.strikeOut()));
}

}  // namespace tabulon::viewer
