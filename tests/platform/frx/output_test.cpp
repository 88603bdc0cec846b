// The second engine's report files and outputs: load and save through
// files, streams and the packed form; print to the PDF seam with copies
// and a printer by name; export read back; the preview and designer
// windows, not modal, freeing themselves on close.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>

#include "platform/frx/frx_designer.h"
#include "platform/frx/frx_export.h"
#include "platform/frx/frx_format.h"
#include "platform/frx/frx_preview_form.h"
#include "platform/report/qr_preview.h"
#include "platform/report/qr_printers.h"
#include "tests/platform/frx/frx_fixture.h"
#include "tests/platform/report/pdf_reading.h"

namespace tabulon::frx {
namespace {

// Adds a layout whose group header starts a new page, so the fixture's three groups give three
// prepared pages: A, B and C. The page counts in the tests below rest on that.
class FrxOutputTest : public FrxReportTest {
 protected:
  void SetUp() override {
    // Must run first: AddBand writes into the report that the base fixture creates.
    FrxReportTest::SetUp();
    TfrxBand& header = AddBand(TfrxBandKind::PageHeader);
    AddMemo(header, QStringLiteral("Fruit list, page [Page]"));
    TfrxBand& group = AddBand(TfrxBandKind::GroupHeader);
    group.Condition = QStringLiteral("frDS.\"GRP\"");
    group.StartNewPage = true;
    AddMemo(group, QStringLiteral("Group [frDS.GRP]"));
    TfrxBand& data = AddBand(TfrxBandKind::MasterData, 20, QStringLiteral("frDS"));
    AddMemo(data, QStringLiteral("[frDS.NAME]"));
    // The alignment is set through the returned reference at once, before another AddMemo could
    // make it stale.
    AddMemo(data, QStringLiteral("[frDS.QTY]"), 320, 80).HAlign = TfrxHAlign::Right;
  }
};

TEST_F(FrxOutputTest, SavedFilesAndStreamsLoadBackPlainAndPacked) {
  const QString path = dir_.filePath(QStringLiteral("fruits.fr3"));
  for (bool compressed : {false, true}) {
    // The model's own flag picks the form that SaveToFile and SaveToStream write. Both rounds use
    // the same path, so the second save also has to replace an existing file.
    report_->Model().Compressed = compressed;
    report_->SaveToFile(path);
    EXPECT_EQ(report_->FileName, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(4) == "FR3Z", compressed);
    file.close();
    TfrxReport other(nullptr);
    other.LoadFromFile(path);
    EXPECT_EQ(other.Model(), report_->Model());

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    report_->SaveToStream(buffer);
    // Saving leaves the buffer's position at its end; without the seek the load would find nothing
    // to read.
    buffer.seek(0);
    TfrxReport streamed(nullptr);
    streamed.LoadFromStream(buffer);
    EXPECT_EQ(streamed.Model(), report_->Model());
  }
}

TEST_F(FrxOutputTest, UnreadableFilesRaiseAndLeaveTheReportAsItWas) {
  // A copy, not a reference, so the compare after the failed loads can show a model that was half
  // replaced.
  const TfrxReportModel before = report_->Model();
  EXPECT_THROW(report_->LoadFromFile(dir_.filePath(QStringLiteral("missing.fr3"))), vcl::EFileError);
  // A named pipe is refused at once, never waited on.
  const QString pipe = dir_.filePath(QStringLiteral("pipe.fr3"));
  // Opening a pipe for reading normally blocks until a writer appears, and none ever does here, so
  // a load that simply opened the path would hang the test.
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  EXPECT_THROW(report_->LoadFromFile(pipe), vcl::EFileError);
  const QString damaged = dir_.filePath(QStringLiteral("damaged.fr3"));
  QFile file(damaged);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The bad Columns value is on the second line, and the root element is never closed either. The
  // load has to fail with the format error, not the file error, and keep the line number.
  file.write("<TfrxReport>\n<TfrxReportPage Columns=\"x\"/>");
  file.close();
  try {
    report_->LoadFromFile(damaged);
    ADD_FAILURE() << "loaded";
  } catch (const EFr3FormatError& error) {
    EXPECT_EQ(error.Line(), 2);
  }
  EXPECT_EQ(report_->Model(), before);
  // A save that cannot write (the target is a folder) leaves it as it was.
  const QString folder = dir_.filePath(QStringLiteral("taken.fr3"));
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_THROW(report_->SaveToFile(folder), vcl::EFileError);
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(FrxOutputTest, PrintReachesThePdfSeamWithCopiesAndPrinterName) {
  const QString jobs = dir_.filePath(QStringLiteral("jobs"));
  // The first variable sends print jobs to a folder as PDF files with a log beside them; the
  // second gives the printer names, split at the semicolon. Refresh makes the printer list take up
  // the change.
  qputenv("TABULON_PRINT_TO_PDF", jobs.toUtf8());
  qputenv("TABULON_PRINTERS", "Office;Labels");
  report::QRPrinters().Refresh();
  report_->PrintOptions.Copies = 2;
  report_->PrintOptions.Printer = QStringLiteral("Labels");
  // With the dialog on, the run would wait for a user.
  report_->PrintOptions.ShowDialog = false;
  int after_print = 0;
  report_->OnAfterPrint = [&](TfrxReport&) { ++after_print; };
  ASSERT_TRUE(report_->PrepareReport());
  EXPECT_TRUE(report_->Print());
  // The environment is shared by the whole test process, so it is put back before the checks on
  // the job, where a failing ASSERT would return early. The second Refresh drops the made-up
  // printers again.
  qunsetenv("TABULON_PRINT_TO_PDF");
  qunsetenv("TABULON_PRINTERS");
  report::QRPrinters().Refresh();

  // One call for the job, although two copies were printed.
  EXPECT_EQ(after_print, 1);
  QFile log(jobs + QStringLiteral("/jobs.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString line = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(line.startsWith(QStringLiteral("printer=Labels\t"))) << line.toStdString();
  EXPECT_TRUE(line.contains(QStringLiteral("\tcopies=2\t"))) << line.toStdString();
  const QStringList pages = testing::PdfPageTexts(jobs + QStringLiteral("/job-1.pdf"));
  // Three pages, each twice (not collated).
  ASSERT_EQ(pages.size(), 6);
  // The order is 1, 1, 2, 2, 3, 3, so indexes 1, 3 and 5 are the second copies of the three pages.
  // A collated job would run 1, 2, 3, 1, 2, 3, and index 1 would then show page 2.
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Fruit list, page 1")));
  EXPECT_TRUE(pages[3].contains(QStringLiteral("Fruit list, page 2")));
  EXPECT_TRUE(pages[5].contains(QStringLiteral("Coconut")));
}

// One export: the extension selects the writer, and file is the target's name in the temporary
// folder.
struct ExportCase {
  QString extension;
  QString file;
  // Further files the writer makes beside the target (pictures: a file a page).
  QStringList companions;
};

TEST_F(FrxOutputTest, ExportWritesThePreparedPagesThroughTheFileTypesWriter) {
  ASSERT_TRUE(report_->PrepareReport());
  // The companion names put the page number before the extension: out.JPEG holds the first page,
  // out_2.JPEG the second and out_3.JPEG the third.
  const std::vector<ExportCase> cases = {
      {QStringLiteral("PDF"), QStringLiteral("out.pdf"), {}},
      {QStringLiteral("HTML"), QStringLiteral("out.html"), {}},
      {QStringLiteral("JPEG"),
       QStringLiteral("out.JPEG"),
       {QStringLiteral("out_2.JPEG"), QStringLiteral("out_3.JPEG")}},
      {QStringLiteral("TIFF"), QStringLiteral("out.tiff"), {QStringLiteral("out_2.tiff")}},
      {QStringLiteral("RTF"), QStringLiteral("out.rtf"), {}},
      {QStringLiteral("CSV"), QStringLiteral("out.csv"), {}},
  };
  for (const ExportCase& c : cases) {
    TfrxCustomExportFilter filter(nullptr, QStringLiteral("TfrxExport"), c.extension);
    filter.FileName = dir_.filePath(c.file);
    EXPECT_TRUE(report_->Export(filter)) << c.extension.toStdString();
    // QFileInfo gives size 0 for a missing file, so this one check covers both a file that was not
    // made and an empty one.
    EXPECT_GT(QFileInfo(filter.FileName).size(), 0) << c.extension.toStdString();
    for (const QString& companion : c.companions) {
      EXPECT_TRUE(QFileInfo::exists(dir_.filePath(companion))) << companion.toStdString();
    }
  }
  const QStringList pdf = testing::PdfPageTexts(dir_.filePath(QStringLiteral("out.pdf")));
  ASSERT_EQ(pdf.size(), 3);
  EXPECT_TRUE(pdf[1].contains(QStringLiteral("Blueberry")));
  QFile csv(dir_.filePath(QStringLiteral("out.csv")));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  // The two memos of a data band become two fields split by a semicolon: Apricot is the second
  // row, with quantity 2.
  EXPECT_TRUE(csv.readAll().contains("Apricot;2"));

  TfrxCustomExportFilter unknown(nullptr, QStringLiteral("TfrxExport"), QStringLiteral("XYZ"));
  unknown.FileName = dir_.filePath(QStringLiteral("out.xyz"));
  // An extension without a writer gives a null pointer here, and Export turns that case into an
  // exception before a file is made at the target.
  EXPECT_EQ(unknown.MakeWriter(), nullptr);
  EXPECT_THROW((void)report_->Export(unknown), vcl::Exception);
  EXPECT_FALSE(QFileInfo::exists(unknown.FileName));
}

TEST_F(FrxOutputTest, PreviewIsNotModalAndFreesItselfOnClose) {
  // Keeps the window at normal size, so that the resize below can take effect.
  report_->PreviewOptions.Maximized = false;
  vcl::TForm* shown = nullptr;
  report_->OnPreviewShown = [&](TfrxReport&, vcl::TForm* form) { shown = form; };
  report_->ShowReport();
  ASSERT_NE(report_->PreviewForm(), nullptr);
  EXPECT_EQ(shown, report_->PreviewForm());
  auto* form = qobject_cast<TfrxPreviewForm*>(report_->PreviewForm());
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->isModal());
  EXPECT_EQ(form->Preview()->PageCount(), 3);
  form->resize(700, 900);
  form->NextPage();
  form->LastPage();
  EXPECT_EQ(form->Preview()->PageNumber(), 3);
  form->FirstPage();
  form->ZoomToFit();
  // Lets the pending resize and layout events run, so that the picture grabbed next shows the
  // settled window.
  QCoreApplication::processEvents();
  QDir().mkpath(QStringLiteral(TABULON_SCREENSHOT_DIR));
  EXPECT_TRUE(form->grab().save(QStringLiteral(TABULON_SCREENSHOT_DIR "/frx_preview.png")));
  // A QPointer turns null when its object is destroyed, so it can be asked after close() without
  // touching a freed form.
  const QPointer<vcl::TForm> watch(form);
  form->close();
  // The form frees itself by a deferred delete, which waits for the event loop. No loop runs in
  // the test, so the event is delivered by hand; without this the watch would still be set.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());
  EXPECT_EQ(report_->PreviewForm(), nullptr);
}

TEST_F(FrxOutputTest, PreviewGoesWithItsReport) {
  report_->PreviewOptions.MDIChild = true;
  report_->ShowReport();
  ASSERT_NE(report_->PreviewForm(), nullptr);
  EXPECT_EQ(report_->PreviewForm()->FormStyle(), vcl::TFormStyle::fsMDIChild);
  // Maximized is left at its default here, and the default shows the preview maximized.
  EXPECT_EQ(report_->PreviewForm()->WindowState(), vcl::TWindowState::wsMaximized);
  const QPointer<vcl::TForm> watch(report_->PreviewForm());
  ASSERT_FALSE(watch.isNull());
  // Destroying the report has to free the form directly: no events are processed before the check.
  // TearDown resets the pointer again, which does nothing on null.
  report_.reset();
  EXPECT_TRUE(watch.isNull());
}

TEST_F(FrxOutputTest, DesignerOpensNotModalAndTellsItsCreation) {
  vcl::TForm* created = nullptr;
  // The handler keeps the form it is given, so that the checks can show it is the same one
  // DesignerForm() returns.
  report_->OnDesignerCreated = [&](TfrxReport&, vcl::TForm* form) { created = form; };
  report_->DesignReport(/*mdi_child=*/true);
  ASSERT_NE(report_->DesignerForm(), nullptr);
  EXPECT_EQ(report_->DesignerForm()->FormStyle(), vcl::TFormStyle::fsMDIChild);
  EXPECT_EQ(created, report_->DesignerForm());
  EXPECT_NE(qobject_cast<TfrxDesignerForm*>(created), nullptr);
  EXPECT_FALSE(created->isModal());
  const QPointer<vcl::TForm> watch(created);
  created->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());
  EXPECT_EQ(report_->DesignerForm(), nullptr);
}

// Designer settings freed while their designer is open are forgotten: a
// later save writes the report to its file instead of calling them.
TEST_F(FrxOutputTest, DesignerSettingsFreedWhileTheDesignerIsOpenAreForgotten) {
  auto* settings = new TfrxDesigner(nullptr);
  // The handler returns false and writes nothing. If it were still called after its owner is gone,
  // Save would not leave a file at FileName.
  settings->OnSaveReport = [](TfrxReport&, bool) { return false; };
  report_->Designer = settings;
  report_->DesignReport();
  auto* form = qobject_cast<TfrxDesignerForm*>(report_->DesignerForm());
  ASSERT_NE(form, nullptr);
  // Freed with the designer window still open, the settings must vanish from the report's Designer
  // pointer, and the open form must not keep a pointer of its own to them.
  delete settings;
  EXPECT_EQ(report_->Designer, nullptr);
  report_->FileName = dir_.filePath(QStringLiteral("kept.fr3"));
  EXPECT_TRUE(form->Save(false));
  EXPECT_TRUE(QFile::exists(report_->FileName));
  delete form;
}

}  // namespace
}  // namespace tabulon::frx
