// TXLSDM: designing, filling and showing workbook template reports.
#include "reports/manager/xls_dm.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

#include "platform/db/data_set.h"
#include "platform/rtl/custom_ini_file.h"
#include "platform/rtl/exceptions.h"
#include "platform/workbook/workbook_template.h"
#include "reports/editor/repo_edit.h"
#include "reports/manager/data_set_table.h"
#include "reports/manager/report_kinds.h"
#include "services/core/file_names.h"
#include "services/core/unique_folder.h"
#include "services/gui/db_files_interface.h"
#include "services/gui/shell_open.h"
#include "services/gui/show_hint.h"

namespace tabulon::reports {
namespace {

// Fills a workbook template with variables and up to two data sets, saves the result and can open
// it in the desktop's program. A relative template name means a file in the program's file store,
// any other name a file on disk; SaveReport extracts a store template into a unique temporary
// folder that is removed afterwards. Result is the shared signal between the methods: it holds the
// written file's name, or is empty when the user cancelled or the run failed. The data sets are
// held by pointer and dropped through the platform's free notifications.
const QString kSettingsSection = QStringLiteral("flexcel");
const QString kLastDirKey = QStringLiteral("lastdir");

// A store name was given, but the program offers no store.
QString NoStoreMessage() {
  return QStringLiteral(
      "Указан неполный путь к файлу, но в приложении не найдено интерфейса доступа к внутренней файловой базе");
}

// The disk file a template name stands for: the file found with its
// extension's letter case ignored (a ".xls" saved beside the ".XLS" the
// caller built), else the name itself.
QString DiskTemplate(const QString& name) {
  const QString found = FindReportFile(name);
  return found.isEmpty() ? name : found;
}

// A store name as a path below `folder` (which ends in "/"): "\" separates
// folders too; empty, "." and ".." parts are dropped, so the path never
// leads out of the folder.
QString PathBelow(const QString& folder, const QString& store_name) {
  // With the folder "T/", the name "a\..\b.xls" becomes "T/a/b.xls": the ".." is dropped, not
  // resolved. The separator starts out empty because the folder already ends in "/".
  QString path = folder;
  QString separator;
  for (const QString& part : QString(store_name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'))) {
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) continue;
    path += separator + part;
    separator = QStringLiteral("/");
  }
  return path;
}

// Removes a folder with its content when the scope ends, whatever ends it.
class TFolderRemover {
 public:
  TFolderRemover() = default;
  ~TFolderRemover() {
    // The check matters: QDir takes an empty path as the current directory, and that would be
    // deleted with its content.
    if (!folder_.isEmpty()) QDir(folder_).removeRecursively();
  }
  TFolderRemover(const TFolderRemover&) = delete;
  TFolderRemover& operator=(const TFolderRemover&) = delete;
  void Set(const QString& folder) { folder_ = folder; }

 private:
  QString folder_;
};

// Takes the tables off the report when the scope ends: they live on the
// caller's stack only for the run.
class TTablesRemover {
 public:
  explicit TTablesRemover(workbook::TTemplateReport& report) : report_(report) {}
  ~TTablesRemover() { report_.ClearTables(); }
  TTablesRemover(const TTablesRemover&) = delete;
  TTablesRemover& operator=(const TTablesRemover&) = delete;

 private:
  workbook::TTemplateReport& report_;
};

}  // namespace

TFlexCelReport::TFlexCelReport(vcl::TComponent* owner)
    : vcl::TComponent(owner), engine_(std::make_unique<workbook::TTemplateReport>()) {}
TFlexCelReport::~TFlexCelReport() = default;

TXLSDM::TXLSDM(vcl::TComponent* owner) : vcl::TComponent(owner), FlexCelReport(new TFlexCelReport(this)) {
  SetName(QStringLiteral("XLSDM"));
  FlexCelReport->SetName(QStringLiteral("FlexCelReport"));
  SaveDialog.Filter = QStringLiteral("Файл Excel (*.xls)|*.xls|Все файлы (*.*)|*.*");
}

// Clearing both data sets withdraws the free notifications, so a data set that lives longer does
// not notify a destroyed object.
TXLSDM::~TXLSDM() {
  SetMasterDataset(nullptr);
  SetDetailDataset(nullptr);
}

void TXLSDM::SetMasterDataset(db::TDataSet* data_set) {
  if (master_ == data_set) return;
  // One data set may serve as master and detail at once. The notification is then shared, so it is
  // withdrawn only when the other slot does not hold the same data set; otherwise that slot would
  // miss the data set's removal and keep a dangling pointer.
  if (master_ != nullptr && master_ != detail_) master_->RemoveFreeNotification(this);
  master_ = data_set;
  if (master_ != nullptr) master_->FreeNotification(this);
}

void TXLSDM::SetDetailDataset(db::TDataSet* data_set) {
  if (detail_ == data_set) return;
  // The same rule as for the master, seen from the other slot.
  if (detail_ != nullptr && detail_ != master_) detail_->RemoveFreeNotification(this);
  detail_ = data_set;
  if (detail_ != nullptr) detail_->FreeNotification(this);
}

QVariant TXLSDM::Current_Date() const { return QDate::currentDate(); }

void TXLSDM::DesignReport(const QString& ReportFileName) {
  // A relative name is refused only when a store exists; without one it is taken as a disk path.
  if (services::IsRelativeFileName(ReportFileName) && services::FindDBFilesInterface()) {
    throw vcl::Exception(QStringLiteral(
        "Предполагается редактирование XLS-файла в базе данных, это невозможно, так как редактирование производится "
        "внешними редакторами, ассоциированными с XLS-файлами (Excel,OpenOffice,LibreOffice и др.). Необходимо "
        "извлечь файл из базы, отредактировать и поместить обратно"));
  }
  const QString disk_name = DiskTemplate(ReportFileName);
  if (!QFileInfo::exists(disk_name)) workbook::CreateEmptyWorkbook(disk_name);
  // The program the desktop associates with workbooks edits it; nothing
  // waits for it.
  (void)services::ShellOpenFile(disk_name, QString(), QString(), services::ShellShowMode::kNormal);
}

void TXLSDM::SaveReport(const QString& ReportFileName, QString& Result) {
  Result.clear();
  const bool in_store = services::IsRelativeFileName(ReportFileName);
  QString template_file = in_store ? QString() : DiskTemplate(ReportFileName);
  if (in_store) {
    // Looked up before the save dialog, so a missing store or template is reported before the user
    // is asked for a target.
    const ComPtr<services::IDBFilesInterface> store = services::FindDBFilesInterface();
    if (!store) {
      throw vcl::Exception(NoStoreMessage());
    }
    if (!store->DBFileExists(ReportFileName)) {
      throw vcl::Exception(QStringLiteral("Файл ") + ReportFileName + QStringLiteral(" не найден."));
    }
  } else if (!QFileInfo::exists(template_file)) {
    throw vcl::Exception(QStringLiteral("Файл ") + ReportFileName + QStringLiteral(" не найден."));
  }

  // A preset ExportFilename skips the dialog and leaves the remembered folder untouched.
  QString target = ExportFilename;
  if (target.isEmpty()) {
    const QString last_dir = Ini != nullptr ? Ini->ReadString(kSettingsSection, kLastDirKey, services::GetTempFolder())
                                            : services::GetTempFolder();
    SaveDialog.FileName = services::NormalizeFolder(last_dir) + services::FileNamePart(ReportFileName);
    // Cancelling returns with Result still empty, which is how the caller can tell.
    if (!SaveDialog.Execute()) return;
    target = SaveDialog.FileName;
    if (Ini != nullptr) {
      Ini->WriteString(kSettingsSection, kLastDirKey, services::NormalizeFolder(QFileInfo(target).absolutePath()));
    }
  }
  Result = target;

  try {
    // Runs before the tables are built, so data sets and variables the handler sets here still
    // reach the report.
    OnNeedData(FlexCelReport);

    TFolderRemover remover;
    if (in_store) {
      const QString folder = services::CreateUniqueFolder(QString(), QString(), services::UniqueNameMode::kGuid);
      // Handed over right after the folder is made, so a failure in extraction or in the run still
      // removes it.
      remover.Set(folder);
      template_file = PathBelow(folder, ReportFileName);
      // A store name can contain folders, and those must exist below the temporary one before the
      // file is extracted.
      QDir().mkpath(QFileInfo(template_file).absolutePath());
      const ComPtr<services::IDBFilesInterface> store = services::FindDBFilesInterface();
      if (!store) {
        throw vcl::Exception(NoStoreMessage());
      }
      store->DBExtractFile(ReportFileName, template_file);
    }

    workbook::TTemplateReport& report = FlexCelReport->Engine();
    // The caller's variables come after the date, so a variable of that
    // name replaces it.
    report.SetValue(QStringLiteral("Current_Date"), Current_Date());
    if (VarList != nullptr) {
      for (int i = 0; i < VarList->Count(); ++i) {
        const QString& line = VarList->Strings(i);
        // "Total=5" gives the name "Total" and the text "5"; only the first "=" splits, so "A=b=c"
        // gives "b=c". A line without "=" is a name with an empty value, and "=5" is skipped for
        // want of a name. An attached object's value takes precedence over the text.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? line : line.left(equals);
        if (name.isEmpty()) continue;
        const TVarListObject* object = VarList->Objects(i);
        report.SetValue(name, object != nullptr ? VariantCellValue(object->Value)
                                                : QVariant(equals < 0 ? QString() : line.mid(equals + 1)));
      }
    }

    TTablesRemover tables_remover(report);
    report.ClearTables();
    std::optional<TDataSetTable> master_table;
    std::optional<TDataSetTable> detail_table;
    // The report gets a pointer to the table inside the optional, so that table must stay in place
    // until Run has finished.
    if (master_ != nullptr) report.AddTable(QStringLiteral("Dataset"), &master_table.emplace(*master_));
    if (detail_ != nullptr) report.AddTable(QStringLiteral("SubDataSet"), &detail_table.emplace(*detail_));

    report.Run(template_file, Result);
  } catch (...) {
    // Result was set before the run, so it is cleared here; otherwise the caller would take a
    // failed report for a finished one.
    Result.clear();
    throw;
  }
  (void)services::ShowInfoHint(QStringLiteral("Файл ") + Result + QStringLiteral(" создан"), QStringLiteral(" "), -1);
}

void TXLSDM::SaveAndPreviewReport(const QString& ReportFileName, QString& Result) {
  SaveReport(ReportFileName, Result);
  // After a cancelled dialog there is no file to open. DesignReport serves as the viewer here.
  if (!Result.isEmpty()) DesignReport(Result);
}

void TXLSDM::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  vcl::TComponent::Notification(component, operation);
  if (operation != vcl::TOperation::opRemove) return;
  // Both slots are tested independently, because the same data set may sit in each.
  if (component == master_) master_ = nullptr;
  if (component == detail_) detail_ = nullptr;
}

}  // namespace tabulon::reports
