// TRepoManager::Execute through the dialog and alert seams: refusals, the
// listing and the restored choice, warnings with the dialog shown again or
// not, "reports.ini" after runs, copies and printers, what the second
// engine's front end is handed, the close guard and the workbook store
// check.
#include <QSpinBox>

#include "platform/db/client_data_set.h"
#include "platform/rtl/exceptions.h"
#include "services/gui/alert_kinds.h"
#include "tests/reports/manager/manager_test_fixture.h"
#include "tests/support/store/mem_db_files.h"

namespace tabulon::reports {
namespace {

using services::TMsgDlgType;

// Adds nothing to the fixture but a suite name. The tests read hints_ for alerts, shows_ for each
// time the dialog came up and calls_ for what the front end was asked to do; during_ runs in the
// middle of a front-end call.
class ExecuteTest : public ManagerTest {};

TEST_F(ExecuteTest, RefusalsAlertAndRunNothing) {
  struct Case {
    const char* what;
    std::function<void(TRepoManager&)> setup;
    QString message;
  };
  const QString unsafe = QString::fromUtf8(kUnsafeNameMessage);
  // The names are checked for parent steps, absolute paths and drive prefixes. A backslash counts
  // as a separator too: "a\..\..\b" goes down one folder and up two, so it ends outside.
  const Case cases[] = {
      {"print switch off", [](TRepoManager&) { SetPrintSwitch(false); }, "Модули печати отключены!"},
      {"group leads up", [](TRepoManager& m) { m.GroupName = QStringLiteral("../Invoice"); }, unsafe},
      {"group absolute", [](TRepoManager& m) { m.GroupName = QStringLiteral("/tmp/Invoice"); }, unsafe},
      {"advanced with drive", [](TRepoManager& m) { m.AdvancedName = QStringLiteral("C:\\x"); }, unsafe},
      {"group and advanced joined lead up",
       [](TRepoManager& m) {
         // Neither part contains ".." by itself, but joined they read "../Invoice". The check
         // therefore has to look at the combined name, not at each part.
         m.GroupName = QStringLiteral(".");
         m.AdvancedName = QStringLiteral("./Invoice");
       },
       unsafe},
      {"variant leads up", [](TRepoManager& m) { m.CurrentReportName = QStringLiteral("a\\..\\..\\b"); }, unsafe},
  };
  // Gives a run something to print, so an empty calls_ really means that the run was refused and
  // not that no variant was found.
  Touch(QStringLiteral("Invoice[A].FR3"));
  for (const Case& c : cases) {
    // A new manager per case, because the setups change names that would otherwise carry over into
    // the next case.
    TRepoManager manager(owner_.get());
    manager.GroupName = QStringLiteral("Invoice");
    c.setup(manager);
    hints_.clear();
    // Were the dialog shown, it would print, then (warned) cancel.
    const auto answer = Answer({kRepoResultPrint, kRepoResultCancel});
    manager.Execute(0);
    // The switch is global, so it is turned back on before the first ASSERT, which could leave the
    // test early.
    SetPrintSwitch(true);
    ASSERT_EQ(hints_.size(), 1U) << c.what;
    EXPECT_EQ(hints_[0].message, c.message) << c.what;
    EXPECT_EQ(hints_[0].kind, TMsgDlgType::mtError) << c.what;
    EXPECT_EQ(hints_[0].header, QStringLiteral(" ")) << c.what;
    // The refusal comes before the dialog, so the prepared answers stay unused.
    EXPECT_TRUE(shows_.empty()) << c.what;
    EXPECT_TRUE(calls_.empty()) << c.what;
    EXPECT_FALSE(manager.Executing()) << c.what;
  }
}

TEST_F(ExecuteTest, BlankGroupTakesOwnerClassOrIsRefused) {
  Touch(QStringLiteral("TInvoiceForm[A].FR3"));
  // Two spaces count as blank. The owner form's class name then takes the group's place both in
  // the file name and in the "reports.ini" keys.
  manager_->GroupName = QStringLiteral("  ");
  manager_->Execute(1);
  ASSERT_EQ(calls_.size(), 1U);
  EXPECT_EQ(calls_[0].file, Folder() + QStringLiteral("TInvoiceForm[A].FR3"));
  EXPECT_EQ(Ini(QStringLiteral("TInvoiceForm")), QStringLiteral("A"));
  EXPECT_EQ(Ini(QStringLiteral("TInvoiceForm.ext")), QStringLiteral(".FR3"));

  // With neither a group nor an owner there is no name to fall back on. The single alert expected
  // below also shows that the first run raised none.
  TRepoManager orphan(nullptr);
  orphan.Execute(1);
  ASSERT_EQ(hints_.size(), 1U);
  EXPECT_EQ(hints_[0].message, QStringLiteral("Не указано имя отчета"));
  EXPECT_EQ(hints_[0].kind, TMsgDlgType::mtError);
}

TEST_F(ExecuteTest, ListsTheGroupsVariantsAndSelectsTheRememberedKind) {
  // Three of these must not be listed: the one with an empty variant name, the one of another
  // group and the template. The two "Short" files differ in kind alone and give two nodes.
  for (const char* name : {"Invoice[].FR3", "Invoice[Short].FR3", "Invoice[Short].qrsa", "Invoice[Q].XLS",
                           "Other[Z].FR3", "Invoice.dfm"}) {
    Touch(QString::fromLatin1(name));
  }
  struct Case {
    QString name;
    QString ext;
    QString selected;
    int selected_image;
  };
  // A node is restored when both name and kind match. "Short" with ".qrsa" picks the node with
  // image 0 and with ".FR3" the one with image 6; any mismatch leaves the first node, "Q" with
  // image 7.
  const Case cases[] = {
      {"Short", ".qrsa", "Short", 0}, {"Short", ".FR3", "Short", 6},
      {"Short", "", "Q", 7},  // no kind remembered: nothing matches, the first node stays
      {"Q", ".XLS", "Q", 7},          {"Gone", ".FR3", "Q", 7},
  };
  for (const Case& c : cases) {
    WriteIni(QStringLiteral("Invoice"), c.name);
    WriteIni(QStringLiteral("Invoice.ext"), c.ext);
    // The manager's own choice from the previous case would compete with "reports.ini", so it is
    // cleared to let the remembered entry decide.
    manager_->CurrentReportName.clear();
    manager_->CurrentReportType = TReportTypes::rtNone;
    shows_.clear();
    const auto answer = Answer({kRepoResultCancel});
    manager_->Execute(0);
    ASSERT_EQ(shows_.size(), 1U);
    const Shown& shown = shows_[0];
    EXPECT_EQ(shown.caption, QStringLiteral("Invoice"));
    ASSERT_EQ(shown.texts, (std::vector<QString>{"Q", "Short", "Short"}));
    std::vector<int> images = shown.images;
    // The order of the two "Short" nodes is not fixed, so their images are sorted before
    // comparing. The first image stays in place because "Q" must come first.
    std::sort(images.begin() + 1, images.end());
    EXPECT_EQ(images, (std::vector<int>{7, 0, 6}));
    EXPECT_EQ(shown.data, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(shown.selected, c.selected) << c.name.toStdString() << c.ext.toStdString();
    EXPECT_EQ(shown.selected_image, c.selected_image) << c.name.toStdString() << c.ext.toStdString();
  }
  EXPECT_TRUE(hints_.empty());
}

TEST_F(ExecuteTest, StoreEntriesAreListedWithDataOneAndRunFromTheStore) {
  // Entries from the store and files from the folder end up in one list ordered by text; the data
  // value, 1 or 0, is what tells them apart.
  testing::TMemDBFiles store;
  store.Put(QStringLiteral("RepoEdit\\Invoice[S].FR3"), "x");
  store.Put(QStringLiteral("RepoEdit\\Invoice[T].XLS"), "x");
  store.Put(QStringLiteral("RepoEdit\\Other[U].FR3"), "x");
  Touch(QStringLiteral("Invoice[D].FR3"));
  // A colon is accepted in a variant's name, and the lower-case extension gives the same image, 6,
  // as ".FR3".
  Touch(QStringLiteral("Invoice[12:30].fr3"));
  manager_->CurrentReportName = QStringLiteral("S");
  const auto answer = Answer({kRepoResultPreview});
  manager_->Execute(0);
  ASSERT_EQ(shows_.size(), 1U);
  EXPECT_EQ(shows_[0].texts, (std::vector<QString>{"12:30", "D", "S", "T"}));
  EXPECT_EQ(shows_[0].images, (std::vector<int>{6, 6, 6, 7}));
  EXPECT_EQ(shows_[0].data, (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(shows_[0].selected, QStringLiteral("S"));
  ASSERT_EQ(calls_.size(), 1U);
  EXPECT_EQ(calls_[0].action, QStringLiteral("preview"));
  // A store variant reaches the front end under its store name, with the "RepoEdit\" prefix, and
  // not as a path in the reports folder.
  EXPECT_EQ(calls_[0].file, QStringLiteral("RepoEdit\\Invoice[S].FR3"));

  // A disk variant runs from the disk even with a store present.
  calls_.clear();
  // Without the dialog, the variant to run is taken from CurrentReportName.
  manager_->CurrentReportName = QStringLiteral("D");
  manager_->Execute(1);
  ASSERT_EQ(calls_.size(), 1U);
  EXPECT_EQ(calls_[0].file, Folder() + QStringLiteral("Invoice[D].FR3"));
}

TEST_F(ExecuteTest, WarningsShowTheDialogAgainOnlyWithoutAButtonCode) {
  struct Case {
    const char* what;
    std::vector<QString> files;
    int button;
    std::vector<int> results;
    QString warning;
    size_t shows;
  };
  const QString no_variants = QStringLiteral("Нет вариантов печатных форм");
  const QString only_fr = QStringLiteral("Функция не предусмотрена для данного вида отчетов (только FastReport)");
  // With a button code the warning ends the run and the dialog never appears. From the dialog, a
  // missing variant brings it up again, so a second answer, Cancel, is needed to finish. Export on
  // the editor's variant is different: it ends the run after one showing, which is why just one
  // answer is queued.
  const Case cases[] = {
      {"print, no variants", {}, 1, {}, no_variants, 0},
      {"dialog, no variants", {}, 0, {kRepoResultPrint, kRepoResultCancel}, no_variants, 2},
      {"new workbook, no variants", {}, 0, {kRepoResultNewXLS, kRepoResultCancel}, no_variants, 2},
      {"export code on the editor's variant", {"Invoice[A].qrsa"}, 5, {}, only_fr, 0},
      {"export in the dialog on the editor's variant", {"Invoice[A].qrsa"}, 0, {kRepoResultExport}, only_fr, 1},
  };
  for (const Case& c : cases) {
    // Variants left by an earlier case would hide the "no variants" warning.
    QDir(Folder()).removeRecursively();
    for (const QString& file : c.files) Touch(file);
    hints_.clear();
    shows_.clear();
    const auto answer = Answer(c.results);
    manager_->Execute(c.button);
    ASSERT_EQ(hints_.size(), 1U) << c.what;
    EXPECT_EQ(hints_[0].message, c.warning) << c.what;
    EXPECT_EQ(hints_[0].kind, TMsgDlgType::mtWarning) << c.what;
    EXPECT_EQ(shows_.size(), c.shows) << c.what;
    EXPECT_TRUE(calls_.empty()) << c.what;
  }
}

TEST_F(ExecuteTest, ReportsIniHoldsTheChoiceAfterEachRun) {
  // A run that ends in a warning still writes the copies and printer; the
  // name and kind only with a node selected.
  manager_->Execute(1);
  EXPECT_EQ(Ini(QStringLiteral("Invoice")), QStringLiteral("<none>"));
  EXPECT_EQ(Ini(QStringLiteral("Invoice.ext")), QStringLiteral("<none>"));
  EXPECT_EQ(Ini(QStringLiteral("Invoice_count")), QStringLiteral("1"));
  EXPECT_EQ(Ini(QStringLiteral("Invoice_printer")), QStringLiteral("По умолчанию"));

  Touch(QStringLiteral("Invoice[A].qrsa"));
  Touch(QStringLiteral("Invoice[B].FR3"));
  manager_->AdvancedName = QStringLiteral("_v2");
  manager_->CurrentReportName = QStringLiteral("B");
  const auto answer = Answer({kRepoResultExport}, [](TzkRepoManagerForm& dialog) {
    dialog.SpinEditCount->setValue(4);
    dialog.ListPrinters->setCurrentIndex(dialog.ListPrinters->findText(QStringLiteral("Beta")));
  });
  // The advanced name is part of the file names, not of the keys.
  Touch(QStringLiteral("Invoice_v2[B].FR3"));
  manager_->Execute(0);
  EXPECT_EQ(Ini(QStringLiteral("Invoice")), QStringLiteral("B"));
  EXPECT_EQ(Ini(QStringLiteral("Invoice.ext")), QStringLiteral(".FR3"));
  EXPECT_EQ(Ini(QStringLiteral("Invoice_count")), QStringLiteral("4"));
  EXPECT_EQ(Ini(QStringLiteral("Invoice_printer")), QStringLiteral("Beta"));
  ASSERT_EQ(calls_.size(), 1U);
  // The file name is the group, the advanced name and the bracketed variant: "Invoice" + "_v2" +
  // "[B].FR3". The plain "Invoice[B].FR3" lies in the folder too but is not the one used.
  EXPECT_EQ(calls_[0].file, Folder() + QStringLiteral("Invoice_v2[B].FR3"));
}

TEST_F(ExecuteTest, NewSecondEngineReportOpensTheDesignerOnTheGroupsFile) {
  struct Case {
    QString remembered;
    QString file;
  };
  // A new report is named after the remembered variant even though no such file exists, and gets
  // the default name when nothing is remembered.
  const Case cases[] = {
      {"", "Invoice[По умолчанию].FR3"},
      {"Old", "Invoice[Old].FR3"},
  };
  for (const Case& c : cases) {
    // Skipped for the empty case, so that one runs with no remembered name written by the test.
    if (!c.remembered.isEmpty()) WriteIni(QStringLiteral("Invoice"), c.remembered);
    manager_->CurrentReportName.clear();
    calls_.clear();
    const auto answer = Answer({kRepoResultNewFR});
    manager_->Execute(0);
    ASSERT_EQ(calls_.size(), 1U);
    EXPECT_EQ(calls_[0].action, QStringLiteral("design"));
    EXPECT_EQ(calls_[0].file, Folder() + c.file);
    // The dialog is already destroyed when the designer opens, not merely hidden.
    EXPECT_FALSE(calls_[0].dialog_alive);
  }
  // Unlike a new workbook, a new second-engine report raises no warning in a group without
  // variants.
  EXPECT_TRUE(hints_.empty());
}

TEST_F(ExecuteTest, CopiesOverrideTheDialogsCount) {
  Touch(QStringLiteral("Invoice[A].FR3"));
  struct Case {
    int copies;
    int in_dialog;
    int printed;
  };
  // A non-zero Copies wins over the dialog, so 3 against 5 prints 3, and it wins even when the
  // dialog's number is smaller. Zero means "not set" and leaves the dialog's number, up to 1000
  // here.
  const Case cases[] = {{3, 5, 3}, {0, 5, 5}, {0, 1000, 1000}, {2, 1, 2}};
  for (const Case& c : cases) {
    manager_->Copies = c.copies;
    calls_.clear();
    const auto answer =
        Answer({kRepoResultPrint}, [&c](TzkRepoManagerForm& dialog) { dialog.SpinEditCount->setValue(c.in_dialog); });
    manager_->Execute(0);
    ASSERT_EQ(calls_.size(), 1U);
    EXPECT_EQ(calls_[0].copies, c.printed) << c.copies << " " << c.in_dialog;
    // What is remembered is the number in the dialog, not the override: the first case prints 3
    // copies but stores 5.
    EXPECT_EQ(Ini(QStringLiteral("Invoice_count")), QString::number(c.in_dialog));
  }
}

TEST_F(ExecuteTest, PreferredPrinterOverridesTheRememberedOne) {
  Touch(QStringLiteral("Invoice[A].FR3"));
  struct Case {
    QString preferred;
    QString remembered;
    QString shown;
  };
  // Printer names match without regard to case and are shown in the list's own spelling, so "beta"
  // becomes "Beta". An unknown preferred printer falls back to the default entry and not to the
  // remembered "Alpha", which is used only when no preference is set.
  const Case cases[] = {
      {"beta", "Alpha", "Beta"},
      {"Gamma", "Alpha", "По умолчанию"},
      {"", "alpha", "Alpha"},
      {"", "", "По умолчанию"},
  };
  for (const Case& c : cases) {
    // Written again for each case, because every run stores its own printer under this key.
    WriteIni(QStringLiteral("Invoice_printer"), c.remembered);
    manager_->Printername = c.preferred;
    shows_.clear();
    calls_.clear();
    const auto answer = Answer({kRepoResultPrint});
    manager_->Execute(0);
    ASSERT_EQ(shows_.size(), 1U);
    EXPECT_EQ(shows_[0].printer, c.shown) << c.preferred.toStdString();
    ASSERT_EQ(calls_.size(), 1U);
    EXPECT_EQ(calls_[0].printer, c.shown);
  }
}

TEST_F(ExecuteTest, FrontEndGetsDatasetsVariablesAndNamesWithControlsDisabled) {
  Touch(QStringLiteral("Invoice_x[A].FR3"));
  db::TClientDataSet master(nullptr);
  db::TClientDataSet detail(nullptr);
  db::TClientDataSet extra(nullptr);
  manager_->SetDataSet(&master);
  manager_->SetSubDataSet(&detail);
  (void)manager_->AddDataset(&extra);
  manager_->AdvancedName = QStringLiteral("_x");
  manager_->ExportFileName = QStringLiteral("/tmp/out.pdf");
  // An empty handler is enough, since the test checks that one was passed on and not what it does.
  manager_->OnNeedData.Code = [](vcl::TComponent*) {};
  manager_->SetVariable(QStringLiteral("Sum"), 5);
  manager_->Execute(5);
  ASSERT_EQ(calls_.size(), 1U);
  const FrontEndCall& call = calls_[0];
  EXPECT_EQ(call.action, QStringLiteral("export"));
  EXPECT_EQ(call.export_file, QStringLiteral("/tmp/out.pdf"));
  EXPECT_EQ(call.data_set, &master);
  EXPECT_EQ(call.sub_data_set, &detail);
  EXPECT_EQ(call.added, (std::vector<db::TDataSet*>{&extra}));
  // Compares addresses: the front end works on the manager's own variable list, not on a copy.
  EXPECT_EQ(call.var_list, &manager_->VarList());
  EXPECT_EQ(call.group, QStringLiteral("Invoice"));
  EXPECT_EQ(call.advanced, QStringLiteral("_x"));
  // Recorded at the moment of the call. The two checks on master and detail below then show that
  // the controls were enabled again afterwards.
  EXPECT_TRUE(call.controls_disabled);
  EXPECT_TRUE(call.has_need_data);
  EXPECT_FALSE(call.dialog_alive);
  EXPECT_FALSE(master.ControlsDisabled());
  EXPECT_FALSE(detail.ControlsDisabled());
  // The front end and the dialog are gone after the run.
  EXPECT_EQ(manager_->ComponentCount(), 0);
}

TEST_F(ExecuteTest, DisabledControlsComeBackWhateverTheFrontEndDoes) {
  struct Case {
    const char* what;
    std::function<void(TRepoManager&)> during;
  };
  // Declared ahead of the table because the lambda there keeps a reference to it, and outside the
  // loop so that it outlives each case's datasets.
  db::TClientDataSet other(nullptr);
  const Case cases[] = {
      {"front end raises", [](TRepoManager&) { throw vcl::Exception(QStringLiteral("boom")); }},
      {"handler takes the datasets away",
       [](TRepoManager& m) {
         m.SetDataSet(nullptr);
         m.SetSubDataSet(nullptr);
       }},
      {"handler hands over other datasets",
       [&other](TRepoManager& m) {
         m.SetDataSet(&other);
         m.SetSubDataSet(&other);
       }},
  };
  Touch(QStringLiteral("Invoice[A].FR3"));
  for (const Case& c : cases) {
    db::TClientDataSet master(nullptr);
    db::TClientDataSet detail(nullptr);
    manager_->SetDataSet(&master);
    manager_->SetSubDataSet(&detail);
    during_ = [&] { c.during(*manager_); };
    manager_->Execute(1);
    // The lambda refers to the current case and must not stay behind once the loop moves on.
    during_ = nullptr;
    // Takes off whatever the manager holds now, be it "other" or the two local datasets, before
    // the locals are destroyed at the end of the iteration.
    manager_->SetDataSet(nullptr);
    manager_->SetSubDataSet(nullptr);
    // The datasets to enable again are those disabled at the start of the run, even if the manager
    // meanwhile holds none or different ones.
    EXPECT_FALSE(master.ControlsDisabled()) << c.what;
    EXPECT_FALSE(detail.ControlsDisabled()) << c.what;
    EXPECT_FALSE(manager_->Executing()) << c.what;
  }
  // A dataset handed over in the middle of a run must not end up disabled either.
  EXPECT_FALSE(other.ControlsDisabled());
}

TEST_F(ExecuteTest, DatasetFreedWhileTheFrontEndRunsIsLeftAlone) {
  Touch(QStringLiteral("Invoice[A].FR3"));
  // Allocated by hand because it is deleted in the middle of the run, while its controls are
  // disabled.
  auto* master = new db::TClientDataSet(nullptr);
  manager_->SetDataSet(master);
  during_ = [&] { delete master; };
  manager_->Execute(1);
  // The manager dropped its pointer when the dataset was destroyed, so the clean-up after the run
  // has nothing freed to touch.
  EXPECT_EQ(manager_->DataSet(), nullptr);
  EXPECT_EQ(calls_.size(), 1U);
  EXPECT_FALSE(manager_->Executing());
}

TEST_F(ExecuteTest, OwnerFormCannotCloseWhileExecuteRuns) {
  Touch(QStringLiteral("Invoice[A].FR3"));
  int old_calls = 0;
  // Only its address matters: it lets the test recognise that the handler's Data pointer came back
  // along with its code.
  const int marker = 0;
  owner_->OnCloseQuery.Code = [&old_calls](vcl::TComponent*, bool&) { ++old_calls; };
  owner_->OnCloseQuery.Data = &marker;
  // Starts as true, so the test also fails if the hook never runs.
  bool could_close = true;
  during_ = [&] { could_close = owner_->CloseQuery(); };
  manager_->Execute(1);
  EXPECT_FALSE(could_close);
  // During the run the manager's guard takes the place of the form's own close handler instead of
  // being called in addition to it.
  EXPECT_EQ(old_calls, 0);
  ASSERT_EQ(hints_.size(), 1U);
  EXPECT_EQ(hints_[0].message, QStringLiteral("Идет работа диспетчера печати! Завершите его работу!"));
  EXPECT_EQ(hints_[0].header, QStringLiteral("Нельзя закрыть форму!"));
  EXPECT_EQ(hints_[0].seconds, 5);
  EXPECT_EQ(hints_[0].kind, TMsgDlgType::mtWarning);
  EXPECT_EQ(owner_->OnCloseQuery.Data, &marker);
  // With the run over, the form's own handler is back: it is called once and lets the form close.
  EXPECT_TRUE(owner_->CloseQuery());
  EXPECT_EQ(old_calls, 1);
}

TEST_F(ExecuteTest, SecondExecuteWhileRunningIsRefused) {
  Touch(QStringLiteral("Invoice[A].FR3"));
  bool executing = false;
  bool nested = false;
  during_ = [&] {
    executing = manager_->Executing();
    // Stops endless recursion should the inner Execute be let through, since it would reach this
    // hook again.
    if (nested) return;
    nested = true;
    manager_->Execute(1);
  };
  manager_->Execute(1);
  EXPECT_TRUE(executing);
  EXPECT_FALSE(manager_->Executing());
  // The inner call is refused without disturbing the outer one, which still makes its single
  // front-end call and clears the flag.
  EXPECT_EQ(calls_.size(), 1U);
  ASSERT_EQ(hints_.size(), 1U);
  EXPECT_EQ(hints_[0].message, QStringLiteral("Модуль печати в данный момент уже выполняется!"));
  EXPECT_EQ(hints_[0].kind, TMsgDlgType::mtError);
}

TEST_F(ExecuteTest, FrontEndErrorsBecomeAnErrorAlert) {
  Touch(QStringLiteral("Invoice[A].FR3"));
  // No factory, and a factory that makes nothing.
  const TFR3FrontEndFactory factories[] = {nullptr, [](vcl::TComponent*) -> TFR3FrontEnd* { return nullptr; }};
  for (const TFR3FrontEndFactory& factory : factories) {
    hints_.clear();
    // The factory is global, so the old one is kept and put back straight after the run, before
    // any ASSERT can leave the test.
    const auto previous = SetFR3FrontEndFactory(factory);
    manager_->Execute(2);
    (void)SetFR3FrontEndFactory(previous);
    ASSERT_EQ(hints_.size(), 1U);
    EXPECT_EQ(hints_[0].message, QStringLiteral("Ошибка: Модуль отчетов FastReport не подключен"));
    EXPECT_EQ(hints_[0].kind, TMsgDlgType::mtError);
    EXPECT_FALSE(manager_->Executing());
    EXPECT_EQ(manager_->ComponentCount(), 0);
  }
}

TEST_F(ExecuteTest, WorkbooksInTheStoreCannotBeEdited) {
  testing::TMemDBFiles store;
  store.Put(QStringLiteral("RepoEdit\\Invoice[T].XLS"), "x");
  // The carriage return in the middle is part of the message and has to match exactly.
  const QString warning = QStringLiteral(
      "Предполагается редактирование XLS-файла в базе данных, но это невозможно, так как "
      "редактирование производится внешними редакторами, ассоциированными с XLS-файлами "
      "(Excel,OpenOffice,LibreOffice и др.).\rНеобходимо извлечь файл из базы, отредактировать и "
      "поместить обратно");
  // Code 3 asks for editing directly, so the prepared answer is not used; code 0 reaches the same
  // warning through the dialog's new-workbook result.
  for (const int button : {3, 0}) {
    hints_.clear();
    const auto answer = Answer({kRepoResultNewXLS});
    manager_->Execute(button);
    ASSERT_EQ(hints_.size(), 1U) << button;
    EXPECT_EQ(hints_[0].message, warning);
    EXPECT_EQ(hints_[0].kind, TMsgDlgType::mtWarning);
  }
}

TEST_F(ExecuteTest, UnsafeRememberedNameIsRefusedBeforeRunning) {
  // The name of a new report comes from this entry, so it has to pass the same check as names set
  // on the manager.
  WriteIni(QStringLiteral("Invoice"), QStringLiteral("../../evil"));
  const auto answer = Answer({kRepoResultNewFR, kRepoResultCancel});
  manager_->Execute(0);
  EXPECT_TRUE(calls_.empty());
  // The remembered name is checked only once it is to be used, after the dialog. The dialog
  // therefore comes up again after the alert and needs the second answer, unlike bad names set on
  // the manager, which are refused before it is shown.
  EXPECT_EQ(shows_.size(), 2U);
  ASSERT_EQ(hints_.size(), 1U);
  EXPECT_EQ(hints_[0].message, QString::fromUtf8(kUnsafeNameMessage));
  EXPECT_EQ(hints_[0].kind, TMsgDlgType::mtError);
}

}  // namespace
}  // namespace tabulon::reports
