// The preview window's actions on the offscreen platform: save through the
// dialog's rule (export filter, page file, no filter), load of a page file
// from the dialog, from the database file store and the disk, printer
// set-up answered through the modal seam and printed into the job log, the
// report's preview-button event and the search.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QToolButton>

#include "platform/report/qr_composite.h"
#include "platform/report/qr_page_file.h"
#include "platform/report/qr_printers.h"
#include "platform/vcl/file_dialog.h"
#include "reports/preview/print_setup_dialog.h"
#include "reports/preview/thumb_grid.h"
#include "services/gui/modal_responder.h"
#include "tests/reports/preview/preview_test_rig.h"
#include "tests/support/store/mem_db_files.h"

namespace tabulon::reports {
namespace {

// Adds to the preview rig a temporary folder and a scripted file dialog. Answer() sets the reply
// for the dialogs that follow, requests_ keeps what each was asked, and the files a test saves or
// loads lie in dir_, which disappears with the fixture.
class PreviewActions : public PreviewRig {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test writes into a folder
  // that could not be made.
  void SetUp() override {
    PreviewRig::SetUp();
    ASSERT_TRUE(dir_.isValid());
  }
  // The responder is set globally and holds a pointer to this fixture, so it has to be removed
  // before the fixture is destroyed.
  void TearDown() override {
    (void)vcl::SetFileDialogResponder(nullptr);
    PreviewRig::TearDown();
  }
  // The next file dialog answers `name` (in the test folder) with entry
  // `entry` (0: as offered) and records what it was asked.
  void Answer(const QString& name, int entry = 0) {
    (void)vcl::SetFileDialogResponder([this, name, entry](const vcl::FileDialogRequest& request) {
      // Recorded before answering, so a test can count the dialogs and check what each proposed.
      // The lambda outlives the call to Answer and therefore holds copies of the name and the
      // entry.
      requests_.push_back(request);
      return std::optional<vcl::FileDialogAnswer>(vcl::FileDialogAnswer(Path(name), entry));
    });
  }
  [[nodiscard]] QString Path(const QString& name) const { return dir_.filePath(name); }

  // A page file of `pages` pages written from another printer object.
  QString PageFile(const QString& name, int pages) {
    // A printer of its own leaves the window's printer without these pages, so a test sees them
    // there only if the load worked.
    report::TQRPrinter other;
    other.SetTitle(QStringLiteral("Saved"));
    // Pages are added between BeginDoc and EndDoc, and the file is saved once the document is
    // complete.
    other.BeginDoc();
    AddPages(other, pages);
    other.EndDoc();
    report::SavePageFile(other, Path(name));
    return Path(name);
  }

  QTemporaryDir dir_;
  std::vector<vcl::FileDialogRequest> requests_;
};

TEST_F(PreviewActions, SaveTakesTheNamesExtensionElseTheChosenEntry) {
  // An export runs the report again, so the report itself makes the pages.
  BandedReport(3);
  // Prepared before the window opens, so there are pages to show.
  report_->Prepare();
  TRepoEditPreview& w = Open();
  // Entry 0 leaves the choice as offered, so the extension ".html" alone has to select the export
  // filter.
  Answer(QStringLiteral("x.html"));
  w.SaveReport()->click();
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_TRUE(requests_[0].save);
  EXPECT_EQ(requests_[0].file_name, QStringLiteral("*.QRP"));
  // Asserted because the next line reads the second filter by index.
  ASSERT_GE(requests_[0].filters.size(), 3);
  EXPECT_TRUE(requests_[0].filters[1].startsWith(QStringLiteral("QuickReport file")));
  EXPECT_GT(QFileInfo(Path(QStringLiteral("x.html"))).size(), 0);
  EXPECT_TRUE(hints_.empty());
  EXPECT_FALSE(w.ProgressBar()->isVisible()) << "the export's run has ended";

  // Entries count from 1, so entry 2 is filters[1], the page file checked above. The name has no
  // extension and gets that entry's: "x" is saved as "x.QRP".
  Answer(QStringLiteral("x"), 2);
  w.SaveReport()->click();
  ASSERT_TRUE(QFile::exists(Path(QStringLiteral("x.QRP"))));
  // Read back into a separate printer, so the three pages can only come from the file.
  report::TQRPrinter back;
  report::LoadPageFile(back, Path(QStringLiteral("x.QRP")));
  EXPECT_EQ(back.PageCount(), 3);
}

TEST_F(PreviewActions, SaveWithoutAFilterForTheExtensionSaysSo) {
  Prepared(1);
  TRepoEditPreview& w = Open();
  // No filter has this extension, so the save ends in an error hint and must not create the file.
  Answer(QStringLiteral("x.zzz"));
  w.SaveReport()->click();
  ASSERT_EQ(hints_.size(), 1u);
  EXPECT_EQ(hints_[0].message, QStringLiteral("Не найдено фильтров, связанных с таким типом файлов"));
  EXPECT_EQ(hints_[0].kind, services::TMsgDlgType::mtError);
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("x.zzz"))));
}

TEST_F(PreviewActions, LoadShowsTheFilesPages) {
  Prepared(2);
  TRepoEditPreview& w = Open();
  // PageFile returns a full path, and Answer puts the test folder in front again, so only the bare
  // name is passed on.
  Answer(QFileInfo(PageFile(QStringLiteral("seven.qrp"), 7)).fileName());
  w.LoadReport()->click();
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].title, QStringLiteral("Загрузить отчет из:"));
  // The report had two pages and the file has seven, so the text and the thumbnails show that the
  // file's pages took over.
  EXPECT_EQ(PageText(), QStringLiteral("Стр.  1  из  7"));
  EXPECT_EQ(w.ThumbRows(), 7);
  // Grid rows count from 0: the first page is selected after a load.
  EXPECT_EQ(w.ThumbGrid()->Row(), 0);
  EXPECT_FALSE(w.ProgressBar()->isVisible());
  EXPECT_EQ(w.StatusPanel0()->frameShape(), QFrame::Panel);
  EXPECT_TRUE(Printer().LoadedFromFile());
  EXPECT_TRUE(w.BtnPrint()->isEnabled());
  EXPECT_EQ(PreviewReportTitle(), Path(QStringLiteral("seven.qrp")));
}

TEST_F(PreviewActions, LoadFileTakesTheStoreThenTheDiskElseSaysNotFound) {
  Prepared(1);
  const QString disk = PageFile(QStringLiteral("disk.qrp"), 4);
  testing::TMemDBFiles store;
  {
    // On disk the file is called stored.qrp, while the store holds it as reports/monthly.qrp, so
    // loading it by that name can only succeed through the store.
    QFile file(PageFile(QStringLiteral("stored.qrp"), 7));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    store.DBSaveStream(QStringLiteral("reports/monthly.qrp"), file, vcl::TDateTime(), 2);
  }
  struct Case {
    QString name;
    QString page_text;
    int pages;
  };
  // The page counts 7 and 4 differ from each other and from the prepared report's single page, so
  // each text tells where the pages came from.
  const Case cases[] = {
      {QStringLiteral("reports/monthly.qrp"), QStringLiteral("Стр.  1  из  7"), 7},
      {disk, QStringLiteral("Стр.  1  из  4"), 4},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh window, closed at the end of the pass, so nothing shown by the first
    // load can pass for the second.
    TRepoEditPreview& w = Open();
    w.LoadFile(c.name);
    EXPECT_EQ(PageText(), c.page_text) << c.name.toStdString();
    EXPECT_EQ(w.ThumbRows(), c.pages) << c.name.toStdString();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Предварительный просмотр: ") + c.name);
    EXPECT_FALSE(w.ProgressBar()->isVisible());
    EXPECT_TRUE(w.ZoomFit()->isChecked());
    CloseWindow();
  }
  EXPECT_TRUE(hints_.empty());

  TRepoEditPreview& w = Open();
  // Neither in the store nor on disk: the window reports it in a hint, and no exception reaches
  // the caller.
  w.LoadFile(QStringLiteral("reports/missing.qrp"));
  ASSERT_EQ(hints_.size(), 1u);
  EXPECT_EQ(hints_[0].message, QStringLiteral("Файл не найден!"));
  EXPECT_EQ(hints_[0].header, QStringLiteral(" "));
  EXPECT_EQ(hints_[0].kind, services::TMsgDlgType::mtError);
}

// The printers and the print-to-PDF folder of a test.
class PrintEnvironment {
 public:
  // The names are separated by a semicolon and numbered from 0, so "Label printer" has index 1.
  // The list is refreshed after the variables are set, since it would not otherwise take them up.
  explicit PrintEnvironment(const QString& folder) {
    qputenv("TABULON_PRINTERS", "Office;Label printer");
    qputenv("TABULON_PRINT_TO_PDF", folder.toLocal8Bit());
    report::QRPrinters().Refresh();
  }
  // The variables go first and the refresh comes after, so that later tests do not find the two
  // invented printers in the list.
  ~PrintEnvironment() {
    qunsetenv("TABULON_PRINTERS");
    qunsetenv("TABULON_PRINT_TO_PDF");
    report::QRPrinters().Refresh();
  }
  // A copy's destructor would unset the variables while the original still needs them.
  PrintEnvironment(const PrintEnvironment&) = delete;
  PrintEnvironment& operator=(const PrintEnvironment&) = delete;
};

TEST_F(PreviewActions, PrinterSetUpGoesIntoTheJobAndBackIntoTheReport) {
  // The fixture's folder receives the printed output, and the job log is read from there at the
  // end.
  PrintEnvironment printers(dir_.path());
  BandedReport(4);
  report_->Prepare();
  ASSERT_EQ(Printer().PageCount(), 4);
  TRepoEditPreview& w = Open();
  // The engine's printers are not the system's, so the choice is given.
  services::ScopedModalResponder answer([](QDialog& dialog) {
    auto* setup = qobject_cast<TPrinterSetupDialog*>(&dialog);
    ASSERT_NE(setup, nullptr);
    // Starts from what the dialog offers, so the fields not set here keep their values.
    report::TQRPrinterSettings choice = setup->Choice();
    // Index 1 is "Label printer", the name expected in the job log.
    choice.PrinterIndex = 1;
    choice.OutputBin = report::TQRBin::Lower;
    choice.Copies = 3;
    choice.Collate = true;
    choice.ExtendedDuplex = 2;
    choice.Duplex = true;
    choice.FirstPage = 2;
    choice.LastPage = 3;
    setup->Choose(choice);
    setup->accept();
  });
  w.BtnPrintSetup()->click();
  const report::TQRPrinterSettings& s = report_->PrinterSettings();
  EXPECT_EQ(s.PrinterIndex, 1);
  EXPECT_EQ(s.OutputBin, report::TQRBin::Lower);
  EXPECT_EQ(s.Copies, 3);
  EXPECT_TRUE(s.Collate);
  EXPECT_EQ(s.ExtendedDuplex, 2);
  EXPECT_TRUE(s.Duplex);
  EXPECT_EQ(s.FirstPage, 2);
  EXPECT_EQ(s.LastPage, 3);
  // The report and the printer behind the window must hold the same settings, whichever of them is
  // used for printing.
  EXPECT_EQ(Printer().PrinterSettings(), s);

  w.BtnPrint()->click();
  QFile log(QDir(dir_.path()).filePath(QStringLiteral("jobs.log")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString line = QString::fromUtf8(log.readAll());
  // Follows the choice into the job: Copies 3 is "copies=3", the two flags appear as 1, and first
  // page 2 with last page 3 is "range=2-3", inside the four pages prepared.
  for (const char* field : {"printer=Label printer", "copies=3", "collate=1", "duplex=1", "bin=Lower", "range=2-3"}) {
    EXPECT_TRUE(line.contains(QString::fromUtf8(field))) << field << " in " << line.toStdString();
  }
}

TEST_F(PreviewActions, PrintingFromTheWindowLeavesItFinished) {
  PrintEnvironment printers(dir_.path());
  BandedReport(4);
  report_->Prepare();
  TRepoEditPreview& w = Open();
  // Checked before printing, so that a hidden progress bar afterwards means it went away again.
  ASSERT_FALSE(w.ProgressBar()->isVisible());
  // The report prints itself: a new run on the pages the window shows.
  w.BtnPrint()->click();
  // Lets events still queued by the run reach the window before its state is checked.
  QCoreApplication::processEvents();
  // Still four and not eight: the new run replaces the pages instead of adding to them.
  EXPECT_EQ(Printer().PageCount(), 4);
  EXPECT_FALSE(w.ProgressBar()->isVisible());
  EXPECT_EQ(w.StatusPanel0()->frameShape(), QFrame::Panel);
  EXPECT_EQ(w.ThumbRows(), 4);
  EXPECT_TRUE(w.BtnPrint()->isEnabled());
  EXPECT_TRUE(w.ButtonLastPage()->isEnabled());
}

TEST_F(PreviewActions, PrinterSetUpReadsTheSystemDialogsPrinter) {
  Prepared(4);
  TRepoEditPreview& w = Open();
  services::ScopedModalResponder answer([](QDialog& dialog) {
    auto* setup = qobject_cast<TPrinterSetupDialog*>(&dialog);
    ASSERT_NE(setup, nullptr);
    // This test sets the dialog's QPrinter and never calls Choose, so the settings have to be read
    // back from that printer.
    QPrinter* p = setup->printer();
    p->setPaperSource(QPrinter::Cassette);  // bin code 14: a custom code
    p->setCopyCount(2);
    p->setCollateCopies(true);
    p->setPrintRange(QPrinter::PageRange);
    // The range 1 to 2 comes back as FirstPage 1 and LastPage 2.
    p->setFromTo(1, 2);
    setup->done(QDialog::Accepted);  // as the printer holds it
  });
  w.BtnPrintSetup()->click();
  const report::TQRPrinterSettings& s = report_->PrinterSettings();
  EXPECT_EQ(s.CustomBinCode, 14);
  EXPECT_EQ(s.Copies, 2);
  EXPECT_TRUE(s.Collate);
  EXPECT_EQ(s.FirstPage, 1);
  EXPECT_EQ(s.LastPage, 2);
  EXPECT_EQ(Printer().PrinterSettings(), s);
}

TEST_F(PreviewActions, PrinterSetUpOfACompositeGoesIntoTheComposite) {
  BandedReport(2);
  report::TQRCompositeReport composite(nullptr);
  composite.SetReportTitle(QStringLiteral("Both"));
  // The same two-page report is added twice, which makes the four pages expected below.
  composite.OnAddReports = [this](report::TQRCompositeReport& c) { c.Reports() = {report_.get(), report_.get()}; };
  composite.Prepare();
  ASSERT_EQ(composite.QRPrinter()->PageCount(), 4);
  // Built by hand because the window must show the composite's printer; kept in window_ so that
  // CloseWindow can close it.
  window_ = new TRepoEditPreview(nullptr, composite.QRPrinter());
  window_->show();
  window_->UpdateInfo();
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Предварительный просмотр: Both"));
  // A copy, so the comparison after the click can reveal a change in the member report.
  const report::TQRPrinterSettings member_before = report_->PrinterSettings();
  services::ScopedModalResponder answer([](QDialog& dialog) {
    auto* setup = qobject_cast<TPrinterSetupDialog*>(&dialog);
    ASSERT_NE(setup, nullptr);
    report::TQRPrinterSettings choice = setup->Choice();
    choice.Copies = 4;
    setup->Choose(choice);
    setup->accept();
  });
  window_->BtnPrintSetup()->click();
  // The choice goes to the composite and its printer, while the member report keeps its own
  // settings.
  EXPECT_EQ(composite.PrinterSettings().Copies, 4);
  EXPECT_EQ(composite.QRPrinter()->PrinterSettings().Copies, 4);
  EXPECT_EQ(report_->PrinterSettings(), member_before);
  // The composite is local to this test, so the window showing its printer is closed before it
  // goes.
  CloseWindow();
}

TEST_F(PreviewActions, CancelledPrinterSetUpChangesNothing) {
  Prepared(1);
  TRepoEditPreview& w = Open();
  // Copied and not referenced; a reference would compare the settings with themselves.
  const report::TQRPrinterSettings before = report_->PrinterSettings();
  services::ScopedModalResponder cancel([](QDialog& dialog) { dialog.reject(); });
  w.BtnPrintSetup()->click();
  EXPECT_EQ(report_->PrinterSettings(), before);
}

TEST_F(PreviewActions, HandledPreviewButtonEventStopsTheButton) {
  Prepared(1);
  std::vector<std::pair<int, QString>> calls;
  // The handler captures this by reference, so the test can switch from handled to unhandled
  // without replacing the handler.
  bool handle = true;
  report_->OnPreviewButton = [&](report::TQuickRep&, QWidget* window, int code, const QString& name, bool& handled) {
    EXPECT_NE(window, nullptr);
    calls.emplace_back(code, name);
    handled = handle;
  };
  TRepoEditPreview& w = Open();
  // Opening the window already raises the event once, with code 0. It is checked and cleared so
  // that the list below holds the buttons only.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, 0);
  calls.clear();
  // An answer is ready although none should be needed: a dialog shown by mistake would be recorded
  // in requests_ instead of blocking.
  Answer(QStringLiteral("never.QRP"));
  w.BtnPrint()->click();
  w.BtnPrintSetup()->click();
  w.LoadReport()->click();
  w.SaveReport()->click();
  const std::vector<std::pair<int, QString>> expected = {{3, QStringLiteral("Print")},
                                                         {4, QStringLiteral("PrintSetup")},
                                                         {5, QStringLiteral("Load")},
                                                         {6, QStringLiteral("Save")}};
  EXPECT_EQ(calls, expected);
  EXPECT_TRUE(requests_.empty());  // no dialog was shown
  // The handler now writes false into the flag, so the same button goes on to its dialog and saves
  // the file.
  handle = false;
  w.SaveReport()->click();
  EXPECT_EQ(requests_.size(), 1u);
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("never.QRP"))));
}

// The handled flag is the event's to clear: once set it holds for every
// later button until the window closes.
TEST_F(PreviewActions, HandledFlagHoldsUntilTheWindowCloses) {
  Prepared(1);
  report_->OnPreviewButton = [](report::TQuickRep&, QWidget*, int code, const QString&, bool& handled) {
    // Sets the flag for the set-up button and never clears it, so the later Save, with a different
    // code, arrives with it still set.
    if (code == 4) handled = true;
  };
  TRepoEditPreview& w = Open();
  // Rejects the set-up dialog should it appear, so the test cannot hang on it.
  services::ScopedModalResponder cancel([](QDialog& dialog) { dialog.reject(); });
  w.BtnPrintSetup()->click();
  Answer(QStringLiteral("held.QRP"));
  w.SaveReport()->click();
  EXPECT_TRUE(requests_.empty());
  CloseWindow();

  // A new window starts with the flag clear. The answer given above is still in force, so this
  // Save writes held.QRP.
  TRepoEditPreview& again = Open();
  again.SaveReport()->click();
  // Counts the requests of both windows, so the one entry belongs to the second.
  EXPECT_EQ(requests_.size(), 1u);
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("held.QRP"))));
}

TEST_F(PreviewActions, SearchRunsOverEveryPage) {
  Prepared(6);
  TRepoEditPreview& w = Open();
  // Takes the place of the search dialog: it fills in the request and returns true to start the
  // search. The previous responder is kept so it can be put back after the click.
  report::TQRSearchResponder previous = report::SetSearchResponder([](report::TQRSearchRequest& request) {
    request.Text = QStringLiteral("bottom of page 5");
    request.MatchCase = true;
    return true;
  });
  w.BtnFind()->click();
  (void)report::SetSearchResponder(std::move(previous));
  // Page numbers count from 1. Six pages are prepared and only the fifth has this text, so the hit
  // lies neither on the page first shown nor on the last.
  EXPECT_EQ(w.QRPreview()->FoundPages(), (std::vector<int>{5}));
}

}  // namespace
}  // namespace tabulon::reports
