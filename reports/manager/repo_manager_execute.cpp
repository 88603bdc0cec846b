// TRepoManager::Execute: the refusals, the listing of the group's variants
// from the file store and the reports folder, the choice restored from and
// remembered in "reports.ini", and the action loop around the dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QSpinBox>

#include <algorithm>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"
#include "reports/editor/repo_edit_module.h"
#include "reports/editor/variant_names.h"
#include "reports/manager/repo_manager_run.h"
#include "reports/manager/xls_dm.h"
#include "services/core/file_list.h"
#include "services/core/file_names.h"
#include "services/core/string_helpers.h"
#include "services/gui/db_files_interface.h"
#include "services/gui/show_hint.h"

namespace tabulon::reports {

namespace {

// Takes one print request for a report group from the name checks to RunBranch, which gets the
// chosen variant. Execute turns bad requests away, then builds a TRepoManagerRun on its stack; the
// constructor marks the manager busy and hooks the owner form's close query, and the destructor
// undoes both. Run fills the dialog's tree, restores the last choice and then loops over dialog
// results. That order is needed: restoring searches the filled tree, and the loop writes through
// the settings file that restoring opened. CurrentReportName and CurrentReportType on the manager
// carry the choice between the steps.
const QString kSection = QString::fromLatin1(kReportsIniSection);

// The kinds listed, in the order the store and the folder are asked.
constexpr TReportTypes kListedKinds[] = {TReportTypes::rtFR, TReportTypes::rtXLS, TReportTypes::rtQR};

void ErrorAlert(const QString& message) { (void)services::ShowErrorHint(message, QStringLiteral(" "), -1); }
void WarningAlert(const QString& message) { (void)services::ShowWarningHint(message, QStringLiteral(" "), -1); }

// A result outside these ranges ends the action loop without a message and with nothing
// remembered. The tests go by range, so a code added between two ends counts as an action too.
bool IsActionResult(int result) {
  return (result >= kRepoResultEdit && result <= kRepoResultExport) || result == kRepoResultConvert ||
         (result >= kRepoResultNewQR && result <= kRepoResultNewFR);
}

bool IsNewVariantResult(int result) { return result >= kRepoResultNewQR && result <= kRepoResultNewFR; }

// The result a button code stands for; 0 when the dialog is to be shown.
int ResultOfButton(int repo_button) {
  switch (repo_button) {
    case 1: return kRepoResultPrint;
    case 2: return kRepoResultPreview;
    case 3: return kRepoResultEdit;
    case 4: return kRepoResultCancel;
    case 5: return kRepoResultExport;
    default: return 0;
  }
}

struct ListedFile {
  QString name;
  bool in_store = false;
};

}  // namespace

void TRepoManager::Execute(int pRepoButton) {
  // The dialog and processEvents handle events inside Execute, so a second click can call it again
  // before the first call has returned; the flag turns that call away.
  if (executing_) {
    ErrorAlert(QStringLiteral("Модуль печати в данный момент уже выполняется!"));
    return;
  }
  if (!PrintSwitch()) {
    ErrorAlert(QStringLiteral("Модули печати отключены!"));
    return;
  }
  // The fallback name is stored in the manager, so it stays set after this run. Without an owner a
  // blank name stays blank and the next check refuses it.
  if (services::TrimStr(GroupName).isEmpty() && Owner() != nullptr) GroupName = Owner()->ClassName();
  if (services::TrimStr(GroupName).isEmpty()) {
    ErrorAlert(QStringLiteral("Не указано имя отчета"));
    return;
  }
  // The names become parts of file names: none may lead out of the
  // reports folder, nor may the group and advanced names joined ("." and
  // "./x" make "../x").
  if (LeadsOutOfReportsFolder(GroupName) || LeadsOutOfReportsFolder(AdvancedName) ||
      LeadsOutOfReportsFolder(GroupName + AdvancedName) || LeadsOutOfReportsFolder(CurrentReportName)) {
    ErrorAlert(QString::fromUtf8(kUnsafeNameMessage));
    return;
  }
  TRepoManagerRun run(*this, pRepoButton);
  run.Run();
}

TRepoManagerRun::TRepoManagerRun(TRepoManager& manager, int repo_button)
    : manager_(manager), repo_button_(repo_button) {
  manager_.executing_ = true;
  // The owner need not be a form: the cast then gives null, and no close handler is installed or
  // restored.
  owner_form_ = dynamic_cast<vcl::TForm*>(manager_.Owner());
  if (owner_form_ != nullptr) {
    saved_close_query_ = owner_form_->OnCloseQuery;
    TRepoManager* const self = &manager_;
    owner_form_->OnCloseQuery.Code = [self](vcl::TComponent* sender, bool& can_close) {
      self->ManagerCloseQuery(sender, can_close);
    };
    // Data marks the handler as this manager's; the destructor compares it before it puts the
    // saved one back.
    owner_form_->OnCloseQuery.Data = self;
  }
}

// Also runs when an exception leaves Run. The QPointer is null if the dialog has been destroyed
// already, and the delete then does nothing.
TRepoManagerRun::~TRepoManagerRun() {
  delete dialog_.data();
  ini_.reset();
  // Put the previous handler back unless someone replaced ours meanwhile.
  if (owner_form_ != nullptr && owner_form_->OnCloseQuery.Data == &manager_) {
    owner_form_->OnCloseQuery = saved_close_query_;
  }
  manager_.executing_ = false;
}

QString TRepoManagerRun::ReportsIniFileName() {
  // The reports folder lies in the settings folder; so does the file.
  (void)GetReportsFolder();
  return ReportsBaseFolder() + u'/' + QString::fromLatin1(kReportsIniName);
}

bool TRepoManagerRun::StorePresent() { return services::FindDBFilesInterface() != nullptr; }

// Platform exceptions end here as an alert; other exceptions pass on to Execute's caller once the
// destructor has run.
void TRepoManagerRun::Run() {
  try {
    // Made here, so that a failure to make it is shown like any other.
    dialog_ = new TzkRepoManagerForm(&manager_);
    dialog_->setWindowTitle(manager_.GroupName);
    ListVariants();
    RestoreChoice();
    ActionLoop();
  } catch (const vcl::Exception& error) {
    ErrorAlert(QStringLiteral("Ошибка: ") + error.Message());
  }
}

// Collects names from the store first and the folder second, then fills the tree in that order.
// Duplicates are not dropped here: a variant found in both places is added twice, with different
// node data.
void TRepoManagerRun::ListVariants() {
  std::vector<ListedFile> files;
  vcl::TStringList list;
  if (const auto store = services::FindDBFilesInterface()) {
    for (const TReportTypes kind : kListedKinds) {
      const QString mask = QString::fromLatin1(kRepoEditStoreFolder) +
                           manager_.GetReportFileName(kind, QStringLiteral("*"), {.with_paths = false});
      list.Clear();
      store->DBListFiles(mask, list);
      for (int i = 0; i < list.Count(); ++i) files.push_back({services::FileNamePart(list.Strings(i)), true});
    }
  }
  QStringList masks;
  for (const TReportTypes kind : kListedKinds) {
    masks << manager_.GetReportFileName(kind, QStringLiteral("*"), {.with_paths = false});
  }
  services::FileListOptions options;
  options.masks = masks.join(u';');
  // The extension has to stay on the names, because the loop below derives the kind from it.
  options.with_ext = true;
  services::GetFileList(GetReportsFolder(), &list, options);
  for (int i = 0; i < list.Count(); ++i) files.push_back({list.Strings(i), false});

  TzkRepoManagerForm& dialog = *dialog_;
  dialog.ClearNodes();
  for (const ListedFile& file : files) {
    // The extension cut off by its length: a ":" in a variant name is no
    // drive separator here.
    const QString ext = services::FileNameExt(file.name);
    // For "Sales[Draft].FR3" the four characters of ".FR3" are cut off and "Sales[Draft]" yields
    // "Draft". A name without a bracketed part yields an empty variant and is skipped.
    const QString variant = ExtractVariantName(file.name.left(file.name.size() - ext.size()));
    if (variant.isEmpty()) continue;
    (void)dialog.AddVariantNode(variant, ReportImageIndexByType(ReportTypeByExt(ext.toUpper())),
                                file.in_store ? kVariantInStore : kVariantOnDisk);
  }
  // Added without looking for a file: a form class set on the manager is enough to offer this
  // variant.
  if (!manager_.QRFormClass().isEmpty()) {
    (void)dialog.AddVariantNode(QString::fromUtf8(kDefaultVariantName), ReportImageIndexByType(TReportTypes::rtQR),
                                kVariantOnDisk);
  }

  // Matches by text alone, so the first node of that name wins whatever its kind. RestoreChoice
  // looks again by name and kind; if it finds no such node, this selection stays.
  if (!manager_.CurrentReportName.isEmpty()) {
    for (int i = 0; i < dialog.NodeCount(); ++i) {
      if (TzkRepoManagerForm::NodeText(*dialog.Node(i)) == manager_.CurrentReportName) {
        dialog.Select(dialog.Node(i));
        break;
      }
    }
  }
  if (dialog.Selected() == nullptr && dialog.NodeCount() > 0) dialog.Select(dialog.Node(0));
}

void TRepoManagerRun::RestoreChoice() {
  ini_ = std::make_unique<vcl::TIniFile>(ReportsIniFileName());
  const QString& group = manager_.GroupName;
  // A name or type already set on the manager wins over the remembered one. For a group "Sales"
  // the keys are "Sales", "Sales.ext", "Sales_count" and "Sales_printer"; Remember must write the
  // same ones.
  if (manager_.CurrentReportName.isEmpty()) {
    manager_.CurrentReportName = ini_->ReadString(kSection, group, QString::fromUtf8(kDefaultReportName));
  }
  if (manager_.CurrentReportType == TReportTypes::rtNone) {
    manager_.CurrentReportType = ReportTypeByExt(ini_->ReadString(kSection, group + QStringLiteral(".ext"), QString()));
  }
  TzkRepoManagerForm& dialog = *dialog_;
  dialog.SpinEditCount->setValue(ini_->ReadInteger(kSection, group + QStringLiteral("_count"), 1));

  const int image = ReportImageIndexByType(manager_.CurrentReportType);
  for (int i = 0; i < dialog.NodeCount(); ++i) {
    const QTreeWidgetItem& node = *dialog.Node(i);
    // Both must match, since one variant name can exist in several kinds, such as "Draft" as
    // ".FR3" and as ".XLS".
    if (TzkRepoManagerForm::NodeText(node) == manager_.CurrentReportName &&
        TzkRepoManagerForm::NodeImage(node) == image) {
      dialog.Select(dialog.Node(i));
      break;
    }
  }

  const QString printer = services::IfEmptyStr(
      manager_.Printername,
      ini_->ReadString(kSection, group + QStringLiteral("_printer"), QString::fromUtf8(kDefaultReportName)));
  // A printer that is not in the list falls back to the first entry; an empty list gets -1, which
  // is Qt's index for no selection.
  int printer_index = 0;
  for (int i = 0; i < dialog.ListPrinters->count(); ++i) {
    if (dialog.ListPrinters->itemText(i).compare(printer, Qt::CaseInsensitive) == 0) {
      printer_index = i;
      break;
    }
  }
  dialog.ListPrinters->setCurrentIndex(dialog.ListPrinters->count() > 0 ? printer_index : -1);
}

TRepoChoice TRepoManagerRun::TakeChoice(int result) const {
  const TzkRepoManagerForm& dialog = *dialog_;
  TRepoChoice choice;
  choice.result = result;
  if (const QTreeWidgetItem* node = dialog.Selected()) {
    choice.has_node = true;
    choice.node_text = TzkRepoManagerForm::NodeText(*node);
    // The node holds no kind of its own, so the kind is read back from its image; an image of -1
    // gives rtNone.
    choice.node_kind = ReportTypeByImageIndex(TzkRepoManagerForm::NodeImage(*node));
    choice.node_in_store = TzkRepoManagerForm::NodeData(*node) == kVariantInStore;
  }
  choice.node_count = dialog.NodeCount();
  choice.printer_text = dialog.ListPrinters->currentText();
  choice.printer_index = std::max(dialog.ListPrinters->currentIndex(), 0);
  choice.copies = dialog.GetCount();
  choice.in_one_paper = dialog.CheckInOnePaper->isChecked();
  return choice;
}

// Called before the checks in ActionLoop, so a choice that is then refused is remembered as well.
// Without a selected node the stored name and extension stay as they were, while copies and
// printer are still written.
void TRepoManagerRun::Remember(const TRepoChoice& choice) {
  const QString& group = manager_.GroupName;
  if (choice.has_node) {
    ini_->WriteString(kSection, group, choice.node_text);
    ini_->WriteString(kSection, group + QStringLiteral(".ext"), ReportExtByType(choice.node_kind));
  }
  ini_->WriteInteger(kSection, group + QStringLiteral("_count"), choice.copies);
  ini_->WriteString(kSection, group + QStringLiteral("_printer"), choice.printer_text);
}

void TRepoManagerRun::ActionLoop() {
  dialog_->SetModalResult(vcl::mrNone);
  for (;;) {
    // A preset button fixes the result and the dialog is not shown; the choice is then what
    // ListVariants and RestoreChoice selected in it.
    int result = ResultOfButton(repo_button_);
    if (result == 0) {
      QCoreApplication::processEvents();
      result = dialog_->ShowModal();
    }
    const TRepoChoice choice = TakeChoice(result);
    if (!IsActionResult(result)) return;

    Remember(choice);
    // For a new variant the manager keeps the name it had instead of taking the selected node's.
    if (!IsNewVariantResult(result) && choice.has_node) {
      manager_.CurrentReportName = choice.node_text;
      manager_.CurrentReportType = choice.node_kind;
    }
    if (manager_.CurrentReportName.isEmpty() &&
        (IsNewVariantResult(result) || (result == kRepoResultEdit && choice.node_count == 0))) {
      manager_.CurrentReportName =
          result == kRepoResultNewXLS ? AskXLSReportName() : QString::fromUtf8(kDefaultReportName);
    }

    // Warnings after which the dialog is offered again.
    QString again;
    bool error = false;
    if (manager_.CurrentReportName.isEmpty()) {
      again = QStringLiteral("Не выбран вариант отчета");
    } else if (result != kRepoResultNewFR && choice.node_count == 0) {
      again = QStringLiteral("Нет вариантов печатных форм");
    } else if (LeadsOutOfReportsFolder(manager_.CurrentReportName)) {
      // A name typed in or read from the settings file.
      again = QString::fromUtf8(kUnsafeNameMessage);
      error = true;
    }
    if (!again.isEmpty()) {
      if (error) {
        ErrorAlert(again);
      } else {
        WarningAlert(again);
      }
      // A preset button would give the same result on each pass and loop without end; only a shown
      // dialog lets the user change the choice.
      if (repo_button_ == 0) continue;
      return;
    }

    // Unlike the warnings above, this one ends the run even when the dialog was shown.
    if (result == kRepoResultExport && choice.has_node && choice.node_kind != TReportTypes::rtFR &&
        choice.node_kind != TReportTypes::rtXLS) {
      WarningAlert(QStringLiteral("Функция не предусмотрена для данного вида отчетов (только FastReport)"));
      return;
    }
    RunBranch(choice);
    return;
  }
}

}  // namespace tabulon::reports
