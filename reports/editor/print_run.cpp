// The run shared by DoReport and DoReportWTDialog: the variant restored,
// copies, printer and title set, then the report (or a composite of its
// copies on one sheet) printed or previewed RepetitionCount times between
// the data and after-report steps, or the designer opened, or the variant
// written as a report of the second engine.
#include <QBuffer>
#include <QSaveFile>

#include "platform/frx/frx_convert.h"
#include "platform/frx/frx_format.h"
#include "platform/report/qr_composite.h"
#include "platform/report/qr_printers.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/form.h"
#include "reports/barcode/re_barcode.h"
#include "reports/editor/repo_edit.h"
#include "services/gui/db_files_interface.h"
#include "services/gui/show_hint.h"

namespace tabulon::reports {
namespace {

const QString kDefaultPrinterEntry = QStringLiteral("По умолчанию");

constexpr int kActionPrint = 1;
constexpr int kActionPreview = 2;
constexpr int kActionEdit = 3;
constexpr int kActionConvert = 10;

// The store's save mode for a file written by the program.
constexpr int kStoreSaveKind = 2;

// Prints or previews (modally) whatever `print` and `preview` act on;
// other actions output nothing.
template <class Report>
void Output(Report& report, int action) {
  if (action == kActionPrint) {
    report.Print();
  } else if (action == kActionPreview) {
    report.PreviewModal();
  }
}

// The composite takes the report's options and paper and the printer.
void CopyPrintSettings(const report::TQuickRep& from, report::TQRCompositeReport& to) {
  to.Options() = from.Options();
  to.SetOrientation(from.Page().Orientation());
  to.SetPaperSize(from.Page().PaperSize());
  report::TQRPrinterSettings& settings = to.PrinterSettings();
  const report::TQRPrinterSettings& source = from.PrinterSettings();
  settings.Duplex = source.Duplex;
  settings.ExtendedDuplex = source.ExtendedDuplex;
  settings.FirstPage = source.FirstPage;
  settings.LastPage = source.LastPage;
  settings.OutputBin = source.OutputBin;
  settings.CustomBinCode = source.CustomBinCode;
  settings.PrinterIndex = source.PrinterIndex;
}

// Writes `report` as a second-engine report to `target`: into the file
// store for a relative name when there is one, else to the disk. Raises
// vcl::Exception when nothing could be written.
void WriteConvertedReport(const report::TQuickRep& report, const QString& target) {
  frx::TConvertOptions options;
  // The program's barcode element: its code expression, symbology and bar
  // colour.
  options.ConvertOther = [](const report::TQRPrintable& element, frx::TfrxObject& object) {
    const auto* barcode = dynamic_cast<const TREBarcode*>(&element);
    if (barcode == nullptr) return false;
    object.Kind = frx::TfrxObjectKind::Barcode;
    object.Text = barcode->Value().trimmed().isEmpty() ? QStringLiteral("0") : u'[' + barcode->Value() + u']';
    object.BarcodeType = frx::BarcodeTypeName(barcode->BarCodeType());
    object.LineColor = static_cast<uint32_t>(vcl::ColorToRGB(barcode->BarColor())) & 0x00FFFFFFu;
    return true;
  };
  const QByteArray bytes = frx::WriteFr3(frx::ConvertBandedReport(report, options));
  const QString failed = QStringLiteral("Не удалось записать отчет ") + target;
  if (bytes.isEmpty()) throw vcl::Exception(failed);
  const ComPtr<services::IDBFilesInterface> store = services::FindDBFilesInterface();
  if (services::IsRelativeFileName(target) && store) {
    QBuffer stream;
    stream.setData(bytes);
    stream.open(QIODevice::ReadOnly);
    store->DBSaveStream(target, stream, vcl::Now(), kStoreSaveKind);
    return;
  }
  QSaveFile file(target);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    throw vcl::EFileError(failed + QStringLiteral(": ") + file.errorString());
  }
}

}  // namespace

bool TRepoEdit::OneSheetRun(const RunOptions& options) {
  return options.OnePaper && options.Copies > 1 && options.Action != kActionEdit;
}

void TRepoEdit::Run(const RunOptions& options) {
  CheckAttached();
  report::TQuickRep& report = *FThReport;
  if (FEnabled) RestoreReport();
  if (options.Action == kActionPrint || options.Action == kActionPreview) {
    if (OnNeedCount) {
      OnNeedCount(this);
    } else {
      report.PrinterSettings().Copies = options.FromDialog && options.OnePaper ? 1 : options.Copies;
    }
  }
  report::QRPrinters().Refresh();
  if (!options.PrinterName.isEmpty() && options.PrinterName != kDefaultPrinterEntry) {
    report.PrinterSettings().PrinterIndex = report::QRPrinters().IndexOf(options.PrinterName);
  }
  if (FThForm != nullptr) report.SetReportTitle(FThForm->windowTitle());
  report.AfterPrint = AfterPrint;

  if (options.Action == kActionConvert) {
    // The restored variant is written once, between the data and the
    // after-report steps; a run without a target writes nothing.
    bool written = ConvertToName.isEmpty();
    Repetitions(options, [this, &report, &written] {
      if (written) return;
      WriteConvertedReport(report, ConvertToName);
      written = true;
    });
  } else if (OneSheetRun(options) && options.Composite != nullptr) {
    report::TQRCompositeReport& composite = *options.Composite;
    CopyPrintSettings(report, composite);
    if (report.Page().Columns() > 1) {
      (void)services::ShowWarningHint(
          QStringLiteral("К сожалению, невозможно указать несколько отчетов\rНа странице, если число колонок <>1. :("),
          QStringLiteral(" "), -1);
      report.Page().SetColumns(1);
    }
    Repetitions(options, [&composite, &options] { Output(composite, options.Action); });
  } else if (options.Action == kActionEdit) {
    CheckData();
    Edit();
    AFterREportProc();
  } else {
    Repetitions(options, [&report, &options] { Output(report, options.Action); });
  }
}

void TRepoEdit::Repetitions(const RunOptions& options, const std::function<void()>& output) {
  // A handler that asks for its data per repetition gets the variables
  // once before the first.
  const bool per_repetition = static_cast<bool>(OnNewRepetition);
  if (per_repetition) CheckData();
  for (int i = 1; i <= FRepetitionCount; ++i) {
    FRepetition = i;
    if (per_repetition) {
      OnNewRepetition(this, i);
    } else {
      CheckData();
    }
    output();
    if (!per_repetition) AFterREportProc();
  }
  if (per_repetition && (OneSheetRun(options) || FRepetitionCount == 0)) AFterREportProc();
}

}  // namespace tabulon::reports
