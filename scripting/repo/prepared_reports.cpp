// SaveFRXReport and ShowPreviewForm: prepared second-engine pages saved to
// and shown from ".fp3" files, and page files shown in the report preview.
#include "scripting/repo/prepared_reports.h"

#include <QBuffer>
#include <QPointer>

#include <memory>

#include "platform/frx/frx_report.h"
#include "platform/frx/frx_resources.h"
#include "platform/report/qr_printer.h"
#include "platform/report/qr_printers.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/application.h"
#include "platform/vcl/file_dialog.h"
#include "reports/fr3/fr3_manager.h"
#include "reports/preview/repo_edit_preview.h"
#include "services/core/file_names.h"
#include "services/gui/db_files_interface.h"
#include "services/gui/modal_form.h"

namespace tabulon::scripting {

namespace {

// A second-engine front end with an empty report: the file's prepared
// pages, from the store for a relative name when there is one, shown in
// the engine's preview.
void ShowFastReportPages(const QString& file_name) {
  auto front_end = std::make_unique<reports::TFR3Manager>(vcl::Application());
  front_end->InitReport(QString(), QString());
  frx::TfrxReport* report = front_end->Report();
  const ComPtr<services::IDBFilesInterface> store = services::FindDBFilesInterface();
  if (services::IsRelativeFileName(file_name) && store) {
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    store->DBLoadStream(file_name, stream);
    stream.seek(0);
    report->LoadPreparedPages(stream);
  } else {
    report->LoadPreparedPages(file_name);
  }
  report->ShowPreparedReport();
  // The wait is on the window made here, not on whichever preview is current.
  services::WaitWhileShown(report->PreviewForm());
}

// A page file in the report preview, over the printer object of a new
// banded report (the preview finds the report's printer set-up and export
// through it). A preview left without a file (the preview said why) is
// freed at once.
void ShowQuickReportPages(const QString& file_name) {
  const auto quick_rep = std::make_unique<report::TQuickRep>(vcl::Application());
  report::TQRPrinter* printer = quick_rep->QRPrinter();
  const QPointer<reports::TRepoEditPreview> preview = new reports::TRepoEditPreview(vcl::Application(), printer);
  try {
    preview->LoadFile(file_name);
  } catch (...) {
    delete preview.data();
    throw;
  }
  if (!printer->LoadedFromFile()) {
    delete preview.data();
    return;
  }
  report::QRPrinters().Refresh();
  preview->show();
  preview->UpdateInfo();
  services::WaitWhileShown(preview.data());
}

}  // namespace

QString PreparedReportSaveFilter() {
  return frx::FrxResourceText(QStringLiteral("clFP3files")) + QStringLiteral(" (*.fp3)|*.fp3");
}

QString SaveFRXReport(frx::TfrxReport& Report, const QString& FileName) {
  if (Report.PreparedPages()->PageCount() == 0) return QString();
  QString result = FileName;
  if (result.isEmpty()) {
    vcl::TSaveDialog dialog;
    dialog.Filter = PreparedReportSaveFilter();
    if (dialog.Execute()) {
      result = services::FileNameWithoutExt(dialog.FileName, {.keep_path = true}) + QStringLiteral(".fp3");
    }
  }
  if (!result.isEmpty()) Report.SavePreparedPages(result);
  return result;
}

void ShowPreviewForm(const QString& FileName) {
  QString file_name = FileName;
  if (file_name.isEmpty()) {
    vcl::TOpenDialog dialog;
    dialog.Filter = QString::fromUtf8(kPreparedReportOpenFilter);
    if (!dialog.Execute()) return;
    file_name = dialog.FileName;
  }
  const QString ext = services::FileNameExt(file_name).toUpper();
  if (ext == u".FP3" || ext == u".FRP") {
    ShowFastReportPages(file_name);
  } else if (ext == u".QRP") {
    ShowQuickReportPages(file_name);
  } else {
    throw vcl::Exception(QString::fromUtf8(kUnknownReportType));
  }
}

}  // namespace tabulon::scripting
