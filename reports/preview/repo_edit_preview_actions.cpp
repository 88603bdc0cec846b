// TRepoEditPreview's tool-bar actions that reach past the window: search,
// print, printer set-up (copied into the prepared pages and back into the
// report), save (page file or export filter), load, and LoadFile from the
// database file store or the disk.
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QScrollBar>
#include <QToolButton>

#include "platform/report/qr_composite.h"
#include "platform/report/qr_export_filters.h"
#include "platform/report/qr_page_file.h"
#include "platform/report/qr_preview.h"
#include "platform/report/qr_printers.h"
#include "platform/report/quick_rep.h"
#include "platform/vcl/application.h"
#include "platform/vcl/file_dialog.h"
#include "reports/preview/preview_save_rules.h"
#include "reports/preview/print_setup_dialog.h"
#include "reports/preview/repo_edit_preview.h"
#include "reports/preview/thumb_grid.h"
#include "services/gui/db_files_interface.h"
#include "services/gui/message_form.h"
#include "services/gui/show_hint.h"

namespace tabulon::reports {
namespace {

const QString kFileNotFound = QStringLiteral("Файл не найден!");

// The engine's resource text for saving a report.
const QString kSaveReportTitle = QStringLiteral("Сохранить отчет как");

}  // namespace

// Pages are numbered from 1, so the loop runs through PageCount() inclusive. Each SearchPage
// result is dropped on purpose: a page without a match must not end the loop. The single repaint
// comes after the last page.
void TRepoEditPreview::BtnFindClick() {
  // A QPointer turns null by itself when the printer object is destroyed, so this test also covers
  // a printer that went away while the window stayed open.
  if (printer_.isNull() || printer_->Status() == report::TQRPrinterStatus::mpBusy) return;
  report::TQRSearchRequest request;
  if (!report::RunSearchDialog(this, request)) return;
  const int count = qr_preview_->PageCount();
  for (int page = 1; page <= count; ++page) (void)qr_preview_->SearchPage(page, request.Text, request.MatchCase);
  qr_preview_->viewport()->update();
}

// The report's preview-button event is asked first and can replace the built-in action. The code
// passed with the name tells the buttons apart: 3 print, 4 set-up, 5 load, 6 save.
void TRepoEditPreview::BtnPrintClick() {
  if (PreviewButtonHandled(3, QStringLiteral("Print"))) return;
  if (printer_.isNull()) return;
  try {
    report::TQuickRep* report = QuickReport();
    // Pages loaded from a file are printed as they stand; report->Print() would print the report
    // instead of them.
    if (report != nullptr && !printer_->LoadedFromFile()) {
      report->Print();
      // The report can hold a different printer object after Print(). The window then has to
      // follow that one, or it would go on showing the old object's pages.
      if (report->QRPrinter() != qr_preview_->QRPrinter()) SetPrinter(report->QRPrinter());
    } else {
      // The local variable named report does not hide the namespace here, because a name before ::
      // is looked up among namespaces and types only.
      report::PrintPages(*printer_, report::JobOf(*printer_));
    }
  } catch (const std::exception& e) {
    (void)services::ShowErrorHint(QString::fromUtf8(e.what()), QStringLiteral(" "), -1);
  }
}

// The dialog edits a copy of the settings, so cancelling leaves both the pages and the report as
// they were.
void TRepoEditPreview::BtnPrintSetupClick() {
  if (PreviewButtonHandled(4, QStringLiteral("PrintSetup"))) return;
  if (printer_.isNull()) return;
  report::QRPrinters().Refresh();
  report::TQuickRep* report = QuickReport();
  report::TQRCompositeReport* composite = CompositeReport();
  report::TQRPrinterSettings* report_settings = nullptr;
  // A composite report takes precedence over a single one. The pointer refers to the report's own
  // settings, so the write at the end changes the report itself; it stays null when there is no
  // report, and the printer's settings are edited then.
  if (composite != nullptr) {
    report_settings = &composite->PrinterSettings();
  } else if (report != nullptr) {
    report_settings = &report->PrinterSettings();
  }
  report::TQRPrinterSettings settings = report_settings != nullptr ? *report_settings : printer_->PrinterSettings();
  if (!RunPrinterSetupDialog(this, settings)) return;
  printer_->PrinterSettings() = settings;
  // Settings chosen for pages loaded from a file stay with those pages and do not reach the
  // report.
  if (report_settings != nullptr && !printer_->LoadedFromFile()) *report_settings = settings;
}

// Two routes lead out of the dialog: the engine's page format is written directly, and any other
// extension needs an export filter from the library.
void TRepoEditPreview::SaveClick() {
  if (PreviewButtonHandled(6, QStringLiteral("Save"))) return;
  if (printer_.isNull()) return;
  report::TQuickRep* report = QuickReport();
  const report::TQRSaveType default_type =
      report != nullptr ? report->PreviewSettings().DefaultSaveType : report::TQRSaveType::QRP;
  const report::TQRExportFilterLibrary& library = report::QRExportFilterLibrary();
  vcl::TSaveDialog dialog;
  dialog.Title = kSaveReportTitle;
  dialog.Filter = SaveDialogFilter(default_type, library);
  dialog.FileName = SaveDialogProposedName(default_type);
  if (!dialog.Execute(vcl::MainForm())) return;
  // The final name and extension come from the typed name, the chosen filter and the default type
  // together, so the code below uses target and no longer dialog.FileName.
  const TSaveTarget target = SaveTargetFor(dialog.FileName, dialog.FilterIndex, default_type, library);
  if (target.Extension == QString::fromLatin1(report::kQRPExtension)) {
    report::SavePageFile(*printer_, target.FileName);
    return;
  }
  // The filter is owned here and freed on return. Null means the library has none for this
  // extension, and nothing is exported then.
  std::unique_ptr<report::TQRPagesFilter> filter = library.Create(target.Extension, target.FileName);
  if (!filter) {
    (void)services::ShowErrorHint(QStringLiteral("Не найдено фильтров, связанных с таким типом файлов"),
                                  QStringLiteral(" "), -1);
    return;
  }
  // A report is handed to the filter as a report; the last branch exports the prepared pages and
  // serves when there is no report or a single report's window shows pages from a file.
  if (report::TQRCompositeReport* composite = CompositeReport()) {
    report::ExportReport(*composite, *filter);
  } else if (report != nullptr && !printer_->LoadedFromFile()) {
    report::ExportReport(*report, *filter);
  } else {
    filter->Export(*printer_);
  }
}

void TRepoEditPreview::LoadClick() {
  if (PreviewButtonHandled(5, QStringLiteral("Load"))) return;
  if (printer_.isNull()) return;
  const QString qrp = QString::fromLatin1(report::kQRPExtension);
  vcl::TOpenDialog dialog;
  dialog.Title = QStringLiteral("Загрузить отчет из:");
  dialog.Filter =
      QString::fromLatin1(report::kQRPFileText) + QStringLiteral(" (*.") + qrp + QStringLiteral(")|*.") + qrp;
  if (!dialog.Execute(this)) return;
  // Tested before anything is changed, so a missing file leaves the current pages, title and page
  // number in place.
  if (!QFileInfo::exists(dialog.FileName)) {
    services::ShowErrorMessage(kFileNotFound, QString());
    return;
  }
  // The file is read into the printer object the window already follows, so no SetPrinter call is
  // needed.
  report::LoadPageFile(*printer_, dialog.FileName);
  SetPreviewReportTitle(dialog.FileName);
  qr_preview_->SetPageNumber(1);
  // The report's page takes over the loaded orientation and paper size.
  if (report::TQuickRep* report = QuickReport()) {
    report->Page().SetOrientation(printer_->Orientation());
    report->Page().SetPaperSize(printer_->PaperSize());
  }
  ShowPagesLoaded();
  thumb_grid_->FocusCell(0, 0);
  // From here on printing and printer set-up treat the pages as separate from the report; both
  // test this flag.
  printer_->SetLoadedFromFile(true);
  btn_print_->setEnabled(true);
}

// The geometry is computed before the rows are set, so the rows are laid out with the height that
// suits the new paper. LoadClick focuses the first cell only after this, when the rows exist.
void TRepoEditPreview::ShowPagesLoaded() {
  qr_preview_->UpdateZoom();
  UpdateThumbGeometry();
  SetThumbRows(qr_preview_->PageCount());
  thumb_grid_->viewport()->update();
  PageAvailable();
}

// A relative name found in the store wins over a file of the same name on disk. With an absolute
// path the store is never asked, and store stays null.
void TRepoEditPreview::LoadFile(const QString& file_name) {
  const bool relative = QDir::isRelativePath(file_name);
  ComPtr<services::IDBFilesInterface> store;
  if (relative) store = services::FindDBFilesInterface();
  const bool in_store = store && store->DBFileExists(file_name);
  if (!in_store && !QFileInfo::exists(file_name)) {
    (void)services::ShowErrorHint(kFileNotFound, QStringLiteral(" "), -1);
    return;
  }
  if (printer_.isNull()) return;
  // repaint() draws at once instead of queueing, so the main window is up to date before the load
  // occupies the GUI thread.
  if (QWidget* main = vcl::MainForm()) main->repaint();
  qr_preview_->SetZoom(5);
  if (in_store) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    store->DBLoadStream(file_name, buffer);
    // Writing leaves the buffer's position at its end. Without the rewind LoadPageFile would start
    // reading there and find no data.
    buffer.seek(0);
    report::LoadPageFile(*printer_, buffer);
  } else {
    report::LoadPageFile(*printer_, file_name);
  }
  SelectPage(1);
  // click() runs the button's handlers as a user's press would, and does nothing if the button is
  // disabled.
  zoom_fit_->click();
  UpdateInfo();
  progress_bar_->setVisible(false);
  panel0_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setWindowTitle(QStringLiteral("Предварительный просмотр: ") + file_name);
}

}  // namespace tabulon::reports
