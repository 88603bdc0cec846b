// TDBGridSaver: the grid companion that remembers a grid's layout between
// runs: the order, widths, visibility, alignment, read-only state, colours,
// fonts and titles of its columns, the columns the user added, and the
// grid-wide options. It restores the layout at its first Loaded and saves it
// when the grid (or, for a saver of another grid, the owner form) goes. Its
// popup item "Редактор таблицы" opens the table editor, which edits the
// grid through the option properties and column functions below.
//
// Layouts are name=value files, one per grid ("Grids/<owner class>.<grid>
// [.<ThVariant>].ini" under the layout folder), or entries of the database
// file store when the folder is relative and a store exists.
//
// Ownership: the saver owns its menu item and its layout lines; the grid is
// not owned. A saver that belongs to a TzkDBGrid is created and freed by
// it. Write errors of the explicit operations reach the caller. GUI thread
// only.
#pragma once

#include <QPointer>

#include <memory>
#include <vector>

#include "platform/rtl/string_list.h"
#include "viewer/grid/grid_layout_options.h"
#include "viewer/grid/grid_layout_record.h"
#include "viewer/grid/grid_popup.h"

namespace tabulon::vcl {
class TForm;
}

namespace tabulon::viewer {

class TzkSaverMenuItem : public TzkCommonGridMenuItem {
  Q_OBJECT

 public:
  using TzkCommonGridMenuItem::TzkCommonGridMenuItem;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TzkSaverMenuItem"); }
};

class TzkSaverPopupMenu : public TzkCommonGridPopupMenu {
  Q_OBJECT

 public:
  using TzkCommonGridPopupMenu::TzkCommonGridPopupMenu;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TzkSaverPopupMenu"); }
};

class TDBGridSaver : public TzkGridCompanion {
 public:
  explicit TDBGridSaver(vcl::TComponent* owner);
  ~TDBGridSaver() override;

  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TDBGridSaver"); }

  // ---- Published settings.
  // Restoring and saving happen only while enabled.
  [[nodiscard]] bool Enabled() const { return FEnabled; }
  void SetEnabled(bool on) { FEnabled = on; }
  // Restoring does not reorder the columns.
  [[nodiscard]] bool SaveWidthOnly() const { return FSaveWidthOnly; }
  void SetSaveWidthOnly(bool on) { FSaveWidthOnly = on; }
  // A variant name selecting another layout file for the same grid.
  [[nodiscard]] const QString& ThVariant() const { return FThVariant; }
  void SetThVariant(const QString& variant) { FThVariant = variant; }
  // The table editor's insert-column button is disabled.
  [[nodiscard]] bool CannotAddColumns() const { return FCannotAddColumns; }
  void SetCannotAddColumns(bool on) { FCannotAddColumns = on; }
  // The grid's read-only state as loaded.
  [[nodiscard]] bool DefaultReadOnly() const { return FDefaultReadOnly; }

  // ---- Grid options. Getters give the grid's value, or a neutral one
  // without a grid (or, for TzkDBGrid's own options, with another grid).
  // Setters apply the value to the grid and record it in the layout.
  [[nodiscard]] int CELLROWS() const;
  void SetCELLROWS(int percent);
  [[nodiscard]] int FixedCols() const;
  void SetFixedCols(int count);  // negative values are ignored
  [[nodiscard]] bool Indicator() const;
  void SetIndicator(bool on);
  [[nodiscard]] bool TitleHotTrack() const;
  void SetTitleHotTrack(bool on);
  [[nodiscard]] bool TabStop() const;
  void SetTabStop(bool on);
  [[nodiscard]] bool AlwaysShowEditor() const;
  void SetAlwaysShowEditor(bool on);
  [[nodiscard]] bool AlwaysShowSelection() const;
  void SetAlwaysShowSelection(bool on);
  [[nodiscard]] bool RowLines() const;
  void SetRowLines(bool on);
  [[nodiscard]] bool ColLines() const;
  void SetColLines(bool on);
  [[nodiscard]] bool MultiSelect() const;
  void SetMultiSelect(bool on);
  [[nodiscard]] bool CheckTitle() const;
  void SetCheckTitle(bool on);
  [[nodiscard]] bool SelectRows() const;
  void SetSelectRows(bool on);
  [[nodiscard]] int DrawingStyle() const;
  void SetDrawingStyle(int style);
  [[nodiscard]] vcl::TColor GradientStartColor() const;
  void SetGradientStartColor(vcl::TColor color);
  [[nodiscard]] vcl::TColor GradientEndColor() const;
  void SetGradientEndColor(vcl::TColor color);
  [[nodiscard]] vcl::TColor GradientHighlightStartColor() const;
  void SetGradientHighlightStartColor(vcl::TColor color);
  [[nodiscard]] vcl::TColor GradientHighlightEndColor() const;
  void SetGradientHighlightEndColor(vcl::TColor color);
  [[nodiscard]] vcl::TColor HighlightColor() const;
  void SetHighlightColor(vcl::TColor color);
  [[nodiscard]] vcl::TColor HighlightTextColor() const;
  void SetHighlightTextColor(vcl::TColor color);
  [[nodiscard]] vcl::TColor ColorLine() const;
  void SetColorLine(vcl::TColor color);
  [[nodiscard]] vcl::TColor ColorFixedLine() const;
  void SetColorFixedLine(vcl::TColor color);
  [[nodiscard]] bool IsDottedLine() const;
  void SetIsDottedLine(bool on);
  [[nodiscard]] int StrippedRows() const;
  void SetStrippedRows(int period);
  [[nodiscard]] int StrippedRowShadowLumi() const;
  void SetStrippedRowShadowLumi(int lumi);
  [[nodiscard]] vcl::TColor FullRowSelectionColor() const;
  void SetFullRowSelectionColor(vcl::TColor color);
  [[nodiscard]] int TitleMinHeight() const;
  void SetTitleMinHeight(int percent);
  [[nodiscard]] int MaxColumnWidth() const;
  void SetMaxColumnWidth(int width);
  [[nodiscard]] bool Enter2Tab() const;
  void SetEnter2Tab(bool on);
  [[nodiscard]] bool CellHint() const;
  void SetCellHint(bool on);
  [[nodiscard]] int Lines3dH() const;
  void SetLines3dH(int kind);
  [[nodiscard]] int Lines3dV() const;
  void SetLines3dV(int kind);
  [[nodiscard]] vcl::TTextLayout CellLayout() const;
  void SetCellLayout(vcl::TTextLayout layout);
  [[nodiscard]] vcl::TTextLayout TitleLayout() const;
  void SetTitleLayout(vcl::TTextLayout layout);
  [[nodiscard]] bool RowSizing() const;
  void SetRowSizing(bool on);
  [[nodiscard]] bool ColSizing() const;
  void SetColSizing(bool on);
  [[nodiscard]] bool ColMoving() const;
  void SetColMoving(bool on);
  [[nodiscard]] int HintInterval() const;  // milliseconds
  void SetHintInterval(int ms);
  [[nodiscard]] int GridLineWidth() const;
  void SetGridLineWidth(int width);
  [[nodiscard]] bool AutoSizeColumns() const;
  void SetAutoSizeColumns(bool on);
  [[nodiscard]] vcl::TColor Color() const;
  void SetColor(vcl::TColor color);
  [[nodiscard]] vcl::TColor FixedColor() const;
  void SetFixedColor(vcl::TColor color);
  [[nodiscard]] vcl::TFont Font() const;
  void SetFont(const vcl::TFont& font);
  [[nodiscard]] vcl::TFont TitleFont() const;
  void SetTitleFont(const vcl::TFont& font);
  // Applied and recorded only while DefaultReadOnly is off.
  [[nodiscard]] bool ReadOnly() const;
  void SetReadOnly(bool on);

  // ---- Operations.
  // Records DefaultReadOnly; the first call switches off a saver beside
  // another TzkDBGrid, hooks the owner form's destruction for a saver of
  // another grid, adds the menu item and restores the layout.
  void Loaded() override;
  // When enabled and not designing: migrate old files, load, apply.
  void RestoreGrid();
  // When enabled and not designing: record everything and write.
  void SaveGrid();
  // The same with a file of the caller's choice (a name without folder
  // goes to the default folder's "Grids").
  void RestoreGridFromFile(const QString& file_name);
  void SaveGridToFile(const QString& file_name);
  // Writes the record of column values.Nomer into the layout in memory.
  void SetValues(const TColumnValues& values);
  // Reads the record of column `nomer`; none when missing, empty or
  // unreadable.
  [[nodiscard]] std::optional<TColumnRecord> GetValues(int nomer);
  // Deletes the column records from index `value` on, then writes.
  void EndValues(int value);
  // Deletes the saved layout and stops saving.
  void SetDefault();
  // Opens the table editor.
  void DoEditor();
  // SaveGrid while the grid or the owner form goes: a failed write shows an
  // error alert instead of raising.
  void SaveAtDestruction();
  // Whether a column ID is among the columns restoring created from
  // records marked as added by the user.
  [[nodiscard]] bool IsInserted(int id) const;
  // Those IDs; the table editor frees their columns and clears the list
  // before it has the grid rebuilt.
  [[nodiscard]] const std::vector<int>& Inserted() const { return FInserted; }
  void ClearInserted() { FInserted.clear(); }

  // The grid's layout file name (relative names go to the file store).
  [[nodiscard]] QString LayoutFileName() const;
  // The layout in memory (loaded on first use).
  [[nodiscard]] vcl::TStringList& Values();

 protected:
  [[nodiscard]] vcl::TPopupMenu* NewPopup() override;
  [[nodiscard]] vcl::TMenuItem* NewItem() override;
  void AppendItems(QMenu& popup) override;

 private:
  // The class name of the grid's owner (or form), as of the last time it
  // could be asked.
  [[nodiscard]] QString GridOwnerClass() const;
  // Loads `file_name` into FValues unless it was the file read last (old
  // layout files are migrated first).
  void LoadValues(const QString& file_name);
  // Writes FValues to `file_name` (store or disk).
  void WriteValues(const QString& file_name);
  // Records one key with a value in the layout in memory.
  void Record(const QString& key, const QString& value);
  [[nodiscard]] int GetOption(TGridOptionId id) const;
  void SetOption(TGridOptionId id, int value);
  void RecordFont(const TFontKeys& keys, const vcl::TFont& font);
  // Deletes the column records from index `value` on (in memory).
  void DeleteRecordsFrom(int value);
  // Every column's record, in the layout in memory.
  void RecordColumns();
  // Whether the columns are the fields' own while no dataset is open, so
  // there is nothing to record for them.
  [[nodiscard]] bool ColumnsUnknown() const;
  // Applies the layout in memory to the grid.
  void ApplyValues();
  // The owner form's destroy handler, chained in front of its previous one.
  void FormDestroy(vcl::TComponent* sender);

  bool IsLoadedOnce = false;
  bool FEnabled = true;
  bool FSaveWidthOnly = false;
  vcl::TNotifyEvent FOldOnFormDestroy;
  QPointer<vcl::TForm> hooked_form_;
  QString FThVariant;
  bool FCannotAddColumns = false;
  bool FDefaultReadOnly = false;
  std::unique_ptr<vcl::TStringList> FValues;
  QString OldSectionName;
  vcl::TStringList FDefaultPropsList;
  bool StopLayouts = true;
  std::vector<int> FInserted;
  mutable QString owner_class_;
};

}  // namespace tabulon::viewer
