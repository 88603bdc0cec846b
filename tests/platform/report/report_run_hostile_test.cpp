// The report run on hostile reports and under code that interferes with it:
// sizes out of all measure, child bands chained in a loop, elements freed,
// datasets closed or freed while the pages are shown, and handlers that
// throw. The run must end, never read what went, and leave no document
// open.
#include <QCoreApplication>

#include <memory>
#include <stdexcept>

#include "platform/vcl/exception_handler.h"
#include "tests/platform/report/report_layout_fixture.h"

namespace tabulon::report {
namespace {

// Runs reports whose settings or handlers work against the layout, and checks that each run still
// ends with the right pages and a finished printer. The class adds nothing to the layout fixture,
// so the same helpers build the bands and the tests merely run under a name of their own.
// Interference comes in through the hooks a program has: BeforePrint on a band, the printer's page
// signal, and a preview that turns the event loop. Page counts tell where a run stopped, and the
// status tells whether its document was closed.
class ReportRunHostileTest : public ReportLayoutTest {};

TEST_F(ReportRunHostileTest, HostileSizesEndWithoutHanging) {
  const struct {
    const char* what;
    int band_height;
    int element_width;
    int zoom;
    int columns;
    double margin;
    size_t pages;
  } cases[] = {
      {"negative band height", -50, 120, 100, 1, 10, 1},
      {"element a billion wide", 20, 1000000000, 100, 1, 10, 1},
      {"zoom 0", 20, 120, 0, 1, 10, 1},
      {"band taller than the page", 5000, 120, 100, 1, 10, 7},
      {"million columns", 20, 120, 100, 1000000, 10, 1},
      {"margins past the paper", 20, 120, 100, 1, 400, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh report for each case keeps one case's zoom, columns and margins out of the next.
    report_ = std::make_unique<TQuickRep>(nullptr);
    report_->SetDataSet(&data_);
    report_->SetZoom(c.zoom);
    report_->Page().SetColumns(c.columns);
    report_->Page().SetTopMargin(c.margin);
    report_->Page().SetLeftMargin(c.margin);
    TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, c.band_height);
    auto* name = AddField(detail, QStringLiteral("NAME"));
    // Automatic sizing goes off before the bounds are set, so that the width under test is not
    // replaced by one fitted to the text.
    name->SetAutoSize(false);
    name->SetBounds(0, 0, c.element_width, 17);
    const std::vector<TQRPage> pages = Pages();
    // A band of 5000 pixels fits no page, and margins of 400 mm leave no room on the paper. Both
    // still have to place one record a page, seven in all, rather than open new pages for ever in
    // search of space.
    EXPECT_EQ(pages.size(), c.pages);
    int names = 0;
    for (const TQRPage& page : pages) names += static_cast<int>(Runs(page).size());
    // No size may cost a record: each of the seven names has to appear exactly once over all
    // pages.
    EXPECT_EQ(names, 7);
  }
}

TEST_F(ReportRunHostileTest, AChildBandLoopPrintsEachBandOnce) {
  TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 20);
  AddField(detail, QStringLiteral("NAME"));
  TQRCustomBand* one = AddBand(TQRBandType::rbChild, 20);
  AddLabel(one, QStringLiteral("one"));
  TQRCustomBand* two = AddBand(TQRBandType::rbChild, 20);
  AddLabel(two, QStringLiteral("two"));
  detail->SetChildBand(one);
  one->SetChildBand(two);
  // This link closes the loop: the chain now goes from "one" to "two" and back to "one".
  two->SetChildBand(one);

  const std::vector<TQRPage> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  QStringList expected;
  for (const Row& row : kRows)
    expected << QString::fromUtf8(row.name) << "one"
             << "two";
  // A band already printed for the record ends the chain, so seven records give 21 texts. The next
  // record starts the chain afresh.
  EXPECT_EQ(Texts(pages[0]), expected);
}

TEST_F(ReportRunHostileTest, ElementsFreedDuringTheRunAreSkipped) {
  TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 20);
  AddField(detail, QStringLiteral("NAME"));
  TQRLabel* mark = AddLabel(detail, QStringLiteral("mark"), 200);
  TQRCustomBand* summary = AddBand(TQRBandType::rbSummary, 20);
  TQRExpr* total = AddExpr(summary, QStringLiteral("SUM(QTY)"));
  AddLabel(summary, QStringLiteral("END"), 200);
  // The third record's handler frees a detail element and the summary's
  // aggregating one.
  detail->BeforePrint = [this, &mark, &total](TQRCustomBand&, bool&) {
    // The hook runs before the band prints, so the label shows for records 1 and 2 and is gone
    // when the third is drawn.
    if (data_.RecNo() != 3) return;
    delete mark;
    delete total;
    // The handler runs again in the second run at the end of this test. Null pointers make its
    // deletes do nothing then.
    mark = nullptr;
    total = nullptr;
  };

  const std::vector<TQRPage> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(Texts(pages[0]).count("mark"), 2);
  // The summary still prints the label that is left, although its total was freed after it had
  // begun to add up.
  EXPECT_EQ(Texts(pages[0]).last(), "END");
  // No address of a freed element stays listed for the next run.
  EXPECT_TRUE(report_->NotifyClients().empty());
  EXPECT_EQ(Pages().size(), 1u);
}

TEST_F(ReportRunHostileTest, ADatasetClosedOrFreedWhileThePagesAreShownEndsTheRun) {
  enum class Blow { CloseMaster, FreeMaster, CloseSubDetail, FreeSubDetail };
  const struct {
    const char* what;
    Blow blow;
  } cases[] = {
      {"master closed", Blow::CloseMaster},
      {"master freed", Blow::FreeMaster},
      {"sub-detail's closed", Blow::CloseSubDetail},
      {"sub-detail's freed", Blow::FreeSubDetail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    report_ = std::make_unique<TQuickRep>(nullptr);
    // The master: a copy of the fixture's rows that the case may free.
    auto* master = new db::TClientDataSet(nullptr);
    master->FieldDefs().Add(QStringLiteral("NAME"), db::TFieldType::ftString, 20);
    master->FieldDefs().Add(QStringLiteral("QTY"), db::TFieldType::ftInteger, 0);
    master->CreateDataSet();
    master->SetLogChanges(false);
    for (const Row& row : kRows) {
      master->Append();
      master->FieldByName(QStringLiteral("NAME")).SetAsString(QString::fromUtf8(row.name));
      master->FieldByName(QStringLiteral("QTY")).SetAsInteger(row.qty);
      master->Post();
    }
    auto* parts = new db::TClientDataSet(nullptr);
    parts->FieldDefs().Add(QStringLiteral("PART"), db::TFieldType::ftString, 10);
    parts->CreateDataSet();
    parts->Append();
    parts->FieldByName(QStringLiteral("PART")).SetAsString(QStringLiteral("stem"));
    parts->Post();
    report_->SetDataSet(master);
    // Expressions read the fields straight: a run going on after the close
    // would read freed fields.
    TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 400);
    AddExpr(detail, QStringLiteral("NAME"));
    auto* sub = new TQRSubDetail(report_.get());
    sub->SetParent(report_.get());
    sub->SetBounds(0, 0, 600, 20);
    sub->SetDataSet(parts);
    AddExpr(sub, QStringLiteral("PART"));
    TQRCustomBand* summary = AddBand(TQRBandType::rbSummary, 20);
    AddExpr(summary, QStringLiteral("SUM(QTY)"));
    TQRPrinter* printer = report_->QRPrinter();
    const QMetaObject::Connection blow = QObject::connect(printer, &TQRPrinter::PageAvailable, [&](int page) {
      if (page != 1) return;
      switch (c.blow) {
        case Blow::CloseMaster: master->Close(); break;
        // The exchange leaves null behind, so the cleanup at the end of the case does not delete
        // the dataset twice.
        case Blow::FreeMaster: delete std::exchange(master, nullptr); break;
        case Blow::CloseSubDetail: parts->Close(); break;
        case Blow::FreeSubDetail: delete std::exchange(parts, nullptr); break;
      }
    });

    // Losing a dataset ends the run quietly: no exception, the one page already announced, and a
    // finished status.
    EXPECT_NO_THROW(report_->Prepare());
    QObject::disconnect(blow);
    EXPECT_EQ(printer->PageCount(), 1);
    EXPECT_EQ(printer->Status(), TQRPrinterStatus::mpFinished);
    // The report goes before the datasets, as it may still point to those that the case only
    // closed.
    report_.reset();
    delete master;
    delete parts;
  }
}

TEST_F(ReportRunHostileTest, AHandlerThatThrowsLeavesNoDocumentOpen) {
  TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 400);
  AddField(detail, QStringLiteral("NAME"));
  detail->BeforePrint = [this](TQRCustomBand&, bool&) {
    // At two records a page the fourth falls on page 2. That page is not complete when the
    // exception passes, so only page 1 counts.
    if (data_.RecNo() == 4) throw std::runtime_error("refused");
  };
  EXPECT_THROW(report_->Prepare(), std::runtime_error);
  EXPECT_EQ(report_->QRPrinter()->Status(), TQRPrinterStatus::mpFinished);
  EXPECT_EQ(report_->QRPrinter()->PageCount(), 1);

  // The same inside a composite's second member.
  TQRCompositeReport composite(nullptr);
  composite.OnAddReports = [this](TQRCompositeReport& r) {
    r.Reports().push_back(report_.get());
    r.Reports().push_back(report_.get());
  };
  int runs = 0;
  detail->BeforePrint = [&runs](TQRCustomBand&, bool&) {
    // The first member uses seven calls, so the ninth is the second record of the second member,
    // when the composite's document already holds pages.
    if (++runs == 9) throw std::runtime_error("refused");
  };
  EXPECT_THROW(composite.Prepare(), std::runtime_error);
  EXPECT_EQ(composite.QRPrinter()->Status(), TQRPrinterStatus::mpFinished);
}

// A modal preview that turns its event loop until the run it shows ends.
class ModalPreview : public TQRPreviewInterface {
 public:
  QWidget* Show(TQRPrinter*) override { return nullptr; }
  QWidget* ShowModal(TQRPrinter* printer) override {
    // The limit on turns keeps a run that never ends from hanging the test. The status checks fail
    // instead.
    for (int turn = 0; turn < 1000 && printer->Status() == TQRPrinterStatus::mpBusy; ++turn) {
      QCoreApplication::processEvents();
    }
    return nullptr;
  }
};

TEST_F(ReportRunHostileTest, AHandlerThatThrowsInAModalPreviewIsShownAndEndsTheRun) {
  RegisterPreviewInterface([] { return std::make_unique<ModalPreview>(); });
  QStringList shown;
  // Qt does not support exceptions passing through its event loop, so one thrown by a handler
  // there is reported to the sink, which collects the message here.
  const vcl::ExceptionSink previous = vcl::SetExceptionSink([&shown](const QString& message) { shown << message; });
  TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 400);
  AddField(detail, QStringLiteral("NAME"));

  report_->PreviewModal();
  EXPECT_EQ(report_->QRPrinter()->Status(), TQRPrinterStatus::mpFinished);
  // The first preview has no throwing handler. It shows that the run completes inside the event
  // loop, with seven records on four pages and nothing reported.
  EXPECT_EQ(report_->QRPrinter()->PageCount(), 4);
  EXPECT_TRUE(shown.isEmpty());

  detail->BeforePrint = [this](TQRCustomBand&, bool&) {
    if (data_.RecNo() == 4) throw std::runtime_error("refused");
  };
  report_->PreviewModal();
  TQRCompositeReport composite(nullptr);
  composite.OnAddReports = [this](TQRCompositeReport& r) { r.Reports().push_back(report_.get()); };
  // The composite runs the same report with the same handler, which adds the second "refused" to
  // the list.
  composite.PreviewModal();
  // Sink and preview are global. They are put back before the test ends, because the sink writes
  // to a local list.
  vcl::SetExceptionSink(previous);
  RegisterPreviewInterface(nullptr);

  EXPECT_EQ(shown, QStringList({QStringLiteral("refused"), QStringLiteral("refused")}));
  EXPECT_EQ(report_->QRPrinter()->Status(), TQRPrinterStatus::mpFinished);
  EXPECT_EQ(composite.QRPrinter()->Status(), TQRPrinterStatus::mpFinished);
}

}  // namespace
}  // namespace tabulon::report
