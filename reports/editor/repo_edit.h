// TRepoEdit: the report editor component. Placed on a form that carries a
// TQuickRep (or on the report itself) it takes the report into a scroll box
// of a host form, restores and saves stored variants of it, runs the print
// dialog or prints, previews and edits a variant without one. TDopParam is
// an extra named parameter of a report element ("LINES", "PICTURE").
// Ownership: owned by its form or report; the host form it makes, its
// scroll box and its selection list are its own, the export filters it
// makes at creation its owner's. The report is never the editor's: it
// leaves the scroll box when the editor goes first. GUI thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/rtl/component.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"

class QScrollArea;
class QStatusBar;
class QMenu;
class QWidget;

namespace tabulon::vcl {
class TForm;
class TCustomControl;
}  // namespace tabulon::vcl

namespace tabulon::report {
class TQuickRep;
class TQRCompositeReport;
}  // namespace tabulon::report

namespace tabulon::reports {

class TVarConfirmForm;

// One extra parameter of a report element, owned by the element.
class TDopParam : public vcl::TComponent {
 public:
  explicit TDopParam(vcl::TComponent* owner);
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TDopParam"); }
  QString ParamName;
  QString Value;
};

inline constexpr const char* kDopParamLines = "LINES";
inline constexpr const char* kDopParamPicture = "PICTURE";

// The typed value a caller attaches to a variable line.
struct TVarListObject {
  QVariant Value;
};

// Report variables: "name=value" lines, each with an optional typed value
// that replaces the text when the variables reach the report.
class TVarStrings {
 public:
  int Add(const QString& line);
  int AddObject(const QString& line, const TVarListObject& object);
  void Clear();
  [[nodiscard]] int Count() const { return static_cast<int>(lines_.size()); }
  [[nodiscard]] const QString& Strings(int index) const { return lines_.at(static_cast<size_t>(index)); }
  // The typed value of line `index`; null when the line has none.
  [[nodiscard]] const TVarListObject* Objects(int index) const;
  void SetObject(int index, const TVarListObject& object);
  // The first line whose text before its first "=" equals `name` (letter
  // case ignored); -1 when none.
  [[nodiscard]] int IndexOfName(const QString& name) const;

 private:
  std::vector<QString> lines_;
  std::vector<std::optional<TVarListObject>> objects_;
};

// OnGetVariant: may replace the remembered variant name.
using TGetVarFunc = std::function<QString(vcl::TComponent* sender, const QString& default_var)>;
// OnNewRepetition: called at each repetition instead of the data step.
using TNewRepetitionFunc = std::function<void(vcl::TComponent* sender, int repetition)>;

// Raised by every operation of an editor that found no report to attach to.
class ERepoEditError : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
};

class TRepoEdit : public vcl::TComponent {
 public:
  explicit TRepoEdit(vcl::TComponent* owner);
  ~TRepoEdit() override;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TRepoEdit"); }

  // ---- Published properties.
  [[nodiscard]] int CurrentVariant() const { return FBADPROPERTYVAR; }
  void SetCurrentVariant(int value) { FBADPROPERTYVAR = value; }
  [[nodiscard]] bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value) { FEnabled = value; }
  [[nodiscard]] int VariantCount() const { return 1; }
  [[nodiscard]] int RepetitionCount() const { return FRepetitionCount; }
  void SetRepetitionCount(int value) { FRepetitionCount = value; }
  vcl::TNotifyEvent OnNeedCount;
  vcl::TNotifyEvent OnNeedData;
  vcl::TNotifyEvent AfterReport;
  // Handed to the report's after-print event before each run.
  std::function<void(report::TQuickRep& report)> AfterPrint;
  TGetVarFunc OnGetVariant;
  TNewRepetitionFunc OnNewRepetition;

  // ---- Attaching.
  // Attaches to the report (see the file header); nothing at design time.
  void Loaded() override;
  // The report edited; null while unattached and once the report is gone.
  [[nodiscard]] report::TQuickRep* Report() const { return FThReport; }
  // The host form showing the report (the owner form, or one the editor
  // made and owns); null while unattached and once the form is gone.
  [[nodiscard]] vcl::TForm* HostForm() const { return FThForm; }
  // The component owning the report's elements: the host form when it
  // owns the report, else the report. Raises ERepoEditError unattached.
  [[nodiscard]] vcl::TComponent* GetElementsOwner() const;
  // Raises ERepoEditError when the editor has no report.
  void CheckAttached() const;
  // The host form's close handler: the designer's loop ends.
  void HostFormClose();

  // ---- Variant files.
  [[nodiscard]] QString FileName() const;
  void RestoreReport();
  void SaveReport();
  [[nodiscard]] bool DeleteSavedReport(bool delete_report);

  // ---- Print flow.
  void Execute();
  int DoReport(bool need_free);
  int DoReportWTDialog(bool need_free);
  // Opens the designer and returns when it closes (the designer installs
  // itself through SetEditHook; without one this raises ERepoEditError).
  void Edit();

  // ---- Data and after-report steps.
  void CheckData();
  void AFterREportProc();
  [[nodiscard]] QString GetVariantProc(const QString& default_var);

  // ---- Element parameters.
  void SetDopParam(vcl::TComponent* sender, const QString& param_name, const QString& param_value);
  [[nodiscard]] QString GetDopParam(vcl::TComponent* sender, const QString& param_name) const;
  void SaveDopParams(vcl::TComponent* sender, vcl::TStringList& param_list) const;
  [[nodiscard]] bool SetQRLabelCaption(const QString& lab_name, const QString& caption);
  // Stores the reference; the caller keeps the list alive while it is set.
  void SetVarList(TVarStrings* list) { FVarList = list; }
  [[nodiscard]] TVarStrings* VarList() const { return FVarList; }

  // ---- Public fields (the print manager and the designer set them).
  // The designer's tool window; null until the designer first opens it,
  // and again once it is removed.
  QPointer<QWidget> FthPanel;
  QPointer<QMenu> ThPopupMenu;
  int RepoButton = 0;
  QString CurrVariant;
  int CurrPrinterIndex = -1;
  QString CurrPrinterName;
  int CurrCount = 0;
  int CurrInOnePaper = -1;
  QString ConvertToName;
  bool IsEditing = false;

  // Name of the current variant and of the report (the variants' stem),
  // and whether the variants live in the file store.
  QString FVariantName;
  QString FReportName;
  bool FISDBFile = false;
  // Number of the running repetition, 1-based.
  int FRepetition = 1;
  // A new element waiting to be placed in the designer; SaveReport frees it.
  vcl::TCustomControl* FAppendObj = nullptr;

  // The designer's entry: set by the designer's library at start-up.
  using EditHook = std::function<void(TRepoEdit& editor)>;
  static EditHook SetEditHook(EditHook hook);

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  friend class TRepoEditAccess;
  // The run shared by DoReport and DoReportWTDialog.
  struct RunOptions {
    int Action = 0;  // 1 print, 2 preview, 3 edit, 10 convert
    int Copies = 1;
    bool OnePaper = false;
    QString PrinterName;
    bool FromDialog = false;  // DoReport: copies 1 on one sheet
    report::TQRCompositeReport* Composite = nullptr;
  };
  // True when the run prints the copies as one composite stream.
  [[nodiscard]] static bool OneSheetRun(const RunOptions& options);
  void Run(const RunOptions& options);
  // The run's repetitions around `output` (print or preview, or nothing).
  void Repetitions(const RunOptions& options, const std::function<void()>& output);
  // Frees GetElementsOwner(): the host form when it owns the report (the
  // editor, owned by that form, goes with it), else the report (and the
  // editor it owns). After this call the caller must not touch the editor
  // again: only its return path may run, and no member may be read.
  void FreeElementsOwner();
  // Takes the report out of the scroll box, so that the box can go without
  // taking the report with it.
  void DetachReport();

  bool FEnabled = true;
  report::TQuickRep* FThReport = nullptr;
  vcl::TForm* FThForm = nullptr;
  QPointer<QScrollArea> scroll_box_;
  // Watches the host form for its closing (HostFormClose).
  QPointer<QObject> close_watch_;
  int FRepetitionCount = 1;
  int FBADPROPERTYVAR = 0;
  TVarStrings* FVarList = nullptr;
  report::TQRCompositeReport* composite_ = nullptr;  // DoReportWTDialog's, owned by the editor
};

}  // namespace tabulon::reports
