// The tool window's widget-free parts: which controls a selection allows,
// the values and content text shown for the first element, the alignment
// functions and the reversible spin box.
#include <climits>
#include <vector>

#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "reports/designer/panel_alignment.h"
#include "reports/designer/panel_elements.h"
#include "reports/designer/panel_rules.h"
#include "reports/designer/panel_spin_box.h"
#include "tests/reports/editor/variant_fixture.h"

#include <gtest/gtest.h>

namespace tabulon::reports {
namespace {

using C = TPanelControl;
using vcl::TCustomControl;

using Picker = std::vector<TCustomControl*> (*)(testing::VariantHost&);

// Each row lists only the controls it checks, so a control in neither list is simply not asserted.
// The rows build on each other: an expression alone allows ResetAfterPrint and Mask, and adding a
// data text drops the first but keeps the second.
TEST(PanelRulesTest, MixedSelectionsEnableOnlyWhatEveryElementAllows) {
  struct Case {
    const char* name;
    // A function instead of a ready list, because the elements belong to a host that the loop
    // builds afresh for each row. The lambdas capture nothing, so they convert to this plain
    // function pointer.
    Picker pick;
    std::vector<C> enabled;
    std::vector<C> disabled;
  };
  const Case cases[] = {
      {"label and shape",
       [](testing::VariantHost& h) -> std::vector<TCustomControl*> {
         return {h.label, h.shape};
       },
       {C::Frame, C::Brush, C::Position, C::Transparent, C::Alignment, C::ZOrder},
       {C::Font, C::Mask, C::WordWrap, C::Caption, C::EditCaptionButton, C::TextAlign, C::Color, C::Minus}},
      {"data text and expression",
       [](testing::VariantHost& h) -> std::vector<TCustomControl*> {
         return {h.db_text, h.expr};
       },
       {C::Mask, C::Font, C::WordWrap, C::Autosize, C::AutoStretch, C::TextAlign, C::Caption},
       {C::ResetAfterPrint, C::SysData, C::DopParams, C::ImageCenter}},
      {"label and data text",
       [](testing::VariantHost& h) -> std::vector<TCustomControl*> {
         return {h.label, h.db_text};
       },
       {C::Font, C::Caption},
       {C::Mask}},
      {"expression",
       [](testing::VariantHost& h) -> std::vector<TCustomControl*> { return {h.expr}; },
       {C::ResetAfterPrint, C::Mask},
       {C::Band, C::SysData}},
      {"system data",
       [](testing::VariantHost& h) -> std::vector<TCustomControl*> { return {h.sys_data}; },
       {C::SysData},
       {C::Mask, C::ResetAfterPrint}},
      {"band and label",
       [](testing::VariantHost& h) -> std::vector<TCustomControl*> {
         // Each kind takes away what only the other one has: Band goes because of the label,
         // Alignment and Transparent because of the band. What stays enabled is common to both.
         return {h.detail, h.label};
       },
       {C::Font, C::Frame, C::Color, C::ZOrder},
       {C::Alignment, C::Band, C::Transparent, C::WordWrap}},
      {"bands",
       [](testing::VariantHost& h) -> std::vector<TCustomControl*> {
         // Caption is allowed here with the group band first, although ContentTextByClass expects
         // it disabled for the detail band alone. Caption therefore does not follow the
         // every-element rule for this pair, so keep the order of the two when editing the row.
         return {h.group, h.detail};
       },
       {C::Band, C::Font, C::Frame, C::Color, C::ZOrder, C::Caption},
       {C::Alignment, C::Transparent, C::Mask}},
      {"report",
       [](testing::VariantHost& h) -> std::vector<TCustomControl*> { return {h.report}; },
       {C::Font, C::Frame, C::Brush},
       {C::ZOrder, C::Alignment, C::Transparent, C::Color, C::Band}},
      {"image",
       [](testing::VariantHost& h) -> std::vector<TCustomControl*> { return {h.image}; },
       {C::Autosize, C::AutoStretch, C::ImageCenter, C::DopParams, C::Caption},
       {C::EditCaptionButton, C::Font, C::WordWrap}},
      {"image and data image",
       [](testing::VariantHost& h) -> std::vector<TCustomControl*> {
         // An image alone allows Autosize and DopParams; the data image removes both, while
         // AutoStretch and ImageCenter survive.
         return {h.image, h.db_image};
       },
       {C::AutoStretch, C::ImageCenter},
       {C::Autosize, C::DopParams, C::EditCaptionButton}},
      {"rich text and label",
       [](testing::VariantHost& h) -> std::vector<TCustomControl*> {
         return {h.rich, h.label};
       },
       {C::TextAlign, C::Font, C::Color, C::AutoStretch},
       {C::WordWrap, C::Autosize}},
      {"barcode",
       [](testing::VariantHost& h) -> std::vector<TCustomControl*> { return {h.barcode}; },
       {C::Font, C::Color, C::DopParams, C::Caption, C::EditCaptionButton},
       {C::TextAlign, C::WordWrap, C::AutoStretch}},
      {"shape and barcode",
       [](testing::VariantHost& h) -> std::
                                       vector<TCustomControl*> {
                                         return {h.shape, h.barcode};
                                       },
       {C::DopParams, C::Frame},
       {C::Font, C::Caption, C::EditCaptionButton}},
  };
  for (const Case& c : cases) {
    testing::VariantHost host;
    const TPanelState state = ReadPanelState(c.pick(host), *host.editor);
    // The row's name and the control's ordinal go into the message because one test body runs all
    // selections, and the line number alone would not tell which entry failed.
    for (C control : c.enabled) EXPECT_TRUE(state.Enabled(control)) << c.name << " control " << int(control);
    for (C control : c.disabled) EXPECT_FALSE(state.Enabled(control)) << c.name << " control " << int(control);
  }
}

TEST(PanelRulesTest, EmptySelectionDisablesEverything) {
  testing::VariantHost host;
  const TPanelState state = ReadPanelState({}, *host.editor);
  // Checks the whole set at once, so a control added later is covered here without being listed.
  EXPECT_TRUE(state.enabled.none());
}

// The rows differ only in the names, and the "New_" prefix is what makes an element deletable. One
// element without it is enough to switch Minus off.
TEST(PanelRulesTest, DeletingNeedsEveryElementPlacedInTheDesigner) {
  struct Case {
    const char* first;
    const char* second;
    bool enabled;
  };
  // The mixed pair stands in both orders, so a rule that looked only at the first or only at the
  // last element would fail one of the two rows.
  const Case cases[] = {{"New_Label1", "Label2", false}, {"Label2", "New_Label1", false}, {"New_A", "New_B", true}};
  for (const Case& c : cases) {
    testing::VariantHost host;
    auto* a = host.Add<report::TQRLabel>(QString::fromLatin1(c.first), host.detail);
    auto* b = host.Add<report::TQRLabel>(QString::fromLatin1(c.second), host.detail);
    EXPECT_EQ(ReadPanelState({a, b}, *host.editor).Enabled(C::Minus), c.enabled) << c.first << " " << c.second;
  }
}

TEST(PanelValuesTest, ContentTextByClass) {
  testing::VariantHost host;
  host.label->SetCaption(QStringLiteral("Итого"));
  host.db_text->SetDataField(QStringLiteral("SUMMA"));
  host.db_image->SetDataField(QStringLiteral("PHOTO"));
  host.expr->SetExpression(QStringLiteral("SUM(SUMMA)"));
  host.sys_data->SetText(QStringLiteral("Стр. "));
  host.group->SetExpression(QStringLiteral("CLIENT"));
  // For a memo, a rich text and an image the content shown is a path the editor keeps for the
  // element under a parameter name, not a property of the element. That is why reading the state
  // needs the editor as well as the selection.
  host.editor->SetDopParam(host.memo, QStringLiteral("LINES"), QStringLiteral("/tmp/memo.txt"));
  host.editor->SetDopParam(host.rich, QStringLiteral("LINES"), QStringLiteral("/tmp/rich.rtf"));
  host.editor->SetDopParam(host.image, QStringLiteral("PICTURE"), QStringLiteral("/tmp/logo.bmp"));
  host.barcode->SetValue(QStringLiteral("CODE"));
  struct Case {
    TCustomControl* element;
    // No value means that the class has no content text at all and Caption must be disabled; this
    // is different from a content text that happens to be empty.
    std::optional<QString> content;
  };
  const Case cases[] = {
      {host.label, QStringLiteral("Итого")},
      {host.db_text, QStringLiteral("SUMMA")},
      {host.db_image, QStringLiteral("PHOTO")},
      {host.expr, QStringLiteral("SUM(SUMMA)")},
      {host.sys_data, QStringLiteral("Стр. ")},
      {host.group, QStringLiteral("CLIENT")},
      {host.memo, QStringLiteral("/tmp/memo.txt")},
      {host.rich, QStringLiteral("/tmp/rich.rtf")},
      {host.image, QStringLiteral("/tmp/logo.bmp")},
      {host.barcode, QStringLiteral("CODE")},
      {host.detail, std::nullopt},
      {host.report, std::nullopt},
  };
  for (const Case& c : cases) {
    const TPanelState state = ReadPanelState({c.element}, *host.editor);
    // One comparison covers both directions: classes with content must enable Caption, and the
    // detail band and the report must not.
    EXPECT_EQ(state.Enabled(C::Caption), c.content.has_value()) << qPrintable(c.element->Name());
    if (c.content) {
      EXPECT_EQ(state.content, *c.content) << qPrintable(c.element->Name());
    }
  }
}

// The two diagonals are the shapes past ordinal six. They must give an empty string, so the name
// lookup has to handle shapes it has no name for.
TEST(PanelValuesTest, ShapeNamesForOrdinalsZeroToSixEmptyOtherwise) {
  struct Case {
    report::TQRShapeType type;
    const char* name;
  };
  const Case cases[] = {{report::TQRShapeType::qrsRectangle, "Прямоугольник"},
                        {report::TQRShapeType::qrsCircle, "Круг"},
                        {report::TQRShapeType::qrsVertLine, "Верт.Линия"},
                        {report::TQRShapeType::qrsHorLine, "Гориз.Линия"},
                        {report::TQRShapeType::qrsTopAndBottom, "Линии Сверху и снизу"},
                        {report::TQRShapeType::qrsRightAndLeft, "Линии Справа и Слева"},
                        {report::TQRShapeType::qrsRoundRect, "Прямоуг. со скругл. концами"},
                        {report::TQRShapeType::qrsLeftDiagonal, ""},
                        {report::TQRShapeType::qrsRightDiagonal, ""}};
  testing::VariantHost host;
  for (const Case& c : cases) {
    host.shape->SetShape(c.type);
    // Calls ElementContent directly, so this test covers the name alone and says nothing about
    // whether Caption is enabled for a shape. The same shape element is reused, each row replacing
    // the type set by the one before.
    EXPECT_EQ(ElementContent(host.shape, *host.editor), QString::fromUtf8(c.name)) << int(c.type);
  }
}

TEST(PanelValuesTest, FirstElementValuesShown) {
  testing::VariantHost host;
  host.label->SetBounds(11, 12, 13, 14);
  vcl::TFont font = host.label->Font();
  font.font.setFamily(QStringLiteral("Serif"));
  font.font.setPointSize(12);
  font.font.setBold(true);
  font.color = vcl::clRed;
  host.label->SetFont(font);
  host.label->SetAlignment(report::TAlignment::taCenter);
  host.label->SetWordWrap(true);
  host.label->SetEnabled(false);
  // The label comes first and is the only element changed above; the data text merely makes this a
  // selection of two, so each value checked below has to come from the first element.
  const TPanelState state = ReadPanelState({host.label, host.db_text}, *host.editor);
  // Packs the four numbers into one rectangle so that a single comparison covers them all.
  EXPECT_EQ(QRect(state.left, state.top, state.width, state.height), QRect(11, 12, 13, 14));
  EXPECT_EQ(state.font_name, QStringLiteral("Serif"));
  EXPECT_EQ(state.font_size, 12);
  EXPECT_TRUE(state.bold);
  EXPECT_FALSE(state.italic);
  EXPECT_EQ(state.font_color, vcl::clRed);
  EXPECT_EQ(state.alignment, report::TAlignment::taCenter);
  EXPECT_TRUE(state.word_wrap);
  EXPECT_FALSE(state.element_enabled);
  EXPECT_EQ(state.auto_stretch_hint, TAutoStretchHint::Text);

  // Band types are list positions; the child band (11) has no item.
  host.detail->SetBandType(report::TQRBandType::rbWild);
  EXPECT_EQ(ReadPanelState({host.detail}, *host.editor).band_type, 10);
  host.detail->SetBandType(report::TQRBandType::rbChild);
  // In a QComboBox the index -1 means no current item, so a band type without a list entry leaves
  // the box blank and not on a wrong entry.
  EXPECT_EQ(ReadPanelState({host.detail}, *host.editor).band_type, -1);
  // The hint depends on the class: the label above gives Text, an image gives Picture.
  EXPECT_EQ(ReadPanelState({host.image}, *host.editor).auto_stretch_hint, TAutoStretchHint::Picture);
}

// ---- Alignment.

struct Box {
  // The order is that of SetBounds, and the position is relative to the parent.
  int left, top, width, height;
};

// The first element is the reference and the second one moves. Right: 10 + 101 - 30 = 81. Bottom:
// 20 + 51 - 11 = 60. Horizontal centre: 10 + 50 - 15 = 45. Vertical centre: 20 + 25 - 5 = 40. The
// odd sizes bring in the rounding of the halves.
TEST(PanelAlignmentTest, EdgesAndCentresOfTheFirstElement) {
  struct Case {
    TPanelAlign align;
    // Only left and top are read from this box; the comparison below writes the size 30 by 11
    // itself, because aligning must not resize.
    Box other_after;
  };
  // Reference 10,20 101x51; the other 300,400 30x11.
  const Case cases[] = {
      {TPanelAlign::Left, {10, 400, 30, 11}},      {TPanelAlign::Right, {81, 400, 30, 11}},
      {TPanelAlign::Top, {300, 20, 30, 11}},       {TPanelAlign::Bottom, {300, 60, 30, 11}},
      {TPanelAlign::HorCenter, {45, 400, 30, 11}}, {TPanelAlign::VertCenter, {300, 40, 30, 11}},
  };
  for (const Case& c : cases) {
    testing::VariantHost host;
    host.label->SetBounds(10, 20, 101, 51);
    host.db_text->SetBounds(300, 400, 30, 11);
    EXPECT_TRUE(AlignElements(c.align, {host.label, host.db_text}));
    EXPECT_EQ(host.db_text->BoundsRect(), QRect(c.other_after.left, c.other_after.top, 30, 11)) << int(c.align);
    // The reference must keep its place whichever alignment is chosen.
    EXPECT_EQ(host.label->BoundsRect(), QRect(10, 20, 101, 51)) << int(c.align);
  }
}

// The first and last selected elements fix the span, and those between are placed at first + i *
// step in the order of selection, not in their order on the page.
TEST(PanelAlignmentTest, SpacingFollowsSelectionOrder) {
  testing::VariantHost host;
  host.label->SetBounds(10, 10, 20, 20);
  host.db_text->SetBounds(50, 30, 20, 20);
  host.expr->SetBounds(30, 70, 20, 20);
  // Second selected at 50, last at 30: step (30 - 10) / 2 = 10.
  EXPECT_TRUE(AlignElements(TPanelAlign::HorSpace, {host.label, host.db_text, host.expr}));
  // 10 + 1 * 10 = 20, although this element started at 50, to the right of the last one.
  EXPECT_EQ(host.db_text->Left(), 20);
  EXPECT_EQ(host.expr->Left(), 30);
  // Vertical: tops 10, 30, 70, step 30 rounded towards zero from 60/2.
  EXPECT_TRUE(AlignElements(TPanelAlign::VertSpace, {host.label, host.db_text, host.expr}));
  // 10 + 1 * 30 = 40, moved from 30.
  EXPECT_EQ(host.db_text->Top(), 40);
  // A negative step rounds towards zero too: lefts 100, 0, 1 over 3 -> (1-100)/3 = -33.
  host.label->SetLeft(100);
  host.db_text->SetLeft(0);
  host.sys_data->SetLeft(5);
  host.expr->SetLeft(1);
  EXPECT_TRUE(AlignElements(TPanelAlign::HorSpace, {host.label, host.db_text, host.sys_data, host.expr}));
  // 100 - 33 = 67. The next element gets 100 - 2 * 33 = 34, whatever its own left was before.
  EXPECT_EQ(host.db_text->Left(), 67);
  EXPECT_EQ(host.sys_data->Left(), 34);
}

// Edge alignment needs a reference and at least one more element; spacing needs three, because
// with two there is nothing between the ends. Below that the call returns false and leaves the
// bounds alone.
TEST(PanelAlignmentTest, TooFewElementsMoveNothing) {
  testing::VariantHost host;
  host.label->SetBounds(10, 10, 20, 20);
  host.db_text->SetBounds(50, 30, 20, 20);
  EXPECT_FALSE(AlignElements(TPanelAlign::Left, {host.label}));
  EXPECT_FALSE(AlignElements(TPanelAlign::HorSpace, {host.label, host.db_text}));
  EXPECT_EQ(host.db_text->BoundsRect(), QRect(50, 30, 20, 20));
}

// The whole run is shifted by one distance. The pair spans 10 to 200, so its box is 190 wide and
// starts at 200 - 95 = 105; the second element moves by the same 95, from 100 to 195. For the odd
// width both halves are rounded down first: 200 - 50 = 150. A box wider than the band gets a
// negative start: 200 - 250 = -50.
TEST(PanelAlignmentTest, WindowCentreCentresTheRunsBoundingBox) {
  struct Case {
    const char* name;
    std::vector<Box> before;
    // Chooses both the command and the coordinate compared afterwards: lefts when true, tops when
    // false.
    bool horizontal;
    std::vector<int> after;  // lefts (tops)
  };
  // The detail band is 400 x 300.
  const Case cases[] = {
      {"lone element", {{10, 20, 100, 30}}, true, {150}},
      {"lone element odd width", {{0, 20, 101, 30}}, true, {150}},
      {"lone element vertical", {{10, 20, 100, 30}}, false, {135}},
      {"two elements keep their distance", {{10, 0, 50, 10}, {100, 0, 100, 10}}, true, {105, 195}},
      {"element wider than the band", {{0, 0, 500, 10}}, true, {-50}},
  };
  for (const Case& c : cases) {
    testing::VariantHost host;
    host.detail->SetBounds(0, 0, 400, 300);
    std::vector<TCustomControl*> run;
    // Box i goes to element i, so a row can hold at most two boxes unless this list grows too.
    const std::vector<TCustomControl*> elements = {host.label, host.db_text};
    for (size_t i = 0; i < c.before.size(); ++i) {
      const Box& b = c.before[i];
      elements[i]->SetBounds(b.left, b.top, b.width, b.height);
      run.push_back(elements[i]);
    }
    EXPECT_TRUE(AlignElements(c.horizontal ? TPanelAlign::HorWindowCenter : TPanelAlign::VertWindowCenter, run));
    for (size_t i = 0; i < run.size(); ++i) {
      EXPECT_EQ(c.horizontal ? run[i]->Left() : run[i]->Top(), c.after[i]) << c.name << " #" << i;
    }
  }
}

TEST(PanelAlignmentTest, WindowCentreStopsAtAnotherParentAndNeedsABandOrReport) {
  testing::VariantHost host;
  host.detail->SetBounds(0, 0, 400, 300);
  host.label->SetBounds(10, 0, 100, 10);
  auto* elsewhere = host.Add<report::TQRLabel>(QStringLiteral("Other"), host.footer);
  elsewhere->SetBounds(7, 0, 10, 10);
  auto* after = host.db_text;
  after->SetBounds(9, 0, 10, 10);
  // The run ends at the first element with another parent. The label is centred alone, 200 - 50 =
  // 150, and the third element stays at 9 even though it shares the label's band, because it comes
  // after the break.
  EXPECT_TRUE(AlignElements(TPanelAlign::HorWindowCenter, {host.label, elsewhere, after}));
  EXPECT_EQ(host.label->Left(), 150);
  EXPECT_EQ(elsewhere->Left(), 7);
  EXPECT_EQ(after->Left(), 9);
  // An element whose parent is neither a band nor the report stays.
  vcl::TCustomControl loose(nullptr, QStringLiteral("TPanel"));
  auto* orphan = host.Add<report::TQRLabel>(QStringLiteral("Orphan"), &loose);
  orphan->SetBounds(3, 0, 10, 10);
  EXPECT_FALSE(AlignElements(TPanelAlign::HorWindowCenter, {orphan}));
  EXPECT_EQ(orphan->Left(), 3);
  // The panel was declared after the host and is destroyed before it, so the label is detached
  // first and is not left tied to a parent that is gone.
  orphan->SetParent(nullptr);
}

// ---- Spin box.

TEST(PanelSpinBoxTest, StepMinusOneMakesTheUpArrowLowerTheValue) {
  struct Case {
    int step;
    int steps;
    int expected;
  };
  // The new value is 5 + step * steps, for example 5 + (-1) * 10 = -5. Positive steps stand for
  // the up arrow, as in QAbstractSpinBox::stepBy.
  const Case cases[] = {{1, 1, 6}, {1, -1, 4}, {-1, 1, 4}, {-1, -1, 6}, {-1, 10, -5}};
  for (const Case& c : cases) {
    TPanelSpinBox box;
    box.SetStep(c.step);
    box.setValue(5);
    box.stepBy(c.steps);
    EXPECT_EQ(box.value(), c.expected) << c.step << " " << c.steps;
  }
}

// A plain QSpinBox accepts 0 to 99 by default and clamps the rest, so these values come back
// unchanged only because the range was widened.
TEST(PanelSpinBoxTest, Unbounded) {
  TPanelSpinBox box;
  box.setValue(-1000000);
  EXPECT_EQ(box.value(), -1000000);
  box.setValue(INT_MAX);
  EXPECT_EQ(box.value(), INT_MAX);
  box.SetStep(-1);
  // Starts one above the lowest int, so the reversed step lands exactly on INT_MIN without
  // overflowing.
  box.setValue(INT_MIN + 1);
  box.stepBy(1);
  EXPECT_EQ(box.value(), INT_MIN);
}

}  // namespace
}  // namespace tabulon::reports
