// The print manager's report-editor branch: printing to the PDF print
// folder from a registered form class, from a template and from a new
// report; the "frds" dataset as a cloned cursor or a copy; the editor's
// fields; and the conversion target of a variant.
#include <QBuffer>
#include <QDir>
#include <QFile>

#include <functional>

#include <map>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/client_data_set.h"
#include "platform/db/engine_entry.h"
#include "platform/db/field.h"
#include "platform/report/qr_band.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/class_registry.h"
#include "reports/editor/variant_names.h"
#include "services/core/zlib_packing.h"
#include "tests/reports/manager/manager_test_fixture.h"
#include "tests/support/db/memory_data_set.h"
#include "tests/support/qt/print_jobs_log.h"
#include "tests/support/store/mem_db_files.h"
#include "viewer/export/copy_data_set.h"

namespace tabulon::reports {
namespace {

// The editor's fields as the report component saw them when it went.
struct EditorSeen {
  // Snapshot fills these members by position, so a member added or moved here needs the same
  // change in its initialiser list. The defaults matter just for an EditorSeen made without it.
  QString name;
  int repo_button = 0;
  QString convert_to;
  QString report_name;
  QString variant;
  QString printer;
  int printer_index = -1;
  int count = 0;
  int in_one_paper = -1;
  bool db_file = false;
  bool var_list = false;
};

// A function-local static outlives the forms, so a snapshot pushed by a form's destructor is still
// readable after Execute has returned. It also carries over from one test to the next, which is
// why SetUp and the loops clear it.
std::vector<EditorSeen>& SeenEditors() {
  static std::vector<EditorSeen> seen;
  return seen;
}

// Copies values out while the editor is alive. The variable list is reduced to a flag because a
// stored pointer could not be relied on once the run is over.
EditorSeen Snapshot(const TRepoEdit& editor) {
  return EditorSeen{editor.Name(),         editor.RepoButton,      editor.ConvertToName,       editor.FReportName,
                    editor.CurrVariant,    editor.CurrPrinterName, editor.CurrPrinterIndex,    editor.CurrCount,
                    editor.CurrInOnePaper, editor.FISDBFile,       editor.VarList() != nullptr};
}

// A form class carrying a one-band report and its editor, as an
// application registers the forms of its printed documents.
class ProbeReportForm : public vcl::TForm {
 public:
  // The band is owned by the form but placed in the report through SetParent, which is what makes
  // it part of the printed layout. Loaded is called by hand, after the name is set, because this
  // editor is built in code and not read from form text.
  explicit ProbeReportForm(vcl::TComponent* owner) : vcl::TForm(owner, QStringLiteral("TProbeReportForm")) {
    auto* report = new report::TQuickRep(this);
    report->SetName(QStringLiteral("QuickRep1"));
    auto* band = new report::TQRBand(this);
    band->SetParent(report);
    band->SetBandType(report::TQRBandType::rbDetail);
    band->SetBounds(0, 0, 600, 100);
    editor_ = new TRepoEdit(this);
    editor_->SetName(QStringLiteral("RepoEdit1"));
    editor_->Loaded();
  }
  // A destructor's body runs before those of its base classes, so the editor, owned by this form,
  // can still be read here. The snapshot therefore shows the fields as the run left them, and its
  // presence proves that the form was destroyed.
  ~ProbeReportForm() override { SeenEditors().push_back(Snapshot(*editor_)); }

 private:
  // Owned by the form through the constructor argument, so it is not deleted here.
  TRepoEdit* editor_;
};

// A report component kept as form text: one detail band.
constexpr char kTemplateText[] =
    "object TemplateRep: TQuickRep\n"
    "  Left = 0\n"
    "  Top = 0\n"
    "  Width = 794\n"
    "  Height = 1123\n"
    "  object DetailBand1: TQRBand\n"
    "    Left = 38\n"
    "    Top = 38\n"
    "    Width = 718\n"
    "    Height = 40\n"
    "    BandType = rbDetail\n"
    "  end\n"
    "end\n";

using Job = testing::PrintJob;

// Runs Execute with a real report editor and reads the outcome from three places: the print jobs
// in JobsFolder(), the snapshots in SeenEditors() and the alerts in hints_.
class BandedTest : public ManagerTest {
 protected:
  // Registers what the runs look up by name and empties the two records that outlast a run, the
  // snapshots and the jobs folder. Without that, checks such as "exactly one job" would also count
  // earlier output.
  void SetUp() override {
    ManagerTest::SetUp();
    db::RegisterEngineEntry(&DllGetClassObject);
    RegisterRepoEditClasses();
    // SetQRFormClass is given this same string, so the two must match for the manager to find the
    // form class.
    vcl::RegisterClass<ProbeReportForm>(QStringLiteral("TProbeReportForm"));
    SeenEditors().clear();
    QDir(JobsFolder()).removeRecursively();
  }
  void TearDown() override {
    vcl::UnRegisterClass(QStringLiteral("TProbeReportForm"));
    ManagerTest::TearDown();
  }

  // Reads the folder anew on each call, so the result covers the jobs printed since SetUp emptied
  // it, not just those of the latest Execute.
  [[nodiscard]] std::vector<Job> Jobs() const { return testing::ReadPrintJobs(JobsFolder()); }

  // A variant file of the editor that restores nothing (the report keeps
  // its own design).
  static void TouchVariant(const QString& name) {
    // The text is packed even though it is empty, so the editor finds a well-formed packed stream
    // instead of arbitrary filler bytes.
    QBuffer packed;
    packed.open(QIODevice::ReadWrite);
    services::CompressStringToStream(QString(), packed, services::PackLevel::kDefault);
    Touch(name, packed.data());
  }

  // What OnNeedData saw of the report the editor runs.
  struct DataSeen {
    // Tells a handler that never ran from one that ran and found no dataset. Both leave the
    // dataset fields at their defaults, so tests check this flag first.
    bool called = false;
    QString report_name;
    QString editor_name;
    bool editor_owned_by_report = false;
    QString data_set_name;
    bool data_set_owned_by_report = false;
    // Stays -1 when the report has no client dataset, which keeps that case apart from a dataset
    // with 0 records.
    int records = -1;
  };
  // Installs a handler that writes through the seen pointer during Execute, so the DataSeen must
  // outlive the run. The act callback is copied into the handler, but whatever it captures by
  // reference must live as long.
  void WatchData(DataSeen* seen, const std::function<void(db::TClientDataSet&)>& act = nullptr) {
    manager_->OnNeedData.Code = [seen, act](vcl::TComponent* sender) {
      auto* editor = dynamic_cast<TRepoEdit*>(sender);
      // A failed ASSERT inside the lambda leaves just the lambda, not the test. Because called is
      // set after it, a sender of the wrong type also fails the test's own check of that flag.
      ASSERT_NE(editor, nullptr);
      seen->called = true;
      seen->editor_name = editor->Name();
      report::TQuickRep* report = editor->Report();
      ASSERT_NE(report, nullptr);
      seen->report_name = report->Name();
      seen->editor_owned_by_report = editor->Owner() == report;
      auto* data = dynamic_cast<db::TClientDataSet*>(report->DataSet());
      // With no client dataset the name stays empty and the count -1, and act is not run.
      if (data == nullptr) return;
      seen->data_set_name = data->Name();
      seen->data_set_owned_by_report = data->Owner() == report;
      seen->records = data->RecordCount();
      // Runs last, so edits made by the test cannot change the facts recorded above.
      if (act) act(*data);
    };
  }
};

TEST_F(BandedTest, FormClassReportPrintsWithTheDialogsChoice) {
  manager_->SetQRFormClass(QStringLiteral("TProbeReportForm"));
  manager_->SetVariable(QStringLiteral("Sum"), 5);
  const auto answer = Answer({kRepoResultPrint}, [](TzkRepoManagerForm& dialog) {
    dialog.SpinEditCount->setValue(2);
    dialog.ListPrinters->setCurrentIndex(dialog.ListPrinters->findText(QStringLiteral("Beta")));
  });
  manager_->Execute(0);
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(HintTexts().empty()) << HintTexts().front().toStdString();
  ASSERT_EQ(shows_.size(), 1U);
  // No variant files exist here, yet the registered form class still gives the dialog one node
  // under the default name.
  EXPECT_EQ(shows_[0].texts, (std::vector<QString>{QString::fromUtf8(kDefaultVariantName)}));
  EXPECT_EQ(shows_[0].images, (std::vector<int>{0}));

  const std::vector<Job> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_EQ(jobs[0].at(QStringLiteral("printer")), QStringLiteral("Beta"));
  EXPECT_EQ(jobs[0].at(QStringLiteral("copies")), QStringLiteral("2"));

  ASSERT_EQ(SeenEditors().size(), 1U);
  const EditorSeen& seen = SeenEditors()[0];
  EXPECT_EQ(seen.name, QStringLiteral("RepoEdit1"));
  EXPECT_EQ(seen.repo_button, 1);
  EXPECT_EQ(seen.report_name, QStringLiteral("TProbeReportForm"));
  EXPECT_EQ(seen.variant, QString::fromUtf8(kDefaultVariantName));
  EXPECT_EQ(seen.printer, QStringLiteral("Beta"));
  EXPECT_EQ(seen.printer_index, 2);
  EXPECT_EQ(seen.count, 2);
  EXPECT_EQ(seen.in_one_paper, 0);
  EXPECT_FALSE(seen.db_file);
  // Checks that a variable list reached the editor, not what it holds.
  EXPECT_TRUE(seen.var_list);
  EXPECT_EQ(seen.convert_to, QString());
  // The snapshot above already proves that the form was destroyed; this checks that the dialog and
  // other helpers are not left under the manager either.
  EXPECT_EQ(manager_->ComponentCount(), 0);
}

// A non-zero code runs without the dialog, so no answer is prepared. Codes 1 to 3 reach the editor
// unchanged, and Copies = 3 arrives as its count in each case.
TEST_F(BandedTest, ResultsGiveTheEditorsActionCodes) {
  manager_->SetQRFormClass(QStringLiteral("TProbeReportForm"));
  manager_->Copies = 3;
  const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {3, 3}};
  for (const auto& [button, action] : cases) {
    SeenEditors().clear();
    // Editing needs the designer; without one the editor's error is shown.
    hints_.clear();
    manager_->Execute(button);
    // One editor is expected per run, even where the missing designer turns editing into an alert.
    ASSERT_EQ(SeenEditors().size(), 1U) << button;
    EXPECT_EQ(SeenEditors()[0].repo_button, action);
    EXPECT_EQ(SeenEditors()[0].count, 3);
  }
}

TEST_F(BandedTest, TemplateReportPrintsOnACopyOfTheData) {
  // No form class is set, so the report comes from the group's template file, and the editor seen
  // in the handler is one named "TempRepoEdit" that the report owns.
  Touch(QStringLiteral("Invoice.dfm"), kTemplateText);
  TouchVariant(QStringLiteral("Invoice[A].qrsa"));
  const std::unique_ptr<db::TDataSet> source = db::testing::MakeIdDataSet(4);
  manager_->SetDataSet(source.get());
  DataSeen seen;
  WatchData(&seen, [](db::TClientDataSet& data) {
    data.First();
    data.Edit();
    // If the report worked on shared rows, the caller's first ID would read 99 below instead of 1.
    data.FieldByName(QStringLiteral("ID")).SetAsInteger(99);
    data.Post();
  });
  manager_->Execute(1);
  EXPECT_TRUE(HintTexts().empty()) << HintTexts().front().toStdString();
  EXPECT_EQ(Jobs().size(), 1U);
  ASSERT_TRUE(seen.called);
  EXPECT_EQ(seen.report_name, QStringLiteral("TemplateRep"));
  EXPECT_EQ(seen.editor_name, QStringLiteral("TempRepoEdit"));
  EXPECT_TRUE(seen.editor_owned_by_report);
  EXPECT_EQ(seen.data_set_name, QStringLiteral("frds"));
  EXPECT_TRUE(seen.data_set_owned_by_report);
  EXPECT_EQ(seen.records, 4);
  // A copy: the caller's rows are untouched.
  source->First();
  EXPECT_EQ(source->FieldByName(QStringLiteral("ID")).AsInteger(), 1);
  EXPECT_EQ(manager_->ComponentCount(), 0);
}

TEST_F(BandedTest, ClientDataSetIsClonedNotCopied) {
  TouchVariant(QStringLiteral("Invoice[A].qrsa"));
  const std::unique_ptr<db::TDataSet> rows = db::testing::MakeIdDataSet(3);
  db::TClientDataSet source(nullptr);
  // The rows go into a client dataset because that is the kind whose cursor is cloned; the plain
  // dataset of the previous test was copied.
  viewer::CopyDataSetToClientDataSet(source, *rows, {}, {}, {}, {}, {.fetch_all = true, .clear_field_defs = true});
  // Leaves the caller on ID 3, so reading ID 1 in the handler proves that the clone does not take
  // over the caller's position.
  source.Last();
  manager_->SetDataSet(&source);
  DataSeen seen;
  int first_seen = 0;
  WatchData(&seen, [&first_seen](db::TClientDataSet& data) {
    // A cloned cursor starts reset, on the first record.
    first_seen = data.FieldByName(QStringLiteral("ID")).AsInteger();
    // There is no First() before the edit: it relies on the clone starting on the first record, so
    // 77 replaces ID 1.
    data.Edit();
    data.FieldByName(QStringLiteral("ID")).SetAsInteger(77);
    data.Post();
  });
  manager_->Execute(1);
  EXPECT_TRUE(HintTexts().empty()) << HintTexts().front().toStdString();
  ASSERT_TRUE(seen.called);
  EXPECT_EQ(seen.data_set_name, QStringLiteral("frds"));
  EXPECT_EQ(seen.records, 3);
  EXPECT_EQ(first_seen, 1);
  // The clone shares the caller's data.
  source.First();
  EXPECT_EQ(source.FieldByName(QStringLiteral("ID")).AsInteger(), 77);
  // Without a template the report was a new one, printed once.
  EXPECT_EQ(seen.report_name, QStringLiteral("QuickRep"));
  EXPECT_EQ(seen.editor_name, QStringLiteral("TempRepoEdit"));
  EXPECT_EQ(Jobs().size(), 1U);
}

TEST_F(BandedTest, TemplateKeepsItsOwnDatasetWhenAsked) {
  // Found whatever the extension's letter case.
  Touch(QStringLiteral("Invoice.DFM"), kTemplateText);
  TouchVariant(QStringLiteral("Invoice[A].qrsa"));
  const std::unique_ptr<db::TDataSet> source = db::testing::MakeIdDataSet(2);
  manager_->SetDataSet(source.get());
  // With this flag set the caller's dataset is not put on the report. The template names no
  // dataset of its own, so the name seen by the handler stays empty.
  manager_->QRFormClassReplaceDataset = true;
  DataSeen seen;
  WatchData(&seen);
  manager_->Execute(2);
  ASSERT_TRUE(seen.called);
  EXPECT_EQ(seen.report_name, QStringLiteral("TemplateRep"));
  EXPECT_EQ(seen.data_set_name, QString());
}

TEST_F(BandedTest, StoreTemplateIsReadFromTheStore) {
  // The store is not handed to the manager: having the object alive is enough for Execute to use
  // it. The reports folder gets no files here, so both template and variant must come from the
  // store.
  testing::TMemDBFiles store;
  store.Put(QStringLiteral("RepoEdit\\Invoice.dfm"), kTemplateText);
  QBuffer packed;
  packed.open(QIODevice::ReadWrite);
  services::CompressStringToStream(QString(), packed, services::PackLevel::kDefault);
  store.Put(QStringLiteral("RepoEdit\\Invoice[S].qrsa"), packed.data());
  DataSeen seen;
  WatchData(&seen);
  manager_->Execute(1);
  EXPECT_TRUE(HintTexts().empty()) << HintTexts().front().toStdString();
  ASSERT_TRUE(seen.called);
  EXPECT_EQ(seen.report_name, QStringLiteral("TemplateRep"));
  EXPECT_EQ(seen.editor_name, QStringLiteral("TempRepoEdit"));
  // No caller's dataset: the report prints without one.
  EXPECT_EQ(seen.data_set_name, QString());
  EXPECT_EQ(Jobs().size(), 1U);
}

TEST_F(BandedTest, TemplateThatCannotBeReadIsAnErrorAlert) {
  TouchVariant(QStringLiteral("Invoice[A].qrsa"));
  const QString template_file = Folder() + QStringLiteral("Invoice.dfm");
  const struct {
    const char* what;
    std::function<void()> make;
    const char* reason;
  } cases[] = {
      {"broken text", [] { Touch(QStringLiteral("Invoice.dfm"), "object QuickRep: TQuickRep\n  Left = \n"); }, ""},
      // Far larger than any template: refused before it is read.
      {"too large",
       [&] {
         QFile file(template_file);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         // Sets the length to 68,157,440 bytes without the test having to write that much data.
         // The qint64 makes the multiplication 64-bit.
         ASSERT_TRUE(file.resize(qint64{65} * 1024 * 1024));
       },
       "too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(template_file);
    c.make();
    hints_.clear();
    manager_->Execute(1);
    ASSERT_EQ(hints_.size(), 1U);
    EXPECT_TRUE(hints_[0].message.startsWith(QStringLiteral("Ошибка: "))) << hints_[0].message.toStdString();
    EXPECT_TRUE(hints_[0].message.contains(QString::fromUtf8(c.reason))) << hints_[0].message.toStdString();
    // An unreadable template must not be treated like an absent one, where the manager prints a
    // new report instead.
    EXPECT_TRUE(Jobs().empty());
    // If the flag stayed set, the next case's Execute would be refused as already running and show
    // the wrong alert.
    EXPECT_FALSE(manager_->Executing());
  }
}

TEST_F(BandedTest, ConversionTargetIsTheFirstFreeName) {
  manager_->SetQRFormClass(QStringLiteral("TProbeReportForm"));
  struct Case {
    std::vector<QString> disk;   // second-engine files on disk
    std::vector<QString> store;  // and in the store (a store variant is converted there)
    // Tells where the variant itself lies. That decides where the target goes, which names count
    // as taken, and the db_file flag expected.
    bool in_store;
    QString target;  // "<F>" stands for the reports folder
  };
  // A taken name is upper-cased and gets "001" appended, again and again: Name, NAME001,
  // NAME001001. The lower-case ".fr3" in the third case still blocks its name, so the comparison
  // ignores case. In the fourth and sixth cases the file is in the other place and blocks nothing.
  // The target is named after the group, Invoice, although the variant is named after the form
  // class.
  const Case cases[] = {
      {{}, {}, false, "<F>Invoice[Name].FR3"},
      {{"Invoice[Name].FR3"}, {}, false, "<F>Invoice[NAME001].FR3"},
      {{"Invoice[Name].fr3", "Invoice[NAME001].FR3"}, {}, false, "<F>Invoice[NAME001001].FR3"},
      {{"Invoice[Name].FR3"}, {}, true, "RepoEdit\\Invoice[Name].FR3"},
      {{}, {"RepoEdit\\Invoice[Name].FR3"}, true, "RepoEdit\\Invoice[NAME001].FR3"},
      {{}, {"RepoEdit\\Invoice[Name].FR3"}, false, "<F>Invoice[Name].FR3"},
  };
  for (const Case& c : cases) {
    QDir(Folder()).removeRecursively();
    for (const QString& file : c.disk) Touch(file);
    // A new store per case, so names taken in one case are free again in the next.
    testing::TMemDBFiles store;
    for (const QString& file : c.store) store.Put(file, "x");
    if (c.in_store) {
      QBuffer packed;
      packed.open(QIODevice::ReadWrite);
      services::CompressStringToStream(QString(), packed, services::PackLevel::kDefault);
      store.Put(QStringLiteral("RepoEdit\\TProbeReportForm[Name].qrsa"), packed.data());
    } else {
      TouchVariant(QStringLiteral("TProbeReportForm[Name].qrsa"));
    }
    // Makes the dialog open on the variant just created, so the conversion answer applies to it.
    manager_->CurrentReportName = QStringLiteral("Name");
    SeenEditors().clear();
    const auto answer = Answer({kRepoResultConvert});
    manager_->Execute(0);
    QString target = c.target;
    // The reports folder is known only at run time, so the table uses a marker. Store targets do
    // not contain it and pass through unchanged.
    target.replace(QStringLiteral("<F>"), Folder());
    ASSERT_EQ(SeenEditors().size(), 1U) << c.target.toStdString();
    EXPECT_EQ(SeenEditors()[0].convert_to, target);
    // Conversion has its own action code, 10, apart from the codes 1 to 3 that are passed through.
    EXPECT_EQ(SeenEditors()[0].repo_button, 10);
    EXPECT_EQ(SeenEditors()[0].db_file, c.in_store);
  }
}

}  // namespace
}  // namespace tabulon::reports
