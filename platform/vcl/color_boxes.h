// TColorBox (a drop-down) and TColorListBox (a list): named colours with a
// swatch each, listed by a style: the custom-colour entry, standard,
// extended and system colours, "none" and the default colour; colours the
// program selects that are not listed are kept as custom colours.
//
// Ownership: plain Qt widgets, owned by their parent widget. GUI thread
// only.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QString>

#include <functional>
#include <vector>

#include "platform/vcl/colors.h"

namespace tabulon::vcl {

// What a colour box lists, in this order: the custom-colour entry
// ("Custom...", first), the sixteen standard colours, the four extended
// ones, the system colours, "clNone", "clDefault", then custom colours.
enum TColorBoxStyleFlag : uint16_t {
  cbStandardColors = 1,
  cbExtendedColors = 2,
  cbSystemColors = 4,
  cbIncludeNone = 8,
  cbIncludeDefault = 16,
  cbCustomColor = 32,
  cbCustomColors = 64,
};
using TColorBoxStyle = uint16_t;

// The style of a fresh box: standard, extended and system colours.
constexpr TColorBoxStyle kDefaultColorBoxStyle = cbStandardColors | cbExtendedColors | cbSystemColors;

struct TNamedColor {
  QString name;
  TColor color;
  bool operator==(const TNamedColor&) const = default;
};

// The named entries a style lists, in list order, without custom colours;
// the custom-colour entry holds clBlack here.
[[nodiscard]] std::vector<TNamedColor> ColorBoxEntries(TColorBoxStyle style);

// The name a colour has in a box: its constant's name ("clBlack",
// "clBtnFace", "clNone", ...), else its value as "$00BBGGRR".
[[nodiscard]] QString ColorBoxName(TColor color);

// Picks a colour for the custom-colour entry, starting from `color`;
// returns false when the user cancels.
using TPickCustomColor = std::function<bool(TColor& color)>;

// How both boxes select: SetSelected selects the first item of that colour
// (the custom-colour entry is not searched); a colour that is not listed
// goes into the custom-colour entry when the style has it, else is added at
// the end as a custom colour when the style has cbCustomColors, else
// leaves no item selected. Selected gives the current item's colour, the
// custom entry's held colour for that entry, and clBlack with no item. A
// fresh box has the default style and clBlack selected.
// Changing the style lists the entries anew and selects the same colour
// again. When the user activates the custom-colour entry (a click on it in
// the drop-down, double click or Enter in the list) and OnPickCustomColor
// is set, the entry takes the colour it picks.

class TColorBox : public QComboBox {
  Q_OBJECT

 public:
  explicit TColorBox(QWidget* parent = nullptr);

  [[nodiscard]] TColorBoxStyle Style() const { return style_; }
  void SetStyle(TColorBoxStyle style);
  [[nodiscard]] TColor Selected() const;
  void SetSelected(TColor color);

  // The listed colours and their names, in list order.
  [[nodiscard]] int ColorCount() const { return count(); }
  [[nodiscard]] TColor Colors(int index) const;
  [[nodiscard]] QString ColorNames(int index) const;

  TPickCustomColor OnPickCustomColor;

 private:
  TColorBoxStyle style_ = kDefaultColorBoxStyle;
};

class TColorListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit TColorListBox(QWidget* parent = nullptr);

  [[nodiscard]] TColorBoxStyle Style() const { return style_; }
  void SetStyle(TColorBoxStyle style);
  [[nodiscard]] TColor Selected() const;
  void SetSelected(TColor color);

  [[nodiscard]] int ColorCount() const { return count(); }
  [[nodiscard]] TColor Colors(int index) const;
  [[nodiscard]] QString ColorNames(int index) const;

  TPickCustomColor OnPickCustomColor;

 private:
  TColorBoxStyle style_ = kDefaultColorBoxStyle;
};

}  // namespace tabulon::vcl
