// The report run on a 7-row dataset, checked on the prepared pages' display
// lists: groups with their totals, page headers and footers under both
// options, two columns, stretching text, bands aligned to the bottom, a new
// page per record, empty datasets, disabled elements, system data, the
// composite report, and page 1 offered while the run goes on.
#include "tests/platform/report/report_layout_fixture.h"

#include <QPainter>

namespace tabulon::report {
namespace {

// Builds small reports band by band, runs them and compares the text runs, positions and page
// counts with figures worked out by hand. A test adds its bands, hangs elements on them, links
// bands that belong together and then has the fixture run the report. The expected figures lean on
// the seven rows in their fixed order: group A holds three with quantities adding up to 6, B two
// with 9 and C two with 13. Bands and options stay on the report between runs, so a test that
// loops over cases changes only the setting it is about.
TEST_F(ReportLayoutTest, GroupsPrintHeadersDetailsAndFootersWithTheirTotals) {
  TQRGroup* group = AddGroup(QStringLiteral("GRP"), 20);
  AddField(group, QStringLiteral("GRP"));
  TQRCustomBand* footer = AddBand(TQRBandType::rbGroupFooter, 20);
  // The link makes this band the group's closing one. It is set before the run, because the layout
  // takes the bands as it finds them.
  group->SetFooterBand(footer);
  AddField(footer, QStringLiteral("GRP"));
  // The last argument makes a total start again once its footer has printed. Without it B's footer
  // would show the running 15 and 5 in place of 9 and 2.
  AddExpr(footer, QStringLiteral("SUM(QTY)"), 150, true);
  AddExpr(footer, QStringLiteral("COUNT"), 300, true);
  TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 20);
  AddField(detail, QStringLiteral("NAME"));
  TQRCustomBand* summary = AddBand(TQRBandType::rbSummary, 20);
  // The summary's totals are added without the reset, so they run over the whole dataset: 6 + 9 +
  // 13 = 28, and 3 + 2 + 2 = 7 records.
  AddExpr(summary, QStringLiteral("SUM(QTY)"));
  AddExpr(summary, QStringLiteral("COUNT"), 200);

  const std::vector<TQRPage> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  // The footer's data text shows its own group (the group's last record),
  // and the totals start again after each footer.
  const QStringList expected = {"A",      "Apple",   "Apricot",   "Avocado", "A", "6",  "3",
                                "B",      "Banana",  "Blueberry", "B",       "9", "2",  "C",
                                "Cherry", "Coconut", "C",         "13",      "2", "28", "7"};
  // The list is compared whole, so order counts as much as content. Within a band the texts come
  // in the order their elements were added, which puts the sum before the count.
  EXPECT_EQ(Texts(pages[0]), expected);
  // Bands follow each other down the page.
  EXPECT_DOUBLE_EQ(RectOf(pages[0], "Apple").top(), AreaTop() + 20);
  // Thirteen bands of 20 pixels precede the summary.
  EXPECT_DOUBLE_EQ(RectOf(pages[0], "28").top(), AreaTop() + 20 * 13);
  // The group totals stand beside their footer's group name in the PDF.
  ASSERT_EQ(pdf_pages_.size(), 1);
  // Each pattern is anchored at both ends of a line, so a total that slipped to the next line, or
  // a stray text beside it, fails the match.
  for (const char* total : {"^ *A +6 +3 *$", "^ *B +9 +2 *$", "^ *C +13 +2 *$", "^ *28 +7 *$"}) {
    const QRegularExpression line(QString::fromLatin1(total), QRegularExpression::MultilineOption);
    EXPECT_TRUE(pdf_pages_[0].contains(line)) << total;
  }

  // Page 1 as a picture, for a person to look at.
  QImage shot(pages[0].Size().toSize(), QImage::Format_RGB32);
  // A new QImage holds undefined pixels. Without the white fill the count of dark pixels below
  // would mean nothing.
  shot.fill(Qt::white);
  {
    // The inner scope ends the painter before the pixels are read and the picture is saved.
    QPainter painter(&shot);
    pages[0].Replay(painter, 1.0);
  }
  // The run of "Apple" has ink on the picture.
  const QRect apple = RectOf(pages[0], "Apple").toAlignedRect();
  int ink = 0;
  for (int y = apple.top(); y <= apple.bottom(); ++y) {
    // QRect's right() and bottom() are the last pixel inside the rectangle, hence the <= in both
    // loops. A pixel counts as ink when it is nearer to black than to white.
    for (int x = apple.left(); x <= apple.right(); ++x) ink += shot.pixelColor(x, y).lightness() < 128 ? 1 : 0;
  }
  EXPECT_GT(ink, 0);
  // QImage::save does not create missing folders, so the path is made first.
  QDir().mkpath(QStringLiteral(TABULON_SCREENSHOT_DIR));
  EXPECT_TRUE(shot.save(QStringLiteral(TABULON_SCREENSHOT_DIR "/report_page1.png")));
}

TEST_F(ReportLayoutTest, EveryPaperSizePrintsInBothOrientations) {
  TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 20);
  AddField(detail, QStringLiteral("NAME"));
  // The same report is laid out again for each size, which also shows that a changed page setup
  // takes effect on the next run and nothing is kept from the last one.
  for (int size = 0; size < kPaperSizeCount; ++size) {
    const auto paper = static_cast<TQRPaperSize>(size);
    if (paper == TQRPaperSize::Custom) continue;
    for (const auto orientation : {TPrinterOrientation::poPortrait, TPrinterOrientation::poLandscape}) {
      SCOPED_TRACE(PaperSizeName(paper).toStdString() +
                   (orientation == TPrinterOrientation::poPortrait ? " portrait" : " landscape"));
      report_->Page().SetPaperSize(paper);
      report_->Page().SetOrientation(orientation);
      QSizeF mm = PaperSizeMM(paper);
      // The expected size swaps its sides for landscape: A4's 210 by 297 mm becomes 297 by 210.
      if (orientation == TPrinterOrientation::poLandscape) mm.transpose();
      // PagesOf checks the PDF's page sizes against these.
      const std::vector<TQRPage> pages = Pages();
      ASSERT_FALSE(pages.empty());
      EXPECT_NEAR(pages[0].Size().width(), MMToPixels(mm.width()), 1e-6);
      EXPECT_NEAR(pages[0].Size().height(), MMToPixels(mm.height()), 1e-6);
    }
  }
}

TEST_F(ReportLayoutTest, PageHeaderAndFooterFollowTheirOptions) {
  TQRCustomBand* header = AddBand(TQRBandType::rbPageHeader, 30);
  AddLabel(header, QStringLiteral("HEADER"));
  TQRCustomBand* footer = AddBand(TQRBandType::rbPageFooter, 30);
  AddSysData(footer, TQRSysDataType::qrsPageNumber, QStringLiteral("page "));
  TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 400);
  AddField(detail, QStringLiteral("NAME"));
  TQRCustomBand* overlay = AddBand(TQRBandType::rbOverlay, 20);
  // The overlay gets a top of its own because it takes no part in the flow of bands down the page.
  overlay->SetTop(500);
  AddLabel(overlay, QStringLiteral("DRAFT"));

  const struct {
    bool first_page_header;
    bool last_page_footer;
  } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "first header " << c.first_page_header << ", last footer "
                                      << c.last_page_footer);
    report_->Options().FirstPageHeader = c.first_page_header;
    report_->Options().LastPageFooter = c.last_page_footer;
    const std::vector<TQRPage> pages = Pages();
    // Two 400-pixel details fit between header and footer on A4.
    ASSERT_EQ(pages.size(), 4u);
    // The option concerns page 1 alone, so the next line expects the header on page 2 whatever the
    // case.
    EXPECT_EQ(Texts(pages[0]).contains("HEADER"), c.first_page_header);
    EXPECT_TRUE(Texts(pages[1]).contains("HEADER"));
    EXPECT_TRUE(Texts(pages[0]).contains("page 1"));
    EXPECT_TRUE(Texts(pages[2]).contains("page 3"));
    // Page 4 is the last page and the only one whose footer the option can take away. Pages 1 and
    // 3 keep theirs in every case.
    EXPECT_EQ(Texts(pages[3]).contains("page 4"), c.last_page_footer);
    // The header sits at the top of the page area, the footer at its bottom.
    EXPECT_DOUBLE_EQ(RectOf(pages[1], "HEADER").top(), AreaTop());
    EXPECT_DOUBLE_EQ(RectOf(pages[1], "page 2").top(), AreaBottom() - 30);
    // Avocado is the third record and so the first on page 2, right under the 30-pixel header.
    EXPECT_DOUBLE_EQ(RectOf(pages[1], "Avocado").top(), AreaTop() + 30);
    // The overlay lies over every page at its own place, after the bands.
    for (const TQRPage& page : pages) {
      // The display list is replayed in order, so being last in it means being drawn over the
      // other texts.
      EXPECT_EQ(Texts(page).last(), "DRAFT");
      // The overlay's top counts from the edge of the paper, not from the page area, so no
      // AreaTop() is added.
      EXPECT_DOUBLE_EQ(RectOf(page, "DRAFT").top(), 500);
    }
  }
}

TEST_F(ReportLayoutTest, TwoColumnsFlowDetailsWithAColumnHeaderInEach) {
  report_->Page().SetColumns(2);
  report_->Page().SetColumnSpace(10);  // millimetres
  TQRCustomBand* title = AddBand(TQRBandType::rbTitle, 40);
  AddLabel(title, QStringLiteral("TITLE"));
  TQRCustomBand* column_header = AddBand(TQRBandType::rbColumnHeader, 20);
  AddLabel(column_header, QStringLiteral("COL"));
  TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 200);
  AddField(detail, QStringLiteral("NAME"));

  const std::vector<TQRPage> pages = Pages();
  const double area_left = MMToPixels(10);
  // The printable width is 210 - 20 = 190 mm. Taking off the 10 mm gap and halving leaves 90 mm a
  // column.
  const double column = (MMToPixels(210 - 20) - MMToPixels(10)) / 2;
  // Below the title four details of 200 fit in a column of A4 (1047 high).
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<TextAt> runs = Runs(pages[0]);
  int headers = 0;
  for (const TextAt& run : runs) headers += run.text == "COL" ? 1 : 0;
  // The column header prints once in each column, while the title prints once above both.
  EXPECT_EQ(headers, 2);
  // Title and column header take 40 + 20 = 60 pixels. Banana, the fourth record, starts at 60 + 3
  // * 200 = 660. A fifth detail would end at 1060, past the area's 1047, so Blueberry opens the
  // second column at 60 again, and Coconut, the third there, stands at 460.
  const struct {
    const char* name;
    double left;
    double top;
  } cases[] = {
      {"Apple", area_left, AreaTop() + 60},
      {"Banana", area_left, AreaTop() + 660},
      {"Blueberry", area_left + column + MMToPixels(10), AreaTop() + 60},
      {"Coconut", area_left + column + MMToPixels(10), AreaTop() + 460},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QRectF rect = RectOf(pages[0], c.name);
    EXPECT_NEAR(rect.left(), c.left, 1e-6);
    EXPECT_NEAR(rect.top(), c.top, 1e-6);
  }
  EXPECT_NEAR(RectOf(pages[0], "TITLE").left(), area_left, 1e-6);
  // The PDF shows the columns side by side: Apple and Blueberry on a line.
  ASSERT_EQ(pdf_pages_.size(), 1);
  // Text on one line proves that the second column starts level with the first, below the title,
  // and not at the top of the page.
  const QRegularExpression side_by_side(QStringLiteral("^ *Apple +Blueberry *$"), QRegularExpression::MultilineOption);
  EXPECT_TRUE(pdf_pages_[0].contains(side_by_side)) << pdf_pages_[0].toStdString();
}

TEST_F(ReportLayoutTest, StretchingTextPushesTheNextBandAndSpansShapesToTheBandsBottom) {
  // Only the first record gets the long note, so one stretched band can be compared with
  // unstretched ones in the same run.
  data_.First();
  data_.Edit();
  data_.FieldByName(QStringLiteral("NOTE")).SetAsString(QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix"));
  data_.Post();
  TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 20);
  AddField(detail, QStringLiteral("NAME"));
  auto* note = AddExpr(detail, QStringLiteral("NOTE"), 200);
  // The field may grow in height only, with its text wrapped at the width it has. The band has to
  // follow it.
  note->SetAutoStretch(true);
  note->SetWordWrap(true);
  // The rectangle starts 2 pixels down and is set 10 high. The checks below show that the set
  // height gives way to the distance from its top to the band's bottom.
  auto* line = AddElement<TQRShapeAH>(detail, 400, 2, 10, 10);
  line->SetShape(TQRShapeType::qrsRectangle);

  const std::vector<TQRPage> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  const QRectF first = RectOf(pages[0], "Apple");
  const QRectF second = RectOf(pages[0], "Apricot");
  const QRectF third = RectOf(pages[0], "Avocado");
  const double grown = second.top() - first.top();
  // Six lines need far more than the band's 20 pixels; later records keep it.
  EXPECT_GT(grown, 60);
  // The stretch belongs to one printed band. If the grown height stayed on the band, Avocado would
  // stand as far below Apricot as Apricot does below Apple.
  EXPECT_DOUBLE_EQ(third.top() - second.top(), 20);
  std::vector<double> shape_heights;
  for (const TQRPageItem& item : pages[0].Items()) {
    const auto* shape = std::get_if<TQRShapeItem>(&item);
    // The left edge picks out the rectangle: the area's left margin plus the 400 pixels given to
    // the element.
    if (shape != nullptr && shape->Rect.left() == MMToPixels(10) + 400) shape_heights.push_back(shape->Rect.height());
  }
  ASSERT_EQ(shape_heights.size(), 7u);
  // The shape ends where the band ends: the stretched height less its top of 2, and 20 - 2 = 18
  // for a record that did not stretch.
  EXPECT_DOUBLE_EQ(shape_heights[0], grown - 2);
  EXPECT_DOUBLE_EQ(shape_heights[1], 18);
}

TEST_F(ReportLayoutTest, ABandAlignedToBottomSitsAboveThePageFooter) {
  TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 20);
  AddField(detail, QStringLiteral("NAME"));
  TQRCustomBand* summary = AddBand(TQRBandType::rbSummary, 50);
  summary->SetAlignToBottom(true);
  AddLabel(summary, QStringLiteral("SIGNATURE"));
  TQRCustomBand* footer = AddBand(TQRBandType::rbPageFooter, 30);
  AddLabel(footer, QStringLiteral("FOOT"));

  const std::vector<TQRPage> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  // Seven details use only 140 pixels, so the summary would otherwise follow close below them. It
  // must end where the 30-pixel footer begins, which puts its top 30 + 50 pixels above the area's
  // bottom.
  EXPECT_DOUBLE_EQ(RectOf(pages[0], "SIGNATURE").top(), AreaBottom() - 30 - 50);
  EXPECT_DOUBLE_EQ(RectOf(pages[0], "FOOT").top(), AreaBottom() - 30);
}

TEST_F(ReportLayoutTest, ForceNewPageGivesEachRecordItsOwnPage) {
  TQRCustomBand* title = AddBand(TQRBandType::rbTitle, 20);
  AddLabel(title, QStringLiteral("TITLE"));
  TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 20);
  detail->SetForceNewPage(true);
  AddField(detail, QStringLiteral("NAME"));

  const std::vector<TQRPage> pages = Pages();
  ASSERT_EQ(pages.size(), 7u);
  // The title does not make page 1 a page of its own.
  EXPECT_EQ(Texts(pages[0]), (QStringList{"TITLE", "Apple"}));
  for (size_t i = 1; i < pages.size(); ++i) {
    EXPECT_EQ(Texts(pages[i]), QStringList{QString::fromUtf8(kRows[i].name)});
    // The title belongs to the first page only, so later records start at the very top of the
    // area.
    EXPECT_DOUBLE_EQ(RectOf(pages[i], QString::fromUtf8(kRows[i].name)).top(), AreaTop());
  }
}

TEST_F(ReportLayoutTest, AnEmptyDatasetPrintsOnlyWithPrintIfEmpty) {
  TQRCustomBand* title = AddBand(TQRBandType::rbTitle, 20);
  AddLabel(title, QStringLiteral("TITLE"));
  TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 20);
  AddField(detail, QStringLiteral("NAME"));
  TQRCustomBand* summary = AddBand(TQRBandType::rbSummary, 20);
  AddExpr(summary, QStringLiteral("COUNT"));
  while (!data_.IsEmpty()) data_.Delete();

  const struct {
    bool print_if_empty;
    std::vector<QStringList> pages;
  } cases[] = {{true, {{"TITLE", "0"}}}, {false, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.print_if_empty);
    // The flag is the only difference between the two runs. The dataset stays open and empty for
    // both.
    report_->SetPrintIfEmpty(c.print_if_empty);
    const std::vector<TQRPage> pages = Pages();
    ASSERT_EQ(pages.size(), c.pages.size());
    // With the flag on, title and summary print and the detail does not. COUNT has seen no record
    // and shows 0.
    for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(Texts(pages[i]), c.pages[i]);
    // A run that yields no pages must still end as finished, or whoever waits on the status would
    // wait for good.
    EXPECT_EQ(report_->QRPrinter()->Status(), TQRPrinterStatus::mpFinished);
  }
}

TEST_F(ReportLayoutTest, DisabledElementsAndBandsPrintNothing) {
  TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 20);
  AddField(detail, QStringLiteral("NAME"));
  AddLabel(detail, QStringLiteral("HIDDEN"), 200)->SetEnabled(false);
  TQRCustomBand* summary = AddBand(TQRBandType::rbSummary, 20);
  AddLabel(summary, QStringLiteral("SUMMARY"));
  // Disabling the band itself has to silence the label on it, although that label is still
  // enabled.
  summary->SetEnabled(false);

  const std::vector<TQRPage> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  // Seven texts are the seven names, one a record, with nothing added by the hidden label.
  EXPECT_EQ(Texts(pages[0]).size(), 7);
  EXPECT_FALSE(pages[0].Contains(QStringLiteral("HIDDEN"), true));
  EXPECT_FALSE(pages[0].Contains(QStringLiteral("SUMMARY"), true));
}

TEST_F(ReportLayoutTest, SystemDataShowsPageDetailNumberAndCount) {
  report_->SetReportTitle(QStringLiteral("Fruit"));
  TQRCustomBand* header = AddBand(TQRBandType::rbPageHeader, 20);
  AddSysData(header, TQRSysDataType::qrsReportTitle, QStringLiteral("Report: "));
  AddSysData(header, TQRSysDataType::qrsDetailCount, QStringLiteral("of "), 200);
  TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 300);
  AddSysData(detail, TQRSysDataType::qrsDetailNo, QStringLiteral("#"));
  AddSysData(detail, TQRSysDataType::qrsPageNumber, QStringLiteral("p"), 200);

  const std::vector<TQRPage> pages = Pages();
  // Under the 20-pixel header 1027 pixels remain, enough for three details of 300. Seven records
  // therefore fall into pages of three, three and one.
  ASSERT_EQ(pages.size(), 3u);
  // The count reads 7 in page 1's header, before any detail has printed, so it cannot come from a
  // counter that grows with the run.
  EXPECT_EQ(Texts(pages[0]), (QStringList{"Report: Fruit", "of 7", "#1", "p1", "#2", "p1", "#3", "p1"}));
  EXPECT_EQ(Texts(pages[2]), (QStringList{"Report: Fruit", "of 7", "#7", "p3"}));
}

TEST_F(ReportLayoutTest, ACompositeRunsItsMembersOneAfterAnother) {
  TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 400);
  AddField(detail, QStringLiteral("NAME"));
  TQRCustomBand* footer = AddBand(TQRBandType::rbPageFooter, 20);
  AddSysData(footer, TQRSysDataType::qrsPageNumber, QStringLiteral("page "));
  // The member asks for five copies so that the check on the composite's two, further down, can
  // tell whose settings reached the printer.
  report_->PrinterSettings().Copies = 5;

  // Two records a page: four pages alone.
  const int alone = static_cast<int>(Pages().size());
  ASSERT_EQ(alone, 4);
  TQRCompositeReport composite(nullptr);
  composite.PrinterSettings().Copies = 2;
  composite.OnAddReports = [this](TQRCompositeReport& c) {
    for (int i = 0; i < 3; ++i) c.Reports().push_back(report_.get());
  };
  composite.Prepare();
  TQRPrinter* printer = composite.QRPrinter();
  // Three members of four pages make twelve. A member that went on printing on the previous one's
  // half-filled last page would give fewer.
  ASSERT_EQ(printer->PageCount(), 3 * alone);
  EXPECT_EQ(PagesOf(*printer).size(), static_cast<size_t>(3 * alone));
  EXPECT_EQ(printer->Status(), TQRPrinterStatus::mpFinished);
  EXPECT_EQ(printer->PrinterSettings().Copies, 2);
  for (int page = 1; page <= printer->PageCount(); ++page) {
    SCOPED_TRACE(page);
    const TQRPage p = printer->Page(page);
    // Page numbers run on through the members: the second member's first page says 5, not 1.
    EXPECT_TRUE(p.Contains(QStringLiteral("page %1").arg(page), true));
    // Every member starts on a page of its own with its first record.
    if (page % alone == 1) {
      EXPECT_EQ(Texts(p).first(), "Apple");
    }
  }

  // A member that goes is dropped from the list.
  composite.Reports().push_back(report_.get());
  // The composite asks to be told when the report goes. The reset below then has to clear each
  // entry that points to it, however often it is listed.
  report_->FreeNotification(&composite);
  report_.reset();
  EXPECT_TRUE(composite.Reports().empty());
}

TEST_F(ReportLayoutTest, PageOneIsOfferedWhileTheRunGoesOn) {
  TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 20);
  detail->SetForceNewPage(true);
  AddField(detail, QStringLiteral("NAME"));
  TQRPrinter* printer = report_->QRPrinter();
  std::vector<std::pair<int, TQRPrinterStatus>> seen;
  QObject::connect(printer, &TQRPrinter::PageAvailable,
                   [&seen, printer](int page) { seen.emplace_back(page, printer->Status()); });
  std::vector<int> progress;
  QObject::connect(printer, &TQRPrinter::ProgressUpdate, [&progress](int percent) { progress.push_back(percent); });
  report_->Prepare();
  ASSERT_EQ(seen.size(), 7u);
  // The printer is still busy when page 1 is announced, so a preview can show it before the other
  // six pages exist.
  EXPECT_EQ(seen[0], std::make_pair(1, TQRPrinterStatus::mpBusy));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100);

  // A run cancelled from a page signal stops after that page.
  QObject::connect(printer, &TQRPrinter::PageAvailable, [printer](int page) {
    if (page == 2) printer->Cancel();
  });
  // The first connection is still in place and goes on recording, so the list is emptied before
  // the second run.
  seen.clear();
  report_->Prepare();
  // Page 2 stays, since it was complete when the handler cancelled. The other five of the seven
  // are not made.
  EXPECT_EQ(printer->PageCount(), 2);
}

TEST_F(ReportLayoutTest, SubDetailsPrintTheirRecordsAfterEachMasterRecord) {
  db::TClientDataSet parts;
  parts.FieldDefs().Add(QStringLiteral("PART"), db::TFieldType::ftString, 10);
  parts.CreateDataSet();
  parts.SetLogChanges(false);
  for (const char* part : {"stem", "leaf"}) {
    parts.Append();
    parts.FieldByName(QStringLiteral("PART")).SetAsString(QString::fromLatin1(part));
    parts.Post();
  }
  TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 20);
  AddField(detail, QStringLiteral("NAME"));
  // Only the first two master bands print. The check for seven "stem" texts shows that sub-details
  // run for a master record even when its own band is refused.
  detail->BeforePrint = [this](TQRCustomBand&, bool& print) { print = data_.RecNo() <= 2; };
  auto* sub = new TQRSubDetail(report_.get());
  sub->SetParent(report_.get());
  sub->SetBounds(0, 0, 600, 20);
  sub->SetDataSet(&parts);
  auto* part = AddElement<TQRDBText>(sub, 20, 0);
  // The field gets its dataset by itself, because its values come from the parts and not from the
  // report's own records.
  part->SetDataSet(&parts);
  part->SetDataField(QStringLiteral("PART"));
  TQRCustomBand* header = AddBand(TQRBandType::rbGroupHeader, 20);
  AddLabel(header, QStringLiteral("parts:"));
  sub->SetHeaderBand(header);
  // A sub-detail with no records prints nothing, not even its header.
  db::TClientDataSet none;
  none.FieldDefs().Add(QStringLiteral("X"), db::TFieldType::ftString, 10);
  none.CreateDataSet();
  auto* empty = new TQRSubDetail(report_.get());
  empty->SetParent(report_.get());
  empty->SetDataSet(&none);
  TQRCustomBand* empty_header = AddBand(TQRBandType::rbGroupHeader, 20);
  AddLabel(empty_header, QStringLiteral("NEVER"));
  empty->SetHeaderBand(empty_header);

  const std::vector<TQRPage> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  const QStringList texts = Texts(pages[0]);
  ASSERT_GE(texts.size(), 8);
  // The sub-detail starts over for each master record, so the parts and their header come again
  // after Apricot.
  EXPECT_EQ(texts.mid(0, 8), (QStringList{"Apple", "parts:", "stem", "leaf", "Apricot", "parts:", "stem", "leaf"}));
  EXPECT_EQ(texts.count("stem"), 7);
  EXPECT_FALSE(texts.contains("NEVER"));
  // The first "leaf" lies below three bands of 20: Apple, the header and "stem".
  EXPECT_DOUBLE_EQ(RectOf(pages[0], "leaf").top(), AreaTop() + 60);
}

TEST_F(ReportLayoutTest, GroupsOfASubDetailFollowItsRecords) {
  db::TClientDataSet parts;
  parts.FieldDefs().Add(QStringLiteral("KIND"), db::TFieldType::ftString, 10);
  parts.FieldDefs().Add(QStringLiteral("PART"), db::TFieldType::ftString, 10);
  parts.CreateDataSet();
  parts.SetLogChanges(false);
  // Rows of one kind stand next to each other, so that a group that breaks when the value changes
  // opens once for "green" and once for "hard".
  for (const auto& [kind, part] : {std::pair{"green", "leaf"}, {"green", "stem"}, {"hard", "seed"}}) {
    parts.Append();
    parts.FieldByName(QStringLiteral("KIND")).SetAsString(QString::fromLatin1(kind));
    parts.FieldByName(QStringLiteral("PART")).SetAsString(QString::fromLatin1(part));
    parts.Post();
  }
  TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 20);
  AddField(detail, QStringLiteral("NAME"));
  auto* sub = new TQRSubDetail(report_.get());
  sub->SetParent(report_.get());
  sub->SetBounds(0, 0, 600, 20);
  sub->SetDataSet(&parts);
  AddExpr(sub, QStringLiteral("PART"), 20);
  TQRGroup* kind = AddGroup(QStringLiteral("KIND"), 20);
  // The master makes the group watch the sub-detail's records. Its KIND field is in the parts, not
  // in the report's main dataset.
  kind->SetMaster(sub);
  AddExpr(kind, QStringLiteral("KIND"));
  TQRCustomBand* kind_footer = AddBand(TQRBandType::rbGroupFooter, 20);
  kind->SetFooterBand(kind_footer);
  // The footer prints once the change of kind is known, yet has to show the kind that ended: "end
  // green" comes before "hard".
  AddExpr(kind_footer, QStringLiteral("'end ' + KIND"));
  // Only the first master record prints its parts.
  sub->BeforePrint = [this](TQRCustomBand&, bool& print) { print = data_.RecNo() == 1; };
  // Group header and footer carry the same hook. Without it their texts would turn up between
  // Apricot and Avocado in the list below.
  kind->BeforePrint = sub->BeforePrint;
  kind_footer->BeforePrint = sub->BeforePrint;

  const std::vector<TQRPage> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  const QStringList texts = Texts(pages[0]);
  ASSERT_GE(texts.size(), 10);
  EXPECT_EQ(texts.mid(0, 10), (QStringList{"Apple", "green", "leaf", "stem", "end green", "hard", "seed", "end hard",
                                           "Apricot", "Avocado"}));
}

TEST_F(ReportLayoutTest, PrintSendsThePagesToThePrinterOfItsIndex) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  qputenv("TABULON_PRINTERS", "First;Second");
  qputenv("TABULON_PRINT_TO_PDF", folder.path().toUtf8());
  // The printer list is read again once both variables are set. A list built earlier would not
  // know the two names.
  QRPrinters().Refresh();
  TQRGroup* group = AddGroup(QStringLiteral("GRP"), 20);
  // Each group opens a page of its own, so the three groups give the three pages that the job log
  // is checked for.
  group->SetForceNewPage(true);
  AddField(group, QStringLiteral("GRP"));
  TQRCustomBand* footer = AddBand(TQRBandType::rbGroupFooter, 20);
  group->SetFooterBand(footer);
  AddLabel(footer, QStringLiteral("Total:"));
  AddExpr(footer, QStringLiteral("SUM(QTY)"), 150, true);
  TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 20);
  AddField(detail, QStringLiteral("NAME"));
  // The index counts from 0, so 1 is "Second". The log line shows that the job did not go to the
  // first printer.
  report_->PrinterSettings().PrinterIndex = 1;
  int after_print = 0;
  report_->AfterPrint = [&after_print](TQuickRep&) { ++after_print; };

  report_->Print();
  // The environment is shared by the whole process. It is put back before the first ASSERT, which
  // would leave the test early and let later tests see these printers.
  qunsetenv("TABULON_PRINTERS");
  qunsetenv("TABULON_PRINT_TO_PDF");
  QRPrinters().Refresh();

  EXPECT_EQ(after_print, 1);
  const QStringList pdfs = QDir(folder.path()).entryList({QStringLiteral("*.pdf")});
  ASSERT_EQ(pdfs.size(), 1);
  QFile log(folder.filePath(QStringLiteral("jobs.log")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString line = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(line.startsWith(QStringLiteral("printer=Second\t"))) << line.toStdString();
  EXPECT_TRUE(line.contains(QStringLiteral("\tpages=3\t"))) << line.toStdString();
  const auto text = testing::RunProgram(QStringLiteral("pdftotext"),
                                        {QStringLiteral("-layout"), folder.filePath(pdfs[0]), QStringLiteral("-")});
  ASSERT_EQ(text.exit_code, 0);
  // One group a page, each with its total.
  const QList<QByteArray> pages = text.out.split('\f');
  ASSERT_GE(pages.size(), 3);
  const struct {
    const char* names[3];
    const char* total;
  } cases[] = {{{"Apple", "Apricot", "Avocado"}, "6"},
               {{"Banana", "Blueberry", nullptr}, "9"},
               {{"Cherry", "Coconut", nullptr}, "13"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const QString page = QString::fromUtf8(pages[i]);
    for (const char* name : cases[i].names) {
      if (name != nullptr) {
        EXPECT_TRUE(page.contains(QString::fromUtf8(name))) << page.toStdString();
      }
    }
    // The word boundary keeps a total of 6 from matching the start of a longer number such as 60.
    const QRegularExpression total(QStringLiteral("Total:\\s+%1\\b").arg(QString::fromLatin1(cases[i].total)));
    EXPECT_TRUE(page.contains(total)) << page.toStdString();
  }
}

TEST_F(ReportLayoutTest, BeforePrintMayRefuseTheRunOrSkipABand) {
  TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 20);
  AddField(detail, QStringLiteral("NAME"));
  // Refusing the band skips its printing and not the run: the three records of group A leave no
  // text and the other four follow as usual.
  detail->BeforePrint = [this](TQRCustomBand&, bool& print) {
    print = data_.FieldByName(QStringLiteral("GRP")).AsString() != QStringLiteral("A");
  };
  std::vector<TQRPage> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(Texts(pages[0]), (QStringList{"Banana", "Blueberry", "Cherry", "Coconut"}));

  report_->BeforePrint = [](TQuickRep&, bool& print) { print = false; };
  TQRPrinter printer;
  // A refusal by the report itself is told by the return value, and the printer is left without a
  // page.
  EXPECT_FALSE(RunReportLayout(*report_, printer, TQRLayoutOptions{false, nullptr}));
  EXPECT_EQ(printer.PageCount(), 0);
}

}  // namespace
}  // namespace tabulon::report
