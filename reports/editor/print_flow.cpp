// The report editor's print flow: DoReport with its print dialog (variant
// tree, printer, copies, one sheet, remembered per report) and
// DoReportWTDialog from the caller's fields. Both end in the run of
// print_run.cpp.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QSpinBox>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/report/qr_composite.h"
#include "platform/report/qr_printers.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/mem_ini_file.h"
#include "platform/rtl/modal_result.h"
#include "reports/editor/forms/var_confirm_form.h"
#include "reports/editor/print_settings.h"
#include "reports/editor/repo_edit.h"
#include "reports/editor/repo_edit_module.h"
#include "reports/editor/variant_names.h"
#include "reports/preview/repo_edit_preview.h"
#include "services/gui/show_hint.h"
#include "services/gui/wait_cursor.h"

namespace tabulon::reports {
namespace {

// Gathers the options of one print run and hands them to Run. DoReport takes each value from the
// caller's Curr fields, else from the settings saved for the report, else from a fixed default,
// and loads them into the dialog. It shows the dialog unless RepoButton already names an action,
// then saves the values and runs. DoReportWTDialog uses the fields directly, without dialog or
// saved report settings. In both, CheckAttached and InitRepoEditSettings come before the preview
// style is read, and the elements owner is freed, when asked, only after the run.
const QString kDefaultPrinterEntry = QStringLiteral("По умолчанию");
constexpr char kPreviewSection[] = "Preview";
constexpr char kPreviewStyleKey[] = "PreviewStyle";

// Action codes of the flow and RepoButton.
constexpr int kActionPrint = 1;
constexpr int kActionPreview = 2;
constexpr int kActionEdit = 3;
constexpr int kActionCancel = 4;
// Only DoReportWTDialog acts on this code; in DoReport it matches no case and the dialog is shown.
constexpr int kActionConvert = 10;

// Reads "PreviewStyle" from qr.ini into the preview style switch.
void ReadPreviewStyle() {
  const int style = QRIni().ReadInteger(QString::fromLatin1(kPreviewSection), QString::fromLatin1(kPreviewStyleKey), 0);
  // A stored -1 leaves the switch as it is. A missing key reads as 0, the ordinary window, and any
  // other number selects fsMDIChild.
  if (style == -1) return;
  SetPreviewFormStyle(style == 0 ? vcl::TFormStyle::fsNormal : vcl::TFormStyle::fsMDIChild);
}

// Writes the switch back as 0 or 1 and flushes qr.ini.
void WritePreviewStyle() {
  vcl::TMemIniFile& ini = QRIni();
  ini.WriteInteger(QString::fromLatin1(kPreviewSection), QString::fromLatin1(kPreviewStyleKey),
                   PreviewFormStyle() == vcl::TFormStyle::fsNormal ? 0 : 1);
  ini.UpdateFile();
}

// The first entry whose text is exactly `name`, -1 when none is.
int ExactIndex(const QComboBox& list, const QString& name) {
  for (int i = 0; i < list.count(); ++i) {
    if (list.itemText(i) == name) return i;
  }
  return -1;
}

void FillPrinters(QComboBox& list, const QString& selected) {
  report::QRPrinters().Refresh();
  list.clear();
  list.addItem(kDefaultPrinterEntry);
  list.addItems(report::QRPrinters().Printers());
  // A name that is not in the list gives -1, which leaves the box with no selection and an empty
  // text.
  list.setCurrentIndex(ExactIndex(list, selected));
}

// The default variant, then one node per variant file of the report on
// disk, sorted by file name; selects the node named `variant`, else the
// first.
void FillVariants(QTreeWidget& tree, const QString& report_name, const QString& variant) {
  tree.clear();
  // The bracket ends the report name, so the report "Sales" does not pick up the files of
  // "SalesYear", which start with "SalesYear[".
  const QString prefix = report_name + QLatin1Char('[');
  const QString extension = QString::fromLatin1(kVariantExtension);
  const QStringList files = QDir(GetRepoEditFolder()).entryList(QDir::Files, QDir::Name);
  for (const QString& file : files) {
    if (!file.startsWith(prefix) || !file.endsWith(extension)) continue;
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList{ParseRepoFileName(file)}));
  }
  // Inserted after the files are listed, so the default variant stands first whatever their names
  // are.
  tree.insertTopLevelItem(0, new QTreeWidgetItem(QStringList{QString::fromUtf8(kDefaultVariantName)}));
  tree.setCurrentItem(tree.topLevelItem(0));
  for (int i = 0; i < tree.topLevelItemCount(); ++i) {
    if (tree.topLevelItem(i)->text(0) == variant) {
      tree.setCurrentItem(tree.topLevelItem(i));
      break;
    }
  }
}

// The dialog's modal result as DoReport's result; 0 for any other.
int ResultOfModal(vcl::TModalResult modal) {
  switch (modal) {
    case vcl::mrOk: return kActionPrint;
    case vcl::mrYes: return kActionPreview;
    case vcl::mrRetry: return kActionEdit;
    case vcl::mrCancel: return kActionCancel;
    default: return 0;
  }
}

int IntegerOr(const QString& text, int fallback) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  // The whole text must be a number: " 3 " gives 3, while an empty text or "3x" gives the
  // fallback.
  return ok ? value : fallback;
}

}  // namespace

void TRepoEdit::Execute() { (void)DoReport(false); }

int TRepoEdit::DoReport(bool need_free) {
  if (!PrintSwitch()) {
    (void)services::ShowErrorHint(QStringLiteral("Модули печати отключены!"), QStringLiteral(" "), -1);
    return 0;
  }
  CheckAttached();
  // Held in an optional so that the wait can be ended by reset before the dialog opens, not only
  // when the function returns.
  std::optional<services::TWaitCursor> wait(std::in_place);
  InitRepoEditSettings();
  ReadPreviewStyle();
  auto dialog = std::make_unique<TVarConfirmForm>(this, this);
  dialog->thRep = FThReport;

  // Loading and saving use the same place, so the values written below are found again by the next
  // call.
  const ReportSettingsOptions place{FISDBFile};
  vcl::TStringList settings = LoadReportSettings(FReportName, place);

  QString printer_name = CurrPrinterName;
  if (printer_name.isEmpty()) printer_name = settings.Values(QString::fromLatin1(kSettingsPrinterName));
  if (printer_name.isEmpty()) printer_name = kDefaultPrinterEntry;
  FillPrinters(*dialog->ListPrinters, printer_name);

  QString variant = CurrVariant;
  if (variant.isEmpty()) {
    const QString last = settings.Values(QString::fromLatin1(kSettingsLastVariant));
    // Only the remembered name goes through GetVariantProc; CurrVariant is taken as it stands. If
    // both are empty, FillVariants selects the default variant at the top.
    if (!last.isEmpty()) variant = GetVariantProc(last);
  }
  // A negative field means the caller left the choice to the saved settings. Otherwise only the
  // low byte counts: 0 is off, 1 is on and 256 is off again.
  const bool one_paper = CurrInOnePaper >= 0
                             ? (CurrInOnePaper & 0xFF) != 0
                             : IntegerOr(settings.Values(QString::fromLatin1(kSettingsInOnePaper)), 0) != 0;
  dialog->CheckInOnePaper->setChecked(one_paper);
  const int copies = CurrCount >= 1 ? CurrCount : IntegerOr(settings.Values(QString::fromLatin1(kSettingsCopies)), 1);
  // The box limits the value to 1 to 1000, and the run reads the count back from it, so a saved
  // "0" prints one copy.
  dialog->SpinEditCount->setValue(copies);
  FillVariants(*dialog->EditCurrentVariant, FReportName, variant);
  wait.reset();

  vcl::TModalResult modal = vcl::mrNone;
  // A preset button skips the dialog on screen, but its controls are already filled and are read
  // below in the same way.
  switch (RepoButton) {
    case kActionPrint: modal = vcl::mrOk; break;
    case kActionPreview: modal = vcl::mrYes; break;
    case kActionEdit: modal = vcl::mrRetry; break;
    case kActionCancel: modal = vcl::mrCancel; break;
    default:
      modal = dialog->ShowModal();
      // After a shown dialog the box's text replaces the name worked out above; with a preset
      // button that name stays.
      if (modal != vcl::mrCancel) printer_name = dialog->ListPrinters->currentText();
      break;
  }

  // Written for every outcome, cancel included, because the style button may have changed the
  // switch while the dialog was open.
  WritePreviewStyle();
  QCoreApplication::processEvents();
  const int result = ResultOfModal(modal);

  if (result == kActionPrint || result == kActionPreview || result == kActionEdit) {
    QTreeWidget& tree = *dialog->EditCurrentVariant;
    if (tree.currentItem() == nullptr && tree.topLevelItemCount() > 0) tree.setCurrentItem(tree.topLevelItem(0));
    FVariantName = tree.currentItem() != nullptr ? tree.currentItem()->text(0) : QString();

    // The values go into the list that was loaded, so its other entries are passed on unchanged.
    // Saving comes before the run, so the choice does not depend on how the run ends.
    settings.SetValues(QString::fromLatin1(kSettingsCopies), QString::number(dialog->GetCount()));
    settings.SetValues(QString::fromLatin1(kSettingsLastVariant), FVariantName);
    settings.SetValues(QString::fromLatin1(kSettingsInOnePaper),
                       dialog->CheckInOnePaper->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    settings.SetValues(QString::fromLatin1(kSettingsPrinterName), dialog->ListPrinters->currentText());
    SaveReportSettings(settings, FReportName, place);

    RunOptions options;
    options.Action = result;
    options.Copies = dialog->GetCount();
    options.OnePaper = dialog->CheckInOnePaper->isChecked();
    options.PrinterName = printer_name;
    options.FromDialog = true;
    // OneSheetRun decides from the options, so they must be filled first. The composite report
    // belongs to the dialog and reads its thRep and copies box, so for a one-sheet run the dialog
    // has to live until Run returns. Otherwise it is freed before the run; the options hold their
    // own values by then.
    if (OneSheetRun(options)) {
      options.Composite = dialog->QRCompositeReport;
    } else {
      dialog.reset();
    }
    Run(options);
  }

  // Frees the dialog kept for a one-sheet run and does nothing if it is already gone. It goes
  // before the elements owner because its thRep points at the report.
  dialog.reset();
  if (need_free) FreeElementsOwner();
  return result;
}

int TRepoEdit::DoReportWTDialog(bool need_free) {
  // Copied at the start, so a change of RepoButton while events are processed or the report runs
  // affects neither the action nor the result.
  const int entry_button = RepoButton;
  CheckAttached();
  {
    const services::TWaitCursor wait;
    InitRepoEditSettings();
    ReadPreviewStyle();
    // Writing back right after reading stores the style as 0 or 1: a stored 5 selects fsMDIChild
    // and is saved as 1.
    WritePreviewStyle();
  }
  QCoreApplication::processEvents();

  // Any other code, such as cancel, runs nothing but is still returned.
  if (entry_button == kActionPrint || entry_button == kActionPreview || entry_button == kActionEdit ||
      entry_button == kActionConvert) {
    FVariantName = CurrVariant;
    RunOptions options;
    options.Action = entry_button;
    // Fewer than one copy would send a job of nothing while the caller
    // takes the report as printed: one copy is the least a run prints.
    options.Copies = std::max(CurrCount, 1);
    options.OnePaper = (CurrInOnePaper & 0xFF) != 0;
    options.PrinterName = CurrPrinterName;
    options.FromDialog = false;
    if (OneSheetRun(options)) {
      // Created once with the editor as owner and reused by later one-sheet runs.
      if (composite_ == nullptr) composite_ = new report::TQRCompositeReport(this);
      const int copies = options.Copies;
      // The handler is replaced on each run because it carries that run's count. It stays on the
      // composite after this function returns, so the count is captured by value, while FThReport
      // is read when the handler is called.
      composite_->OnAddReports = [this, copies](report::TQRCompositeReport& composite) {
        if (FThReport == nullptr) return;
        for (int i = 0; i < copies; ++i) composite.Reports().push_back(FThReport);
      };
      options.Composite = composite_;
    }
    Run(options);
  }

  QCoreApplication::processEvents();
  if (need_free) FreeElementsOwner();
  return entry_button;
}

}  // namespace tabulon::reports
