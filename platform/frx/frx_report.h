// TfrxReport: a report of the second engine. It holds a report model (read
// from and written to ".FR3"), its datasets and variables, prepares pages on
// the banded engine's layout (the model is made into a banded report for
// each run) and previews, prints and exports them.
// Ownership: owned by its owner; it owns its prepared pages, its preview
// window while that is open (the window frees itself on close) and its
// designer window likewise. Datasets are referenced, not owned.
// GUI thread only.
#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "platform/frx/frx_model.h"
#include "platform/rtl/component.h"

class QIODevice;

namespace tabulon::report {
class TQRPrinter;
}
namespace tabulon::vcl {
class TForm;
}

namespace tabulon::frx {

class TfrxDataSet;
class TfrxCustomExportFilter;
class TfrxDesigner;

// How engine errors reach the caller.
enum class TfrxSilentMode : uint8_t { simMessageBoxes, simSilent, simReRaise };

struct TfrxEngineOptions {
  TfrxSilentMode SilentMode = TfrxSilentMode::simMessageBoxes;
};

// How the preview window opens: as an MDI child of the main window, and
// maximised. It is never modal.
struct TfrxPreviewOptions {
  bool MDIChild = false;
  bool Maximized = true;
};

struct TfrxPrintOptions {
  int Copies = 1;
  bool ShowDialog = true;
  // The printer by name; empty is the default printer.
  QString Printer;
};

// Shows an engine error when the silent mode shows errors; the default is a
// message box. SetFrxErrorSink installs another (tests capture the text)
// and returns the one it replaces; null restores the default.
using TfrxErrorSink = std::function<void(const QString& message)>;
TfrxErrorSink SetFrxErrorSink(TfrxErrorSink sink);

class TfrxReport : public vcl::TComponent {
 public:
  explicit TfrxReport(vcl::TComponent* owner);
  ~TfrxReport() override;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TfrxReport"); }

  // ---- The report.
  [[nodiscard]] TfrxReportModel& Model() { return model_; }
  [[nodiscard]] const TfrxReportModel& Model() const { return model_; }
  // The file the report was loaded from or is saved to.
  QString FileName;
  // Loading replaces the model (variables are then those of the file);
  // an unreadable file raises vcl::Exception (EFr3FormatError, EFileError).
  void LoadFromFile(const QString& file_name);
  void LoadFromStream(QIODevice& stream);
  // Writes the model (packed when Model().Compressed); a failure raises
  // vcl::EFileError and leaves an earlier file as it was.
  void SaveToFile(const QString& file_name);
  void SaveToStream(QIODevice& stream);
  // A new empty report: one page, no bands.
  void Clear();

  // ---- Data.
  // The datasets the report may use, and those enabled for its runs; each
  // holds a dataset once. A dataset that is destroyed leaves both lists.
  [[nodiscard]] const std::vector<TfrxDataSet*>& DataSets() const { return data_sets_; }
  [[nodiscard]] const std::vector<TfrxDataSet*>& EnabledDataSets() const { return enabled_data_sets_; }
  void AddDataSet(TfrxDataSet* data_set);
  void AddEnabledDataSet(TfrxDataSet* data_set);
  // Sets the report variable `name` to `expression` (a text must come
  // quoted: variables are expressions).
  void SetVariable(const QString& name, const QString& expression);

  // ---- Settings.
  TfrxEngineOptions EngineOptions;
  TfrxPrintOptions PrintOptions;
  TfrxPreviewOptions PreviewOptions;
  // Progress of a run in a window of the old style.
  bool ShowProgress = true;
  bool OldStyleProgress = false;
  // The settings file of the designer and the preview.
  QString IniFile;
  // The designer settings component the designer takes its defaults and
  // its save handler from; null: built-in defaults, saving to FileName.
  TfrxDesigner* Designer = nullptr;

  // ---- Events.
  std::function<void(TfrxReport& report, vcl::TForm* preview)> OnPreviewShown;
  std::function<void(TfrxReport& report, vcl::TForm* designer)> OnDesignerCreated;
  std::function<void(TfrxReport& report)> OnAfterPrint;

  // ---- Runs. Errors raise vcl::Exception when EngineOptions.SilentMode is
  // simReRaise; otherwise they are shown and the call returns false.
  // Prepares the pages (clearing the last ones when `clear_last`).
  [[nodiscard]] bool PrepareReport(bool clear_last = true);
  // The prepared pages; never null.
  [[nodiscard]] report::TQRPrinter* PreparedPages();
  // Prepared-pages files (".fp3"): the banded engine's page-file layout
  // (platform/report/qr_page_file.h), as the pages are that engine's.
  // Saving writes every prepared page (a file through a temporary file
  // beside it); loading replaces the pages with the file's. Errors raise
  // vcl::Exception; a failed load leaves the pages as they were.
  void SavePreparedPages(const QString& file_name);
  void SavePreparedPages(QIODevice& stream);
  void LoadPreparedPages(const QString& file_name);
  void LoadPreparedPages(QIODevice& stream);
  // Shows the prepared pages in a non-modal preview window (calls
  // OnPreviewShown with it) and returns at once.
  void ShowPreparedReport();
  // Prepares and shows the pages.
  void ShowReport();
  // The open preview window; null once it closed.
  [[nodiscard]] vcl::TForm* PreviewForm() const;
  // Prints the prepared pages with PrintOptions (copies, printer by name).
  [[nodiscard]] bool Print();
  // Writes the prepared pages through `filter` to its FileName.
  [[nodiscard]] bool Export(TfrxCustomExportFilter& filter);
  // Opens the designer on this report, not modal (calls OnDesignerCreated
  // with its window) and returns at once; an MDI child when `mdi_child`.
  void DesignReport(bool mdi_child = false);
  // The open designer window; null once it closed.
  [[nodiscard]] vcl::TForm* DesignerForm() const;

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  // Runs `action`, handling its errors by EngineOptions.SilentMode.
  template <class Action>
  bool Guarded(Action action);
  void RunPages(bool clear_last);
  TfrxReportModel model_;
  std::vector<TfrxDataSet*> data_sets_;
  std::vector<TfrxDataSet*> enabled_data_sets_;
  std::unique_ptr<report::TQRPrinter> pages_;
  QPointer<vcl::TForm> preview_;
  QPointer<vcl::TForm> designer_;
};

}  // namespace tabulon::frx
