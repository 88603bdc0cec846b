// The run without a dialog: repetitions around the data and after-report
// steps, copies (one at least), one-sheet composites and the columns
// warning, printer by name, title and after-print event, preview, edit,
// the convert action, the preview style in qr.ini and freeing the owner.
#include <QCoreApplication>

#include <QTimer>

#include "reports/preview/preview_interface.h"
#include "reports/preview/repo_edit_preview.h"
#include "tests/reports/editor/flow_test_fixture.h"

namespace tabulon::reports {
namespace {

using PrintRunTest = FlowTest;

// The first four values after the name are fed to the editor, and the rest are what the run must
// leave behind. The last two describe a single job, not the sum over jobs: row "single N3" expects
// 3 jobs, each of 2 copies and 2 pages.
struct RepetitionCase {
  const char* name;
  int repetitions;
  bool per_repetition_handler;
  int in_one_paper;
  int copies;
  int data_steps;
  int after_steps;
  int jobs;
  int job_copies;
  int job_pages;  // pages of all the job's copies
};

// Without a handler the data and after steps run once per repetition. With OnNewRepetition set,
// the data step runs once for the whole run, even at zero repetitions. In "sheet N3" the three
// copies share one composite, so each of the 3 jobs has 1 copy and 3 pages. The after step differs
// among the handler rows: separate copies expect it at zero repetitions only, while a composite
// expects it once at each tested count.
TEST_F(PrintRunTest, RepetitionsCountStepsAndJobs) {
  const RepetitionCase cases[] = {
      {"single N0", 0, false, 0, 1, 0, 0, 0, 0, 0},        {"single N1", 1, false, 0, 1, 1, 1, 1, 1, 1},
      {"single N3", 3, false, 0, 2, 3, 3, 3, 2, 2},        {"single N0 handler", 0, true, 0, 1, 1, 1, 0, 0, 0},
      {"single N1 handler", 1, true, 0, 1, 1, 0, 1, 1, 1}, {"single N3 handler", 3, true, 0, 1, 1, 0, 3, 1, 1},
      {"sheet N0", 0, false, 1, 2, 0, 0, 0, 0, 0},         {"sheet N1", 1, false, 1, 2, 1, 1, 1, 1, 2},
      {"sheet N3", 3, false, 1, 3, 3, 3, 3, 1, 3},         {"sheet N0 handler", 0, true, 1, 2, 1, 1, 0, 0, 0},
      {"sheet N1 handler", 1, true, 1, 2, 1, 1, 1, 1, 2},  {"sheet N3 handler", 3, true, 1, 2, 1, 1, 3, 1, 2},
      {"copies 0", 1, false, 0, 0, 1, 1, 1, 1, 1},         {"copies 0 on one sheet", 1, false, 1, 0, 1, 1, 1, 1, 1},
      {"copies -5", 1, false, 0, -5, 1, 1, 1, 1, 1},
  };
  for (const RepetitionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The job folder and both step counters outlive a case, so they are cleared here; otherwise
    // the jobs of the previous row would be counted again.
    QDir(JobsFolder()).removeRecursively();
    data_steps_ = 0;
    after_steps_ = 0;
    std::vector<int> repetitions_seen;
    // The editor is shared by all rows. A handler left from an earlier row would also hold a
    // reference to that row's destroyed vector.
    editor_->OnNewRepetition = nullptr;
    if (c.per_repetition_handler) {
      editor_->OnNewRepetition = [&repetitions_seen](vcl::TComponent*, int i) { repetitions_seen.push_back(i); };
    }
    editor_->SetRepetitionCount(c.repetitions);
    editor_->RepoButton = 1;
    editor_->CurrCount = c.copies;
    editor_->CurrInOnePaper = c.in_one_paper;
    // The result is the number of the button that was run, here 1 for printing. The argument false
    // keeps the owner alive for the next row.
    EXPECT_EQ(editor_->DoReportWTDialog(false), 1);
    EXPECT_EQ(data_steps_, c.data_steps);
    EXPECT_EQ(after_steps_, c.after_steps);
    const std::vector<Job> jobs = Jobs();
    ASSERT_EQ(static_cast<int>(jobs.size()), c.jobs);
    for (const Job& job : jobs) {
      EXPECT_EQ(job.at(QStringLiteral("copies")), QString::number(c.job_copies));
      EXPECT_EQ(job.at(QStringLiteral("pages")), QString::number(c.job_pages));
    }
    if (c.per_repetition_handler) {
      // The handler gets repetition numbers starting at 1, in order: 3 repetitions give 1, 2, 3.
      // At zero repetitions the list must stay empty although the data step has run once.
      std::vector<int> expected;
      for (int i = 1; i <= c.repetitions; ++i) expected.push_back(i);
      EXPECT_EQ(repetitions_seen, expected);
    }
    // The report itself gets the copies asked for, one at least.
    if (c.repetitions > 0) {
      // For "copies -5" this is max(-5, 1) = 1. In the composite rows the report still holds the
      // number asked for, while the job itself is sent as one copy.
      EXPECT_EQ(report_->PrinterSettings().Copies, std::max(c.copies, 1));
    }
  }
}

// Applying the chosen variant does not depend on the repetition loop: with a count of zero neither
// step runs and nothing is printed, yet the saved margin and the variant name must be in place
// afterwards.
TEST_F(PrintRunTest, NoRepetitionsStillRestoresTheVariant) {
  report_->Page().SetTopMargin(33);
  // The name must be set before saving, because the editor's file name is built from it.
  editor_->FVariantName = QStringLiteral("Wide");
  editor_->SaveReport();
  // The margin now differs from the saved one, so the 33 expected below can come only from the
  // variant file.
  report_->Page().SetTopMargin(5);
  editor_->SetRepetitionCount(0);
  editor_->RepoButton = 1;
  editor_->CurrVariant = QStringLiteral("Wide");
  // Cleared so that the later check proves the run itself copies CurrVariant into FVariantName.
  editor_->FVariantName.clear();
  EXPECT_EQ(editor_->DoReportWTDialog(false), 1);
  EXPECT_DOUBLE_EQ(report_->Page().TopMargin(), 33);
  EXPECT_EQ(editor_->FVariantName, QStringLiteral("Wide"));
  EXPECT_EQ(data_steps_, 0);
  EXPECT_EQ(after_steps_, 0);
  EXPECT_TRUE(Jobs().empty());
}

// The switch is an int, but only its low byte decides. 256 is 0x100 with low byte 0, so it is off;
// 257 is 0x101 and -1 has low byte 0xFF, so both are on.
TEST_F(PrintRunTest, OneSheetFollowsTheLowByteOfTheSwitch) {
  const struct {
    int in_one_paper;
    // Two copies of a one-page report make 2 pages either way, so the copies field is what tells
    // the modes apart: 1 for a composite that already contains both, 2 for an ordinary job.
    const char* job_copies;  // 1 for one composite job
    const char* job_pages;
  } cases[] = {{-1, "1", "2"}, {1, "1", "2"}, {0, "2", "2"}, {256, "2", "2"}, {257, "1", "2"}};
  editor_->RepoButton = 1;
  editor_->CurrCount = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in_one_paper);
    QDir(JobsFolder()).removeRecursively();
    editor_->CurrInOnePaper = c.in_one_paper;
    (void)editor_->DoReportWTDialog(false);
    const std::vector<Job> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1U);
    EXPECT_EQ(jobs[0].at(QStringLiteral("copies")), QString::fromLatin1(c.job_copies));
    EXPECT_EQ(jobs[0].at(QStringLiteral("pages")), QString::fromLatin1(c.job_pages));
  }
}

// A composite cannot be combined with several columns, so the run sets the report back to one
// column, warns once and still prints. The change is made on the report itself and remains after
// the run.
TEST_F(PrintRunTest, OneSheetPrintsTheCopiesAsOneJobAndWarnsOfColumns) {
  report_->Page().SetColumns(2);
  editor_->RepoButton = 1;
  editor_->CurrCount = 3;
  editor_->CurrInOnePaper = 1;
  (void)editor_->DoReportWTDialog(false);
  const std::vector<Job> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_EQ(jobs[0].at(QStringLiteral("pages")), QStringLiteral("3"));
  EXPECT_EQ(jobs[0].at(QStringLiteral("copies")), QStringLiteral("1"));
  // The request for 3 copies stays on the report although the job says 1, because the composite's
  // 3 pages already contain them.
  EXPECT_EQ(report_->PrinterSettings().Copies, 3);
  EXPECT_EQ(report_->Page().Columns(), 1);
  ASSERT_EQ(hints_.size(), 1U);
  EXPECT_EQ(
      hints_[0].message,
      QStringLiteral("К сожалению, невозможно указать несколько отчетов\rНа странице, если число колонок <>1. :("));
  EXPECT_EQ(hints_[0].header, QStringLiteral(" "));
  EXPECT_EQ(hints_[0].kind, services::TMsgDlgType::mtWarning);
}

// The counterpart of the composite case: with the same two columns and three copies but the switch
// off, the run must neither touch the columns nor warn.
TEST_F(PrintRunTest, ColumnsStayWhenTheCopiesPrintApart) {
  report_->Page().SetColumns(2);
  editor_->RepoButton = 1;
  editor_->CurrCount = 3;
  editor_->CurrInOnePaper = 0;
  (void)editor_->DoReportWTDialog(false);
  EXPECT_EQ(report_->Page().Columns(), 2);
  EXPECT_TRUE(hints_.empty());
}

// A composite is a print job of its own, so orientation, paper, bin and printer have to be carried
// over from the report. Values that differ from a plain A4 portrait page show that they really
// were.
TEST_F(PrintRunTest, OneSheetCompositeTakesTheReportsPaperAndPrinter) {
  report_->Page().SetOrientation(report::TPrinterOrientation::poLandscape);
  report_->Page().SetPaperSize(report::TQRPaperSize::A5);
  report_->PrinterSettings().OutputBin = report::TQRBin::Manual;
  editor_->RepoButton = 1;
  editor_->CurrCount = 2;
  editor_->CurrInOnePaper = 1;
  editor_->CurrPrinterName = QStringLiteral("Beta");
  // A disabled editor takes no settings from a variant file, so the page and bin set above are the
  // ones that reach the job.
  editor_->SetEnabled(false);
  (void)editor_->DoReportWTDialog(false);
  const std::vector<Job> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_EQ(jobs[0].at(QStringLiteral("printer")), QStringLiteral("Beta"));
  EXPECT_EQ(jobs[0].at(QStringLiteral("orientation")), QStringLiteral("landscape"));
  // Only the start is compared, since the job's paper text may go on after the size name.
  EXPECT_TRUE(jobs[0].at(QStringLiteral("paper")).startsWith(QStringLiteral("A5")));
  EXPECT_EQ(jobs[0].at(QStringLiteral("bin")).toLower(), QStringLiteral("manual"));
}

// report_index is the report's printer before the run and index_after the one it must have
// afterwards. An index of -1 stands for the default printer, which is Alpha in these rows, and
// index 1 is Beta.
struct PrinterCase {
  const char* name;
  QString printer_name;
  int report_index;
  QString job_printer;
  int index_after;
};

// A listed name selects its index. A name that is not listed falls back to the default, turning
// index 1 into -1, so the job goes to Alpha. An empty name and the list's own "default" entry
// choose nothing, and the report keeps index 1.
TEST_F(PrintRunTest, PrinterIsChosenByName) {
  const PrinterCase cases[] = {
      {"listed", QStringLiteral("Beta"), -1, QStringLiteral("Beta"), 1},
      {"missing: the default", QStringLiteral("Gamma"), 1, QStringLiteral("Alpha"), -1},
      {"default entry keeps the report's", QStringLiteral("По умолчанию"), 1, QStringLiteral("Beta"), 1},
      {"empty keeps the report's", QString(), 1, QStringLiteral("Beta"), 1},
  };
  editor_->SetEnabled(false);
  for (const PrinterCase& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(JobsFolder()).removeRecursively();
    // Set anew for each row because the run writes the index: the "missing" row leaves -1 behind.
    report_->PrinterSettings().PrinterIndex = c.report_index;
    editor_->RepoButton = 1;
    editor_->CurrPrinterName = c.printer_name;
    (void)editor_->DoReportWTDialog(false);
    const std::vector<Job> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1U);
    EXPECT_EQ(jobs[0].at(QStringLiteral("printer")), c.job_printer);
    EXPECT_EQ(report_->PrinterSettings().PrinterIndex, c.index_after);
  }
}

// Two repetitions make two jobs, and the handler given to the editor must fire once for each,
// which gives 2. The title is checked both on the report and in the first job, so it has to be set
// before printing starts.
TEST_F(PrintRunTest, TitleIsTheHostCaptionAndAfterPrintIsHandedOver) {
  int after_print = 0;
  editor_->AfterPrint = [&after_print](report::TQuickRep&) { ++after_print; };
  editor_->SetRepetitionCount(2);
  editor_->RepoButton = 1;
  (void)editor_->DoReportWTDialog(false);
  EXPECT_EQ(report_->ReportTitle(), QStringLiteral("Счёт клиенту"));
  const std::vector<Job> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 2U);
  EXPECT_EQ(jobs[0].at(QStringLiteral("title")), QStringLiteral("Счёт клиенту"));
  EXPECT_EQ(after_print, 2);
}

// Button 2 previews instead of printing. Three copies still give a single preview entry, 1, while
// the 3 is kept in the report's printer settings. The after-print event fires for a preview too.
TEST_F(PrintRunTest, PreviewShowsThePagesModallyAndPrintsNothing) {
  int after_print = 0;
  editor_->AfterPrint = [&after_print](report::TQuickRep&) { ++after_print; };
  editor_->RepoButton = 2;
  editor_->CurrCount = 3;
  editor_->CurrInOnePaper = 0;
  EXPECT_EQ(editor_->DoReportWTDialog(false), 2);
  EXPECT_EQ(previews_, std::vector<int>{1});
  EXPECT_TRUE(Jobs().empty());
  EXPECT_EQ(report_->PrinterSettings().Copies, 3);
  EXPECT_EQ(after_print, 1);
}

// This runs a real preview window. The run does not return while the window is open, so something
// inside the event loop has to close it, or the test would hang.
TEST_F(PrintRunTest, PreviewWindowHoldsTheRunUntilItCloses) {
  RegisterPreviewInterface();
  // Stays -1 if the timer never found a finished window, which makes the page check fail.
  int pages = -1;
  // Closes the window once the run has filled it.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&pages] {
    TRepoEditPreview* window = TRepoEditPreview::CurrentPreview();
    // Waits for a later tick while there is no window yet or its printer is still busy; a page
    // count taken earlier could be too low.
    if (window == nullptr || window->Printer()->Status() == report::TQRPrinterStatus::mpBusy) return;
    // The count is read before closing, because the window and its printer are gone once the run
    // has returned.
    pages = window->Printer()->PageCount();
    window->close();
  });
  closer.start(10);
  int after_print = 0;
  editor_->AfterPrint = [&after_print](report::TQuickRep&) { ++after_print; };
  editor_->RepoButton = 2;
  editor_->CurrCount = 2;
  editor_->CurrInOnePaper = 1;
  EXPECT_EQ(editor_->DoReportWTDialog(false), 2);
  closer.stop();
  // Objects marked for deferred deletion are freed only when that event is delivered, so it is
  // sent here before checking that no current preview is left.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TRepoEditPreview::CurrentPreview(), nullptr);
  EXPECT_EQ(pages, 2);  // both copies in one composite preview
  EXPECT_EQ(data_steps_, 1);
  EXPECT_EQ(after_steps_, 1);
  EXPECT_TRUE(Jobs().empty());
}

// Button 10 applies the variant and runs both steps once but makes no job and no preview, even
// with two copies on one sheet requested.
TEST_F(PrintRunTest, ConvertRunsTheStepsAndOutputsNothing) {
  editor_->RepoButton = 10;
  editor_->CurrCount = 2;
  editor_->CurrInOnePaper = 1;
  editor_->CurrVariant = QStringLiteral("A");
  EXPECT_EQ(editor_->DoReportWTDialog(false), 10);
  EXPECT_EQ(editor_->FVariantName, QStringLiteral("A"));
  EXPECT_EQ(data_steps_, 1);
  EXPECT_EQ(after_steps_, 1);
  EXPECT_TRUE(Jobs().empty());
  EXPECT_TRUE(previews_.empty());
}

// The designer must open after the data is ready and before the after step cleans up. Three
// repetitions and three copies are set to show that editing ignores both and opens once.
TEST_F(PrintRunTest, EditOpensTheDesignerBetweenTheSteps) {
  std::vector<QString> order;
  editor_->OnNeedData.Code = [&order](vcl::TComponent*) { order.push_back(QStringLiteral("data")); };
  editor_->AfterReport.Code = [&order](vcl::TComponent*) { order.push_back(QStringLiteral("after")); };
  // The hook is shared by all editors and replaces opening the designer. The previous one is kept
  // because this one refers to a local vector and must not outlast the test.
  const TRepoEdit::EditHook previous = TRepoEdit::SetEditHook(
      [&order](TRepoEdit& editor) { order.push_back(QStringLiteral("edit ") + editor.FVariantName); });
  editor_->SetRepetitionCount(3);
  editor_->RepoButton = 3;
  editor_->CurrCount = 3;
  editor_->CurrInOnePaper = 1;
  // The hook records FVariantName, so "edit B" proves that the variant was chosen before the
  // designer opened.
  editor_->CurrVariant = QStringLiteral("B");
  EXPECT_EQ(editor_->DoReportWTDialog(false), 3);
  (void)TRepoEdit::SetEditHook(previous);
  EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("data"), QStringLiteral("edit B"), QStringLiteral("after")}));
  EXPECT_TRUE(Jobs().empty());
}

// Numbers without an action come back unchanged, with no data step, job or preview.
TEST_F(PrintRunTest, OtherButtonsDoNothing) {
  for (const int button : {0, 4, 5, 11}) {
    editor_->RepoButton = button;
    EXPECT_EQ(editor_->DoReportWTDialog(false), button);
  }
  EXPECT_EQ(data_steps_, 0);
  EXPECT_TRUE(Jobs().empty());
  EXPECT_TRUE(previews_.empty());
}

// With OnNeedCount set, the number of copies is read from the report's printer settings after the
// call and CurrCount is ignored. The handler here changes nothing, so the 7 set below is printed
// rather than the 2.
TEST_F(PrintRunTest, NeedCountReplacesTheCopies) {
  int asked = 0;
  editor_->OnNeedCount.Code = [this, &asked](vcl::TComponent* sender) {
    EXPECT_EQ(sender, editor_);
    ++asked;
  };
  report_->PrinterSettings().Copies = 7;
  editor_->RepoButton = 1;
  editor_->CurrCount = 2;
  editor_->CurrInOnePaper = 0;
  (void)editor_->DoReportWTDialog(false);
  EXPECT_EQ(asked, 1);
  const std::vector<Job> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_EQ(jobs[0].at(QStringLiteral("copies")), QStringLiteral("7"));
}

// An exception from the handler leaves DoReportWTDialog unchanged in type, and as it is thrown
// before the first repetition prints, no job exists.
TEST_F(PrintRunTest, NewRepetitionErrorsPropagate) {
  editor_->OnNewRepetition = [](vcl::TComponent*, int) { throw vcl::Exception(QStringLiteral("no data")); };
  editor_->RepoButton = 1;
  EXPECT_THROW((void)editor_->DoReportWTDialog(false), vcl::Exception);
  EXPECT_TRUE(Jobs().empty());
}

// stored is put in the settings file and before in memory; after and written are what each must
// hold once the run is over.
struct StyleCase {
  const char* name;
  int stored;
  vcl::TFormStyle before;
  vcl::TFormStyle after;
  int written;
};

// Zero means an ordinary window and 5, like other positive values, an inside one; -1 keeps the
// style in memory. What is written back is normalized: 5 becomes 1, and -1 becomes 1 or 0
// according to the style kept.
TEST_F(PrintRunTest, PreviewStyleIsReadAndWrittenBackAsZeroOrOne) {
  const StyleCase cases[] = {
      {"0", 0, vcl::TFormStyle::fsMDIChild, vcl::TFormStyle::fsNormal, 0},
      {"5", 5, vcl::TFormStyle::fsNormal, vcl::TFormStyle::fsMDIChild, 1},
      {"-1 keeps a window inside", -1, vcl::TFormStyle::fsMDIChild, vcl::TFormStyle::fsMDIChild, 1},
      {"-1 keeps an ordinary window", -1, vcl::TFormStyle::fsNormal, vcl::TFormStyle::fsNormal, 0},
  };
  // The style is global, so it is put back at the end to keep other tests independent of this one.
  const vcl::TFormStyle saved = PreviewFormStyle();
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetPreviewFormStyle(c.before);
    QRIni().WriteInteger(QStringLiteral("Preview"), QStringLiteral("PreviewStyle"), c.stored);
    // Button 0 has no action of its own, which shows that the style is handled in every run.
    editor_->RepoButton = 0;
    (void)editor_->DoReportWTDialog(false);
    EXPECT_EQ(PreviewFormStyle(), c.after);
    // The default -7 matches no expected value, so a missing key fails the check instead of
    // passing as 0.
    EXPECT_EQ(QRIni().ReadInteger(QStringLiteral("Preview"), QStringLiteral("PreviewStyle"), -7), c.written);
  }
  SetPreviewFormStyle(saved);
}

// The result must survive the freeing of the editor's owner. The host form goes by deferred
// deletion, so it is still there until the event is sent.
TEST_F(PrintRunTest, NeedFreeFreesTheHostFormAndKeepsTheResult) {
  editor_->RepoButton = 10;
  EXPECT_EQ(editor_->DoReportWTDialog(true), 10);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(host_.isNull());
}

// An editor on a report owned by another form: the report is the elements
// owner, so NeedFree frees it, the editor and the host form the editor made.
TEST_F(PrintRunTest, NeedFreeOnAReportFreesTheReportWithItsEditor) {
  const auto form = std::make_unique<vcl::TForm>(nullptr);
  QPointer<report::TQuickRep> report = new report::TQuickRep(form.get());
  // A QPointer turns null when its object is destroyed, which lets the test look at the report
  // after the run may have freed it.
  report->SetName(QStringLiteral("Rep1"));
  auto* band = new report::TQRBand(report.data());
  band->SetParent(report);
  band->SetBandType(report::TQRBandType::rbDetail);
  band->SetBounds(0, 0, 600, 100);
  auto* editor = new TRepoEdit(report.data());
  // Loaded attaches the editor to its owner and provides the host form; before it there is no
  // report to run.
  editor->Loaded();
  ASSERT_EQ(editor->Report(), report.data());
  // Taken before the run, because the editor that knows the form is destroyed with the report.
  QPointer<vcl::TForm> host = editor->HostForm();
  editor->FReportName = QStringLiteral("Invoice");
  editor->RepoButton = 1;
  EXPECT_EQ(editor->DoReportWTDialog(true), 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(report.isNull());
  EXPECT_TRUE(host.isNull());
  // The job must have been printed before the report was freed.
  EXPECT_EQ(Jobs().size(), 1U);
}

}  // namespace
}  // namespace tabulon::reports
