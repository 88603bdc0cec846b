// TFR3Manager (see fr3_manager.h): the report loaded and bound, and the four
// actions the print manager asks for.
#include "reports/fr3/fr3_manager.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/db/client_data_set.h"
#include "platform/frx/frx_data_sets.h"
#include "platform/frx/frx_export.h"
#include "platform/frx/frx_report.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/file_dialog.h"
#include "platform/vcl/form.h"
#include "reports/editor/repo_edit.h"
#include "reports/fr3/dm_fr3.h"
#include "reports/manager/repo_manager.h"
#include "reports/manager/report_kinds.h"
#include "services/core/file_names.h"
#include "services/core/string_helpers.h"
#include "services/gui/db_files_interface.h"
#include "services/gui/modal_form.h"
#include "services/gui/sdi_child_maximize_helper.h"
#include "services/gui/show_hint.h"
#include "services/gui/zk_controls.h"

namespace tabulon::reports {

namespace {

const QString kNoFilterMessage = QStringLiteral("Не найдено фильтров, связанных с таким типом файлов");
const QString kExportDialogTitle = QStringLiteral("Укажите файл для экспорта");
const QString kExportDialogFilter = QStringLiteral(
    "Rich file(*.RTF)|*.RTF|Excel(*.XLS)|*.XLS|PDF(*.PDF)|*.PDF|OpenOffice(*.ODT)|*.ODT|OpenOffice(*.ODF)|*.ODF|"
    "OpenOffice(*.ODS)|*.ODS|XML(*.XML)|*.XML|CSV(*.CSV)|*.CSV|HTML(*.HTM,*.HTML)|*.HTM;*.HTML|Bitmap(*.BMP)|*.BMP|"
    "Text (*.TXT)|*.TXT|Gif image (*.GIF)|*.GIF|TIFF image (*.TIFF)|*.TIFF|Jpeg image(*.JPG;*.JPEG)|*.JPG;*.JPEG|"
    "Все файлы|*.*");
const QString kDefaultPrinterEntry = QStringLiteral("По умолчанию");
const QString kInitErrorHeader = QStringLiteral("Ошибка при инициализации отчета");

// The extensions of each export filter, in the order they are searched;
// an empty name is the OpenDocument text filter made for each call.
struct FilterByExt {
  const char* extensions;  // separated by ","
  const char* name;
};
constexpr FilterByExt kFiltersByExt[] = {
    {"XLS", "frxXLSExport1"},        {"XLSX", "frxXLSXExport1"},     {"PDF", "frxPDFExport1"},
    {"DBF", "frxDBFExport1"},        {"ODT", "frxODTExport1"},       {"ODF", ""},
    {"ODS", "frxODSExport1"},        {"XML", "frxXMLExport1"},       {"CSV", "frxCSVExport1"},
    {"HTM,HTML", "frxHTMLExport1"},  {"BMP", "frBMPExport1"},        {"PNG", "frxPNGExport1"},
    {"SVG", "frxSVGExport1"},        {"PS", "frxPSExport1"},         {"ZPL", "frxZPLExport1"},
    {"TXT", "frxSimpleTextExport1"}, {"RTF", "frxRTFExport"},        {"GIF", "frxGIFExport1"},
    {"TIF,TIFF", "frTIFFExport1"},   {"BIFF", "frxBIFFExport1"},     {"EMF", "frxEMFExport1"},
    {"DOC,DOCX", "frxDOCXExport1"},  {"PPT,PPTX", "frxPPTXExport1"}, {"JPG,JPEG", "frJPEGExport1"},
};

// The folder part of a name with its trailing separator ("/" or "\"); empty
// when the name has none.
QString FolderOf(const QString& file_name) {
  const qsizetype slash = std::max(file_name.lastIndexOf(u'/'), file_name.lastIndexOf(u'\\'));
  return slash < 0 ? QString() : file_name.left(slash + 1);
}

// A variable's value as a report expression: a text becomes a string
// constant unless it is quoted already; other values go as they are.
// A value that is no text as an expression of its own: dates and times as
// the framework's date-time number (report expressions have no date
// literal, and "2024-01-15" would read as a subtraction), the rest as its
// text.
QString ValueExpression(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::QDate: return QString::number(vcl::FromQDateTime(value.toDate().startOfDay()), 'g', 17);
    case QMetaType::QDateTime: return QString::number(vcl::FromQDateTime(value.toDateTime()), 'g', 17);
    case QMetaType::QTime:
      return QString::number(static_cast<double>(value.toTime().msecsSinceStartOfDay()) / 86400000.0, 'g', 17);
    default: return value.toString();
  }
}

QString VariableExpression(const QString& line_value, const TVarListObject* object) {
  if (object != nullptr && object->Value.isValid() && object->Value.typeId() != QMetaType::QString) {
    return ValueExpression(object->Value);
  }
  const QString text = object != nullptr && object->Value.isValid() ? object->Value.toString() : line_value;
  if (services::IsQuotedStr(text)) return text;
  QString quoted = text;
  quoted.replace(u'\'', QStringLiteral("''"));
  return u'\'' + quoted + u'\'';
}

struct WindowOptions {
  // The designer opens too: its window gets the maximise helper as well.
  bool designer = false;
};

// How the preview (and the designer) open: an MDI child when the main
// window is an MDI frame, maximised when the MDI children are (always
// without a frame), where the maximise helper follows the main window.
// Returns whether the main window is an MDI frame.
bool PrepareWindows(frx::TfrxReport& report, WindowOptions options) {
  const bool mdi = services::IsMainFormMDI();
  report.PreviewOptions.MDIChild = mdi;
  report.PreviewOptions.Maximized = !mdi || services::IsMDIChildMaximized();
  if (!mdi) {
    const auto attach_helper = [](frx::TfrxReport&, vcl::TForm* form) {
      if (form != nullptr) new services::TSDIChildMaximizeHelper(form);
    };
    report.OnPreviewShown = attach_helper;
    if (options.designer) report.OnDesignerCreated = attach_helper;
  }
  return mdi;
}

// The designer's and the preview's place: maximised, or with an MDI frame
// either maximised like the other children or at the client origin with
// the client's size less 5 pixels.
void PlaceWindow(vcl::TForm* form, bool mdi) {
  if (form == nullptr) return;
  if (mdi && !services::IsMDIChildMaximized()) {
    form->SetWindowState(vcl::TWindowState::wsNormal);
    form->SetBoundsRect(QRect(0, 0, services::MDIClientWidth() - 5, services::MDIClientHeight() - 5));
  } else {
    form->SetWindowState(vcl::TWindowState::wsMaximized);
  }
}

// The extension an open dialog's filter entry `index` (from 1) gives a name
// without one: the text after the last "." of its pattern; empty for none.
QString PatternExtension(const QString& filter, int index) {
  const QStringList parts = filter.split(u'|');
  const qsizetype at = (static_cast<qsizetype>(index) - 1) * 2 + 1;
  if (index < 1 || at >= parts.size()) return QString();
  const QString& pattern = parts[at];
  const QString ext = pattern.mid(pattern.lastIndexOf(u'.') + 1);
  return ext.contains(u'*') || ext.contains(u'?') ? QString() : ext;
}

}  // namespace

TFR3Manager::TFR3Manager(vcl::TComponent* owner) : TFR3FrontEnd(owner) {
  GroupName = QString::fromUtf8(kDefaultReportName);
  my_local_dataset_ = new db::TClientDataSet(this);
  my_local_dataset_->SetName(QStringLiteral("MyLocalDataset"));
  my_local_dataset_->FieldDefs().Add(QStringLiteral("id"), db::TFieldType::ftAutoInc);
  my_local_dataset_->CreateDataSet();
}

TFR3Manager::~TFR3Manager() {
  *alive_ = false;
  for (db::TDataSet* watched : {watched_data_set_, watched_sub_data_set_}) {
    if (watched != nullptr) watched->RemoveFreeNotification(this);
  }
}

TDMfr3& TFR3Manager::ManagerDM() {
  if (dm_ == nullptr) dm_ = new TDMfr3(this);
  return *dm_;
}

frx::TfrxReport* TFR3Manager::Report() { return ManagerDM().FrReport; }

void TFR3Manager::Watch() {
  // The datasets are plain fields the caller sets: their removal notices
  // are asked for whenever the front end acts.
  const auto watch = [this](db::TDataSet*& watched, db::TDataSet* data_set) {
    if (watched == data_set) return;
    if (watched != nullptr) watched->RemoveFreeNotification(this);
    watched = data_set;
    if (watched != nullptr) watched->FreeNotification(this);
  };
  watch(watched_data_set_, DataSet);
  watch(watched_sub_data_set_, SubDataSet);
}

void TFR3Manager::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  TFR3FrontEnd::Notification(component, operation);
  if (operation != vcl::TOperation::opRemove) return;
  if (component == DataSet) DataSet = nullptr;
  if (component == SubDataSet) SubDataSet = nullptr;
  if (component == watched_data_set_) watched_data_set_ = nullptr;
  if (component == watched_sub_data_set_) watched_sub_data_set_ = nullptr;
  if (component == dm_) dm_ = nullptr;
  if (component == my_local_dataset_) my_local_dataset_ = nullptr;
}

int TFR3Manager::AddDataset(db::TDataSet* data_set) {
  Watch();
  if (data_set == nullptr) return -1;
  TDMfr3& dm = ManagerDM();
  for (int i = 0; i < dm.ComponentCount(); ++i) {
    const auto* link = dynamic_cast<const frx::TfrxDBDataset*>(dm.Components(i));
    if (link != nullptr && link->DataSet() == data_set) return i;
  }
  auto* link = new frx::TfrxDBDataset(&dm);
  link->SetName(QStringLiteral("frds_") + data_set->Name());
  link->UserName = link->Name();
  link->SetDataSet(data_set);
  return dm.ComponentCount() - 1;
}

frx::TfrxCustomExportFilter* TFR3Manager::GetFilterByExt(const QString& ext) {
  QString wanted = ext;
  if (wanted.startsWith(u'.')) wanted.remove(0, 1);
  wanted = wanted.toUpper();
  for (const FilterByExt& entry : kFiltersByExt) {
    if (!QString::fromLatin1(entry.extensions).split(u',').contains(wanted)) continue;
    if (*entry.name == '\0') return ManagerDM().NewODFExport();
    return ManagerDM().ExportFilter(QString::fromLatin1(entry.name));
  }
  return nullptr;
}

void TFR3Manager::InitReport(const QString& dir_name, const QString& report_name) {
  Watch();
  CurrentReportName = report_name;
  // 1. The data module and its events.
  TDMfr3& dm = ManagerDM();
  frx::TfrxReport* report = dm.FrReport;
  if (report == nullptr) throw vcl::Exception(QStringLiteral("Report is not available"));
  if (OnNeedData) dm.OnNeedData = OnNeedData;
  if (AfterReport) dm.AfterReport = AfterReport;
  const vcl::TNotifyEvent after_print = AfterPrint;
  if (after_print) {
    report->OnAfterPrint = [after_print](frx::TfrxReport& printed) { after_print(&printed); };
  } else {
    report->OnAfterPrint = nullptr;
  }

  // 2. The file: from the store for a relative folder when there is one,
  // else from the disk; the extension's letter case does not matter.
  const QString file = dir_name + report_name + QStringLiteral(".FR3");
  const ComPtr<services::IDBFilesInterface> store = services::FindDBFilesInterface();
  if (services::IsRelativeFileName(dir_name) && store) {
    report->FileName = file;
    QString stored;
    for (const QString& candidate : {file, dir_name + report_name + QStringLiteral(".fr3")}) {
      if (store->DBFileExists(candidate)) {
        stored = candidate;
        break;
      }
    }
    if (!stored.isEmpty()) {
      QBuffer stream;
      stream.open(QIODevice::ReadWrite);
      store->DBLoadStream(stored, stream);
      stream.seek(0);
      report->LoadFromStream(stream);
      report->FileName = file;
    }
  } else if (const QString found = FindReportFile(file); !found.isEmpty()) {
    report->LoadFromFile(found);
    report->FileName = found;
  }

  // 3. The designer opens and saves in the report's folder.
  if (dm.frDesigner != nullptr) {
    dm.frDesigner->OpenDir = dir_name;
    dm.frDesigner->SaveDir = dir_name;
  }
  // 4. The caller's data step.
  if (dm.OnNeedData) dm.OnNeedData(this);
  // 5. The printer by name. The print dialog's first entry stands for the
  // default printer, which no printer is named.
  if (!PrinterName.isEmpty() && PrinterName != kDefaultPrinterEntry) report->PrintOptions.Printer = PrinterName;
  // 6. The links to the caller's datasets, or to the empty stand-in.
  if (dm.frDS != nullptr) dm.frDS->SetDataSet(DataSet != nullptr ? DataSet : my_local_dataset_);
  if (dm.frSubDetailDS != nullptr) {
    dm.frSubDetailDS->SetDataSet(SubDataSet != nullptr ? SubDataSet : my_local_dataset_);
  }
  // 7. Every dataset of the module in both lists of the report, once.
  for (int i = 0; i < dm.ComponentCount(); ++i) {
    auto* data_set = dynamic_cast<frx::TfrxDataSet*>(dm.Components(i));
    if (data_set == nullptr) continue;
    const auto& all = report->DataSets();
    if (std::find(all.begin(), all.end(), data_set) == all.end()) report->AddDataSet(data_set);
    const auto& enabled = report->EnabledDataSets();
    if (std::find(enabled.begin(), enabled.end(), data_set) == enabled.end()) report->AddEnabledDataSet(data_set);
  }
  // 8. Variables.
  if (VarList != nullptr) {
    for (int i = 0; i < VarList->Count(); ++i) {
      const QString& line = VarList->Strings(i);
      const qsizetype eq = line.indexOf(u'=');
      const QString name = eq < 0 ? line : line.left(eq);
      if (name.isEmpty()) continue;
      const QString value = eq < 0 ? QString() : line.mid(eq + 1);
      report->SetVariable(name, VariableExpression(value, VarList->Objects(i)));
    }
  }
}

void TFR3Manager::InitFromFileName(const QString& report_file) {
  InitReport(FolderOf(report_file), services::FileNameWithoutExt(report_file));
}

void TFR3Manager::DesignReport(const QString& report_file) {
  try {
    InitFromFileName(report_file);
  } catch (const vcl::Exception& error) {
    (void)services::ShowErrorHint(error.Message(), kInitErrorHeader, -1);
  }
  frx::TfrxReport* report = Report();
  if (report == nullptr) return;
  const bool mdi = PrepareWindows(*report, {.designer = true});
  report->DesignReport(mdi);
  const QPointer<vcl::TForm> designer(report->DesignerForm());
  PlaceWindow(designer.data(), mdi);
  services::WaitWhileShown(designer);
}

void TFR3Manager::PreviewReport(const QString& report_file) {
  InitFromFileName(report_file);
  frx::TfrxReport* report = Report();
  const bool mdi = PrepareWindows(*report, {.designer = false});
  report->ShowReport();
  const QPointer<vcl::TForm> preview(report->PreviewForm());
  PlaceWindow(preview.data(), mdi);
  const std::shared_ptr<const bool> alive = alive_;
  services::WaitWhileShown(preview);
  // Freed meanwhile (with its report and window): nothing is left to tell.
  if (!*alive) return;
  if (AfterReport) AfterReport(this);
}

void TFR3Manager::PrintReport(const QString& report_file, int copies) {
  InitFromFileName(report_file);
  frx::TfrxReport* report = Report();
  (void)report->PrepareReport(true);
  report->PrintOptions.Copies = copies;
  report->PrintOptions.ShowDialog = false;
  (void)report->Print();
  if (TDMfr3* dm = dm_; dm != nullptr && dm->AfterReport) dm->AfterReport(this);
}

void TFR3Manager::ExportReport(const QString& report_file, const QString& export_file) {
  InitFromFileName(report_file);
  QString file_name = export_file;
  if (file_name.isEmpty()) {
    vcl::TOpenDialog dialog;
    dialog.Title = kExportDialogTitle;
    dialog.Filter = kExportDialogFilter;
    dialog.FilterIndex = 1;
    if (!dialog.Execute() || dialog.FileName.isEmpty()) return;
    file_name = dialog.FileName;
    if (services::FileNameExt(file_name).isEmpty()) {
      const QString ext = PatternExtension(kExportDialogFilter, dialog.FilterIndex);
      if (!ext.isEmpty()) file_name += u'.' + ext;
    }
  }

  frx::TfrxCustomExportFilter* filter = GetFilterByExt(services::FileNameExt(file_name));
  if (filter == nullptr) throw vcl::Exception(kNoFilterMessage);
  frx::TfrxReport* report = Report();
  (void)report->PrepareReport(true);
  filter->ShowDialog = false;
  filter->OverwritePrompt = false;
  filter->FileName = file_name;
  (void)report->Export(*filter);
  if (TDMfr3* dm = dm_; dm != nullptr && dm->AfterReport) dm->AfterReport(this);
  // The filter is used up: a second export of its kind finds none.
  delete filter;
}

void InstallFR3FrontEnd() {
  (void)SetFR3FrontEndFactory([](vcl::TComponent* owner) -> TFR3FrontEnd* { return new TFR3Manager(owner); });
}

}  // namespace tabulon::reports
