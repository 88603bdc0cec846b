// The table of stored grid options: keys, neutral values and grid access.
#include "viewer/grid/grid_layout_options.h"

#include <array>

#include "platform/rtl/number_text.h"
#include "platform/vcl/color_shades.h"
#include "viewer/grid/zk_db_grid.h"

namespace tabulon::viewer {
namespace {

using vcl::TDBGrid;
using Kind = TGridOptionKind;
using Id = TGridOptionId;

// Describes the stored grid options as one table, so that the saver's properties and ApplyValues
// can treat them alike. An entry joins an id, a text key, a kind, whether a TzkDBGrid is needed, a
// neutral value, and a getter and setter that pass values as int. Callers fetch an entry with
// GridOption, test it with GridHasOption, and only then run its functions, since Zk casts without
// a check. ParseOptionValue and FlagText convert between these integers and the layout's text, and
// the two key sets name the parts of the fonts.
TzkDBGrid& Zk(TDBGrid& grid) { return static_cast<TzkDBGrid&>(grid); }

// A data-grid option flag (or flags) as an option.
template <vcl::TDBGridOptions kFlags>
int GetFlag(TDBGrid& grid) {
  // Compares with the whole mask, so an option made of two flags reads as on only when both are
  // set.
  return (grid.Options() & kFlags) == kFlags ? 1 : 0;
}
// Sets or clears the bits of kFlags together and leaves the grid's other option bits as they were.
template <vcl::TDBGridOptions kFlags>
void SetFlag(TDBGrid& grid, int on) {
  grid.SetOptions(on != 0 ? grid.Options() | kFlags : grid.Options() & ~kFlags);
}

// A zk grid's Boolean, integer or colour property.
#define ZK_BOOL(getter, setter) \
  [](TDBGrid& g) { return Zk(g).getter() ? 1 : 0; }, [](TDBGrid& g, int v) { Zk(g).setter(v != 0); }
// Expands to two initializers, the getter and the setter, so one use fills the last two fields of
// a table row. The cast to int lets getters of other integral or enum types fit the common
// signature.
#define ZK_INT(getter, setter) \
  [](TDBGrid& g) { return static_cast<int>(Zk(g).getter()); }, [](TDBGrid& g, int v) { Zk(g).setter(v); }

// Guards the enum setters against numbers from a damaged or foreign layout: a value below 0 or
// above `largest` becomes the enumerator with value 0. It relies on the enum running without gaps
// from 0 to `largest`.
template <class E>
E EnumOf(int value, E largest) {
  return value >= 0 && value <= static_cast<int>(largest) ? static_cast<E>(value) : E{};
}

// Made on first use: some neutral values derive from system colours, which
// the application's palette decides.
const std::array<TGridOption, 42>& Options() {
  // Rows must stand in the order of TGridOptionId, because GridOption uses the id as an index; a
  // row out of place would silently serve another option. The keys are the names looked up in
  // stored layouts, so their uneven spelling ("title", "Hintcells", "FullRowSelectioncolor") has
  // to stay for existing entries to be found. Being static, the table is built once, and
  // references to its rows stay valid.
  static const std::array<TGridOption, 42> kOptions = {{
      {Id::CELLHeights, "CELLHeights", Kind::kInt, true, 1, ZK_INT(CellHeights, SetCellHeights)},
      {Id::FixedCols, "FixedCols", Kind::kInt, true, -1, [](TDBGrid& g) { return Zk(g).FixedCols(); },
       [](TDBGrid& g, int v) {
         // The neutral value is -1, so a negative number means "unknown" and leaves the grid's
         // count alone, also when it comes from a stored layout.
         if (v >= 0) Zk(g).SetFixedCols(v);
       }},
      {Id::Indicator, "Indicator", Kind::kBool, false, 0, GetFlag<vcl::dgIndicator>, SetFlag<vcl::dgIndicator>},
      {Id::TitleHotTrack, "TitleHotTrack", Kind::kBool, false, 0, GetFlag<vcl::dgTitleClick | vcl::dgTitleHotTrack>,
       SetFlag<vcl::dgTitleClick | vcl::dgTitleHotTrack>},
      {Id::TabStop, "TabStop", Kind::kBool, false, 0, [](TDBGrid& g) { return g.TabStop() ? 1 : 0; },
       [](TDBGrid& g, int v) { g.SetTabStop(v != 0); }},
      {Id::AlwaysShowEditor, "AlwaysShowEditor", Kind::kBool, false, 0, GetFlag<vcl::dgAlwaysShowEditor>,
       SetFlag<vcl::dgAlwaysShowEditor>},
      {Id::AlwaysShowSelection, "AlwaysShowSelection", Kind::kBool, false, 0, GetFlag<vcl::dgAlwaysShowSelection>,
       SetFlag<vcl::dgAlwaysShowSelection>},
      {Id::RowLine, "RowLine", Kind::kBool, false, 0, GetFlag<vcl::dgRowLines>, SetFlag<vcl::dgRowLines>},
      {Id::ColLines, "ColLines", Kind::kBool, false, 0, GetFlag<vcl::dgColLines>, SetFlag<vcl::dgColLines>},
      {Id::MultiSelect, "MultiSelect", Kind::kBool, false, 0, GetFlag<vcl::dgMultiSelect>, SetFlag<vcl::dgMultiSelect>},
      {Id::Title, "title", Kind::kBool, false, 0, GetFlag<vcl::dgTitles>, SetFlag<vcl::dgTitles>},
      {Id::SelectRows, "SelectRows", Kind::kBool, false, 0, GetFlag<vcl::dgRowSelect>, SetFlag<vcl::dgRowSelect>},
      {Id::DrawingStyle, "DrawingStyle", Kind::kInt, false, 0,
       [](TDBGrid& g) { return static_cast<int>(g.DrawingStyle()); },
       [](TDBGrid& g, int v) { g.SetDrawingStyle(EnumOf(v, vcl::TGridDrawingStyle::gdsGradient)); }},
      {Id::GradientStartColor, "GradientStartColor", Kind::kInt, false, 0xFFFFFF,
       [](TDBGrid& g) { return g.GradientStartColor(); }, [](TDBGrid& g, int v) { g.SetGradientStartColor(v); }},
      {Id::GradientEndColor, "GradientEndColor", Kind::kInt, false, vcl::GetShadowColor(0xF0F0F0, -25),
       [](TDBGrid& g) { return g.GradientEndColor(); }, [](TDBGrid& g, int v) { g.SetGradientEndColor(v); }},
      {Id::GradientHighlightStartColor, "GradientHighlightStartColor", Kind::kInt, true,
       vcl::GetShadowColor(vcl::clHighlight, 75), ZK_INT(GradientHighlightStartColor, SetGradientHighlightStartColor)},
      {Id::GradientHighlightEndColor, "GradientHighlightEndColor", Kind::kInt, true,
       vcl::GetShadowColor(vcl::clHighlight, 20), ZK_INT(GradientHighlightEndColor, SetGradientHighlightEndColor)},
      {Id::HighlightColor, "HighlightColor", Kind::kInt, true, vcl::clBtnFace,
       ZK_INT(HighlightColor, SetHighlightColor)},
      {Id::HighlightTextColor, "HighlightTextColor", Kind::kInt, true, vcl::clNone,
       ZK_INT(HighlightTextColor, SetHighlightTextColor)},
      {Id::ColorLine, "ColorLine", Kind::kInt, true, vcl::clNone, ZK_INT(ColorLine, SetColorLine)},
      {Id::ColorFixedLine, "ColorFixedLine", Kind::kInt, true, vcl::clNone, ZK_INT(ColorFixedLine, SetColorFixedLine)},
      {Id::IsDottedLine, "IsDottedLine", Kind::kBool, true, 0, ZK_BOOL(IsDottedLine, SetIsDottedLine)},
      {Id::StrippedRows, "StrippedRows", Kind::kInt, true, 0, ZK_INT(StrippedRows, SetStrippedRows)},
      {Id::StrippedRowShadowLumi, "StrippedRowShadowLumi", Kind::kInt, true, 10,
       ZK_INT(StrippedRowShadowLumi, SetStrippedRowShadowLumi)},
      {Id::FullRowSelectionColor, "FullRowSelectioncolor", Kind::kInt, true, vcl::clNone,
       ZK_INT(FullRowSelectionColor, SetFullRowSelectionColor)},
      {Id::TitleMinHeight, "TitleMinHeight", Kind::kInt, true, 1, ZK_INT(TitleMinHeight, SetTitleMinHeight)},
      {Id::MaxColumnWidth, "MaxColumnWidth", Kind::kInt, true, 1000, ZK_INT(MaxColumnWidth, SetMaxColumnWidth)},
      {Id::Enter2Tab, "Enter2Tab", Kind::kBool, true, 0, ZK_BOOL(Enter2Tab, SetEnter2Tab)},
      {Id::HintCells, "Hintcells", Kind::kBool, true, 0, ZK_BOOL(HintCells, SetHintCells)},
      {Id::Lines3dV, "Lines3dV", Kind::kInt, true, 0, [](TDBGrid& g) { return static_cast<int>(Zk(g).Lines3dV()); },
       [](TDBGrid& g, int v) { Zk(g).SetLines3dV(EnumOf(v, Lines3dTYPE::c3dINNER)); }},
      {Id::Lines3dH, "Lines3dH", Kind::kInt, true, 0, [](TDBGrid& g) { return static_cast<int>(Zk(g).Lines3dH()); },
       [](TDBGrid& g, int v) { Zk(g).SetLines3dH(EnumOf(v, Lines3dTYPE::c3dINNER)); }},
      {Id::CellLayout, "CellLayout", Kind::kInt, true, 0,
       [](TDBGrid& g) { return static_cast<int>(Zk(g).CellLayout()); },
       [](TDBGrid& g, int v) { Zk(g).SetCellLayout(EnumOf(v, vcl::TTextLayout::tlBottom)); }},
      {Id::TitleLayout, "TitleLayout", Kind::kInt, true, 0,
       [](TDBGrid& g) { return static_cast<int>(Zk(g).TitleLayout()); },
       [](TDBGrid& g, int v) { Zk(g).SetTitleLayout(EnumOf(v, vcl::TTextLayout::tlBottom)); }},
      {Id::RowSizing, "RowSizing", Kind::kBool, true, 0, ZK_BOOL(RowSizing, SetRowSizing)},
      {Id::ColSizing, "ColSizing", Kind::kBool, true, 0, ZK_BOOL(ColSizing, SetColSizing)},
      {Id::HintInterval, "HintInterval", Kind::kInt, true, 0, ZK_INT(HintInterval, SetHintInterval)},
      {Id::GridLineWidth, "GridLineWidth", Kind::kInt, true, 1, ZK_INT(GridLineWidth, SetGridLineWidth)},
      {Id::ColMoving, "ColMoving", Kind::kBool, true, 1, ZK_BOOL(ColMoving, SetColMoving)},
      {Id::Color, "Color", Kind::kInt, false, 0, [](TDBGrid& g) { return g.Color(); },
       [](TDBGrid& g, int v) { g.SetColor(v); }},
      {Id::FixedColor, "FixedColor", Kind::kInt, false, 0, [](TDBGrid& g) { return g.FixedColor(); },
       [](TDBGrid& g, int v) { g.SetFixedColor(v); }},
      {Id::AutoSizeColumns, "AutoSizeColumns", Kind::kBool, true, 0, ZK_BOOL(AutoSizeColumns, SetAutoSizeColumns)},
      {Id::ReadOnly, "ReadOnly", Kind::kBool, false, 0, [](TDBGrid& g) { return g.ReadOnly() ? 1 : 0; },
       [](TDBGrid& g, int v) { g.SetReadOnly(v != 0); }},
  }};
  return kOptions;
}

#undef ZK_BOOL
#undef ZK_INT

}  // namespace

// No range check: the id must be one of the table's rows.
const TGridOption& GridOption(TGridOptionId id) { return Options()[static_cast<size_t>(id)]; }

std::span<const TGridOption> GridOptionsBeforeFonts() {
  // Takes the rows up to and including FixedColor, 40 of the 42. The two behind it,
  // AutoSizeColumns and ReadOnly, are applied by ApplyValues at their own moments, so a new row's
  // place decides whether it is restored in the first pass.
  return std::span(Options()).first(static_cast<size_t>(Id::FixedColor) + 1);
}

// False for a null grid, and for a TzkDBGrid option on a grid of another class. A true result is
// what makes the cast in Zk valid for that row.
bool GridHasOption(const vcl::TDBGrid* grid, const TGridOption& option) {
  return grid != nullptr && (!option.zk_only || dynamic_cast<const TzkDBGrid*>(grid) != nullptr);
}

// Accepts "1" and "true" in any letter case, with spaces around them; other text, such as "yes" or
// "2", counts as false.
bool OptionFlag(const QString& text) {
  const QString trimmed = text.trimmed();
  return trimmed == u"1" || trimmed.compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0;
}

// Writes the form OptionFlag reads back, so a recorded flag survives the round trip.
QString FlagText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Gives no value for text that is not an integer, and ApplyValues then keeps what the grid has.
std::optional<int> OptionNumber(const QString& text) { return vcl::TryStrToInt(text.trimmed()); }

std::optional<int> ParseOptionValue(const TGridOption& option, const QString& text) {
  // A flag always yields a value, so text OptionFlag does not recognise turns the option off,
  // whereas an unreadable number leaves the grid's setting in place.
  if (option.kind == Kind::kBool) return OptionFlag(text) ? 1 : 0;
  return OptionNumber(text);
}

const TFontKeys& GridFontKeys() {
  // Filled by position: charset, color, size, name, bold, underline, italic, strikeout. Swapping
  // two would store one part of the font under another's key.
  static const TFontKeys keys{QStringLiteral("Font.CharSet"),      QStringLiteral("Font.Color"),
                              QStringLiteral("Font.Size"),         QStringLiteral("Font.Name"),
                              QStringLiteral("Font.Style.Bold"),   QStringLiteral("Font.Style.Underline"),
                              QStringLiteral("Font.Style.Italic"), QStringLiteral("Font.Style.StrikeOut")};
  return keys;
}

// RecordFont writes with these keys and ReadStoredFont reads with them, so one set serves both
// directions. The style keys begin with a small "titleFont", unlike the first four.
const TFontKeys& TitleFontKeys() {
  static const TFontKeys keys{QStringLiteral("TitleFont.CharSet"),      QStringLiteral("TitleFont.Color"),
                              QStringLiteral("TitleFont.Size"),         QStringLiteral("TitleFont.Name"),
                              QStringLiteral("titleFont.Style.Bold"),   QStringLiteral("titleFont.Style.Underline"),
                              QStringLiteral("titleFont.Style.Italic"), QStringLiteral("titleFont.Style.StrikeOut")};
  return keys;
}

}  // namespace tabulon::viewer
