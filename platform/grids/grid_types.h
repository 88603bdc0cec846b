// The grid vocabulary shared by the grid base and the data grid: cell
// coordinates, the states a cell is drawn in, the grid's options and
// drawing styles, and what the mouse is doing. Plain values; no ownership,
// no threads.
#pragma once

#include <cstdint>

namespace tabulon::vcl {

// A cell by grid column (X) and grid row (Y); -1 for none.
struct TGridCoord {
  int X = -1;
  int Y = -1;
  bool operator==(const TGridCoord&) const = default;
};

// How a cell is drawn (bits).
using TGridDrawState = uint32_t;
constexpr TGridDrawState gdSelected = 1u << 0;     // the current cell, or a cell of the current row with row select
constexpr TGridDrawState gdFocused = 1u << 1;      // the current cell while the grid has the focus
constexpr TGridDrawState gdFixed = 1u << 2;        // a fixed cell (title row, indicator, frozen columns)
constexpr TGridDrawState gdRowSelected = 1u << 3;  // a cell of a selected row
constexpr TGridDrawState gdHotTrack = 1u << 4;     // a title cell under the mouse
constexpr TGridDrawState gdPressed = 1u << 5;      // a title cell held down by the mouse

// The grid's own options (bits).
using TGridOptions = uint32_t;
constexpr TGridOptions goFixedVertLine = 1u << 0;     // lines between fixed columns
constexpr TGridOptions goFixedHorzLine = 1u << 1;     // lines between fixed rows
constexpr TGridOptions goVertLine = 1u << 2;          // lines between scrolling columns
constexpr TGridOptions goHorzLine = 1u << 3;          // lines between scrolling rows
constexpr TGridOptions goRowSizing = 1u << 4;         // rows sized by dragging in a fixed column
constexpr TGridOptions goColSizing = 1u << 5;         // columns sized by dragging in a fixed row
constexpr TGridOptions goColMoving = 1u << 6;         // columns moved by dragging their fixed cell
constexpr TGridOptions goEditing = 1u << 7;           // cells can be edited
constexpr TGridOptions goAlwaysShowEditor = 1u << 8;  // the editor is up while the grid has the focus
constexpr TGridOptions goTabs = 1u << 9;              // Tab moves between cells
constexpr TGridOptions goRowSelect = 1u << 10;        // the whole current row is selected
constexpr TGridOptions goDrawFocusSelected = 1u << 11;
constexpr TGridOptions goRowMoving = 1u << 12;  // rows moved by dragging their fixed-column cell

// What the mouse is doing in the grid.
enum class TGridState : uint8_t { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsColMoving, gsRowMoving };

// The drawing style of fixed and highlighted cells.
enum class TGridDrawingStyle : uint8_t { gdsClassic, gdsThemed, gdsGradient };

}  // namespace tabulon::vcl
