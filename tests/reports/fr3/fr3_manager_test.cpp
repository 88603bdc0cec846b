// The front end through its seams: variables, dataset links, the stand-in
// dataset, export filters by extension, the export dialog's name rule and
// the designer's save handler to the folder and to the file store.
#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTime>

#include <optional>

#include "platform/frx/frx_data_sets.h"
#include "platform/frx/frx_export.h"
#include "platform/frx/frx_report.h"
#include "platform/vcl/file_dialog.h"
#include "reports/manager/forms/save_dialog_form.h"
#include "reports/manager/report_kinds.h"
#include "services/gui/message_form.h"
#include "services/gui/modal_form.h"
#include "services/gui/modal_responder.h"
#include "tests/reports/fr3/fr3_fixture.h"
#include "tests/support/store/mem_db_files.h"

namespace tabulon::reports {
namespace {

// The same text is raised for an extension without a filter and for a filter that is already used
// up.
const QString kNoFilter = QStringLiteral("Не найдено фильтров, связанных с таким типом файлов");

// Answers every file dialog with the next answer; records the requests.
class FileDialogAnswers {
 public:
  // The responder is swapped for one that captures this object, and the former one is kept so that
  // the destructor can put it back. The object must therefore outlive every dialog it is to
  // answer.
  explicit FileDialogAnswers(std::vector<std::optional<vcl::FileDialogAnswer>> answers) : answers_(std::move(answers)) {
    previous_ = vcl::SetFileDialogResponder([this](const vcl::FileDialogRequest& request) {
      requests.push_back(request);
      // Once the answers run out, further dialogs get no answer, which is the same as a cancel.
      if (next_ >= answers_.size()) return std::optional<vcl::FileDialogAnswer>();
      return answers_[next_++];
    });
  }
  ~FileDialogAnswers() { (void)vcl::SetFileDialogResponder(std::move(previous_)); }
  // A copy would leave the installed responder pointing at the first object and would restore the
  // former responder twice.
  FileDialogAnswers(const FileDialogAnswers&) = delete;
  FileDialogAnswers& operator=(const FileDialogAnswers&) = delete;
  std::vector<vcl::FileDialogRequest> requests;

 private:
  std::vector<std::optional<vcl::FileDialogAnswer>> answers_;
  size_t next_ = 0;
  vcl::FileDialogResponder previous_;
};

using ManagerSeamsTest = Fr3Test;

TEST_F(ManagerSeamsTest, CreationDefaults) {
  EXPECT_EQ(front_end_->ClassName(), QStringLiteral("TFR3Manager"));
  EXPECT_EQ(front_end_->GroupName, QStringLiteral("По умолчанию"));
  const db::TClientDataSet& local = front_end_->MyLocalDataset();
  ASSERT_TRUE(local.Active());
  ASSERT_EQ(local.Fields().Count(), 1);
  EXPECT_EQ(local.Fields()[0]->FieldName(), QStringLiteral("id"));
  EXPECT_EQ(local.Fields()[0]->DataType(), db::TFieldType::ftAutoInc);
  EXPECT_EQ(local.RecordCount(), 0);

  TDMfr3& dm = front_end_->ManagerDM();
  // Repeated calls must give the same module, since the report, the links and the filters checked
  // in these tests all belong to it.
  EXPECT_EQ(&front_end_->ManagerDM(), &dm);
  EXPECT_EQ(dm.Owner(), front_end_.get());
  ASSERT_NE(front_end_->Report(), nullptr);
  const frx::TfrxReport& report = *front_end_->Report();
  // The front end owns the module and the module owns the report, so freeing the front end frees
  // the whole chain.
  EXPECT_EQ(report.Owner(), &dm);
  // In this mode errors inside a report come out as exceptions instead of message boxes, so
  // callers can catch them.
  EXPECT_EQ(report.EngineOptions.SilentMode, frx::TfrxSilentMode::simReRaise);
  EXPECT_TRUE(report.OldStyleProgress);
  EXPECT_TRUE(report.IniFile.startsWith(services::GetAppDataFolder()));
  EXPECT_TRUE(report.IniFile.endsWith(QStringLiteral("_Fr3.ini")));
  EXPECT_EQ(dm.frDS->UserName, QStringLiteral("frDS"));
  EXPECT_EQ(dm.frSubDetailDS->UserName, QStringLiteral("frSubDetailDS"));
  EXPECT_EQ(dm.frUserDS->UserName, QStringLiteral("frUserDS"));
  EXPECT_FALSE(dm.frDS->CloseDataSource);
  EXPECT_FALSE(dm.frDS->BCDToCurrency);
  EXPECT_EQ(dm.frDesigner->DefaultScriptLanguage, QStringLiteral("PascalScript"));
  EXPECT_EQ(dm.frDesigner->TemplateExt, QStringLiteral("fr3"));
  EXPECT_TRUE(dm.frDesigner->RestrictOpen);
  EXPECT_EQ(dm.frDesigner->DefaultFont.font.family(), QStringLiteral("Arial"));
  EXPECT_EQ(dm.frDesigner->DefaultFont.font.pointSize(), 10);
  EXPECT_EQ(dm.frDesigner->DefaultPaperSize, 9);
  EXPECT_FALSE(dm.frDesigner->DefaultLandscape);
}

TEST_F(ManagerSeamsTest, VariablesBecomeExpressions) {
  // Plain text becomes a quoted literal with inner quotes doubled, unless it already stands in
  // single or double quotes. A typed value wins over the text: "Count=text" with 42 gives 42.
  // Dates turn into day numbers and times into fractions of a day, so 15 January 2024 is 45306 and
  // noon 0.5. The name ends at the first "=", so "Sum=a=b" keeps 'a=b', and a line without "="
  // gets an empty literal.
  const struct Case {
    const char* line;
    std::optional<QVariant> value;
    const char* name;
    const char* expected;
  } cases[] = {
      {"Title=O'Brien", std::nullopt, "Title", "'O''Brien'"},
      {"Quoted=\"as is\"", std::nullopt, "Quoted", "\"as is\""},
      {"Single='kept'", std::nullopt, "Single", "'kept'"},
      {"Count=text", QVariant(42), "Count", "42"},
      {"Rate=x", QVariant(1.5), "Rate", "1.5"},
      {"Day=x", QVariant(QDate(2024, 1, 15)), "Day", "45306"},
      {"Noon=x", QVariant(QTime(12, 0)), "Noon", "0.5"},
      {"Typed=x", QVariant(QStringLiteral("O'Brien")), "Typed", "'O''Brien'"},
      {"Bare", std::nullopt, "Bare", "''"},
      {"Sum=a=b", std::nullopt, "Sum", "'a=b'"},
  };
  TVarStrings vars;
  for (const Case& c : cases) {
    if (c.value) {
      (void)vars.AddObject(QString::fromUtf8(c.line), TVarListObject{*c.value});
    } else {
      (void)vars.Add(QString::fromUtf8(c.line));
    }
  }
  (void)vars.Add(QStringLiteral("=no name"));
  front_end_->SetVarList(&vars);
  // No file has this name; initialisation still goes through and puts the variables into the
  // report's model.
  front_end_->InitReport(Folder(), QStringLiteral("Missing"));
  const frx::TfrxReportModel& model = front_end_->Report()->Model();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const frx::TfrxVariable* variable = model.FindVariable(QString::fromUtf8(c.name));
    // The assertion ends the test here, as the next line dereferences the pointer.
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->Expression, QString::fromUtf8(c.expected));
  }
  // Eleven lines went in and ten variables came out: the line with nothing before "=" is dropped.
  EXPECT_EQ(model.Variables.size(), std::size(cases));
}

TEST_F(ManagerSeamsTest, OneLinkPerDatasetAndEachOnceInTheReport) {
  db::TClientDataSet& orders = Orders();
  const int first = front_end_->AddDataset(&orders);
  // Adding a dataset again must return the first result instead of making a second link.
  EXPECT_EQ(front_end_->AddDataset(&orders), first);
  int links = 0;
  TDMfr3& dm = front_end_->ManagerDM();
  // The links are components of the module, so walking its components would also find a duplicate
  // that the returned number hides.
  for (int i = 0; i < dm.ComponentCount(); ++i) {
    const auto* link = dynamic_cast<const frx::TfrxDBDataset*>(dm.Components(i));
    if (link == nullptr || link->DataSet() != &orders) continue;
    ++links;
    EXPECT_EQ(link->Name(), QStringLiteral("frds_Orders"));
    EXPECT_EQ(link->UserName, QStringLiteral("frds_Orders"));
  }
  EXPECT_EQ(links, 1);

  // Two initialisations list every dataset of the module once, in both lists.
  front_end_->InitReport(Folder(), QStringLiteral("Missing"));
  // The second call shows that initialisation does not append the same links again.
  front_end_->InitReport(Folder(), QStringLiteral("Missing"));
  const frx::TfrxReport& report = *front_end_->Report();
  std::vector<QString> names;
  for (const frx::TfrxDataSet* data_set : report.DataSets()) names.push_back(data_set->UserName);
  // The order counts too: the module's own three links come first, then the one added by the
  // caller.
  EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("frDS"), QStringLiteral("frSubDetailDS"),
                                         QStringLiteral("frUserDS"), QStringLiteral("frds_Orders")}));
  EXPECT_EQ(report.EnabledDataSets().size(), names.size());
}

TEST_F(ManagerSeamsTest, DataLinksFallBackToTheEmptyStandIn) {
  front_end_->InitReport(Folder(), QStringLiteral("Missing"));
  TDMfr3& dm = front_end_->ManagerDM();
  // With no dataset set by the caller, both links point at the open but empty local dataset
  // instead of at nothing.
  EXPECT_EQ(dm.frDS->DataSet(), &front_end_->MyLocalDataset());
  EXPECT_EQ(dm.frSubDetailDS->DataSet(), &front_end_->MyLocalDataset());

  front_end_->DataSet = &Orders();
  // The newly set dataset reaches frDS through this initialisation.
  front_end_->InitReport(Folder(), QStringLiteral("Missing"));
  EXPECT_EQ(dm.frDS->DataSet(), &Orders());
  // The caller's dataset going clears the front end's reference.
  orders_.reset();
  EXPECT_EQ(front_end_->DataSet, nullptr);
  EXPECT_EQ(dm.frDS->DataSet(), nullptr);
}

TEST_F(ManagerSeamsTest, FiltersByExtensionInTheTablesOrder) {
  // Letter case is ignored and one leading dot is dropped, so ".xlsx" matches while "..pdf" does
  // not; a blank inside the extension is not removed. Some pairs, such as HTM and HTML or JPG and
  // JPEG, share one filter, and asking for it twice works because a lookup does not use it up.
  const struct {
    const char* ext;
    const char* filter;  // null: none
  } cases[] = {
      {"XLS", "frxXLSExport1"},   {".xlsx", "frxXLSXExport1"},
      {"pdf", "frxPDFExport1"},   {"DBF", "frxDBFExport1"},
      {"odt", "frxODTExport1"},   {"ODS", "frxODSExport1"},
      {"XML", "frxXMLExport1"},   {"csv", "frxCSVExport1"},
      {"HTM", "frxHTMLExport1"},  {".html", "frxHTMLExport1"},
      {"BMP", "frBMPExport1"},    {"png", "frxPNGExport1"},
      {"SVG", "frxSVGExport1"},   {"ps", "frxPSExport1"},
      {"ZPL", "frxZPLExport1"},   {"TXT", "frxSimpleTextExport1"},
      {"rtf", "frxRTFExport"},    {"GIF", "frxGIFExport1"},
      {"TIF", "frTIFFExport1"},   {"tiff", "frTIFFExport1"},
      {"BIFF", "frxBIFFExport1"}, {"EMF", "frxEMFExport1"},
      {"doc", "frxDOCXExport1"},  {"DOCX", "frxDOCXExport1"},
      {"PPT", "frxPPTXExport1"},  {"pptx", "frxPPTXExport1"},
      {"JPG", "frJPEGExport1"},   {".JPEG", "frJPEGExport1"},
      {"xyz", nullptr},           {"", nullptr},
      {"..pdf", nullptr},         {"P DF", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ext);
    const frx::TfrxCustomExportFilter* filter = front_end_->GetFilterByExt(QString::fromLatin1(c.ext));
    if (c.filter == nullptr) {
      EXPECT_EQ(filter, nullptr);
    } else {
      ASSERT_NE(filter, nullptr);
      EXPECT_EQ(filter->Name(), QString::fromLatin1(c.filter));
      EXPECT_EQ(filter->Owner(), &front_end_->ManagerDM());
      // An existing output file is replaced without a question, which lets exports run unattended.
      EXPECT_FALSE(filter->OverwritePrompt);
      EXPECT_TRUE(filter->UseFileCache);
      EXPECT_TRUE(filter->ShowProgress);
    }
  }
  // ODF: a new OpenDocument filter of the module for each call.
  frx::TfrxCustomExportFilter* odf = front_end_->GetFilterByExt(QStringLiteral("odf"));
  ASSERT_NE(odf, nullptr);
  EXPECT_EQ(odf->Owner(), &front_end_->ManagerDM());
  EXPECT_EQ(odf->Extension(), QStringLiteral("ODF"));
  // The second lookup differs from the first only in letter case, yet it must not return the same
  // object.
  EXPECT_NE(front_end_->GetFilterByExt(QStringLiteral("ODF")), odf);
}

TEST_F(ManagerSeamsTest, ExportDialogNamesAndTheNotFoundMessage) {
  const QString report = WriteReport(QStringLiteral("Invoice[Main].FR3"), OrdersModel());
  front_end_->DataSet = &Orders();
  // The name has no extension on purpose, so that the one added from the chosen dialog entry shows
  // up in the result.
  const QString out = dir_.filePath(QStringLiteral("out"));
  {
    // Entry 14 is "Jpeg image": its pattern's last extension is added.
    FileDialogAnswers answers({vcl::FileDialogAnswer(out, 14)});
    // An empty file name makes the front end ask for one; the later calls pass a name and get no
    // dialog.
    front_end_->ExportReport(report, QString());
    ASSERT_EQ(answers.requests.size(), 1U);
    const vcl::FileDialogRequest& request = answers.requests[0];
    // The name is asked for with an open dialog, although the file is going to be written.
    EXPECT_FALSE(request.save);
    EXPECT_EQ(request.title, QStringLiteral("Укажите файл для экспорта"));
    EXPECT_EQ(request.filter_index, 1);
    EXPECT_EQ(request.filters,
              vcl::QtFileFilters(QStringLiteral(
                  "Rich file(*.RTF)|*.RTF|Excel(*.XLS)|*.XLS|PDF(*.PDF)|*.PDF|OpenOffice(*.ODT)|*.ODT|"
                  "OpenOffice(*.ODF)|*.ODF|OpenOffice(*.ODS)|*.ODS|XML(*.XML)|*.XML|CSV(*.CSV)|*.CSV|"
                  "HTML(*.HTM,*.HTML)|*.HTM;*.HTML|Bitmap(*.BMP)|*.BMP|Text (*.TXT)|*.TXT|Gif image (*.GIF)|*.GIF|"
                  "TIFF image (*.TIFF)|*.TIFF|Jpeg image(*.JPG;*.JPEG)|*.JPG;*.JPEG|Все файлы|*.*")));
  }
  // Entries count from 1, so 14 is the last before "all files"; its pattern "*.JPG;*.JPEG" ends in
  // JPEG, giving "out.JPEG" and not "out.JPG".
  EXPECT_TRUE(QFile::exists(out + QStringLiteral(".JPEG")));
  // The JPEG filter is used up for this front end.
  EXPECT_EQ(front_end_->GetFilterByExt(QStringLiteral("JPEG")), nullptr);
  try {
    // JPG and JPEG share a filter, so the export above has used it up for this spelling as well.
    front_end_->ExportReport(report, dir_.filePath(QStringLiteral("again.jpg")));
    // Reached only if nothing was thrown; it records the failure without leaving the test, so the
    // unknown extension is still tried.
    ADD_FAILURE() << "a second export of one kind went through";
  } catch (const vcl::Exception& error) {
    EXPECT_EQ(error.Message(), kNoFilter);
  }
  try {
    front_end_->ExportReport(report, dir_.filePath(QStringLiteral("out.xyz")));
    ADD_FAILURE() << "an unknown extension went through";
  } catch (const vcl::Exception& error) {
    EXPECT_EQ(error.Message(), kNoFilter);
  }
  // The extension is refused before any output file is made.
  EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("out.xyz"))));
}

TEST_F(ManagerSeamsTest, ExportDialogCancelledOrEmptyDoesNothing) {
  const QString report = WriteReport(QStringLiteral("Invoice[Main].FR3"), OrdersModel());
  int after = 0;
  front_end_->AfterReport.Code = [&after](vcl::TComponent*) { ++after; };
  // The first answer is a cancel, the second an accepted dialog with an empty name; both must end
  // the export quietly.
  FileDialogAnswers answers({std::nullopt, vcl::FileDialogAnswer(QString())});
  front_end_->ExportReport(report, QString());
  front_end_->ExportReport(report, QString());
  EXPECT_EQ(answers.requests.size(), 2U);
  // AfterReport belongs to a completed run, so an abandoned export must not call it.
  EXPECT_EQ(after, 0);
  // RTF is the first entry of the dialog; its filter is still available, so neither call has used
  // it up.
  EXPECT_NE(front_end_->GetFilterByExt(QStringLiteral("RTF")), nullptr);
}

// Answers each showing of the save dialog with the next name (null:
// cancel) and every message box by recording its text.
class SaveAnswers {
 public:
  // Two responders work side by side: one fills in the save dialog, the other collects and closes
  // message boxes. Both capture this object and stay installed as long as it lives.
  explicit SaveAnswers(std::vector<const char*> names)
      : names_(std::move(names)),
        forms_([this](vcl::TForm& form) {
          auto* dialog = dynamic_cast<TSaveDialogForm*>(&form);
          // Inside the lambda a failed assertion leaves only the lambda, not the test that opened
          // the dialog.
          ASSERT_NE(dialog, nullptr);
          ++shown;
          // Past the end of the list the answer is a cancel as well; otherwise a dialog that keeps
          // asking after refused names would never end.
          const char* name = next_ < names_.size() ? names_[next_++] : nullptr;
          if (name == nullptr) {
            dialog->SetModalResult(vcl::mrCancel);
            return;
          }
          dialog->EditName->setText(QString::fromUtf8(name));
          dialog->CheckUseCompression->setChecked(true);
          dialog->SetModalResult(vcl::mrOk);
        }),
        boxes_([this](QDialog& box) {
          // Only message forms are recorded; other boxes are closed without leaving a trace in the
          // list.
          if (auto* message = dynamic_cast<services::TMessageForm*>(&box))
            messages.push_back(message->Labmess()->text());
          box.reject();
        }) {}
  int shown = 0;
  std::vector<QString> messages;

 private:
  // The names and the index are declared before the responders, so they are initialised first and
  // destroyed last and are there whenever a responder runs.
  std::vector<const char*> names_;
  size_t next_ = 0;
  services::ScopedModalFormResponder forms_;
  services::ScopedModalResponder boxes_;
};

TEST_F(ManagerSeamsTest, SaveAsksANameAndWritesToTheReportsFolder) {
  front_end_->GroupName = QStringLiteral("Invoice");
  TDMfr3& dm = front_end_->ManagerDM();
  frx::TfrxReport& report = *front_end_->Report();
  {
    // A refused name brings a message and shows the dialog again. Blanks count as no name, while a
    // parent path and an absolute path are refused as unsafe, so the fourth showing is the first
    // to succeed.
    SaveAnswers answers({"  ", "../Escape", "/tmp/x", "Short"});
    EXPECT_TRUE(dm.frDesignerSaveReport(report, false));
    EXPECT_EQ(answers.shown, 4);
    EXPECT_EQ(answers.messages,
              (std::vector<QString>{QStringLiteral("Не указано имя отчета"), QString::fromUtf8(kUnsafeNameMessage),
                                    QString::fromUtf8(kUnsafeNameMessage)}));
  }
  // The file name is the group followed by the entered name in brackets, with the extension in
  // lower case.
  const QString expected = Folder() + QStringLiteral("Invoice[Short].fr3");
  EXPECT_EQ(report.FileName, expected);
  // The tick in the dialog's compression box ends up in the model.
  EXPECT_TRUE(report.Model().Compressed);
  EXPECT_TRUE(QFile::exists(expected));
  EXPECT_FALSE(QFile::exists(GetReportsFolder() + QStringLiteral("../Escape")));

  // A named report saves without asking; "save as" asks, and a cancel
  // saves nothing.
  {
    SaveAnswers answers({nullptr});
    EXPECT_TRUE(dm.frDesignerSaveReport(report, false));
    EXPECT_EQ(answers.shown, 0);
    // The second argument is what asks for a new name: with it even a named report shows the
    // dialog, and a cancel makes the handler return false.
    EXPECT_FALSE(dm.frDesignerSaveReport(report, true));
    EXPECT_EQ(answers.shown, 1);
  }
  // The cancelled "save as" must leave the report under its former name.
  EXPECT_EQ(report.FileName, expected);
}

TEST_F(ManagerSeamsTest, SaveGoesIntoTheStoreWhenThereIsOne) {
  // While this store exists, the handler writes to it instead of to the reports folder.
  testing::TMemDBFiles store;
  front_end_->GroupName = QStringLiteral("Invoice");
  front_end_->AdvancedName = QStringLiteral("_A");
  frx::TfrxReport& report = *front_end_->Report();
  report.Model().Title = QStringLiteral("Stored");
  SaveAnswers answers({"Short"});
  EXPECT_TRUE(front_end_->ManagerDM().frDesignerSaveReport(report, false));
  // The advanced name stands between the group and the bracket: "Invoice", "_A" and "[Short]" make
  // "Invoice_A[Short].fr3".
  EXPECT_EQ(report.FileName, QStringLiteral("RepoEdit\\Invoice_A[Short].fr3"));
  EXPECT_EQ(store.Names(), QStringList{QStringLiteral("RepoEdit\\Invoice_A[Short].fr3")});
  // Reading the stored bytes back checks that the report itself was written and not just an entry
  // under its name.
  EXPECT_EQ(frx::ReadFr3(store.Bytes(report.FileName)).Title, QStringLiteral("Stored"));
  // No copy may be left on disk beside the stored one.
  EXPECT_TRUE(QDir(Folder()).entryList(QDir::Files).isEmpty());
}

TEST_F(ManagerSeamsTest, LoadsFromTheStoreOrTheDiskWhateverTheExtensionsCase) {
  frx::TfrxReportModel model = OrdersModel();
  model.Title = QStringLiteral("On disk");
  (void)WriteReport(QStringLiteral("Invoice[Low].fr3"), model);
  // The name is passed without an extension; the file's own lower-case spelling is found and then
  // kept in FileName, so a later save goes to the same file.
  front_end_->InitReport(Folder(), QStringLiteral("Invoice[Low]"));
  EXPECT_EQ(front_end_->Report()->Model().Title, QStringLiteral("On disk"));
  EXPECT_EQ(front_end_->Report()->FileName, Folder() + QStringLiteral("Invoice[Low].fr3"));
  EXPECT_EQ(front_end_->ManagerDM().frDesigner->OpenDir, Folder());

  testing::TMemDBFiles store;
  model.Title = QStringLiteral("In store");
  store.Put(QStringLiteral("RepoEdit\\Invoice[S].FR3"), frx::WriteFr3(model));
  // A front end of its own has nothing loaded yet, so the report read from disk above cannot pass
  // for the stored one.
  TFR3Manager other(nullptr);
  other.InitReport(QStringLiteral("RepoEdit\\"), QStringLiteral("Invoice[S]"));
  EXPECT_EQ(other.Report()->Model().Title, QStringLiteral("In store"));
  EXPECT_EQ(other.Report()->FileName, QStringLiteral("RepoEdit\\Invoice[S].FR3"));
  // A stored name that is missing leaves the new report, named for saving.
  TFR3Manager fresh(nullptr);
  fresh.InitReport(QStringLiteral("RepoEdit\\"), QStringLiteral("Invoice[New]"));
  EXPECT_EQ(fresh.Report()->FileName, QStringLiteral("RepoEdit\\Invoice[New].FR3"));
  // The new report has one page without bands, so there is something to design even though nothing
  // was loaded.
  EXPECT_TRUE(fresh.Report()->Model().Pages.size() == 1 && fresh.Report()->Model().Pages[0].Bands.empty());
}

}  // namespace
}  // namespace tabulon::reports
