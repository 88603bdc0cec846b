// The colour drop-down and colour list: what each style lists, the names,
// that a selected colour reads back (listed or not), restyling, and the
// custom-colour entry's picker. Both boxes run the same cases.
#include "platform/vcl/color_boxes.h"
#include "tests/support/qt/qt_print.h"

#include <gtest/gtest.h>

namespace tabulon::vcl {
namespace {

// Checks the entry list that a style produces, then runs one set of typed tests on both widgets
// built around such a list. Small overloads hide how the two widgets report and signal their
// current item. Much of it turns on two flags with similar names: cbCustomColor adds one
// "Custom..." entry that holds an unlisted colour, while cbCustomColors lets unlisted colours be
// added as items of their own.
constexpr TColorBoxStyle kAllColors = cbStandardColors | cbExtendedColors | cbSystemColors | cbIncludeNone |
                                      cbIncludeDefault | cbCustomColor | cbCustomColors;

TEST(ColorBoxEntries, EachStyleListsItsGroupsInOrder) {
  struct Case {
    TColorBoxStyle style;
    size_t count;
    QString first;
    QString last;
  };
  // The full style adds up as 16 + 4 + 30 + 1 + 1 + 1 = 53. Its custom entry comes first and
  // clDefault last, whatever the order of the flags. cbCustomColors alone lists nothing, since its
  // items only come from selections.
  const Case cases[] = {
      {cbStandardColors, 16, "clBlack", "clWhite"},
      {cbExtendedColors, 4, "clMoneyGreen", "clMedGray"},
      {cbSystemColors, 30, "clScrollBar", "clMenuBar"},
      {cbIncludeNone, 1, "clNone", "clNone"},
      {cbIncludeDefault, 1, "clDefault", "clDefault"},
      {cbCustomColor, 1, "Custom...", "Custom..."},
      {cbCustomColors, 0, "", ""},
      {kAllColors, 53, "Custom...", "clDefault"},
      {cbStandardColors | cbIncludeNone, 17, "clBlack", "clNone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    const std::vector<TNamedColor> entries = ColorBoxEntries(c.style);
    ASSERT_EQ(entries.size(), c.count);
    // front() and back() are undefined on an empty vector.
    if (c.count == 0) continue;
    EXPECT_EQ(entries.front().name, c.first);
    EXPECT_EQ(entries.back().name, c.last);
  }
}

TEST(ColorBoxEntries, NamesMatchTheirValues) {
  // Every listed name is the name of its colour, so a named colour finds
  // its own entry and none is listed twice.
  const std::vector<TNamedColor> entries = ColorBoxEntries(kAllColors & ~cbCustomColor);
  // With the "Custom..." entry masked out 52 entries remain, and each is compared with all that
  // follow it.
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(ColorBoxName(entries[i].color), entries[i].name);
    for (size_t j = i + 1; j < entries.size(); ++j)
      EXPECT_NE(entries[i].color, entries[j].color) << entries[i].name.toStdString();
  }
}

TEST(ColorBoxEntries, ColorNames) {
  struct Case {
    TColor color;
    QString name;
  };
  // A colour without a name is written as eight hex digits with red in the lowest byte, so RGB(1,
  // 2, 3) reads $00030201. An unnamed system colour keeps its high byte: index 25 is 0x19, giving
  // $FF000019.
  const Case cases[] = {
      {clMaroon, "clMaroon"},
      {clSkyBlue, "clSkyBlue"},
      {clBtnHighlight, "clBtnHighlight"},
      {clHotLight, "clHotLight"},
      {clNone, "clNone"},
      {clDefault, "clDefault"},
      {RGB(1, 2, 3), "$00030201"},
      {RGB(0xAB, 0xCD, 0xEF), "$00EFCDAB"},
      {SystemColor(25), "$FF000019"},
  };
  for (const Case& c : cases) EXPECT_EQ(ColorBoxName(c.color), c.name) << c.color;
}

// The fixture is empty; it only carries the widget type, and each test builds its own box.
template <class Box>
class ColorBoxes : public ::testing::Test {};

using BoxTypes = ::testing::Types<TColorBox, TColorListBox>;
TYPED_TEST_SUITE(ColorBoxes, BoxTypes);

int CurrentIndex(const TColorBox& box) { return box.currentIndex(); }
int CurrentIndex(const TColorListBox& box) { return box.currentRow(); }

// Emits the signal directly, as if the user had chosen the item. This does not move the current
// item by itself.
void Activate(TColorBox& box, int index) { emit box.activated(index); }
// The list's signal carries an item where the drop-down's carries an index, so the row is looked
// up first.
void Activate(TColorListBox& box, int index) { emit box.itemActivated(box.item(index)); }

TYPED_TEST(ColorBoxes, FreshBoxListsTheDefaultStyleWithBlackSelected) {
  TypeParam box;
  EXPECT_EQ(box.Style(), kDefaultColorBoxStyle);
  EXPECT_EQ(box.ColorCount(), 50);
  EXPECT_EQ(box.Selected(), clBlack);
  EXPECT_EQ(box.ColorNames(CurrentIndex(box)), "clBlack");
}

TYPED_TEST(ColorBoxes, SelectedColourReadsBack) {
  struct Case {
    TColorBoxStyle style;
    TColor color;
    TColor selected;
    QString item;  // the current item's name; empty for none
    int added;     // items added by the selection
  };
  const TColor odd = RGB(1, 2, 3);
  // Unlisted colours are tried against the styles in turn: the custom entry takes them first, even
  // when cbCustomColors is set too, then a new item does. With neither flag Selected() falls back
  // to clBlack although no item is current, which is why the item name is checked as well.
  const Case cases[] = {
      {kAllColors, clRed, clRed, "clRed", 0},
      {kAllColors, clCream, clCream, "clCream", 0},
      {kAllColors, clBtnHighlight, clBtnHighlight, "clBtnHighlight", 0},
      {kAllColors, clNone, clNone, "clNone", 0},
      {kAllColors, clDefault, clDefault, "clDefault", 0},
      // Not listed: the custom-colour entry holds it.
      {kAllColors, odd, odd, "Custom...", 0},
      {kAllColors, SystemColor(25), SystemColor(25), "Custom...", 0},
      // Without that entry it becomes a custom colour of its own.
      {cbStandardColors | cbCustomColors, odd, odd, "$00030201", 1},
      {cbStandardColors | cbCustomColors, clNone, clNone, "clNone", 1},
      // With neither, nothing is selected.
      {cbStandardColors, odd, clBlack, "", 0},
      {cbStandardColors, clBtnFace, clBlack, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((ColorBoxName(c.color) + " in style " + QString::number(c.style)).toStdString());
    TypeParam box;
    box.SetStyle(c.style);
    // Counted after the style is set, so the difference shows only what the selection added.
    const int count = box.ColorCount();
    box.SetSelected(c.color);
    EXPECT_EQ(box.Selected(), c.selected);
    EXPECT_EQ(box.ColorCount(), count + c.added);
    const int current = CurrentIndex(box);
    EXPECT_EQ(current >= 0 ? box.ColorNames(current) : QString(), c.item);
  }
}

TYPED_TEST(ColorBoxes, CustomColourIsAddedOnce) {
  TypeParam box;
  box.SetStyle(cbStandardColors | cbCustomColors);
  const int count = box.ColorCount();
  box.SetSelected(RGB(7, 7, 7));
  // Moves the selection away, so that choosing the same custom colour again has to find the item
  // already added.
  box.SetSelected(clRed);
  box.SetSelected(RGB(7, 7, 7));
  EXPECT_EQ(box.ColorCount(), count + 1);
  EXPECT_EQ(box.Selected(), RGB(7, 7, 7));
}

TYPED_TEST(ColorBoxes, CustomEntryKeepsOnlyTheLastUnlistedColour) {
  TypeParam box;
  box.SetStyle(kAllColors);
  box.SetSelected(RGB(7, 7, 7));
  box.SetSelected(RGB(9, 9, 9));
  EXPECT_EQ(box.Selected(), RGB(9, 9, 9));
  box.SetSelected(clRed);
  // The custom entry is at index 0 and keeps its colour after a listed one is selected. The count
  // stays at 53 because the entry is overwritten, not joined by new items.
  EXPECT_EQ(box.Colors(0), RGB(9, 9, 9));
  EXPECT_EQ(box.ColorCount(), 53);
}

TYPED_TEST(ColorBoxes, RestylingKeepsTheSelectionAndCustomColours) {
  TypeParam box;
  box.SetStyle(cbStandardColors | cbCustomColors);
  box.SetSelected(RGB(7, 7, 7));
  box.SetSelected(clTeal);
  // The rebuilt list puts the 30 system colours ahead of the custom one, so the index of $00070707
  // changes while the selection stays on clTeal.
  box.SetStyle(cbStandardColors | cbSystemColors | cbCustomColors);
  EXPECT_EQ(box.Selected(), clTeal);
  EXPECT_EQ(box.ColorCount(), 16 + 30 + 1);
  EXPECT_EQ(box.ColorNames(box.ColorCount() - 1), "$00070707");

  // A colour the new style no longer lists goes where unlisted ones go.
  box.SetSelected(clBtnFace);
  box.SetStyle(cbStandardColors | cbCustomColor);
  EXPECT_EQ(box.Selected(), clBtnFace);
  EXPECT_EQ(box.ColorNames(CurrentIndex(box)), "Custom...");
  // 16 standard colours and the custom entry. The $00070707 item is gone, as this style has no
  // cbCustomColors.
  EXPECT_EQ(box.ColorCount(), 17);
}

TYPED_TEST(ColorBoxes, ActivatingTheCustomEntryRunsThePicker) {
  struct Case {
    bool accept;
    TColor expected;
  };
  const Case cases[] = {{true, RGB(40, 50, 60)}, {false, RGB(1, 1, 1)}};
  for (const Case& c : cases) {
    TypeParam box;
    box.SetStyle(kAllColors);
    box.SetSelected(RGB(1, 1, 1));
    TColor offered = clNone;
    // The reference works both ways: it brings in the entry's present colour and takes out the
    // picked one. The colour is written even when the answer is false, so the box must drop it
    // then and keep RGB(1, 1, 1).
    box.OnPickCustomColor = [&](TColor& color) {
      offered = color;
      color = RGB(40, 50, 60);
      return c.accept;
    };
    Activate(box, 0);
    EXPECT_EQ(offered, RGB(1, 1, 1));
    EXPECT_EQ(box.Selected(), c.expected);

    // Other items never run it.
    offered = clNone;
    Activate(box, 5);
    // clNone serves as the mark that the picker was not called.
    EXPECT_EQ(offered, clNone);
  }
}

}  // namespace
}  // namespace tabulon::vcl
