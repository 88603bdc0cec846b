// The print manager's front-end branches: the second engine's front end,
// workbook templates through TXLSDM, and the report editor's variants on a
// QRFormClass instance, a template or a new report; and the target of a
// conversion to the second engine.
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>

#include <memory>

#include "platform/db/client_data_set.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/class_registry.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/regular_file_reader.h"
#include "reports/editor/repo_edit_module.h"
#include "reports/editor/variant_names.h"
#include "reports/manager/fr3_front_end.h"
#include "reports/manager/repo_manager_run.h"
#include "reports/manager/xls_dm.h"
#include "reports/templates/report_template.h"
#include "services/core/sequence_counter.h"
#include "services/gui/db_files_interface.h"
#include "services/gui/show_hint.h"
#include "viewer/export/copy_data_set.h"

namespace tabulon::reports {

namespace {

// The editor's action codes for the results it handles.
constexpr int kEditorPrint = 1;
constexpr int kEditorPreview = 2;
constexpr int kEditorEdit = 3;
constexpr int kEditorConvert = 10;

bool IsRunResult(int result) { return result >= kRepoResultEdit && result <= kRepoResultExport; }

// Disables the controls of the manager's DataSet and SubDataSet while a
// front end runs and enables them again after, each only when set. The
// datasets disabled are the ones enabled, even when a handler hands the
// manager others meanwhile; one that is freed meanwhile is not touched.
class ControlsDisabled : public vcl::TComponent {
 public:
  explicit ControlsDisabled(const TRepoManager& manager)
      : vcl::TComponent(nullptr), data_set_(manager.DataSet()), sub_data_set_(manager.SubDataSet()) {
    for (db::TDataSet* data_set : {data_set_, sub_data_set_}) {
      if (data_set == nullptr) continue;
      data_set->FreeNotification(this);
      data_set->DisableControls();
    }
  }
  ~ControlsDisabled() override {
    for (db::TDataSet* data_set : {sub_data_set_, data_set_}) {
      if (data_set == nullptr) continue;
      data_set->EnableControls();
      data_set->RemoveFreeNotification(this);
    }
  }
  ControlsDisabled(const ControlsDisabled&) = delete;
  ControlsDisabled& operator=(const ControlsDisabled&) = delete;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TControlsDisabled"); }

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override {
    if (operation != vcl::TOperation::opRemove) return;
    if (component == data_set_) data_set_ = nullptr;
    if (component == sub_data_set_) sub_data_set_ = nullptr;
  }

 private:
  db::TDataSet* data_set_;
  db::TDataSet* sub_data_set_;
};

// Templates are form text of a few hundred kilobytes at most: a file far
// beyond that is no template and is refused before it is read.
constexpr int64_t kMaxTemplateSize = int64_t{64} * 1024 * 1024;

// The bytes of a template file on disk. Raises vcl::EFileError for a file
// that cannot be read, is no regular file, or is too large.
QByteArray ReadTemplateFile(const QString& file_name) { return vcl::ReadRegularFile(file_name, kMaxTemplateSize); }

// The first report editor `component` owns; null when there is none.
TRepoEdit* OwnedEditor(const vcl::TComponent& component) {
  for (int i = 0; i < component.ComponentCount(); ++i) {
    if (auto* editor = dynamic_cast<TRepoEdit*>(component.Components(i))) return editor;
  }
  return nullptr;
}

}  // namespace

void TRepoManagerRun::RunBranch(const TRepoChoice& choice) {
  const int result = choice.result;
  const TReportTypes kind = choice.has_node ? choice.node_kind : TReportTypes::rtNone;
  if (result == kRepoResultNewFR || (IsRunResult(result) && kind == TReportTypes::rtFR)) {
    RunFastReport(choice);
    return;
  }
  // Workbooks are edited by desktop programs, which cannot reach the store.
  if (StorePresent() && (result == kRepoResultEdit || result == kRepoResultNewXLS) &&
      (!choice.has_node || (kind == TReportTypes::rtXLS && choice.node_in_store))) {
    (void)services::ShowWarningHint(
        QStringLiteral("Предполагается редактирование XLS-файла в базе данных, но это невозможно, так как "
                       "редактирование производится внешними редакторами, ассоциированными с XLS-файлами "
                       "(Excel,OpenOffice,LibreOffice и др.).") +
            QChar(13) + QStringLiteral("Необходимо извлечь файл из базы, отредактировать и поместить обратно"),
        QStringLiteral(" "), -1);
    return;
  }
  if (result == kRepoResultNewXLS || (IsRunResult(result) && kind == TReportTypes::rtXLS)) {
    RunWorkbook(choice);
    return;
  }
  const bool runs_variant = (IsRunResult(result) && result != kRepoResultExport) || result == kRepoResultConvert;
  if (result == kRepoResultNewQR || (runs_variant && kind == TReportTypes::rtQR)) {
    RunQuickReport(choice);
  }
}

void TRepoManagerRun::RunFastReport(const TRepoChoice& choice) {
  const int result = choice.result;
  const bool in_store = StorePresent() && (result == kRepoResultNewFR || !choice.has_node || choice.node_in_store);
  const QString file =
      manager_.GetReportFileName(TReportTypes::rtFR, QString(), {.with_paths = true, .db_file = in_store});
  const int copies_box = choice.copies;
  delete dialog_.data();

  const std::unique_ptr<TFR3FrontEnd> front_end(CreateFR3FrontEnd(&manager_));
  front_end->DataSet = manager_.DataSet();
  front_end->SubDataSet = manager_.SubDataSet();
  for (db::TDataSet* data_set : manager_.AdditionalDatasets()) (void)front_end->AddDataset(data_set);
  front_end->OnNeedData = manager_.OnNeedData;
  front_end->AfterReport = manager_.AfterReport;
  front_end->AfterPrint = manager_.AfterPrint;
  front_end->PrinterName = choice.printer_text;
  front_end->VarList = &manager_.VarList();
  front_end->AdvancedName = manager_.AdvancedName;
  front_end->GroupName = manager_.GroupName;

  const ControlsDisabled disabled(manager_);
  switch (result) {
    case kRepoResultEdit:
    case kRepoResultNewFR: front_end->DesignReport(file); break;
    case kRepoResultPrint: front_end->PrintReport(file, manager_.Copies != 0 ? manager_.Copies : copies_box); break;
    case kRepoResultPreview: front_end->PreviewReport(file); break;
    case kRepoResultExport: front_end->ExportReport(file, manager_.ExportFileName); break;
    default: break;
  }
}

void TRepoManagerRun::RunWorkbook(const TRepoChoice& choice) {
  const int result = choice.result;
  const bool in_store = StorePresent() && (!choice.has_node || choice.node_in_store);
  const QString file =
      manager_.GetReportFileName(TReportTypes::rtXLS, QString(), {.with_paths = true, .db_file = in_store});

  const auto data_module = std::make_unique<TXLSDM>(&manager_);
  data_module->SetMasterDataset(manager_.DataSet());
  data_module->SetDetailDataset(manager_.SubDataSet());
  data_module->OnNeedData = manager_.OnNeedData;
  data_module->Ini = ini_.get();
  data_module->VarList = &manager_.VarList();
  data_module->GroupName = manager_.GroupName;
  data_module->ExportFilename = manager_.ExportFileName;

  const ControlsDisabled disabled(manager_);
  QString written;
  switch (result) {
    case kRepoResultEdit:
    case kRepoResultNewXLS: data_module->DesignReport(file); break;
    case kRepoResultPrint:
    case kRepoResultExport: data_module->SaveReport(file, written); break;
    case kRepoResultPreview: data_module->SaveAndPreviewReport(file, written); break;
    default: break;
  }
}

void TRepoManagerRun::RunQuickReport(const TRepoChoice& choice) {
  const int result = choice.result;
  const bool store_present = StorePresent();
  const bool in_store = store_present && (!choice.has_node || choice.node_in_store);
  const QString file =
      manager_.GetReportFileName(TReportTypes::rtQR, QString(), {.with_paths = true, .db_file = in_store});
  const QString convert_to = result == kRepoResultConvert ? ConversionTarget(choice) : QString();

  // The report component: the QRFormClass instance, the group's template
  // (where the variant file lives) or a new empty report.
  std::unique_ptr<vcl::TComponent> component;
  bool from_template = false;
  const QString& form_class = manager_.QRFormClass();
  if (!form_class.isEmpty()) {
    component.reset(vcl::CreateComponentOfClass(form_class, &manager_));
    if (component == nullptr) {
      throw vcl::Exception(QStringLiteral("Класс ") + form_class + QStringLiteral(" не зарегистрирован"));
    }
  } else {
    const bool template_on_disk = !services::IsRelativeFileName(file);
    const QString template_name = manager_.GetReportFileName(TReportTypes::rtQRTMPL, QString(),
                                                             {.with_paths = true, .db_file = !template_on_disk});
    QByteArray text;
    if (template_on_disk) {
      const QString found = FindReportFile(template_name);
      if (!found.isEmpty()) {
        text = ReadTemplateFile(found);
        from_template = true;
      }
    } else if (const auto store = services::FindDBFilesInterface(); store && store->DBFileExists(template_name)) {
      QBuffer buffer(&text);
      buffer.open(QIODevice::WriteOnly);
      store->DBLoadStream(template_name, buffer);
      from_template = true;
    }
    if (from_template) {
      RegisterReportTemplateBinders();
      component = ReadReportTemplate(text);
    } else {
      auto* report = new report::TQuickRep(&manager_);
      report->SetName(QStringLiteral("QuickRep"));
      component.reset(report);
    }
  }
  report::TQuickRep* report = TemplateReport(*component);

  // The report's data: a dataset of its own over the caller's. Without a
  // caller's dataset there is nothing to show through it, and an empty
  // client dataset would only fail to open: the report keeps its own.
  db::TDataSet* const source = manager_.DataSet();
  if (source != nullptr && form_class.isEmpty() && !(from_template && manager_.QRFormClassReplaceDataset)) {
    auto* frds = new db::TClientDataSet(component.get());
    frds->SetName(QStringLiteral("frds"));
    if (report != nullptr) report->SetDataSet(frds);
    if (auto* client = dynamic_cast<db::TClientDataSet*>(source)) {
      frds->CloneCursor(*client);
    } else {
      viewer::CopyDataSetToClientDataSet(*frds, *source, {}, {}, {}, {},
                                         {.fetch_all = false, .clear_field_defs = true});
    }
  }

  TRepoEdit* editor = OwnedEditor(*component);
  if (editor == nullptr) {
    editor = new TRepoEdit(component.get());
    editor->SetName(QStringLiteral("TempRepoEdit"));
    editor->Loaded();
  }
  editor->ConvertToName = convert_to;
  editor->OnNeedData = manager_.OnNeedData;
  editor->AfterReport = manager_.AfterReport;
  const vcl::TNotifyEvent after_print = manager_.AfterPrint;
  if (after_print) {
    editor->AfterPrint = [after_print](report::TQuickRep& printed) { after_print(&printed); };
  } else {
    editor->AfterPrint = nullptr;
  }
  editor->FReportName = (form_class.isEmpty() ? manager_.GroupName : form_class) + manager_.AdvancedName;
  editor->SetVarList(&manager_.VarList());
  editor->FISDBFile = store_present && (result == kRepoResultNewQR || !choice.has_node || choice.node_in_store);
  editor->CurrVariant =
      result == kRepoResultNewQR ? QString::fromUtf8(kDefaultVariantName) : manager_.CurrentReportName;
  editor->CurrPrinterIndex = choice.printer_index;
  editor->CurrPrinterName = choice.printer_text;
  editor->CurrCount = manager_.Copies != 0 ? manager_.Copies : choice.copies;
  editor->CurrInOnePaper = choice.in_one_paper ? 1 : 0;
  switch (result) {
    case kRepoResultPrint: editor->RepoButton = kEditorPrint; break;
    case kRepoResultPreview: editor->RepoButton = kEditorPreview; break;
    case kRepoResultConvert: editor->RepoButton = kEditorConvert; break;
    default: editor->RepoButton = kEditorEdit; break;
  }

  const ControlsDisabled disabled(manager_);
  (void)editor->DoReportWTDialog(false);
}

QString TRepoManagerRun::ConversionTarget(const TRepoChoice& choice) const {
  const bool in_store = choice.node_in_store;
  const auto is_free = [&](const QString& candidate) {
    const QString name =
        manager_.GetReportFileName(TReportTypes::rtFR, candidate, {.with_paths = true, .db_file = in_store});
    if (in_store) {
      const auto store = services::FindDBFilesInterface();
      return store == nullptr || !store->DBFileExists(name);
    }
    return FindReportFile(name).isEmpty();
  };
  QString candidate = choice.node_text;
  while (!is_free(candidate)) {
    // Each step upper-cases the text and adds three digits, so the loop
    // ends: the names grow past any file that exists.
    const int length = static_cast<int>(candidate.size());
    candidate = services::IncSequenceStr(candidate, {.min_len = 1, .max_len = length + 3, .pad_len = length + 3},
                                         services::SequenceKind::kDigits);
  }
  return manager_.GetReportFileName(TReportTypes::rtFR, candidate, {.with_paths = true, .db_file = in_store});
}

}  // namespace tabulon::reports
