// The colour boxes: the named colours of each style, the swatches, and the
// selection rules both boxes share through a small adapter over their item
// lists.
#include "platform/vcl/color_boxes.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <array>
#include <utility>

namespace tabulon::vcl {
namespace {

// Both boxes keep each item's colour under this role. It must stay Qt::UserRole, because
// QComboBox::addItem stores its data argument there.
constexpr int kColorRole = Qt::UserRole;
// Marks the one entry whose colour the user can change, so that it is not mistaken for an ordinary
// item of the same colour.
constexpr int kCustomEntryRole = Qt::UserRole + 1;

struct ColorConstant {
  const char* name;
  TColor color;
};

// The three tables serve both directions: ColorBoxEntries lists them in this order, and
// ColorBoxName searches them for a colour's name.
constexpr std::array<ColorConstant, 16> kStandardColors{{
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
}};

constexpr std::array<ColorConstant, 4> kExtendedColors{{
    {"clMoneyGreen", clMoneyGreen},
    {"clSkyBlue", clSkyBlue},
    {"clCream", clCream},
    {"clMedGray", clMedGray},
}};

constexpr std::array<ColorConstant, 30> kSystemColors{{
    {"clScrollBar", clScrollBar},
    {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption},
    {"clInactiveCaption", clInactiveCaption},
    {"clMenu", clMenu},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText},
    {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText},
    {"clActiveBorder", clActiveBorder},
    {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
    {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk},
    {"clHotLight", clHotLight},
    {"clGradientActiveCaption", clGradientActiveCaption},
    {"clGradientInactiveCaption", clGradientInactiveCaption},
    {"clMenuHighlight", clMenuHighlight},
    {"clMenuBar", clMenuBar},
}};

// Fill recognises the entry by this same text, so listing and marking must share the constant.
constexpr char kCustomEntryName[] = "Custom...";

template <size_t N>
void AddAll(std::vector<TNamedColor>& out, const std::array<ColorConstant, N>& colors) {
  for (const ColorConstant& c : colors) out.push_back({QString::fromLatin1(c.name), c.color});
}

// A swatch with a dark frame; "none" and the default colour show the frame
// on the window colour.
QIcon Swatch(TColor color) {
  QPixmap pixmap(16, 12);
  // True for a colour that can be painted as it is; clNone and clDefault are not such colours.
  const bool plain = color != clNone && color != clDefault;
  pixmap.fill(plain ? ColorToQColor(color) : ColorToQColor(clWindow));
  QPainter painter(&pixmap);
  painter.setPen(Qt::black);
  // An outline one pixel wide reaches one pixel beyond the given size, so 15 by 11 covers the
  // whole 16 by 12 swatch.
  painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
  // The diagonal tells "none" and the default apart from an item that really has the window
  // colour.
  if (!plain) painter.drawLine(0, pixmap.height() - 1, pixmap.width() - 1, 0);
  return QIcon(pixmap);
}

// The item list of either box, so the selection rules are written once.
struct ComboItems {
  // Borrowed: the adapter is made for a single call and changes the box through this reference,
  // which is why its methods can be const.
  QComboBox& box;
  [[nodiscard]] int Count() const { return box.count(); }
  [[nodiscard]] TColor ColorAt(int i) const { return box.itemData(i, kColorRole).toInt(); }
  [[nodiscard]] bool IsCustomEntry(int i) const { return box.itemData(i, kCustomEntryRole).toBool(); }
  [[nodiscard]] QString NameAt(int i) const { return box.itemText(i); }
  void Append(const QString& name, TColor color, bool custom_entry) const {
    box.addItem(Swatch(color), name, color);
    // addItem appends, so the new item is the last one.
    box.setItemData(box.count() - 1, custom_entry, kCustomEntryRole);
  }
  void SetColorAt(int i, TColor color) const {
    // Colour and swatch are changed together, or the list would show a colour other than the one
    // it returns.
    box.setItemData(i, color, kColorRole);
    box.setItemIcon(i, Swatch(color));
  }
  [[nodiscard]] int Current() const { return box.currentIndex(); }
  void SetCurrent(int i) const { box.setCurrentIndex(i); }
  void Clear() const { box.clear(); }
};

struct ListItems {
  QListWidget& box;
  [[nodiscard]] int Count() const { return box.count(); }
  [[nodiscard]] TColor ColorAt(int i) const { return box.item(i)->data(kColorRole).toInt(); }
  [[nodiscard]] bool IsCustomEntry(int i) const { return box.item(i)->data(kCustomEntryRole).toBool(); }
  [[nodiscard]] QString NameAt(int i) const { return box.item(i)->text(); }
  void Append(const QString& name, TColor color, bool custom_entry) const {
    // Giving the list as parent appends the item and makes the list its owner.
    auto* item = new QListWidgetItem(Swatch(color), name, &box);
    item->setData(kColorRole, color);
    item->setData(kCustomEntryRole, custom_entry);
  }
  void SetColorAt(int i, TColor color) const {
    box.item(i)->setData(kColorRole, color);
    box.item(i)->setIcon(Swatch(color));
  }
  [[nodiscard]] int Current() const { return box.currentRow(); }
  void SetCurrent(int i) const {
    if (i < 0) {
      // The current row and the selection are separate states in a QListWidget, so both are
      // cleared.
      box.setCurrentRow(-1);
      box.clearSelection();
    } else {
      box.setCurrentRow(i);
      box.scrollToItem(box.item(i));
    }
  }
  void Clear() const { box.clear(); }
};

template <class Items>
void Fill(const Items& items, TColorBoxStyle style) {
  items.Clear();
  for (const TNamedColor& entry : ColorBoxEntries(style)) {
    // The style bit is tested along with the name, so the mark is set only where the style asks
    // for the entry.
    items.Append(entry.name, entry.color, entry.name == QLatin1String(kCustomEntryName) && (style & cbCustomColor));
  }
}

template <class Items>
int CustomEntryIndex(const Items& items) {
  for (int i = 0; i < items.Count(); ++i) {
    if (items.IsCustomEntry(i)) return i;
  }
  return -1;
}

template <class Items>
TColor SelectedOf(const Items& items) {
  const int i = items.Current();
  // Black also stands for "nothing selected"; a caller that must tell the two apart has to check
  // Current itself.
  return i >= 0 && i < items.Count() ? items.ColorAt(i) : clBlack;
}

template <class Items>
void Select(const Items& items, TColorBoxStyle style, TColor color) {
  for (int i = 0; i < items.Count(); ++i) {
    // The custom entry is left out of the search: it is listed first and starts out black, so
    // selecting clBlack would otherwise land on it instead of the item named clBlack.
    if (!items.IsCustomEntry(i) && items.ColorAt(i) == color) {
      items.SetCurrent(i);
      return;
    }
  }
  // A colour that is not listed goes into the custom entry, replacing the colour held there,
  // before a new item is considered.
  if (const int entry = CustomEntryIndex(items); entry >= 0) {
    items.SetColorAt(entry, color);
    items.SetCurrent(entry);
    return;
  }
  if (style & cbCustomColors) {
    // The added item is found by the search above next time, so selecting the same colour again
    // does not add it twice.
    items.Append(ColorBoxName(color), color, false);
    items.SetCurrent(items.Count() - 1);
    return;
  }
  // The style has no place for the colour, so the box ends up with no selection.
  items.SetCurrent(-1);
}

// Lists the entries anew and keeps the selected colour and the custom
// colours added so far (those the new style still allows).
template <class Items>
void Restyle(const Items& items, TColorBoxStyle old_style, TColorBoxStyle style) {
  // Recorded separately because SelectedOf gives black for an empty selection too.
  const bool had_item = items.Current() >= 0;
  const TColor selected = SelectedOf(items);
  const int entry = CustomEntryIndex(items);
  const TColor custom_entry_color = entry >= 0 ? items.ColorAt(entry) : clBlack;
  std::vector<TNamedColor> added;
  // Fill puts the style's entries first and added colours follow them. If the old style lists 16
  // entries, items from index 16 on are the added ones, which is why the old style is needed here.
  const int listed = static_cast<int>(ColorBoxEntries(old_style).size());
  for (int i = listed; i < items.Count(); ++i) added.push_back({items.NameAt(i), items.ColorAt(i)});
  // Clears the box, so everything to be kept must have been read by now.
  Fill(items, style);
  // Restored before the selection, so that Select finds the entry in place. If the old style had
  // no such entry, this sets the same black that Fill gave it.
  if (const int new_entry = CustomEntryIndex(items); new_entry >= 0) items.SetColorAt(new_entry, custom_entry_color);
  if (style & cbCustomColors) {
    for (const TNamedColor& c : added) items.Append(c.name, c.color, false);
  }
  if (had_item) {
    // Applies the new style's rules: a colour no longer listed may go to the custom entry, be
    // added, or leave nothing selected.
    Select(items, style, selected);
  } else {
    items.SetCurrent(-1);
  }
}

template <class Items>
void PickCustom(const Items& items, const TPickCustomColor& pick, int index) {
  // Ordinary items and an unset callback end here, so the boxes can pass on each activation
  // without checking it first.
  if (!pick || index < 0 || index >= items.Count() || !items.IsCustomEntry(index)) return;
  TColor color = items.ColorAt(index);
  // The callback starts from the entry's present colour; when it returns false the item and its
  // swatch stay as they were.
  if (!pick(color)) return;
  items.SetColorAt(index, color);
  items.SetCurrent(index);
}

}  // namespace

std::vector<TNamedColor> ColorBoxEntries(TColorBoxStyle style) {
  std::vector<TNamedColor> out;
  // The extra 3 are the custom, none and default entries.
  out.reserve(kStandardColors.size() + kExtendedColors.size() + kSystemColors.size() + 3);
  if (style & cbCustomColor) out.push_back({QString::fromLatin1(kCustomEntryName), clBlack});
  if (style & cbStandardColors) AddAll(out, kStandardColors);
  if (style & cbExtendedColors) AddAll(out, kExtendedColors);
  if (style & cbSystemColors) AddAll(out, kSystemColors);
  if (style & cbIncludeNone) out.push_back({QStringLiteral("clNone"), clNone});
  if (style & cbIncludeDefault) out.push_back({QStringLiteral("clDefault"), clDefault});
  return out;
}

QString ColorBoxName(TColor color) {
  // Generic because the tables differ in length and so in type.
  const auto find = [color](const auto& list) -> const char* {
    for (const ColorConstant& c : list) {
      if (c.color == color) return c.name;
    }
    return nullptr;
  };
  // The first table with a match decides the name, in the order standard, extended, system.
  for (const char* name : {find(kStandardColors), find(kExtendedColors), find(kSystemColors)}) {
    if (name != nullptr) return QString::fromLatin1(name);
  }
  if (color == clNone) return QStringLiteral("clNone");
  if (color == clDefault) return QStringLiteral("clDefault");
  // The unsigned cast prints a negative value as its 32-bit pattern instead of with a minus sign.
  // 255 gives "$000000FF".
  return QStringLiteral("$%1").arg(static_cast<uint32_t>(color), 8, 16, QLatin1Char('0')).toUpper();
}

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent) {
  Fill(ComboItems{*this}, style_);
  SetSelected(clBlack);
  // activated is sent for the user's choice, not for setCurrentIndex, so the selection made in
  // PickCustom does not come back here. The callback is read at that moment and may be set or
  // changed after construction.
  connect(this, &QComboBox::activated, this,
          [this](int index) { PickCustom(ComboItems{*this}, OnPickCustomColor, index); });
}

void TColorBox::SetStyle(TColorBoxStyle style) {
  // The new style is stored and the old one kept, since Restyle needs both to tell listed entries
  // from added ones.
  const TColorBoxStyle old = std::exchange(style_, style);
  Restyle(ComboItems{*this}, old, style);
}

TColor TColorBox::Selected() const { return currentIndex() >= 0 ? Colors(currentIndex()) : clBlack; }
void TColorBox::SetSelected(TColor color) { Select(ComboItems{*this}, style_, color); }
TColor TColorBox::Colors(int index) const { return itemData(index, kColorRole).toInt(); }
QString TColorBox::ColorNames(int index) const { return itemText(index); }

TColorListBox::TColorListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  Fill(ListItems{*this}, style_);
  SetSelected(clBlack);
  // The signal carries the item, while the shared rule works with positions, hence row(item).
  connect(this, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { PickCustom(ListItems{*this}, OnPickCustomColor, row(item)); });
}

void TColorListBox::SetStyle(TColorBoxStyle style) {
  const TColorBoxStyle old = std::exchange(style_, style);
  Restyle(ListItems{*this}, old, style);
}

TColor TColorListBox::Selected() const { return currentRow() >= 0 ? Colors(currentRow()) : clBlack; }
void TColorListBox::SetSelected(TColor color) { Select(ListItems{*this}, style_, color); }
TColor TColorListBox::Colors(int index) const {
  // item() gives null for an index outside the list, which then reads as black here and as an
  // empty name in ColorNames.
  const QListWidgetItem* it = item(index);
  return it != nullptr ? it->data(kColorRole).toInt() : clBlack;
}
QString TColorListBox::ColorNames(int index) const {
  const QListWidgetItem* it = item(index);
  return it != nullptr ? it->text() : QString();
}

}  // namespace tabulon::vcl
