// The designer's editing logic without its window: unique names, adding
// and deleting nodes, property values set from text or refused, the
// designer settings' defaults, and the layout's hit testing.
#include <gtest/gtest.h>

#include <QFont>

#include "platform/frx/frx_designer.h"
#include "platform/frx/frx_designer_model.h"

namespace tabulon::frx {
namespace {

// The page is left as a default one, outside the designer, yet the designer counts it as Page1
// when it hands out names. The model must be kept in a variable, since the designer edits it in
// place.
TfrxReportModel OnePage() {
  TfrxReportModel model;
  model.Pages.emplace_back();
  return model;
}

// Reads a value the way the property table gets it. A missing row gives a marker and not an empty
// string, so that "no such property" stays distinct from "empty value".
QString Row(const TfrxDesignerModel& designer, const TfrxDesignerItem& item, const QString& name) {
  for (const TfrxPropertyRow& row : designer.Properties(item)) {
    if (row.Name == name) return row.Value;
  }
  return QStringLiteral("<no row>");
}

TEST(DesignerModelTest, NewNodesTakeTheFirstFreeNumberOfTheirKind) {
  TfrxReportModel report = OnePage();
  TfrxDesignerModel designer(report);
  const TfrxDesignerItem band = designer.AddBand(0, TfrxBandKind::MasterData);
  EXPECT_EQ(designer.NameOf(band), QStringLiteral("MasterData1"));
  const TfrxDesignerItem memo1 = designer.AddObject(band, TfrxObjectKind::Memo);
  const TfrxDesignerItem memo2 = designer.AddObject(band, TfrxObjectKind::Memo);
  EXPECT_EQ(designer.NameOf(memo1), QStringLiteral("Memo1"));
  EXPECT_EQ(designer.NameOf(memo2), QStringLiteral("Memo2"));
  // An object added while an object is selected goes to that object's band.
  EXPECT_EQ(designer.NameOf(designer.AddObject(memo2, TfrxObjectKind::Shape)), QStringLiteral("Shape1"));

  // A renamed memo frees its number; names are compared without case, over
  // pages, bands and objects alike.
  ASSERT_TRUE(designer.SetProperty(memo1, QStringLiteral("Name"), QStringLiteral("Total")));
  // The next two adds show both rules. Memo1 was renamed to Total, so 1 is free and is taken
  // first. After that 1 and 2 are in use and the band's MEMO3 blocks 3, so the following memo
  // becomes Memo4.
  ASSERT_TRUE(designer.SetProperty(band, QStringLiteral("Name"), QStringLiteral("MEMO3")));
  EXPECT_EQ(designer.NameOf(designer.AddObject(band, TfrxObjectKind::Memo)), QStringLiteral("Memo1"));
  EXPECT_EQ(designer.NameOf(designer.AddObject(band, TfrxObjectKind::Memo)), QStringLiteral("Memo4"));
  EXPECT_EQ(designer.NameOf(designer.AddPage()), QStringLiteral("Page2"));
  // UniqueName only looks for a free number and adds nothing: with Page1 and Page2 present the
  // answer is Page3.
  EXPECT_EQ(designer.UniqueName(QStringLiteral("Page")), QStringLiteral("Page3"));
}

TEST(DesignerModelTest, BandsKeepTheOrderOfAReportAndStack) {
  TfrxReportModel report = OnePage();
  TfrxDesignerModel designer(report);
  // The kinds come in shuffled, with master data twice. They must end up sorted by their place in
  // a report, and the second MasterData must go behind the first.
  for (const TfrxBandKind kind : {TfrxBandKind::PageFooter, TfrxBandKind::MasterData, TfrxBandKind::ReportTitle,
                                  TfrxBandKind::GroupHeader, TfrxBandKind::MasterData}) {
    ASSERT_TRUE(designer.IsValid(designer.AddBand(0, kind)));
  }
  const auto& bands = report.Pages[0].Bands;
  const std::vector<QString> expected{QStringLiteral("ReportTitle1"), QStringLiteral("GroupHeader1"),
                                      QStringLiteral("MasterData1"), QStringLiteral("MasterData2"),
                                      QStringLiteral("PageFooter1")};
  // The loop indexes expected by the band's number, so differing sizes have to stop the test here.
  ASSERT_EQ(bands.size(), expected.size());
  for (size_t b = 0; b < bands.size(); ++b) {
    EXPECT_EQ(bands[b].Name, expected[b]) << b;
    if (b == 0) continue;
    // Each band's title comes below the band above it, and its Top says so.
    EXPECT_GE(designer.BandTitleRect(0, static_cast<int>(b)).top(),
              designer.BandRect(0, static_cast<int>(b) - 1).bottom());
    EXPECT_GT(bands[b].Top, bands[b - 1].Top);
  }
  // A taller band pushes the ones below it down.
  const double footer_top = bands[4].Top;
  // Item {0, 0, -1} is the report title, the topmost band. Its height goes from the default 20 to
  // 120, so the footer, four bands further down, must move by exactly 100.
  ASSERT_TRUE(designer.SetProperty({0, 0, -1}, QStringLiteral("Height"), QStringLiteral("120")));
  EXPECT_DOUBLE_EQ(bands[4].Top, footer_top + 100);
  // There is no page 3; the add is turned down by returning an item that is not valid.
  EXPECT_FALSE(designer.IsValid(designer.AddBand(3, TfrxBandKind::Child)));
}

TEST(DesignerModelTest, ObjectsArePlacedWhereNoOtherOneIs) {
  TfrxReportModel report = OnePage();
  TfrxDesignerModel designer(report);
  const TfrxDesignerItem band = designer.AddBand(0, TfrxBandKind::MasterData);
  std::vector<QRectF> placed;
  // The mix covers different sizes, including a line, and ends with a memo that has to find room
  // among all the others.
  for (const TfrxObjectKind kind : {TfrxObjectKind::Memo, TfrxObjectKind::Memo, TfrxObjectKind::Picture,
                                    TfrxObjectKind::Line, TfrxObjectKind::Barcode, TfrxObjectKind::Memo}) {
    const TfrxDesignerItem item = designer.AddObject(band, kind);
    ASSERT_TRUE(item.IsObject());
    const QRectF bounds = report.Pages[0].Bands[0].Objects[item.Object].Bounds;
    // QRectF::intersects is false for a rectangle without width or height, so a flat line would
    // pass wherever it was put. Widening each side to at least 1 makes its position count.
    const QRectF footprint(bounds.topLeft(), bounds.size().expandedTo(QSizeF(1, 1)));
    // Each object is compared with those placed before it, which covers every pair by the end.
    // Sharing an edge is allowed, as that is no intersection.
    for (const QRectF& other : placed) EXPECT_FALSE(footprint.intersects(other)) << item.Object;
    placed.push_back(footprint);
    // The band grows to hold every object.
    EXPECT_GE(report.Pages[0].Bands[0].Height, bounds.bottom());
  }
  // A page is no place for an object.
  EXPECT_FALSE(designer.IsValid(designer.AddObject({0, -1, -1}, TfrxObjectKind::Memo)));
}

TEST(DesignerModelTest, DeletingANodeSelectsItsParent) {
  TfrxReportModel report = OnePage();
  TfrxDesignerModel designer(report);
  const TfrxDesignerItem band = designer.AddBand(0, TfrxBandKind::MasterData);
  (void)designer.AddObject(band, TfrxObjectKind::Memo);
  const TfrxDesignerItem memo2 = designer.AddObject(band, TfrxObjectKind::Memo);
  (void)designer.AddBand(0, TfrxBandKind::PageFooter);
  (void)designer.AddPage();

  // Delete reports here what to select next: the band for an object, the page for a band.
  TfrxDesignerItem next;
  ASSERT_TRUE(designer.Delete(memo2, &next));
  EXPECT_EQ(next, band);
  ASSERT_EQ(report.Pages[0].Bands[0].Objects.size(), 1u);
  EXPECT_EQ(report.Pages[0].Bands[0].Objects[0].Name, QStringLiteral("Memo1"));

  // A band goes with its objects; the footer moves up into its place.
  ASSERT_TRUE(designer.Delete(band, &next));
  EXPECT_EQ(next, (TfrxDesignerItem{0, -1, -1}));
  ASSERT_EQ(report.Pages[0].Bands.size(), 1u);
  // Items are positions, not handles: {0, 0, -1} named the master data band before the delete and
  // names the footer now. An item kept across a delete may therefore point at another node.
  EXPECT_EQ(report.Pages[0].Bands[0].Name, QStringLiteral("PageFooter1"));
  // The layout is redone after a delete, so the footer, now the first band, starts at 0.
  EXPECT_DOUBLE_EQ(report.Pages[0].Bands[0].Top, 0);
  // Memo1 went away with its band, so its number is free again.
  EXPECT_EQ(designer.UniqueName(QStringLiteral("Memo")), QStringLiteral("Memo1"));

  // A page has no parent node, so the selection goes to a page that remains.
  ASSERT_TRUE(designer.Delete({1, -1, -1}, &next));
  EXPECT_EQ(next, (TfrxDesignerItem{0, -1, -1}));
  // The only page stays, and nodes that are not there are refused.
  EXPECT_FALSE(designer.Delete({0, -1, -1}, &next));
  EXPECT_FALSE(designer.Delete({0, 5, -1}, &next));
  // Band 0 does exist here, as the footer; it is the object index that is out of range.
  EXPECT_FALSE(designer.Delete({0, 0, 3}, &next));
  EXPECT_EQ(report.Pages.size(), 1u);
}

TEST(DesignerModelTest, PropertiesAreSetFromTextOrRefused) {
  TfrxReportModel report = OnePage();
  TfrxDesignerModel designer(report);
  const TfrxDesignerItem page{0, -1, -1};
  const TfrxDesignerItem band = designer.AddBand(0, TfrxBandKind::GroupHeader);
  const TfrxDesignerItem memo = designer.AddObject(band, TfrxObjectKind::Memo);
  // This memo is called Memo2 and is there so that renaming the first one to Memo2 has something
  // to clash with. It also puts the shape at object index 2.
  const TfrxDesignerItem other = designer.AddObject(band, TfrxObjectKind::Memo);
  const TfrxDesignerItem shape = designer.AddObject(band, TfrxObjectKind::Shape);
  ASSERT_TRUE(designer.IsValid(other));
  ASSERT_TRUE(designer.IsValid(shape));

  struct Case {
    TfrxDesignerItem item;
    const char* name;
    // Numbers are read with a decimal point, and blanks around them are ignored, so " 30 " is 30.
    // "1e400" does not fit in a double, and "1e9" does but is beyond the allowed range; both are
    // refused. Colours come in two byte orders: "$" has blue first, "#" has red first, so
    // "#FF8000" is shown as "$000080FF". "$1000000" is refused because it needs more than 24 bits.
    const char* value;
    bool accepted;
    const char* shown;  // the row's value afterwards
  };
  // The rows run in order on the same nodes, so each builds on the ones before: a refused value
  // has to show what the last accepted one left, or the default, such as the width of 94. Moving
  // or removing a row can change what later ones should show. The spelling shown is the standard
  // one, so "center" comes back as "Center".
  const Case cases[] = {
      {memo, "Left", "12.5", true, "12.5"},
      {memo, "Left", "1,5", false, "12.5"},  // no locale's decimal comma
      {memo, "Top", "-4", true, "-4"},
      {memo, "Width", "-3", false, "94"},
      {memo, "Width", "abc", false, "94"},
      {memo, "Width", "1e400", false, "94"},
      {memo, "Width", "1e9", false, "94"},
      {memo, "Left", "-1e9", false, "12.5"},
      {memo, "Height", " 30 ", true, "30"},
      {memo, "Text", "[Orders.\"Amount\"] total", true, "[Orders.\"Amount\"] total"},
      {memo, "DataSet", "frDS", true, "frDS"},
      {memo, "DataField", "Amount", true, "Amount"},
      {memo, "Font.Name", "Times New Roman", true, "Times New Roman"},
      {memo, "Font.Name", "  ", false, "Times New Roman"},
      {memo, "Font.Size", "0", false, "10"},
      {memo, "Font.Size", "12", true, "12"},
      {memo, "Font.Bold", "true", true, "True"},
      {memo, "Font.Italic", "yes", false, "False"},
      {memo, "Font.Color", "$FF0000", true, "$00FF0000"},
      {memo, "HAlign", "center", true, "Center"},
      {memo, "HAlign", "middle", false, "Center"},
      {memo, "VAlign", "Bottom", true, "Bottom"},
      {memo, "WordWrap", "False", true, "False"},
      {memo, "FillColor", "#FF8000", true, "$000080FF"},
      {memo, "FillColor", "red", false, "$000080FF"},
      {memo, "FillColor", "$1000000", false, "$000080FF"},
      {memo, "FillColor", "clnone", true, "clNone"},
      {memo, "Frame.Left", "True", true, "True"},
      {memo, "Frame.Width", "2", true, "2"},
      {memo, "Frame.Color", "$00112233", true, "$00112233"},
      {memo, "Name", "Memo2", false, "Memo1"},  // another memo's name
      {memo, "Name", "2nd", false, "Memo1"},
      {memo, "Name", "", false, "Memo1"},
      {memo, "Name", "Total", true, "Total"},
      {memo, "Shape", "Ellipse", false, "<no row>"},  // a memo has no shape
      {shape, "Shape", "ellipse", true, "Ellipse"},
      {shape, "LineWidth", "3", true, "3"},
      {band, "Height", "40", true, "40"},
      {band, "Height", "-1", false, "40"},
      {band, "Condition", "Orders.\"Customer\"", true, "Orders.\"Customer\""},
      {band, "StartNewPage", "maybe", false, "False"},
      {band, "StartNewPage", "TRUE", true, "True"},
      {band, "Left", "5", false, "<no row>"},
      {page, "Columns", "0", false, "1"},
      {page, "Columns", "2", true, "2"},
      {page, "Columns", "2.5", false, "2"},
      {page, "LeftMargin", "-1", false, "10"},
      {page, "LeftMargin", "15.5", true, "15.5"},
      {page, "PaperWidth", "0", false, "210"},
      {page, "PaperHeight", "1e6", false, "297"},
      {page, "PaperSize", "11", true, "11"},  // A5
      {page, "PaperSize", "999", false, "11"},
      {page, "Orientation", "Landscape", true, "Landscape"},
      {page, "Orientation", "Sideways", false, "Landscape"},
      {page, "Foo", "1", false, "<no row>"},
  };
  for (const Case& c : cases) {
    const QString name = QString::fromLatin1(c.name);
    EXPECT_EQ(designer.SetProperty(c.item, name, QString::fromUtf8(c.value)), c.accepted) << c.name << "=" << c.value;
    // The row is read after refusals too, so a value that is rejected but stored anyway would be
    // noticed.
    EXPECT_EQ(Row(designer, c.item, name), QString::fromUtf8(c.shown)) << c.name << "=" << c.value;
  }

  const TfrxObject& edited = report.Pages[0].Bands[0].Objects[0];
  // The model itself is checked, not only the displayed text: left 12.5, top -4 and height 30 were
  // accepted, and the width kept its 94 through every refusal.
  EXPECT_EQ(edited.Bounds, QRectF(12.5, -4, 94, 30));
  EXPECT_EQ(edited.Font.Color, 0x00FF0000u);
  EXPECT_EQ(edited.FillColor, kNoColor);
  EXPECT_EQ(edited.HAlign, TfrxHAlign::Center);
  EXPECT_EQ(report.Pages[0].Bands[0].Objects[2].Shape, TfrxShapeKind::Ellipse);
  // A5 in millimetres; landscape turns the paper on its side.
  EXPECT_DOUBLE_EQ(report.Pages[0].PaperWidth, 148);
  EXPECT_DOUBLE_EQ(report.Pages[0].PaperHeight, 210);
  // Landscape leaves the stored 148 by 210 as it is. Only PaperSize() swaps the sides, so code
  // that needs the real shape of the page has to ask there.
  EXPECT_GT(designer.PaperSize(0).width(), designer.PaperSize(0).height());
  EXPECT_FALSE(designer.SetProperty({0, 4, -1}, QStringLiteral("Height"), QStringLiteral("1")));
}

TEST(DesignerModelTest, NewPagesAndMemosTakeTheDesignerDefaults) {
  TfrxDesigner settings(nullptr);
  QFont font(QStringLiteral("Times New Roman"));
  font.setPointSize(14);
  font.setBold(true);
  settings.DefaultFont.font = font;
  settings.DefaultFont.color = 0x000080;
  settings.DefaultPaperSize = 11;
  settings.DefaultLandscape = true;

  TfrxReportModel report = OnePage();
  TfrxDesignerModel designer(report, DesignerDefaults(&settings));
  // The first page was made outside the designer, so the defaults are checked on this new one, at
  // index 1.
  const TfrxDesignerItem page = designer.AddPage();
  EXPECT_EQ(report.Pages[1].PaperSize, 11);
  EXPECT_DOUBLE_EQ(report.Pages[1].PaperWidth, 148);
  // The stored width is still A5's short side, 148, although the page is landscape; the flag alone
  // carries the orientation.
  EXPECT_TRUE(report.Pages[1].Landscape);
  const TfrxDesignerItem band = designer.AddBand(page.Page, TfrxBandKind::ReportTitle);
  // The add runs inside the subscript and gives the new memo's index. The reference points into
  // Objects, which a further add may reallocate, so the memo is checked in full before the line is
  // added.
  const TfrxObject& memo = report.Pages[1].Bands[0].Objects[designer.AddObject(band, TfrxObjectKind::Memo).Object];
  EXPECT_EQ(memo.Font.Name, QStringLiteral("Times New Roman"));
  EXPECT_DOUBLE_EQ(memo.Font.Size, 14);
  EXPECT_TRUE(memo.Font.Bold);
  EXPECT_EQ(memo.Font.Color, 0x000080u);
  // Only memos carry text, so only they take the font.
  const TfrxObject& line = report.Pages[1].Bands[0].Objects[designer.AddObject(band, TfrxObjectKind::Line).Object];
  // Comparing the whole font shows that none of the 14 pt bold settings reached the line.
  EXPECT_EQ(line.Font, TfrxFont{});

  // Without designer settings: Arial 10 pt on portrait A4.
  const TfrxDesignerDefaults built_in = DesignerDefaults(nullptr);
  // A null settings pointer is a valid argument and selects these built-in values.
  EXPECT_EQ(built_in.Font.Name, QStringLiteral("Arial"));
  EXPECT_DOUBLE_EQ(built_in.Font.Size, 10);
  EXPECT_EQ(built_in.PaperSize, 9);
  EXPECT_FALSE(built_in.Landscape);
  // Settings left as they come give the same font.
  const TfrxDesigner untouched(nullptr);
  EXPECT_EQ(DesignerDefaults(&untouched).Font, built_in.Font);
}

TEST(DesignerModelTest, ClicksFindTheTopmostNode) {
  TfrxReportModel report = OnePage();
  TfrxDesignerModel designer(report);
  const TfrxDesignerItem band = designer.AddBand(0, TfrxBandKind::MasterData);
  // The shape is added before the memo, which decides who is on top: later objects are drawn over
  // earlier ones.
  const TfrxDesignerItem shape = designer.AddObject(band, TfrxObjectKind::Shape);
  const TfrxDesignerItem memo = designer.AddObject(band, TfrxObjectKind::Memo);
  // The memo moved over the shape is drawn on top, so it is hit there.
  ASSERT_TRUE(designer.SetProperty(memo, QStringLiteral("Left"), QStringLiteral("10")));
  // AddObject places objects apart, so the overlap has to be made by moving the memo.
  ASSERT_TRUE(designer.SetProperty(memo, QStringLiteral("Top"), QStringLiteral("5")));

  // The rectangles are read after the move; read earlier, the memo's would still describe its old
  // place.
  const QRectF shape_rect = designer.ObjectRect(0, 0, shape.Object);
  const QRectF memo_rect = designer.ObjectRect(0, 0, memo.Object);
  const QRectF band_rect = designer.BandRect(0, 0);
  const QRectF title = designer.BandTitleRect(0, 0);
  struct Case {
    QPointF point;
    TfrxDesignerItem expected;
  };
  // The memo's centre lies over the shape and must find the memo, while 2 units in from the
  // shape's corner the memo does not cover it. The third point is a bare spot near the band's
  // lower right corner. A band's title strip counts as the band. Left of the paper, at x = -5,
  // there is no node, and the answer is a default item.
  const Case cases[] = {
      {memo_rect.center(), memo},
      {shape_rect.topLeft() + QPointF(2, 2), shape},
      {QPointF(band_rect.right() - 5, band_rect.bottom() - 2), band},
      {title.center(), band},
      {QPointF(5, 5), TfrxDesignerItem{0, -1, -1}},  // the margin
      {QPointF(-5, 5), TfrxDesignerItem{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(designer.ItemAt(0, c.point), c.expected) << c.point.x() << "," << c.point.y();
  }
}

}  // namespace
}  // namespace tabulon::frx
