// TzkDBGrid's painting seen on screenshots (saved under the build folder)
// and checked by pixel probes away from text: the three drawing styles of
// fixed cells and lines, joined title levels, stripes, the full-row
// colour, frozen columns, indicator images, OnGetCellParams with a display
// rule, and one alert per failing cell.
#include <QApplication>
#include <QImage>
#include <QPalette>

#include <functional>
#include <map>
#include <set>

#include "tabulon/engine/type_words.h"
#include "platform/db/field.h"
#include "platform/vcl/color_shades.h"
#include "services/gui/colour_helpers.h"
#include "services/gui/show_hint.h"
#include "tests/support/db/memory_data_set.h"
#include "tests/support/grid/grid_rig.h"
#include "tests/support/qt/qt_print.h"
#include "tests/support/qt/screenshots.h"
#include "viewer/grid/grid_sizing.h"
#include "viewer/grid/zk_db_grid.h"

#include <gtest/gtest.h>

namespace tabulon::viewer {
namespace {

using Rig = testing::GridRig<TzkDBGrid>;
using vcl::TColor;
using vcl::TGridDrawingStyle;

// The grid's picture, saved as `name`.
QImage Shot(TzkDBGrid& grid, const char* name) {
  // Grabbing renders the viewport during this call, so handlers installed before it run now and
  // their counts can be checked right after. The fixed RGB32 format lets pictures and parts of
  // them be compared directly.
  const QImage image = grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(image.save(testing::ScreenshotPath(name), "PNG"));
  return image;
}

// Cell rectangles are in logical pixels while the image holds device pixels, so at a ratio of 2
// the point (10, 5) is looked up at (20, 10).
QColor Pixel(const QImage& image, QPoint at) { return image.pixelColor(at * image.devicePixelRatio()); }

QColor Q(TColor color) { return vcl::ColorToQColor(color); }

// Whether two colours differ by at most `tolerance` in every channel.
bool Near(const QColor& a, const QColor& b, int tolerance = 6) {
  // Channels are compared one by one. Gradient probes need this slack because they lie a pixel
  // inside the ends of the gradient, where the colour has already moved a little.
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// A point inside a cell near its right edge (away from left-aligned text).
QPoint RightPart(const QRect& cell) { return {cell.right() - 3, cell.center().y()}; }
// A point inside a cell near its left edge (away from right-aligned text).
QPoint LeftPart(const QRect& cell) { return {cell.left() + 3, cell.center().y()}; }
// Just right of a cell: the line space after it.
QPoint LineAfter(const QRect& cell, int y) { return {cell.right() + 1, y}; }

// Grid column of the sample dataset's fields (the indicator is column 0).
constexpr int kIdCol = 1;
// With the indicator in front, grid column n shows Columns()[n - 1]: this one is Columns()[1].
constexpr int kNameCol = 2;
constexpr int kPriceCol = 3;

// One set of probes is taken for the three styles and judged differently in the switch. The line
// colours are set to red and blue in each pass, which also shows that the gradient and themed
// styles do not use them.
TEST(GridPaint, FixedCellsAndLinesFollowTheDrawingStyle) {
  const struct {
    TGridDrawingStyle style;
    const char* shot;
  } cases[] = {
      {TGridDrawingStyle::gdsClassic, "grid_style_classic.png"},
      {TGridDrawingStyle::gdsGradient, "grid_style_gradient.png"},
      {TGridDrawingStyle::gdsThemed, "grid_style_themed.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    Rig rig(8);
    TzkDBGrid& grid = rig.grid;
    grid.SetDrawingStyle(c.style);
    grid.SetColorLine(vcl::clRed);
    grid.SetColorFixedLine(vcl::clBlue);
    grid.SetTitleMinHeight(200);  // room for probes above and below the caption
    const QImage image = Shot(grid, c.shot);
    const QRect title = grid.CellRect(kNameCol, 0);
    const QRect data = grid.CellRect(kNameCol, 3);
    const QRect indicator = grid.CellRect(0, 3);
    // The two title probes share an x near the right edge, clear of the caption, and differ in
    // height alone, so a difference between them must come from a vertical gradient.
    const QPoint title_top(title.right() - 3, title.top() + 1);
    const QPoint title_bottom(title.right() - 3, title.bottom() - 1);
    // The line beside a data cell and the border beside the title are both read one pixel past the
    // cell's right edge.
    const QColor data_line = Pixel(image, LineAfter(data, data.center().y()));
    const QColor title_border = Pixel(image, LineAfter(title, title.center().y()));
    EXPECT_EQ(Pixel(image, LineAfter(indicator, indicator.center().y())), title_border)
        << "the indicator's border is the fixed border, not a grid line";
    EXPECT_NE(title_border, data_line) << "no grid line over the title row";
    // Classic takes its lines from the grid's own properties, gradient from a fixed light grey,
    // and themed from the palette.
    switch (c.style) {
      case TGridDrawingStyle::gdsClassic:
        EXPECT_EQ(data_line, Q(vcl::clRed)) << "ColorLine";
        EXPECT_EQ(title_border, Q(vcl::clBlue)) << "ColorFixedLine";
        EXPECT_EQ(Pixel(image, title_top), Q(grid.FixedColor()));
        EXPECT_EQ(Pixel(image, title_bottom), Q(grid.FixedColor()));
        // The left() column of pixels still belongs to the cell, so the highlight found there is
        // the cell's raised frame and not the border of its neighbour.
        EXPECT_EQ(Pixel(image, {title.left(), title.center().y()}), Q(vcl::clBtnHighlight)) << "raised left edge";
        EXPECT_EQ(Pixel(image, {indicator.center().x(), indicator.top()}), Q(vcl::clBtnHighlight))
            << "raised top edge of a data row's fixed cell";
        break;
      case TGridDrawingStyle::gdsGradient:
        EXPECT_EQ(data_line, Q(vcl::RGB(0xF0, 0xF0, 0xF0)));
        // In the gradient style the fixed border is derived from the grid line's colour by a
        // shadow of 45, which keeps the two related but distinct.
        EXPECT_EQ(title_border, Q(vcl::GetShadowColor(vcl::RGB(0xF0, 0xF0, 0xF0), -45)));
        EXPECT_TRUE(Near(Pixel(image, title_top), Q(grid.GradientStartColor())))
            << Pixel(image, title_top).name().toStdString();
        EXPECT_TRUE(Near(Pixel(image, title_bottom), Q(grid.GradientEndColor())))
            << Pixel(image, title_bottom).name().toStdString();
        EXPECT_NE(Pixel(image, title_top), Pixel(image, title_bottom)) << "a vertical gradient";
        break;
      case TGridDrawingStyle::gdsThemed:
        // Palette colours are compared through rgb(), that is by their 8-bit channels alone, as a
        // QColor comparison would also look at how the colour is stored.
        EXPECT_EQ(data_line.rgb(), grid.palette().color(QPalette::Midlight).rgb());
        EXPECT_EQ(title_border.rgb(), grid.palette().color(QPalette::Mid).rgb());
        EXPECT_NE(Pixel(image, title_top), Q(grid.GradientStartColor())) << "the style's header, not the gradient";
        break;
    }
  }
}

// The bar in a caption splits it into levels from top to bottom. Neighbours with an equal upper
// part share that level, and a caption without a bar, such as the third one, ends the join.
TEST(GridPaint, EqualUpperTitlesJoinWithoutABorderAndKeepTheBorderBelow) {
  Rig rig(5);
  TzkDBGrid& grid = rig.grid;
  grid.SetDrawingStyle(TGridDrawingStyle::gdsClassic);
  grid.SetColorFixedLine(vcl::clBlue);
  grid.Columns()[0]->Title().SetCaption("Товар|Код");
  grid.Columns()[1]->Title().SetCaption("Товар|Наименование");
  grid.Columns()[2]->Title().SetCaption("Цена");
  // The least height of one level is a percentage of the standard row height. With a least height
  // of 20 and a line of 1, two levels make 2 * 20 + 1 = 41.
  const int least = RowHeightFromPercent(grid.GetSTDdefaultRowHeight(), grid.TitleMinHeight());
  EXPECT_EQ(grid.RowHeights(0), 2 * least + grid.GridLineWidth()) << "two levels and a line between";
  const QImage image = Shot(grid, "grid_title_join.png");
  const QColor border = Q(vcl::clBlue);
  const QRect id = grid.CellRect(kIdCol, 0);
  const QRect name = grid.CellRect(kNameCol, 0);
  // Two pixels inside the top edge lies in the shared level, two pixels inside the bottom edge in
  // the level where the captions differ. The same x can therefore be border at one height and not
  // at the other.
  const int upper_y = id.top() + 2;
  const int lower_y = id.bottom() - 2;
  EXPECT_NE(Pixel(image, LineAfter(id, upper_y)), border) << "no border inside the joined upper title";
  EXPECT_EQ(Pixel(image, LineAfter(id, lower_y)), border) << "separate lower titles";
  EXPECT_EQ(Pixel(image, LineAfter(name, upper_y)), border) << "the join ends at a different title";
  // The border below the joined level runs under both columns.
  const int below_upper = id.top() + least;
  // The upper level fills the rows from top() to top() + least - 1, so top() + least is the first
  // row of the line between the levels.
  EXPECT_EQ(Pixel(image, {id.center().x(), below_upper}), border);
  EXPECT_EQ(Pixel(image, {name.center().x(), below_upper}), border);
  // At the crossing of that line with the gap between the columns the border must already be back,
  // otherwise the line would have a hole under the joined title.
  EXPECT_EQ(Pixel(image, LineAfter(id, below_upper)), border);
}

// The first and third captions have the same upper part and stand side by side once the second is
// hidden, yet they keep a border between them. Joining follows the order of the columns, hidden
// ones included, not just what is neighbouring on screen.
TEST(GridPaint, UpperTitlesDoNotJoinAcrossAHiddenColumn) {
  Rig rig(5);
  TzkDBGrid& grid = rig.grid;
  grid.SetDrawingStyle(TGridDrawingStyle::gdsClassic);
  grid.SetColorFixedLine(vcl::clBlue);
  grid.Columns()[0]->Title().SetCaption("Товар|Код");
  grid.Columns()[1]->Title().SetCaption("Товар|Наименование");
  grid.Columns()[2]->Title().SetCaption("Товар|Цена");
  grid.Columns()[1]->SetVisible(false);
  const QImage image = Shot(grid, "grid_title_hidden_column.png");
  const QRect id = grid.CellRect(kIdCol, 0);
  // right() is the last pixel of a cell, so the next cell starts after one more pixel plus the
  // line width. Equality here proves that the hidden column takes no room at all.
  ASSERT_EQ(grid.CellRect(kPriceCol, 0).left(), id.right() + 1 + grid.GridLineWidth()) << "neighbours on screen";
  EXPECT_EQ(Pixel(image, LineAfter(id, id.top() + 2)), Q(vcl::clBlue)) << "a border in the upper level";
}

// The expected colour is worked out again here from the same helpers, for a light, a middle and a
// very dark column colour, because the shading changes direction when a colour cannot be made
// darker.
TEST(GridPaint, StripesShadeRecordsWhoseNumberIsAMultipleOfThePeriod) {
  const struct {
    TColor column_color;
    int lumi;
  } cases[] = {{vcl::clWindow, 10}, {vcl::RGB(0x80, 0xC0, 0xFF), 25}, {vcl::RGB(0x20, 0x20, 0x20), 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lumi);
    Rig rig(6);
    TzkDBGrid& grid = rig.grid;
    grid.SetDrawingStyle(TGridDrawingStyle::gdsClassic);
    grid.Columns()[1]->SetColor(c.column_color);
    grid.SetStrippedRows(2);
    grid.SetStrippedRowShadowLumi(c.lumi);
    const QImage image = Shot(grid, "grid_stripes.png");
    TColor shade = vcl::GetShadowColor(c.column_color, -c.lumi);
    // If the shadow comes out brighter than the column's colour, the stripe uses a highlight of
    // twice the strength instead, for example 20 for a setting of 10.
    if (services::ColorBrightness(c.column_color) < services::ColorBrightness(shade)) {
      shade = vcl::GetHighLightColor(c.column_color, 2 * c.lumi);
    }
    // The title is row 0 and the view starts at the first record, so the grid row equals the
    // record number. With a period of 2, records 2 and 4 are shaded.
    for (int rec_no = 1; rec_no <= 5; ++rec_no) {
      const QColor expected = Q(rec_no % 2 == 0 ? shade : c.column_color);
      EXPECT_EQ(Pixel(image, RightPart(grid.CellRect(kNameCol, rec_no))), expected) << "record " << rec_no;
    }
  }
}

// The chosen colour is not painted as given but passes through DarkStyleColor first. The assertion
// on the two colours makes sure that the probes can tell them apart.
TEST(GridPaint, TheFullRowColourMarksTheCurrentRecordButTheHighlightedCell) {
  const TColor chosen = vcl::clYellow;
  const TColor shown = services::DarkStyleColor(chosen);
  ASSERT_NE(vcl::ColorToRGB(shown), vcl::ColorToRGB(chosen)) << "yellow has a replacement in every style";
  for (const TGridDrawingStyle style :
       {TGridDrawingStyle::gdsClassic, TGridDrawingStyle::gdsGradient, TGridDrawingStyle::gdsThemed}) {
    SCOPED_TRACE(static_cast<int>(style));
    Rig rig(6);
    TzkDBGrid& grid = rig.grid;
    grid.SetDrawingStyle(style);
    // The option keeps the current cell highlighted even when the grid has no focus, so the result
    // does not depend on the window being active.
    grid.SetOptions(grid.Options() | vcl::dgAlwaysShowSelection);
    grid.SetFullRowSelectionColor(chosen);
    // Two steps down from the first record lead to record 3, which leaves an ordinary row below it
    // for the last probe.
    rig.Key(Qt::Key_Down);
    rig.Key(Qt::Key_Down);
    const int row = grid.Row();
    ASSERT_EQ(rig.dataset->RecNo(), 3);
    const QImage image = Shot(grid, "grid_full_row.png");
    // NAME is probed at the right and PRICE at the left because their texts are aligned to the
    // opposite sides. The cursor's own column is checked apart, as its cell keeps the highlight.
    EXPECT_EQ(Pixel(image, RightPart(grid.CellRect(kNameCol, row))), Q(shown));
    EXPECT_EQ(Pixel(image, LeftPart(grid.CellRect(kPriceCol, row))), Q(shown));
    EXPECT_NE(Pixel(image, LeftPart(grid.CellRect(grid.Col(), row))), Q(shown)) << "the highlighted cell";
    EXPECT_EQ(Pixel(image, RightPart(grid.CellRect(kNameCol, row + 1))), Q(vcl::clWindow)) << "another record";
  }
}

// Row 1 is the current record, so the yellow full-row colour would show there if it reached the
// frozen cell. Counting ink as well guards against a cell that has the right background but lost
// its text.
TEST(GridPaint, AFrozenColumnKeepsTheFixedColourWithItsText) {
  Rig rig(6);
  TzkDBGrid& grid = rig.grid;
  grid.SetDrawingStyle(TGridDrawingStyle::gdsClassic);
  grid.SetFixedColor(vcl::RGB(0xC0, 0xE0, 0xC0));
  grid.SetFixedCols(1);
  grid.SetFullRowSelectionColor(vcl::clYellow);
  const QImage image = Shot(grid, "grid_frozen_column.png");
  for (const int row : {1, 2, 3}) {
    const QRect cell = grid.CellRect(kIdCol, row);
    EXPECT_EQ(Pixel(image, LeftPart(cell)), Q(grid.FixedColor())) << "row " << row;
    EXPECT_GT(testing::InkPixels(image, cell), 3) << "the ID text, row " << row;
  }
}

TEST(GridPaint, TheIndicatorShowsItsImagesGreyWhenDisabled) {
  Rig rig(6);
  TzkDBGrid& grid = rig.grid;
  grid.SetDrawingStyle(TGridDrawingStyle::gdsClassic);
  // Row 1 holds the current record and row 2 serves as the empty indicator cell to compare with.
  const QRect current = grid.CellRect(0, 1);
  const QRect other = grid.CellRect(0, 2);
  const QImage browse = Shot(grid, "grid_indicator_browse.png");
  EXPECT_GT(testing::InkPixels(browse, current), 3) << "the arrow";
  EXPECT_EQ(testing::InkPixels(browse, other), 0) << "no image on another row";
  rig.dataset->Edit();
  const QImage edit = Shot(grid, "grid_indicator_edit.png");
  EXPECT_GT(testing::InkPixels(edit, current), 3) << "the edit image";
  EXPECT_NE(edit.copy(current), browse.copy(current)) << "another image while editing";
  // Editing is cancelled before the grid is disabled, so the last picture shows the browse arrow
  // and not the edit image.
  rig.dataset->Cancel();
  grid.setEnabled(false);
  const QImage disabled = Shot(grid, "grid_indicator_disabled.png");
  // Zero ink alone would also be true of an empty cell. The comparison with row 2's blank
  // indicator shows that something lighter is still drawn.
  EXPECT_EQ(testing::InkPixels(disabled, current), 0) << "no black ink";
  EXPECT_NE(disabled.copy(current), disabled.copy(other)) << "but a grey image";
}

// One handler both sets a background directly and calls a stored display rule, and the picture
// shows where each took effect. The sets record which fields and which highlighted records the
// grid asked about.
TEST(GridPaint, OnGetCellParamsSetsTheBackgroundAndAppliesDisplayRules) {
  Rig rig(6);
  TzkDBGrid& grid = rig.grid;
  grid.SetDrawingStyle(TGridDrawingStyle::gdsClassic);
  grid.SetFixedCols(1);
  grid.SetFullRowSelectionColor(vcl::clYellow);
  // The rule is stored under a name and bound to the PRICE field. The handler later asks for it by
  // that name for whichever field is being painted.
  grid.SetShowColumnProperty("Цены", "PRICE", vcl::clRed, vcl::clLime, true);
  std::set<QString> fields_asked;
  std::set<int> highlighted_rec_nos;
  grid.OnGetCellParams = [&](TzkDBGrid* sender, db::TField* field, vcl::TFont& font, TColor& background,
                             bool highlight) {
    fields_asked.insert(field->FieldName());
    if (highlight) highlighted_rec_nos.insert(field->DataSet()->RecNo());
    if (field->FieldName() == "NAME" && field->DataSet()->RecNo() == 4) background = vcl::clAqua;
    // The rule leaves fields other than its own alone: NAME in record 3 keeps the window colour
    // although this call ran for it too.
    sender->GetShowColumnProperty("Цены", field, font, background);
  };
  const QImage image = Shot(grid, "grid_cell_params.png");
  EXPECT_EQ(Pixel(image, RightPart(grid.CellRect(kNameCol, 4))), Q(vcl::clAqua));
  EXPECT_EQ(Pixel(image, RightPart(grid.CellRect(kNameCol, 3))), Q(vcl::clWindow));
  EXPECT_EQ(Pixel(image, LeftPart(grid.CellRect(kPriceCol, 3))), Q(vcl::clLime)) << "the rule's background";
  EXPECT_EQ(Pixel(image, LeftPart(grid.CellRect(kIdCol, 3))), Q(grid.FixedColor())) << "not asked for frozen cells";
  EXPECT_EQ(fields_asked.count("ID"), 0u);
  EXPECT_EQ(fields_asked.count("NAME"), 1u);
  EXPECT_EQ(highlighted_rec_nos, std::set<int>{1}) << "the full-row colour counts as highlighted";
}

// An alert belongs to a cell and its message. It is not repeated while the cell keeps failing the
// same way, and it is due again after the message changes, the cell paints well once, or the cell
// leaves the view and returns.
TEST(GridPaint, AFailingCellAlertsOnceAndTheOthersArePainted) {
  Rig rig(200);
  TzkDBGrid& grid = rig.grid;
  QList<services::HintRequest> alerts;
  // The sink collects the alerts instead of showing them. It refers to a local list, so the
  // previous sink is put back once the steps are done.
  const services::HintSink previous = services::SetHintSink([&](const services::HintRequest& r) {
    alerts.append(r);
    return true;
  });
  QString failure = "Нет текста";
  std::set<int> failing{2, 4};
  // The handler reads `failure` and `failing` by reference, so a step changes what happens at the
  // next paint just by assigning to them.
  rig.Field("NAME").OnGetText = [&](db::TField& field, QString& text, bool) {
    if (failing.count(field.DataSet()->RecNo()) > 0) throw db::EDatabaseError(failure);
    text = "ok";
  };
  // The numbers are running totals, not alerts per step. Two failing cells give 2, a new message
  // for both gives 4, one healed and failing again gives 5, and both returning to view give 7.
  const struct {
    const char* step;
    std::function<void()> act;
    int alerts_after;
  } steps[] = {
      {"first paint: one alert per failing cell", [] {}, 2},
      {"repaints add none",
       [&] {
         grid.viewport()->repaint();
         grid.viewport()->repaint();
       },
       2},
      {"moving the cursor repaints, adds none", [&] { rig.Key(Qt::Key_Down); }, 2},
      {"a new message is shown again", [&] { failure = "Другая ошибка"; }, 4},
      {"a healed cell that fails again alerts again",
       [&] {
         // The repaint between the two assignments is needed: the grid has to paint record 2
         // successfully once before its old alert is forgotten.
         failing = {4};
         grid.viewport()->repaint();
         failing = {2, 4};
       },
       5},
      {"cells that left the view and come back failing alert again",
       [&] {
         // Repainting after each page lets the grid notice that records 2 and 4 are gone from
         // view. Ctrl+Home then brings them back, still failing.
         for (int i = 0; i < 20; ++i) {
           rig.Key(Qt::Key_PageDown);
           grid.viewport()->repaint();
         }
         rig.Key(Qt::Key_Home, Qt::ControlModifier);
       },
       7},
  };
  for (const auto& s : steps) {
    s.act();
    // This repaint follows each step, so a step that just changes the data needs none of its own.
    grid.viewport()->repaint();
    EXPECT_EQ(alerts.size(), s.alerts_after) << s.step;
  }
  services::SetHintSink(previous);
  for (const auto& alert : alerts) EXPECT_EQ(alert.header, "Ошибка при отрисовке таблицы");
  const QImage image = Shot(grid, "grid_failing_cells.png");
  EXPECT_GT(testing::InkPixels(image, grid.CellRect(kNameCol, 3)), 3) << "the cells beside are painted";
  EXPECT_GT(testing::InkPixels(image, grid.CellRect(kPriceCol, 2)), 3) << "the rest of a failing row too";
  // The cursor stands on record 1 after Ctrl+Home, so this move goes onto record 2, whose NAME
  // cell is still failing.
  const int rec_no = rig.dataset->RecNo();
  rig.Key(Qt::Key_Down);
  EXPECT_EQ(rig.dataset->RecNo(), rec_no + 1) << "the grid stays usable";
}

// Stripes and the full-row colour are switched on because both depend on the record being painted,
// and neither may cost a second read of a cell or leave the dataset on another record.
TEST(GridPaint, PaintingReadsEachVisibleCellOnceAndKeepsTheCurrentRecord) {
  Rig rig(1000);
  TzkDBGrid& grid = rig.grid;
  grid.SetStrippedRows(3);
  grid.SetFullRowSelectionColor(vcl::clYellow);
  for (int i = 0; i < 3; ++i) rig.Key(Qt::Key_PageDown);
  const int rec_no = rig.dataset->RecNo();
  const QString name = rig.Field("NAME").AsString();
  std::map<int, int> reads;  // record number -> display texts read
  // The counter is installed after the paging, so it sees the one repaint below and not the paints
  // the keys caused.
  rig.Field("NAME").OnGetText = [&](db::TField& field, QString& text, bool) {
    ++reads[field.DataSet()->RecNo()];
    text = field.AsString();
  };
  grid.viewport()->repaint();
  EXPECT_EQ(static_cast<int>(reads.size()), grid.VisibleDataRows()) << "the rows in view";
  const int top = grid.DataLink()->TopRecNo();
  // The map's size alone would not reveal a record read twice or one outside the view, so both are
  // checked per record against the range starting at TopRecNo().
  for (const auto& [record, count] : reads) {
    EXPECT_EQ(count, 1) << "record " << record;
    EXPECT_TRUE(record >= top && record < top + grid.VisibleDataRows()) << "record " << record;
  }
  EXPECT_EQ(rig.dataset->RecNo(), rec_no);
  // The record number could be right while the field still held the values of the row painted
  // last, so the value is compared too.
  EXPECT_EQ(rig.Field("NAME").AsString(), name) << "the fields show the current record again";
}

TEST(GridPaint, UnderADarkStyleTheEdgesAndTheHighlightChange) {
  // The palette belongs to the whole application, so the light one is kept and set again at the
  // end for the tests that follow.
  const QPalette light = QApplication::palette();
  QPalette dark = light;
  // Darkening the Base colour is enough for IsDarkStyle() to report a dark style, as the assertion
  // below confirms.
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  QApplication::setPalette(dark);
  ASSERT_TRUE(services::IsDarkStyle());
  {
    Rig rig(5);
    TzkDBGrid& grid = rig.grid;
    grid.SetDrawingStyle(TGridDrawingStyle::gdsClassic);
    grid.SetOptions(grid.Options() | vcl::dgAlwaysShowSelection);
    const QImage image = Shot(grid, "grid_dark_classic.png");
    const QColor raised(136, 136, 136);  // the light side of a raised inner frame
    const QRect title = grid.CellRect(kNameCol, 0);
    const QRect indicator = grid.CellRect(0, 2);
    EXPECT_EQ(Pixel(image, {title.left(), title.center().y()}), raised) << "the title's left edge";
    EXPECT_EQ(Pixel(image, {indicator.center().x(), indicator.top()}), raised) << "the indicator's top edge";
    EXPECT_EQ(Pixel(image, LeftPart(grid.CellRect(kIdCol, 1))), Q(services::DarkStyleColor(grid.HighlightColor())))
        << "the highlighted cell";
  }
  QApplication::setPalette(light);
}

// The events are counted during a single grab. Five records with, say, three columns in view must
// give exactly 15 calls, none of them for titles or indicator cells.
TEST(GridPaint, DrawingEventsRunPerDataCellWithItsRecordPointed) {
  Rig rig(5);
  TzkDBGrid& grid = rig.grid;
  grid.SetDefaultDrawing(false);
  int column_cells = 0;
  int data_cells = 0;
  int wrong_records = 0;
  grid.OnDrawColumnCell = [&](QPainter&, const QRect&, int data_col, vcl::TColumn* column, vcl::TGridDrawState) {
    ++column_cells;
    // data_col counts from the first data column and leaves out the indicator, so it indexes
    // Columns() directly.
    EXPECT_EQ(grid.Columns()[data_col], column);
    // The comparison adds 1 for each call in which the field's value does not belong to the record
    // the dataset reports.
    wrong_records += rig.Field("ID").AsInteger() != rig.dataset->RecNo();  // ID equals the record number
  };
  grid.OnDrawDataCell = [&](QPainter&, const QRect&, db::TField*, vcl::TGridDrawState) { ++data_cells; };
  const QImage image = Shot(grid, "grid_no_default_drawing.png");
  int columns_in_view = 0;
  // A column scrolled out of view has an empty cell rectangle and gets no drawing event, so it
  // must not be counted.
  for (int col = grid.IndicatorOffset(); col < grid.ColCount(); ++col) {
    columns_in_view += !grid.CellRect(col, 1).isEmpty();
  }
  EXPECT_EQ(column_cells, 5 * columns_in_view);
  EXPECT_EQ(data_cells, column_cells) << "default columns: both events";
  EXPECT_EQ(wrong_records, 0);
  EXPECT_EQ(testing::InkPixels(image, grid.CellRect(kNameCol, 2)), 0) << "no text without default drawing";
  // Once the columns are customized the data cell event stops and the column event goes on. The
  // counters are cleared so that the first painting does not hide this.
  grid.Columns().SetState(vcl::TDBGridColumnsState::csCustomized);
  column_cells = data_cells = 0;
  grid.viewport()->repaint();
  EXPECT_GT(column_cells, 0);
  EXPECT_EQ(data_cells, 0) << "persistent columns: only the column event";
}

TEST(GridPaint, ColumnsOfFieldsWithSubFieldsShowAnExpandButton) {
  namespace e = tabulon::engine;
  using db::testing::FieldDesc;
  // A field with subfields is followed in the list by its child: ADDR by STREET, TAGS by TAGS[0].
  // The four fields give four columns, of which the first and third can be expanded.
  auto data = std::make_unique<db::testing::TMemoryDataSet>(
      std::vector<DSFLDDesc>{FieldDesc("ADDR", e::kFldAdt, 1, 1), FieldDesc("STREET", e::kFldZString, 10),
                             FieldDesc("TAGS", e::kFldArray, 1, 1), FieldDesc("TAGS[0]", e::kFldInt32)});
  data->AddRow();
  Rig rig(std::move(data));
  TzkDBGrid& grid = rig.grid;
  grid.SetDrawingStyle(TGridDrawingStyle::gdsClassic);
  ASSERT_EQ(grid.Columns().Count(), 4);
  const bool expandable[] = {true, false, true, false};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(grid.Columns()[i]->Expandable(), expandable[i]) << i;
  // The right end of each title: a button where it is expandable.
  const auto right_end = [&grid](const QImage& image, int grid_col) {
    // The strip runs from right() - 6 to right() - 2 and leaves out two pixels at the top and
    // bottom, so the cell's frame and border cannot make two strips differ.
    const QRect title = grid.CellRect(grid_col, 0);
    return image.copy(QRect(title.right() - 6, title.top() + 2, 5, title.height() - 4));
  };
  const QImage collapsed = Shot(grid, "grid_expand_button.png");
  // STREET's title has no button and serves as the pattern: a strip that equals it has no button
  // either.
  const QImage plain = right_end(collapsed, 2);
  EXPECT_NE(right_end(collapsed, 1), plain) << "ADDR has a button";
  EXPECT_NE(right_end(collapsed, 3), plain) << "TAGS has a button";
  EXPECT_EQ(right_end(collapsed, 4), plain) << "a plain column has none";
  grid.Columns()[0]->SetExpanded(true);
  const QImage expanded = Shot(grid, "grid_collapse_button.png");
  const QRect title = grid.CellRect(1, 0);
  EXPECT_NE(expanded.copy(title), collapsed.copy(title)) << "the collapse button looks different";
}

}  // namespace
}  // namespace tabulon::viewer

namespace tabulon::viewer {
namespace {

TEST(GridPaint, ATitleUnderTheMouseLightsUpWithTheHotTrackOption) {
  struct Case {
    const char* what;
    bool hot_track;
    bool lit;
  };
  for (const Case& c : {Case{"hot-track option", true, true}, Case{"without it", false, false}}) {
    Rig rig(5);
    TzkDBGrid& grid = rig.grid;
    grid.SetDrawingStyle(TGridDrawingStyle::gdsClassic);
    // The option is set or cleared explicitly, so the test does not rest on the grid's default
    // options.
    grid.SetOptions(c.hot_track ? grid.Options() | vcl::dgTitleHotTrack : grid.Options() & ~vcl::dgTitleHotTrack);
    const QRect title = grid.CellRect(kIdCol, 0);
    const TColor plain = grid.Columns()[0]->Title().Color();
    rig.Mouse(QEvent::MouseMove, title.center(), Qt::NoButton);
    const QImage over = Shot(grid, "grid_title_hot.png");
    // With the option the title's own colour is lightened by 10; without it the same mouse move
    // must leave the title unchanged.
    EXPECT_EQ(Pixel(over, RightPart(title)), Q(c.lit ? vcl::GetHighLightColor(plain, 10) : plain)) << c.what;
    // Moved onto a data cell: the title is plain again.
    rig.Mouse(QEvent::MouseMove, rig.At(kIdCol, 2), Qt::NoButton);
    EXPECT_EQ(Pixel(Shot(grid, "grid_title_cold.png"), RightPart(title)), Q(plain)) << c.what;
  }
}

}  // namespace
}  // namespace tabulon::viewer
