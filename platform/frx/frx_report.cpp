// TfrxReport: loading, saving, data, variables and runs (see frx_report.h).
// A run makes each page of the model into a banded report and lays it out
// into the report's own printer object, pages appended one after another.
#include "platform/frx/frx_report.h"

#include <QIODevice>
#include <QMessageBox>

#include <algorithm>

#include "platform/db/data_set.h"
#include "platform/frx/frx_data_sets.h"
#include "platform/frx/frx_designer.h"
#include "platform/frx/frx_export.h"
#include "platform/frx/frx_format.h"
#include "platform/frx/frx_preview_form.h"
#include "platform/frx/frx_run.h"
#include "platform/report/qr_export_filters.h"
#include "platform/report/qr_layout.h"
#include "platform/report/qr_page_file.h"
#include "platform/report/qr_printer.h"
#include "platform/report/qr_printers.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/regular_file_reader.h"
#include "platform/rtl/replace_file.h"
#include "platform/vcl/form.h"

namespace tabulon::frx {
namespace {

// The function-local static is created on first use, so the sink can be installed at any point of
// start-up. It is returned by reference because SetFrxErrorSink replaces it in place.
TfrxErrorSink& ErrorSink() {
  static TfrxErrorSink sink;
  return sink;
}

void ShowError(const QString& message) {
  // An empty std::function tests false, which selects the message box.
  if (ErrorSink()) {
    ErrorSink()(message);
    return;
  }
  QMessageBox::critical(nullptr, QStringLiteral("Error"), message);
}

// Reads the rest of `stream`, refusing more than the reader takes.
QByteArray ReadBounded(QIODevice& stream, const QString& what) {
  const qint64 limit = TFr3Limits{}.max_bytes;
  QByteArray bytes;
  while (true) {
    const QByteArray chunk = stream.read(1 << 20);
    if (chunk.isEmpty()) break;
    // The check comes before the append, so the buffer does not grow past the limit. The sum may
    // equal the limit exactly.
    if (bytes.size() + chunk.size() > limit) throw vcl::EFileError(QStringLiteral("%1 is too large").arg(what));
    bytes += chunk;
  }
  return bytes;
}

// Ignores null and a dataset already listed, so each list keeps the order of first addition.
// TfrxRunScope::Find depends on that order when two user names match.
void Append(std::vector<TfrxDataSet*>& list, TfrxDataSet* data_set) {
  if (data_set != nullptr && std::find(list.begin(), list.end(), data_set) == list.end()) list.push_back(data_set);
}

}  // namespace

TfrxErrorSink SetFrxErrorSink(TfrxErrorSink sink) { return std::exchange(ErrorSink(), std::move(sink)); }

TfrxReport::TfrxReport(vcl::TComponent* owner) : vcl::TComponent(owner) { Clear(); }

TfrxReport::~TfrxReport() {
  // The windows refer to this report: they go with it.
  delete preview_.data();
  // Both pointers are QPointers, so a window that has already freed itself reads as null and the
  // delete does nothing.
  delete designer_.data();
  // The datasets are not owned and may outlive the report; they must not go on notifying a
  // destroyed object.
  for (TfrxDataSet* data_set : data_sets_) data_set->RemoveFreeNotification(this);
  for (TfrxDataSet* data_set : enabled_data_sets_) data_set->RemoveFreeNotification(this);
}

// ---- The report.

void TfrxReport::LoadFromFile(const QString& file_name) {
  // A regular file only: a pipe or a device named here must not stall.
  model_ = ReadFr3(vcl::ReadRegularFile(file_name, TFr3Limits{}.max_bytes));
  // Set last: when reading or parsing throws, both the model and the file name stay as they were.
  FileName = file_name;
}

void TfrxReport::LoadFromStream(QIODevice& stream) {
  model_ = ReadFr3(ReadBounded(stream, QStringLiteral("The report")));
}

void TfrxReport::SaveToFile(const QString& file_name) {
  // The bytes are complete before the file is touched, and FileName changes after the replacement
  // has succeeded.
  vcl::ReplaceFileContents(file_name, WriteFr3(model_, {.compressed = model_.Compressed}));
  FileName = file_name;
}

void TfrxReport::SaveToStream(QIODevice& stream) {
  const QByteArray bytes = WriteFr3(model_, {.compressed = model_.Compressed});
  // A short write counts as a failure too, not just a negative result.
  if (stream.write(bytes) != bytes.size()) {
    throw vcl::EFileError(QStringLiteral("Cannot write the report: %1").arg(stream.errorString()));
  }
}

// Resets the model alone, with its title, variables and packing flag. FileName, the dataset lists,
// the settings and the prepared pages stay.
void TfrxReport::Clear() {
  model_ = TfrxReportModel();
  model_.Pages.emplace_back();
}

// ---- Data.

void TfrxReport::AddDataSet(TfrxDataSet* data_set) {
  Append(data_sets_, data_set);
  // The lists hold raw pointers. This registration is what lets Notification remove them when the
  // dataset goes away.
  if (data_set != nullptr) data_set->FreeNotification(this);
}

void TfrxReport::AddEnabledDataSet(TfrxDataSet* data_set) {
  Append(enabled_data_sets_, data_set);
  if (data_set != nullptr) data_set->FreeNotification(this);
}

void TfrxReport::SetVariable(const QString& name, const QString& expression) { model_.SetVariable(name, expression); }

void TfrxReport::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  vcl::TComponent::Notification(component, operation);
  if (operation != vcl::TOperation::opRemove) return;
  // The component may be partly destroyed here, so it is compared by address and not called.
  std::erase(data_sets_, component);
  std::erase(enabled_data_sets_, component);
  if (component == Designer) Designer = nullptr;
}

// ---- Runs.

template <class Action>
bool TfrxReport::Guarded(Action action) {
  // The clause for vcl::Exception comes first so that a rethrow keeps the original object and its
  // type. Other standard exceptions are wrapped in vcl::Exception, which leaves callers of
  // simReRaise one type to catch. simSilent shows nothing and reaches the false at the end.
  try {
    action();
    return true;
  } catch (const vcl::Exception& error) {
    if (EngineOptions.SilentMode == TfrxSilentMode::simReRaise) throw;
    if (EngineOptions.SilentMode == TfrxSilentMode::simMessageBoxes) ShowError(error.Message());
  } catch (const std::exception& error) {
    const QString message = QString::fromStdString(error.what());
    if (EngineOptions.SilentMode == TfrxSilentMode::simReRaise) throw vcl::Exception(message);
    if (EngineOptions.SilentMode == TfrxSilentMode::simMessageBoxes) ShowError(message);
  }
  return false;
}

// Lets errors out to its callers, which run it inside Guarded.
void TfrxReport::RunPages(bool clear_last) {
  report::TQRPrinter& pages = *PreparedPages();
  pages.SetParentReport(this);
  pages.SetTitle(model_.Title);
  const TfrxRunScope scope = TfrxRunScope::Of(enabled_data_sets_, model_.Variables);
  for (const auto& [name, data_set] : scope.named) {
    // Opening comes before BeginDoc, so a dataset that fails to open leaves the last pages in
    // place. Datasets opened here are not closed after the run.
    if (!data_set->Active()) data_set->Open();
  }
  if (clear_last) pages.BeginDoc();
  // The document ends however the run ends, so a preview never waits for
  // pages that will not come.
  struct EndDoc {
    report::TQRPrinter& pages;
    ~EndDoc() { pages.EndDoc(); }
  } end_doc{pages};
  bool first = true;
  for (const TfrxPage& page : model_.Pages) {
    std::unique_ptr<report::TQuickRep> banded = BuildBandedReport(model_, page, scope);
    if (first) {
      // The paper settings of the whole document come from the model's first page; later pages do
      // not change them.
      pages.SetPaperSize(banded->Page().PaperSize());
      pages.SetPaperMM(banded->Page().PaperMM());
      pages.SetOrientation(banded->Page().Orientation());
      first = false;
    }
    // A false result ends the run without an exception: the pages laid out so far stay, and
    // PrepareReport still returns true.
    if (!report::RunReportLayout(*banded, pages, {.append = true, .export_filter = nullptr})) break;
  }
}

bool TfrxReport::PrepareReport(bool clear_last) {
  return Guarded([&] { RunPages(clear_last); });
}

report::TQRPrinter* TfrxReport::PreparedPages() {
  // Created once and not replaced, so the address stays valid for the report's life, as an open
  // preview needs.
  if (pages_ == nullptr) pages_ = std::make_unique<report::TQRPrinter>();
  return pages_.get();
}

void TfrxReport::SavePreparedPages(const QString& file_name) { report::SavePageFile(*PreparedPages(), file_name); }

void TfrxReport::SavePreparedPages(QIODevice& stream) { report::SavePageFile(*PreparedPages(), stream); }

void TfrxReport::LoadPreparedPages(const QString& file_name) { report::LoadPageFile(*PreparedPages(), file_name); }

void TfrxReport::LoadPreparedPages(QIODevice& stream) { report::LoadPageFile(*PreparedPages(), stream); }

void TfrxReport::ShowPreparedReport() {
  // One preview at a time: the earlier window goes before the new one is made.
  delete preview_.data();
  auto* form = new TfrxPreviewForm(*this);
  if (PreviewOptions.MDIChild) form->SetFormStyle(vcl::TFormStyle::fsMDIChild);
  if (PreviewOptions.Maximized) form->SetWindowState(vcl::TWindowState::wsMaximized);
  // Stored before the event, so a handler can already use PreviewForm().
  preview_ = form;
  form->show();
  if (OnPreviewShown) OnPreviewShown(*this, form);
}

void TfrxReport::ShowReport() {
  if (PrepareReport(true)) ShowPreparedReport();
}

vcl::TForm* TfrxReport::PreviewForm() const { return preview_.data(); }

bool TfrxReport::Print() {
  return Guarded([&] {
    // Pages already prepared are printed as they are, even when the model has changed since.
    // RunPages is called rather than PrepareReport so that an error leaves through this one
    // Guarded instead of being shown while printing goes on.
    if (PreparedPages()->PageCount() == 0) RunPages(true);
    report::TQRPrintJob job = report::JobOf(*PreparedPages());
    // 0 copies become 1, and 5000 become 1000.
    job.Copies = std::clamp(PrintOptions.Copies, 1, 1000);
    job.PrinterName = PrintOptions.Printer;
    report::PrintPages(*PreparedPages(), job);
    // The handler runs inside the guard, so an exception it throws makes Print fail as well.
    if (OnAfterPrint) OnAfterPrint(*this);
  });
}

bool TfrxReport::Export(TfrxCustomExportFilter& filter) {
  return Guarded([&] {
    // Asked for first, so a file type without a writer fails before a possibly long run.
    std::unique_ptr<report::TQRPagesFilter> writer = filter.MakeWriter();
    if (writer == nullptr) {
      throw vcl::Exception(QStringLiteral("No writer of the file type \"%1\"").arg(filter.Extension()));
    }
    if (PreparedPages()->PageCount() == 0) RunPages(true);
    writer->Export(*PreparedPages());
  });
}

void TfrxReport::DesignReport(bool mdi_child) {
  // A second call brings the open designer to the front and ignores mdi_child.
  if (designer_ != nullptr) {
    designer_->activateWindow();
    return;
  }
  // The open designer reads the settings until it closes: hear of their
  // end so it never reaches freed ones.
  if (Designer != nullptr) Designer->FreeNotification(this);
  auto* form = new TfrxDesignerForm(*this);
  form->CloseAction = vcl::TCloseAction::caFree;
  if (mdi_child) form->SetFormStyle(vcl::TFormStyle::fsMDIChild);
  designer_ = form;
  form->show();
  if (OnDesignerCreated) OnDesignerCreated(*this, form);
}

vcl::TForm* TfrxReport::DesignerForm() const { return designer_.data(); }

}  // namespace tabulon::frx
