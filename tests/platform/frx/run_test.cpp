// Runs of the second engine's report: memo expressions with variables and
// fields by user name, groups, data headers and footers, page header and
// footer, run values, a user dataset, errors by silent mode, and the
// dataset lists, lines by their signed size (converted ones included).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cmath>

#include "platform/frx/frx_convert.h"
#include "platform/frx/frx_run.h"
#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/qr_printers.h"
#include "platform/report/quick_rep.h"
#include "tests/platform/frx/frx_fixture.h"

namespace tabulon::frx {
namespace {

TEST_F(FrxReportTest, MemoExpressionsTakeVariablesAndFieldsByUserName) {
  // A variable holds an expression, not a plain text: the value is a quoted literal whose doubled
  // quote stands for one, so it prints as O'Brien. Double quotes work the same way, and 42 without
  // quotes is a number, so [Amount + 1] gives 43.
  report_->SetVariable(QStringLiteral("Title"), QStringLiteral("'O''Brien'"));
  report_->SetVariable(QStringLiteral("Quoted"), QStringLiteral("\"a \"\"double\"\" text\""));
  report_->SetVariable(QStringLiteral("Amount"), QStringLiteral("42"));
  TfrxBand& title = AddBand(TfrxBandKind::ReportTitle);
  AddMemo(title, QStringLiteral("By [Title], [Quoted]; [Amount + 1] items"));
  TfrxBand& data = AddBand(TfrxBandKind::MasterData, 20, QStringLiteral("frDS"));
  // Mixes both ways to write a field, with and without quotes round its name. Apple has quantity 1
  // and prints Apple/10; Coconut has 7 and prints Coconut/70.
  AddMemo(data, QStringLiteral("[frDS.\"NAME\"]/[frDS.QTY * 10]"));
  AddMemo(data, QStringLiteral("[Line]."), 320, 60);
  // A memo with no text prints the field it is bound to.
  TfrxObject& bound = AddMemo(data, QString(), 400, 100);
  bound.DataSet = QStringLiteral("frDS");
  bound.DataField = QStringLiteral("GRP");

  const std::vector<QStringList> pages = Prepared();
  ASSERT_EQ(pages.size(), 1U);
  const QStringList& texts = pages[0];
  EXPECT_EQ(texts.value(0), QStringLiteral("By O'Brien, a \"double\" text; 43 items"));
  EXPECT_TRUE(texts.contains(QStringLiteral("Apple/10")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Coconut/70")));
  EXPECT_TRUE(texts.contains(QStringLiteral("7.")));
  // count() compares whole strings, so it finds the bound memo's value for the two rows of group C
  // and not the names that begin with C.
  EXPECT_EQ(texts.count(QStringLiteral("C")), 2);
}

// The expected list holds 15 texts: the header, three group headers, seven rows, three group
// footers and the footer. Comparing the whole list checks the order as well as the presence of
// each band.
TEST_F(FrxReportTest, GroupsAndDataHeaderFooterPrintAroundTheirRecords) {
  TfrxBand& header = AddBand(TfrxBandKind::Header);
  AddMemo(header, QStringLiteral("Fruits"));
  TfrxBand& group = AddBand(TfrxBandKind::GroupHeader);
  group.Condition = QStringLiteral("frDS.\"GRP\"");
  AddMemo(group, QStringLiteral("Group [frDS.GRP]"));
  TfrxBand& data = AddBand(TfrxBandKind::MasterData, 20, QStringLiteral("frDS"));
  AddMemo(data, QStringLiteral("[frDS.NAME]"));
  TfrxBand& group_footer = AddBand(TfrxBandKind::GroupFooter);
  // Evaluated when the group has ended, yet it must show the group just finished: "End A" comes
  // before "Group B", even though it takes Banana's different value to end group A.
  AddMemo(group_footer, QStringLiteral("End [frDS.GRP]"));
  TfrxBand& footer = AddBand(TfrxBandKind::Footer);
  AddMemo(footer, QStringLiteral("All done"));

  const std::vector<QStringList> pages = Prepared();
  ASSERT_EQ(pages.size(), 1U);
  const QStringList expected{QStringLiteral("Fruits"),  QStringLiteral("Group A"), QStringLiteral("Apple"),
                             QStringLiteral("Apricot"), QStringLiteral("Avocado"), QStringLiteral("End A"),
                             QStringLiteral("Group B"), QStringLiteral("Banana"),  QStringLiteral("Blueberry"),
                             QStringLiteral("End B"),   QStringLiteral("Group C"), QStringLiteral("Cherry"),
                             QStringLiteral("Coconut"), QStringLiteral("End C"),   QStringLiteral("All done")};
  EXPECT_EQ(pages[0], expected);
}

TEST_F(FrxReportTest, ThreePagesWithPageHeaderFooterAndPageNumbers) {
  TfrxBand& page_header = AddBand(TfrxBandKind::PageHeader);
  AddMemo(page_header, QStringLiteral("Head of page [Page]"));
  TfrxBand& page_footer = AddBand(TfrxBandKind::PageFooter);
  // [Page#] and [Page] both give the page's number, counted from 1.
  AddMemo(page_footer, QStringLiteral("Foot [Page#]"));
  TfrxBand& data = AddBand(TfrxBandKind::MasterData, 20, QStringLiteral("frDS"));
  AddMemo(data, QStringLiteral("[frDS.NAME]"));
  // The group header is added after its data band here, while the test above adds it before; it
  // takes effect either way. The condition also leaves out the quotes round the field name.
  TfrxBand& group = AddBand(TfrxBandKind::GroupHeader);
  group.Condition = QStringLiteral("frDS.GRP");
  group.StartNewPage = true;
  AddMemo(group, QStringLiteral("Group [frDS.GRP]"));

  const std::vector<QStringList> pages = Prepared();
  ASSERT_EQ(pages.size(), 3U);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(pages[i].contains(QStringLiteral("Head of page %1").arg(i + 1))) << pages[i].join(u'|').toStdString();
    EXPECT_TRUE(pages[i].contains(QStringLiteral("Foot %1").arg(i + 1))) << pages[i].join(u'|').toStdString();
  }
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Group B")));
  EXPECT_TRUE(pages[2].contains(QStringLiteral("Coconut")));
}

TEST_F(FrxReportTest, UserDataSetPrintsItsRangeEndCountRows) {
  TfrxUserDataSet user(nullptr);
  user.UserName = QStringLiteral("frUserDS");
  // The dataset has no fields, just a number of rows; [Line] counts them from 1, so three rows are
  // expected. user lives on the stack and is destroyed before TearDown, which works because the
  // report forgets a dataset that goes away.
  user.RangeEndCount = 3;
  report_->AddEnabledDataSet(&user);
  TfrxBand& data = AddBand(TfrxBandKind::MasterData, 20, QStringLiteral("frUserDS"));
  AddMemo(data, QStringLiteral("Row [Line]"));
  std::vector<QStringList> pages = Prepared();
  ASSERT_EQ(pages.size(), 1U);
  // The extra parentheses keep the macro from taking the commas of the braced list as further
  // arguments.
  EXPECT_EQ(pages[0], (QStringList{QStringLiteral("Row 1"), QStringLiteral("Row 2"), QStringLiteral("Row 3")}));
  // A second run prints them again.
  pages = Prepared();
  ASSERT_EQ(pages.size(), 1U);
  EXPECT_EQ(pages[0].size(), 3);
}

TEST_F(FrxReportTest, DetailDataPrintsForEachMasterRecordWithItsHeader) {
  // This dataset is not tied to the master's current record, so both of its rows print under each
  // of the seven fruits.
  db::TClientDataSet lines(nullptr);
  lines.FieldDefs().Add(QStringLiteral("ITEM"), db::TFieldType::ftString, 10);
  lines.CreateDataSet();
  lines.SetLogChanges(false);
  for (const char* item : {"x", "y"}) {
    lines.Append();
    lines.FieldByName(QStringLiteral("ITEM")).SetAsString(QString::fromLatin1(item));
    lines.Post();
  }
  // Declared after lines, so it is destroyed before the dataset it points at.
  TfrxDBDataset sub(nullptr);
  sub.UserName = QStringLiteral("frSubDetailDS");
  sub.SetDataSet(&lines);
  report_->AddEnabledDataSet(&sub);
  // Moves the master's cursor to Cherry before the run. The first text must still be Apple, which
  // shows that the run starts from the first record and not from where the cursor stands.
  data_.SetRecNo(6);
  TfrxBand& master = AddBand(TfrxBandKind::MasterData, 20, QStringLiteral("frDS"));
  AddMemo(master, QStringLiteral("[frDS.NAME]"));
  // A header that stands after the master band and before the detail band belongs to the detail.
  // It therefore prints again for each master record, seven times in all, and not once at the top.
  TfrxBand& header = AddBand(TfrxBandKind::Header);
  AddMemo(header, QStringLiteral("Items:"));
  TfrxBand& detail = AddBand(TfrxBandKind::DetailData, 20, QStringLiteral("frSubDetailDS"));
  AddMemo(detail, QStringLiteral("- [frSubDetailDS.\"ITEM\"]"));
  const std::vector<QStringList> pages = Prepared();
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages[0].mid(0, 4), (QStringList{QStringLiteral("Apple"), QStringLiteral("Items:"), QStringLiteral("- x"),
                                             QStringLiteral("- y")}));
  EXPECT_EQ(pages[0].count(QStringLiteral("Items:")), 7);
}

// A memo bound to a field without naming its dataset prints the field's
// value, whatever the field's name: one with a space, or one named like a
// run value.
TEST_F(FrxReportTest, MemoBoundToFieldWithoutDataSetPrintsTheField) {
  db::TClientDataSet rows(nullptr);
  rows.FieldDefs().Add(QStringLiteral("Page"), db::TFieldType::ftString, 10);
  rows.FieldDefs().Add(QStringLiteral("Unit price"), db::TFieldType::ftInteger, 0);
  rows.CreateDataSet();
  rows.SetLogChanges(false);
  rows.Append();
  rows.FieldByName(QStringLiteral("Page")).SetAsString(QStringLiteral("cover"));
  rows.FieldByName(QStringLiteral("Unit price")).SetAsInteger(12);
  rows.Post();
  TfrxDBDataset link(nullptr);
  link.UserName = QStringLiteral("frRows");
  link.SetDataSet(&rows);
  report_->AddEnabledDataSet(&link);
  TfrxBand& data = AddBand(TfrxBandKind::MasterData, 20, QStringLiteral("frRows"));
  // Read as an expression, Page would give the page number, 1, where the test expects the field's
  // value "cover". "Unit price" would be two words to an expression, so the binding has to reach
  // the field by its name as it stands.
  AddMemo(data, QString(), 0, 100).DataField = QStringLiteral("Page");
  AddMemo(data, QString(), 200, 100).DataField = QStringLiteral("Unit price");

  const std::vector<QStringList> pages = Prepared();
  ASSERT_EQ(pages.size(), 1U);
  EXPECT_EQ(pages[0], (QStringList{QStringLiteral("cover"), QStringLiteral("12")}));
}

TEST_F(FrxReportTest, ErrorsRaiseOrAreShownBySilentMode) {
  TfrxBand& data = AddBand(TfrxBandKind::MasterData, 20, QStringLiteral("frDS"));
  AddMemo(data, QStringLiteral("[frDS.NAME]"));
  // Prepared while nothing is wrong yet, so that the errors below can come only from Print.
  ASSERT_TRUE(report_->PrepareReport());
  // No printer of that name: an engine error.
  qputenv("TABULON_PRINTERS", "Office");
  report::QRPrinters().Refresh();
  report_->PrintOptions.Printer = QStringLiteral("Nowhere");
  QStringList shown;
  // Collects the messages instead of showing them. The lambda refers to the local list shown, so
  // the previous sink has to be put back before the test ends.
  const TfrxErrorSink previous = SetFrxErrorSink([&](const QString& message) { shown << message; });

  report_->EngineOptions.SilentMode = TfrxSilentMode::simReRaise;
  // In this mode the exception reaches the caller and the sink hears nothing.
  EXPECT_THROW((void)report_->Print(), vcl::Exception);
  EXPECT_TRUE(shown.isEmpty());

  report_->EngineOptions.SilentMode = TfrxSilentMode::simMessageBoxes;
  // Here the caller gets false, and the message, which names the missing printer, goes to the
  // sink.
  EXPECT_FALSE(report_->Print());
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains(QStringLiteral("Nowhere")));

  report_->EngineOptions.SilentMode = TfrxSilentMode::simSilent;
  EXPECT_FALSE(report_->Print());
  // Still 1, the message from the mode before: a silent run fails without adding another.
  EXPECT_EQ(shown.size(), 1);
  SetFrxErrorSink(previous);
  qunsetenv("TABULON_PRINTERS");
  report::QRPrinters().Refresh();
}

TEST_F(FrxReportTest, DataSetListsHoldEachOnceAndForgetDestroyedOnes) {
  // The lists keep plain pointers and do not own the datasets, so the test creates and deletes
  // this one itself.
  auto* other = new TfrxUserDataSet(nullptr);
  report_->AddDataSet(other);
  report_->AddDataSet(other);
  report_->AddEnabledDataSet(other);
  report_->AddEnabledDataSet(link_);
  // link_ comes first because SetUp added it. Adding a dataset a second time changes neither the
  // length nor the order.
  EXPECT_EQ(report_->DataSets(), (std::vector<TfrxDataSet*>{link_, other}));
  EXPECT_EQ(report_->EnabledDataSets(), (std::vector<TfrxDataSet*>{link_, other}));
  // Deleting the dataset must take it out of both lists, or the report would be left with pointers
  // to freed memory.
  delete other;
  EXPECT_EQ(report_->DataSets(), std::vector<TfrxDataSet*>{link_});
  EXPECT_EQ(report_->EnabledDataSets(), std::vector<TfrxDataSet*>{link_});
}

TEST_F(FrxReportTest, PicturesLinesShapesFramesAndBarcodesPrint) {
  TfrxBand& title = AddBand(TfrxBandKind::ReportTitle, 120);
  QImage picture(8, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(picture.save(&buffer, "PNG"));
  TfrxObject image;
  image.Kind = TfrxObjectKind::Picture;
  image.Bounds = QRectF(0, 0, 80, 40);
  // The object holds the bytes of an encoded image file, not raw pixels, which is why the test
  // image goes through a PNG buffer first.
  image.Picture = png;
  TfrxObject line;
  line.Kind = TfrxObjectKind::Line;
  line.Bounds = QRectF(100, 10, 200, 0);
  line.LineColor = 0x0000FF;
  TfrxObject shape;
  shape.Kind = TfrxObjectKind::Shape;
  shape.Shape = TfrxShapeKind::Ellipse;
  shape.Bounds = QRectF(320, 0, 60, 40);
  shape.FillColor = 0x00FF00;
  TfrxObject code;
  code.Kind = TfrxObjectKind::Barcode;
  code.BarcodeType = QStringLiteral("Code39");
  // A barcode's text is evaluated like a memo's: with Amount set to 12 the code and its caption
  // become AB12.
  code.Text = QStringLiteral("AB[Amount]");
  code.Bounds = QRectF(400, 0, 200, 60);
  report_->SetVariable(QStringLiteral("Amount"), QStringLiteral("12"));
  // Assigning replaces the band's whole list, so it has to come before AddMemo, which appends the
  // framed memo.
  title.Objects = {image, line, shape, code};
  TfrxObject& framed = AddMemo(title, QStringLiteral("Framed"), 0, 100);
  // AddMemo puts a memo at the top of the band; moving it to 80 keeps its height of 18, so it ends
  // at 98 within the band's 120 and clear of the objects above.
  framed.Bounds.moveTop(80);
  framed.Frame = {true, true, true, true, 0, 2};
  framed.FillColor = 0xFFFF00;

  ASSERT_TRUE(report_->PrepareReport());
  const report::TQRPage page = report_->PreparedPages()->Page(1);
  int images = 0;
  int lines = 0;
  int ellipses = 0;
  int bars = 0;
  QStringList texts;
  for (const report::TQRPageItem& item : page.Items()) {
    if (const auto* i = std::get_if<report::TQRImageItem>(&item)) images += i->Image.isNull() ? 0 : 1;
    if (std::holds_alternative<report::TQRLineItem>(item)) ++lines;
    if (const auto* s = std::get_if<report::TQRShapeItem>(&item)) {
      if (s->Kind == report::TQRShapeKind::Ellipse) ++ellipses;
      // The barcode is placed at x = 400, right of the other objects, so rectangles from there on
      // are counted as its bars. A rectangle that belongs to the framed memo lies further left and
      // is not counted.
      if (s->Kind == report::TQRShapeKind::Rectangle && s->Rect.left() >= 400) ++bars;
    }
    if (const auto* t = std::get_if<report::TQRTextRun>(&item)) texts << t->Text;
  }
  EXPECT_EQ(images, 1);
  EXPECT_GE(lines, 5);  // the line and the framed memo's four sides
  EXPECT_EQ(ellipses, 1);
  EXPECT_GT(bars, 10);
  EXPECT_TRUE(texts.contains(QStringLiteral("Framed")));
  // The texts are joined first, and the part is looked for anywhere in the result, so the caption
  // need not be a text run of its own.
  EXPECT_TRUE(texts.join(u' ').contains(QStringLiteral("AB12"))) << texts.join(u'|').toStdString();
}

// A line runs from its top left corner by its width and height, either of
// which may be negative.
TEST_F(FrxReportTest, LinesRunFromTheirCornerByTheirSignedSize) {
  // The direction as seen on the page, where y grows downwards: Falling goes down to the right and
  // Rising goes up to the right.
  enum class Course { Falling, Rising, Horizontal, Vertical };
  struct LineCase {
    const char* what;
    QRectF bounds;
    Course course;
  };
  // A line has no head or tail in print, so "down to the left" counts as Rising: from (100, 0) to
  // (0, 50) it covers the same points as a line drawn up to the right.
  const std::vector<LineCase> cases = {
      {"down to the right", QRectF(0, 0, 100, 50), Course::Falling},
      {"up to the right", QRectF(0, 50, 100, -50), Course::Rising},
      {"down to the left", QRectF(100, 0, -100, 50), Course::Rising},
      {"horizontal drawn leftwards", QRectF(100, 10, -100, 0), Course::Horizontal},
      {"vertical drawn upwards", QRectF(10, 60, 0, -60), Course::Vertical},
  };
  TfrxBand& title = AddBand(TfrxBandKind::ReportTitle, 80);
  for (const LineCase& c : cases) {
    TfrxObject line;
    line.Kind = TfrxObjectKind::Line;
    line.Bounds = c.bounds;
    // Replaces the line of the case before, so each prepared page holds one line item, as the size
    // check demands.
    title.Objects = {line};
    ASSERT_TRUE(report_->PrepareReport());
    const report::TQRPage page = report_->PreparedPages()->Page(1);
    std::vector<report::TQRLineItem> items;
    for (const report::TQRPageItem& item : page.Items()) {
      if (const auto* l = std::get_if<report::TQRLineItem>(&item)) items.push_back(*l);
    }
    ASSERT_EQ(items.size(), 1U) << c.what;
    const double dx = items[0].To.x() - items[0].From.x();
    const double dy = items[0].To.y() - items[0].From.y();
    // A difference under 0.5 counts as none, which leaves room for rounding. For diagonals the
    // sign of dx * dy decides: (0, 50) to (100, 0) gives 100 * -50, a negative product, so Rising.
    // Swapping From and To flips both signs and leaves the product's sign alone, so it does not
    // matter which end is stored first.
    const Course course = std::abs(dy) < 0.5 && std::abs(dx) > 1   ? Course::Horizontal
                          : std::abs(dx) < 0.5 && std::abs(dy) > 1 ? Course::Vertical
                          : dx * dy > 0                            ? Course::Falling
                                                                   : Course::Rising;
    EXPECT_EQ(course, c.course) << c.what << ": " << dx << ", " << dy;
  }
}

// A converted diagonal keeps its direction: the kernel's left diagonal
// runs down to the right, its right diagonal up to the right.
TEST(FrxConvertLineTest, DiagonalsKeepTheirDirection) {
  for (const auto& [type, falling] : {std::pair{report::TQRShapeType::qrsLeftDiagonal, true},
                                      std::pair{report::TQRShapeType::qrsRightDiagonal, false}}) {
    report::TQuickRep banded(nullptr);
    // banded owns the band and the shape given to it here, so they are freed with it and need no
    // delete.
    auto* band = new report::TQRBand(&banded);
    band->SetParent(&banded);
    band->SetBandType(report::TQRBandType::rbTitle);
    band->SetBounds(0, 0, 600, 80);
    auto* shape = new report::TQRShape(&banded);
    shape->SetParent(band);
    shape->SetShape(type);
    shape->SetBounds(10, 10, 100, 50);
    const TfrxReportModel model = ConvertBandedReport(banded);
    ASSERT_EQ(model.Pages.size(), 1U);
    ASSERT_EQ(model.Pages[0].Bands.size(), 1U);
    ASSERT_EQ(model.Pages[0].Bands[0].Objects.size(), 1U);
    const QRectF bounds = model.Pages[0].Bands[0].Objects[0].Bounds;
    // Only the sign is checked, since the conversion may scale the size. Width and height with the
    // same sign run down to the right; one negative and one positive run up to the right, as the
    // right diagonal must.
    EXPECT_EQ(bounds.width() * bounds.height() > 0, falling) << static_cast<int>(type);
  }
}

struct SplitCase {
  // One memo text and the parts it should split into; the flag is true for an expression, which is
  // given without its outer brackets.
  QString text;
  std::vector<std::pair<QString, bool>> parts;
};

// Brackets inside a quoted literal do not open or close an expression, so IF(a, '[', ']') stays in
// one piece. Nested brackets lose just the outer pair, so [[Name]] leaves [Name]. A bracket that
// is never closed is ordinary text.
TEST(FrxMemoTextTest, SplitsBracketedExpressionsAndNormalizesQuotedFields) {
  const std::vector<SplitCase> cases = {
      {QStringLiteral("plain"), {{QStringLiteral("plain"), false}}},
      {QStringLiteral("a [x] b"),
       {{QStringLiteral("a "), false}, {QStringLiteral("x"), true}, {QStringLiteral(" b"), false}}},
      {QStringLiteral("[IF(a, '[', ']')]!"), {{QStringLiteral("IF(a, '[', ']')"), true}, {QStringLiteral("!"), false}}},
      {QStringLiteral("[[Name]]"), {{QStringLiteral("[Name]"), true}}},
      {QStringLiteral("open [ only"), {{QStringLiteral("open [ only"), false}}},
  };
  for (const SplitCase& c : cases) {
    std::vector<std::pair<QString, bool>> got;
    for (const TfrxTextPart& part : SplitMemoText(c.text)) got.emplace_back(part.text, part.is_expression);
    EXPECT_EQ(got, c.parts) << c.text.toStdString();
  }
  // A dataset name followed by a quoted field becomes one bracketed name, which lets the field
  // hold spaces, and a doubled quote within it becomes a single one: frDS."a""b" gives [frDS.a"b].
  // A text that itself begins with a quote is a literal and stays untouched, even where it holds
  // something that looks like a field.
  const std::vector<std::pair<QString, QString>> normalized = {
      {QStringLiteral("frDS.\"Name\""), QStringLiteral("[frDS.Name]")},
      {QStringLiteral("frDS.\"Full name\" + 'x'"), QStringLiteral("[frDS.Full name] + 'x'")},
      {QStringLiteral("frDS.\"a\"\"b\""), QStringLiteral("[frDS.a\"b]")},
      {QStringLiteral("\"frDS.\"\"x\"\"\""), QStringLiteral("\"frDS.\"\"x\"\"\"")},
      {QStringLiteral("frDS.QTY * 2"), QStringLiteral("frDS.QTY * 2")},
  };
  for (const auto& [in, out] : normalized) EXPECT_EQ(NormalizeExpression(in), out) << in.toStdString();
}

}  // namespace
}  // namespace tabulon::frx
