// The grid-wide options a grid layout stores: for each, its key as written,
// whether only TzkDBGrid has it, the neutral value reported without a
// grid, and how it is read from and applied to a grid. The ids run in the
// order a restore applies them. Immutable tables; thread-safe to read, the
// accessors touch the grid on the GUI thread.
#pragma once

#include <QString>

#include <cstdint>
#include <span>

#include "platform/dbctrls/db_grid.h"

namespace tabulon::viewer {

enum class TGridOptionId : uint8_t {
  CELLHeights,
  FixedCols,
  Indicator,
  TitleHotTrack,
  TabStop,
  AlwaysShowEditor,
  AlwaysShowSelection,
  RowLine,
  ColLines,
  MultiSelect,
  Title,
  SelectRows,
  DrawingStyle,
  GradientStartColor,
  GradientEndColor,
  GradientHighlightStartColor,
  GradientHighlightEndColor,
  HighlightColor,
  HighlightTextColor,
  ColorLine,
  ColorFixedLine,
  IsDottedLine,
  StrippedRows,
  StrippedRowShadowLumi,
  FullRowSelectionColor,
  TitleMinHeight,
  MaxColumnWidth,
  Enter2Tab,
  HintCells,
  Lines3dV,
  Lines3dH,
  CellLayout,
  TitleLayout,
  RowSizing,
  ColSizing,
  HintInterval,
  GridLineWidth,
  ColMoving,
  Color,
  FixedColor,
  AutoSizeColumns,
  ReadOnly,
};

enum class TGridOptionKind : uint8_t { kBool, kInt };

struct TGridOption {
  TGridOptionId id;
  const char* key;  // as written; read without regard to letter case
  TGridOptionKind kind;
  bool zk_only;
  int neutral;
  // The grid's value and applying one; `grid` is a TzkDBGrid for zk_only
  // options.
  int (*get)(vcl::TDBGrid& grid);
  void (*set)(vcl::TDBGrid& grid, int value);
};

[[nodiscard]] const TGridOption& GridOption(TGridOptionId id);

// The options a restore applies before the fonts (steps up to the
// colours), in order.
[[nodiscard]] std::span<const TGridOption> GridOptionsBeforeFonts();

// Whether the option applies to `grid` (zk-only options need a TzkDBGrid).
[[nodiscard]] bool GridHasOption(const vcl::TDBGrid* grid, const TGridOption& option);

// Stored option texts: a Boolean is true for "1" or "TRUE" (any case) and
// false otherwise; a number is a whole number, none when the text is not
// one.
[[nodiscard]] bool OptionFlag(const QString& text);
// A Boolean as written: "1" or "0".
[[nodiscard]] QString FlagText(bool on);
[[nodiscard]] std::optional<int> OptionNumber(const QString& text);
// An option's stored text as a value of its kind.
[[nodiscard]] std::optional<int> ParseOptionValue(const TGridOption& option, const QString& text);

// The font keys of the grid font ("Font.") and the title font
// ("TitleFont.", its styles spelled "titleFont.").
struct TFontKeys {
  QString charset, color, size, name, bold, underline, italic, strikeout;
};
[[nodiscard]] const TFontKeys& GridFontKeys();
[[nodiscard]] const TFontKeys& TitleFontKeys();

}  // namespace tabulon::viewer
