// TDMfr3: the front end's data module (see dm_fr3.h) and the designer's
// save handler.
#include "reports/fr3/dm_fr3.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>

#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "reports/editor/repo_edit_module.h"
#include "reports/manager/forms/save_dialog_form.h"
#include "reports/manager/fr3_front_end.h"
#include "reports/manager/repo_manager.h"
#include "reports/manager/report_kinds.h"
#include "services/core/app_data_folder.h"
#include "services/core/file_names.h"
#include "services/gui/db_files_interface.h"
#include "services/gui/message_form.h"

namespace tabulon::reports {

namespace {

// The store's save mode for a file written by the program.
constexpr int kStoreSaveKind = 2;

}  // namespace

// The `name` of an entry is the key by which ExportFilter finds the filter, and GetFilterByExt in
// fr3_manager.cpp carries the same names in its own table. Both must be spelled alike, including
// the irregular "frBMPExport1" and "frxRTFExport": with a mismatch the lookup gives null and
// ExportReport raises its "no filter" message. ODF is absent here because NewODFExport makes that
// filter for each call.
const std::vector<TFr3ExportFilterEntry>& Fr3ExportFilterEntries() {
  static const std::vector<TFr3ExportFilterEntry> entries{
      {"frxXLSExport1", "TfrxXLSExport", "XLS"},
      {"frxXLSXExport1", "TfrxXLSXExport", "XLSX"},
      {"frxPDFExport1", "TfrxPDFExport", "PDF"},
      {"frxDBFExport1", "TfrxDBFExport", "DBF"},
      {"frxODTExport1", "TfrxODTExport", "ODT"},
      {"frxODSExport1", "TfrxODSExport", "ODS"},
      {"frxXMLExport1", "TfrxXMLExport", "XML"},
      {"frxCSVExport1", "TfrxCSVExport", "CSV"},
      {"frxHTMLExport1", "TfrxHTMLExport", "HTM"},
      {"frBMPExport1", "TfrxBMPExport", "BMP"},
      {"frxPNGExport1", "TfrxPNGExport", "PNG"},
      {"frxSVGExport1", "TfrxSVGExport", "SVG"},
      {"frxPSExport1", "TfrxPSExport", "PS"},
      {"frxZPLExport1", "TfrxZPLExport", "ZPL"},
      {"frxSimpleTextExport1", "TfrxSimpleTextExport", "TXT"},
      {"frxRTFExport", "TfrxRTFExport", "RTF"},
      {"frxGIFExport1", "TfrxGIFExport", "GIF"},
      {"frTIFFExport1", "TfrxTIFFExport", "TIF"},
      {"frxBIFFExport1", "TfrxBIFFExport", "BIFF"},
      {"frxEMFExport1", "TfrxEMFExport", "EMF"},
      {"frxDOCXExport1", "TfrxDOCXExport", "DOCX"},
      {"frxPPTXExport1", "TfrxPPTXExport", "PPTX"},
      {"frJPEGExport1", "TfrxJPEGExport", "JPG"},
  };
  return entries;
}

// The parts are joined with no separator added, so the folder has to bring its own trailing one.
// An executable "app.exe" gives "app_Fr3.ini" in that folder.
QString Fr3IniFileName() {
  return services::GetAppDataFolder() + services::FileNameWithoutExt(services::ExecutablePath()) +
         QStringLiteral("_Fr3") + QStringLiteral(".ini");
}

TDMfr3::TDMfr3(vcl::TComponent* owner) : vcl::TDataModule(owner, QStringLiteral("TDMfr3")) {
  SetName(QStringLiteral("DMfr3"));

  frDS = new frx::TfrxDBDataset(this);
  frDS->SetName(QStringLiteral("frDS"));
  frDS->UserName = QStringLiteral("frDS");
  // The linked dataset belongs to the caller, so the report must not close it when it is done.
  frDS->CloseDataSource = false;
  frDS->BCDToCurrency = false;

  frSubDetailDS = new frx::TfrxDBDataset(this);
  frSubDetailDS->SetName(QStringLiteral("frSubDetailDS"));
  frSubDetailDS->UserName = QStringLiteral("frSubDetailDS");
  frSubDetailDS->CloseDataSource = false;
  frSubDetailDS->BCDToCurrency = false;

  frUserDS = new frx::TfrxUserDataSet(this);
  frUserDS->SetName(QStringLiteral("frUserDS"));
  frUserDS->UserName = QStringLiteral("frUserDS");

  frDesigner = new frx::TfrxDesigner(this);
  frDesigner->SetName(QStringLiteral("frDesigner"));
  frDesigner->DefaultScriptLanguage = QStringLiteral("PascalScript");
  frDesigner->TemplateExt = QStringLiteral("fr3");
  frDesigner->RestrictOpen = true;
  frDesigner->DefaultFont.font = QFont(QStringLiteral("Arial"));
  frDesigner->DefaultFont.font.setPointSize(10);
  frDesigner->DefaultPaperSize = 9;
  frDesigner->DefaultLandscape = false;
  // The handler captures this module, which also owns the designer, so the two go together.
  frDesigner->OnSaveReport = [this](frx::TfrxReport& report, bool save_as) {
    return frDesignerSaveReport(report, save_as);
  };

  // The pack's OLE, rich-text, chart, cross-tab, gradient, gauge, table,
  // list-box and dialog objects, its database components, the gzip
  // compressor, encryption and the localization controller are not made:
  // no report of this program drives them.
  for (const TFr3ExportFilterEntry& entry : Fr3ExportFilterEntries()) {
    // No field keeps the pointer: the module owns the filter, and it is found again only by the
    // name set below. ExportReport deletes the filter it used, after which ExportFilter gives null
    // for that name.
    auto* filter = new frx::TfrxCustomExportFilter(this, QString::fromLatin1(entry.class_name),
                                                   QString::fromLatin1(entry.extension));
    filter->SetName(QString::fromLatin1(entry.name));
    filter->UseFileCache = true;
    filter->ShowProgress = true;
    filter->OverwritePrompt = false;
  }

  // Has to come after the designer is made, because FormCreate hands frDesigner to the report.
  FormCreate();
}

TDMfr3::~TDMfr3() = default;

void TDMfr3::FormCreate() {
  FrReport = new frx::TfrxReport(this);
  FrReport->SetName(QStringLiteral("FrReport"));
  FrReport->ShowProgress = true;
  FrReport->OldStyleProgress = true;
  // Engine errors come out as exceptions, so the caller of a print or export sees them.
  FrReport->EngineOptions.SilentMode = frx::TfrxSilentMode::simReRaise;
  FrReport->IniFile = Fr3IniFileName();
  FrReport->Designer = frDesigner;
}

// The cast gives null both for an unknown name and for a component of another type, so "frDS"
// finds nothing here.
frx::TfrxCustomExportFilter* TDMfr3::ExportFilter(const QString& name) const {
  return dynamic_cast<frx::TfrxCustomExportFilter*>(FindComponent(name));
}

// The filter gets no name, so ExportFilter cannot find it. Each call adds one more component to
// the module, which stays until the caller deletes it or the module is freed. Unlike the named
// filters, this kind can therefore be exported repeatedly.
frx::TfrxCustomExportFilter* TDMfr3::NewODFExport() {
  auto* filter = new frx::TfrxCustomExportFilter(this, QStringLiteral("TfrxODFExport"), QStringLiteral("ODF"));
  filter->UseFileCache = true;
  filter->ShowProgress = true;
  filter->OverwritePrompt = false;
  return filter;
}

bool TDMfr3::frDesignerSaveReport(frx::TfrxReport& report, bool save_as) {
  // ManagerDM makes the module with the front end as its owner. Under any other owner both name
  // parts stay empty.
  const auto* front_end = dynamic_cast<const TFR3FrontEnd*>(Owner());
  const QString group = front_end != nullptr ? front_end->GroupName : QString();
  const QString advanced = front_end != nullptr ? front_end->AdvancedName : QString();

  // InitReport sets FileName for a store report even when the store has no such file, so a plain
  // save of that one skips the dialog.
  if (save_as || report.FileName.isEmpty()) {
    TSaveDialogForm dialog(nullptr);
    // The dialog lives outside the loop, so a rejected name is still there to correct when it
    // opens again. Cancelling leaves before the report is touched.
    for (;;) {
      QCoreApplication::processEvents();
      if (dialog.ShowModal() != vcl::mrOk) return false;
      const QString name = dialog.EditName->text().trimmed();
      if (name.isEmpty()) {
        services::ShowErrorMessage(QStringLiteral("Не указано имя отчета"), QString());
        continue;
      }
      // The name becomes part of a file name: one that leads out of the
      // reports folder would write the report elsewhere.
      if (LeadsOutOfReportsFolder(name) || name.contains(u'/') || name.contains(u'\\')) {
        services::ShowErrorMessage(QString::fromUtf8(kUnsafeNameMessage), QString());
        continue;
      }
      report.Model().Compressed = dialog.CheckUseCompression->isChecked();
      const QString folder =
          services::FindDBFilesInterface() ? QString::fromLatin1(kRepoEditStoreFolder) : GetReportsFolder();
      // Group "Sales", no advanced part and the name "Monthly" give "Sales[Monthly].fr3" after the
      // folder. The name is kept in the report, so the next plain save goes to the same place
      // without asking.
      report.FileName = folder + group + advanced + u'[' + name + QStringLiteral("].fr3");
      break;
    }
  }

  const ComPtr<services::IDBFilesInterface> store = services::FindDBFilesInterface();
  // The same choice as in InitReport, so a report loaded from the store returns there. An absolute
  // name goes to disk even when a store exists.
  if (!services::IsRelativeFileName(report.FileName) || !store) {
    report.SaveToFile(report.FileName);
  } else {
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    report.SaveToStream(stream);
    // Writing left the position at the end, where a reader would find no data.
    stream.seek(0);
    store->DBSaveStream(report.FileName, stream, vcl::Now(), kStoreSaveKind);
  }
  return true;
}

// Clears the field of a component that is being freed, comparing addresses only. InitReport relies
// on this: it skips a null dataset link or designer and raises an exception for a null FrReport.
void TDMfr3::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  vcl::TDataModule::Notification(component, operation);
  if (operation != vcl::TOperation::opRemove) return;
  if (component == frDS) frDS = nullptr;
  if (component == frSubDetailDS) frSubDetailDS = nullptr;
  if (component == frUserDS) frUserDS = nullptr;
  if (component == frDesigner) frDesigner = nullptr;
  if (component == FrReport) FrReport = nullptr;
}

}  // namespace tabulon::reports
