// The print manager's script module: the enumerations it declares (a
// script's own TFormStyle kept), a script running a manager (the
// remembered variant previewed with its variables and the bound event,
// file names, properties crossing as handles and class names), the checks
// on property values and instances, the report functions, and the
// start-up's module order.
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/db/client_data_set.h"
#include "platform/frx/frx_report.h"
#include "platform/report/qr_page.h"
#include "platform/report/qr_printer.h"
#include "platform/rtl/class_registry.h"
#include "platform/script/fs_objects.h"
#include "platform/script/fs_script.h"
#include "platform/vcl/form.h"
#include "scripting/repo/call_method_repo_manager.h"
#include "scripting/startup/scripting_startup.h"
#include "tests/scripting/repo/repo_fixture.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::scripting {
namespace {

using fs::TfsObjectTable;
using fs::TfsScript;
using fs::TfsValue;
using reports::TRepoManager;
using testing::RepoModuleTest;

TEST_F(RepoModuleTest, ScriptsOwnFormStyleIsKept) {
  // A script apart from the fixture's, because its own TFormStyle has to be declared before
  // AddRTTI brings in the module's declarations.
  TfsScript own(nullptr);
  own.AddEnum(QStringLiteral("TFormStyle"), QStringLiteral("fsPlain, fsFancy"));
  own.AddRTTI();
  own.Lines().SetText(QStringLiteral("var A, B: Integer; begin A := fsFancy; B := rtXLS; end."));
  ASSERT_TRUE(own.Run()) << own.ErrorMsg().toStdString();
  // fsFancy is the second name of the script's own list and so has the ordinal 1.
  EXPECT_EQ(own.GetVariable(QStringLiteral("A")).AsInteger(), 1);
  // The clash over TFormStyle costs the script nothing else: the report types are still declared,
  // with rtXLS as 3.
  EXPECT_EQ(own.GetVariable(QStringLiteral("B")).AsInteger(), 3);
  // The module's form style is left out as a whole. Its names are not mixed in beside the script's
  // own, where their ordinals would clash.
  EXPECT_EQ(own.Find(QStringLiteral("fsMDIChild")), nullptr);

  // Without one of its own the script gets the module's.
  EXPECT_EQ(Run(QStringLiteral("var A, B: Integer; begin A := fsStayOnTop; B := rtNone; end.")), QString());
  // These are the ordinals of the module's own enumerations, where fsStayOnTop is 3 and rtNone is
  // 0.
  EXPECT_EQ(Var("A").AsInteger(), 3);
  EXPECT_EQ(Var("B").AsInteger(), 0);
}

TEST_F(RepoModuleTest, ScriptPreviewsTheRememberedVariantWithItsVariables) {
  Touch(QStringLiteral("Invoice[Short].FR3"));
  Touch(QStringLiteral("Invoice[Long].FR3"));
  // Two variants lie in the folder, so the file to preview is settled by this remembered name and
  // by the extension stored under "Invoice.ext".
  WriteIni(QStringLiteral("Invoice"), QStringLiteral("Long"));
  WriteIni(QStringLiteral("Invoice.ext"), QStringLiteral(".FR3"));
  ASSERT_EQ(Run(QStringLiteral("var r: TRepoManager; Hits: Integer;\n"
                               "procedure Need(Sender: TComponent);\n"
                               "begin Hits := Hits + 1; end;\n"
                               "begin\n"
                               "  r := TRepoManager.Create(nil);\n"
                               "  r.GroupName := 'Invoice';\n"
                               "  r.OnNeedData := Need;\n"
                               "  r.SetVariable('Total', 12.5);\n"
                               "  r.Execute(2);\n"
                               "end.")),
            QString());
  // The number of hints is printed on failure, since a manager that found no report may have shown
  // a hint instead of previewing.
  ASSERT_EQ(calls_.size(), 1U) << hints_.size();
  EXPECT_EQ(calls_[0].action, QStringLiteral("preview"));
  // The name is put together from group, variant and extension: "Invoice" + "[Long]" + ".FR3".
  // Getting "[Short]" here would mean that the stored choice was ignored.
  EXPECT_EQ(calls_[0].file, Folder() + QStringLiteral("Invoice[Long].FR3"));
  // The script's procedure is bound to the event by name and runs once during Execute, counting in
  // a variable of the script that can be read afterwards.
  EXPECT_EQ(Var("Hits").AsInteger(), 1);
  TRepoManager* manager = ManagerIn("r");
  ASSERT_NE(manager, nullptr);
  // Addresses are compared, so the preview has to be given the manager's own list and not a copy
  // of it.
  ASSERT_EQ(calls_[0].var_list, &manager->VarList());
  const int line = manager->VarList().IndexOfName(QStringLiteral("Total"));
  // An absent name gives a negative index, which must not reach Objects below.
  ASSERT_GE(line, 0);
  ASSERT_NE(manager->VarList().Objects(line), nullptr);
  // The value hangs on the line as an object and keeps its type: 12.5 comes back as a number, not
  // as text.
  EXPECT_EQ(manager->VarList().Objects(line)->Value, QVariant(12.5));
}

TEST_F(RepoModuleTest, ReportFileNamesAndKinds) {
  ASSERT_EQ(Run(QStringLiteral("var r: TRepoManager; A, B, C: string; K: Integer;\n"
                               "begin\n"
                               "  r := TRepoManager.Create(nil);\n"
                               "  r.GroupName := 'Invoice';\n"
                               "  A := r.GetReportFileName(rtFR, 'X', false);\n"
                               "  r.AdvancedName := 'Big';\n"
                               "  B := r.GetReportFileName(rtXLS, 'Y', false);\n"
                               "  C := r.GetReportFileName(rtFR, 'X');\n"
                               "  r.CurrentReportType := rtFR;\n"
                               "  K := r.CurrentReportType;\n"
                               "end.")),
            QString());
  // The third argument, false, leaves the folder out, so the name is just group, variant in
  // brackets and the extension of the report type.
  EXPECT_EQ(Var("A").AsString(), QStringLiteral("Invoice[X].FR3"));
  // AdvancedName goes between the group and the bracket: "Invoice" + "Big" + "[Y]" + ".XLS".
  EXPECT_EQ(Var("B").AsString(), QStringLiteral("InvoiceBig[Y].XLS"));
  // With the third argument omitted the folder is put in front. AdvancedName is still set from the
  // step before, hence "InvoiceBig".
  EXPECT_EQ(Var("C").AsString(), Folder() + QStringLiteral("InvoiceBig[X].FR3"));
  // An enumeration property is read back into an Integer as its ordinal, and rtFR is 2.
  EXPECT_EQ(Var("K").AsInteger(), 2);
}

TEST_F(RepoModuleTest, PropertiesCrossAsTextsOrdinalsHandlesAndClassNames) {
  // The class has to be registered before the script runs, because assigning QRFormClass looks the
  // form up by its name.
  vcl::RegisterClass(QStringLiteral("TProbeForm"),
                     [](vcl::TComponent* owner) -> vcl::TComponent* { return new vcl::TForm(owner); });
  // The order of the last statements matters. r2 takes over the list of r while that still holds
  // Total, and only then does r get the script's list L. Swapped, r2 would receive nothing but
  // "A=1".
  ASSERT_EQ(Run(QStringLiteral("var r, r2: TRepoManager; L: TStringList; D, S: TDataSet;\n"
                               "  G, E, N, F, Q, F2: string; P: Integer;\n"
                               "begin\n"
                               "  r := TRepoManager.Create(nil);\n"
                               "  r.GroupName := 'Orders'; G := r.GroupName;\n"
                               "  r.ExportFileName := 'out.xls'; E := r.ExportFileName;\n"
                               "  r.CurrentReportName := 'Short'; N := r.CurrentReportName;\n"
                               "  r.PreviewFormStyle := fsStayOnTop; P := r.PreviewFormStyle;\n"
                               "  r.DataSet := Orders; D := r.DataSet; S := r.SubDataSet;\n"
                               "  r.QRFormClass := 'TProbeForm'; F := r.QRFormClass;\n"
                               "  Q := r.GetReportFileName(rtQR, 'V', false);\n"
                               "  L := TStringList.Create; L.Add('A=1');\n"
                               "  r.SetVariable('Total', 7);\n"
                               "  r2 := TRepoManager.Create(nil);\n"
                               "  r2.VarList := r.VarList;\n"
                               "  r.VarList := L;\n"
                               "  r.QRFormClass := ''; F2 := r.QRFormClass;\n"
                               "end.")),
            QString());
  EXPECT_EQ(Var("G").AsString(), QStringLiteral("Orders"));
  EXPECT_EQ(Var("E").AsString(), QStringLiteral("out.xls"));
  EXPECT_EQ(Var("N").AsString(), QStringLiteral("Short"));
  EXPECT_EQ(Var("P").AsInteger(), 3);
  // The data set comes back as the very handle the script knows as Orders, so a script can compare
  // the two.
  EXPECT_EQ(Var("D").AsHandle(), script_->GetVariable(QStringLiteral("Orders")).AsHandle());
  // SubDataSet was not assigned, and an object property without an object reads as handle 0.
  EXPECT_EQ(Var("S").AsHandle(), 0U);
  EXPECT_EQ(Var("F").AsString(), QStringLiteral("TProbeForm"));
  // Once a form class is set, the name for rtQR is built on that class and not on the group
  // "Orders": "TProbeForm" + "[V]" + ".qrsa".
  EXPECT_EQ(Var("Q").AsString(), QStringLiteral("TProbeForm[V].qrsa"));
  // Assigning an empty name takes the form class away again instead of raising the error for an
  // unregistered class.
  EXPECT_EQ(Var("F2").AsString(), QString());
  TRepoManager* first = ManagerIn("r");
  TRepoManager* second = ManagerIn("r2");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->DataSet(), &orders_);
  EXPECT_EQ(first->PreviewFormStyle, vcl::TFormStyle::fsStayOnTop);
  // A script's list gives lines; another manager's list its typed values too.
  ASSERT_EQ(first->VarList().Count(), 1);
  EXPECT_EQ(first->VarList().Strings(0), QStringLiteral("A=1"));
  const int total = second->VarList().IndexOfName(QStringLiteral("Total"));
  ASSERT_GE(total, 0);
  // Had only the text lines been copied between the managers, there would be no object here to
  // hold the typed value.
  ASSERT_NE(second->VarList().Objects(total), nullptr);
  EXPECT_EQ(second->VarList().Objects(total)->Value.toInt(), 7);
  // The registry is shared by the whole program, so the class is taken out again to keep it from
  // later tests.
  vcl::UnRegisterClass(QStringLiteral("TProbeForm"));
}

TEST_F(RepoModuleTest, WrongPropertyValuesAreRunTimeErrors) {
  struct Case {
    const char* statement;
    const char* expected;  // a part of the error
  };
  static const Case kCases[] = {
      {.statement = "r.DataSet := L", .expected = "TDataSet expected"},
      {.statement = "r.SubDataSet := r", .expected = "TDataSet expected"},
      {.statement = "r.DataSet := C", .expected = "TDataSet"},  // freed
      {.statement = "r.DataSet := 12345", .expected = "TDataSet"},
      {.statement = "r.QRFormClass := 'TNoSuchForm'", .expected = "Класс TNoSuchForm не зарегистрирован"},
      {.statement = "r.QRFormClass := 5", .expected = "registered form class"},
      {.statement = "r.CurrentReportType := 9", .expected = "TReportTypes"},
      {.statement = "r.PreviewFormStyle := -1", .expected = "TFormStyle"},
      {.statement = "r.VarList := nil", .expected = "TStrings"},
      {.statement = "r.VarList := Orders", .expected = "TStrings"},
      {.statement = "S := r.GetReportFileName(7)", .expected = "TReportTypes"},
  };
  // Each row runs a script of its own, in which a valid data set is assigned before the faulty
  // statement. That gives the last check a known value to compare with.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.statement);
    // C is freed before the statement runs, so the variable still holds a handle but no object
    // stands behind it any more.
    const QString error = Run(QStringLiteral("var r: TRepoManager; L: TStringList; C: TComponent; S: string;\n"
                                             "begin\n"
                                             "  r := TRepoManager.Create(nil);\n"
                                             "  r.DataSet := Orders;\n"
                                             "  L := TStringList.Create;\n"
                                             "  C := TComponent.Create(nil); C.Free;\n"
                                             "  %1;\n"
                                             "end.")
                                  .arg(QString::fromUtf8(c.statement)));
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.expected))) << error.toStdString();
    TRepoManager* manager = ManagerIn("r");
    // The manager exists although the script stopped with an error, because r was assigned before
    // the failing line.
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->DataSet(), &orders_) << "a refused value changes nothing";
  }
}

TEST_F(RepoModuleTest, NilAndForeignInstancesGiveNothing) {
  // In a script: a nil manager reads empty and ignores writes and calls.
  ASSERT_EQ(Run(QStringLiteral("var r: TRepoManager; G: Variant;\n"
                               "begin r := nil; G := r.GroupName; r.GroupName := 'x'; r.Execute(1); end.")),
            QString());
  // Reading from nil gives an empty value and no run-time error, so the script runs on to its end.
  EXPECT_TRUE(Var("G").IsEmpty());
  EXPECT_TRUE(calls_.empty());

  // The handlers themselves, with a foreign object and another class.
  TfsScript other(nullptr);
  // The module is built directly on a bare script so that its handlers can be called with pairs of
  // instance and class that a script would not normally produce.
  TCallMethodRepoManager module(&other);
  // Find returns a general script item, and the cast gives null both for a missing name and for
  // one that is not a class.
  const auto* manager_class = dynamic_cast<const fs::TfsClassVariable*>(other.Find(QStringLiteral("TRepoManager")));
  const auto* list_class = dynamic_cast<const fs::TfsClassVariable*>(other.Find(QStringLiteral("TStringList")));
  ASSERT_NE(manager_class, nullptr);
  ASSERT_NE(list_class, nullptr);
  // A live, valid object of the wrong kind: the handler has to notice that a data set is not a
  // manager, which a mere null check would miss.
  const fs::TfsObjectRef* foreign = TfsObjectTable::Instance().Find(
      TfsObjectTable::Instance().HandleOfComponent(&orders_, QStringLiteral("TDataSet")));
  TRepoManager real(nullptr);
  real.GroupName = QStringLiteral("Kept");
  const fs::TfsObjectRef* manager_ref = TfsObjectTable::Instance().Find(
      TfsObjectTable::Instance().HandleOfComponent(&real, QStringLiteral("TRepoManager")));
  struct Case {
    const fs::TfsObjectRef* instance;
    const fs::TfsClassVariable* type;
  };
  // The four pairs are no instance at all, a data set passed as a manager, a manager passed with
  // the list class, and a manager without a class.
  const Case kCases[] = {
      {nullptr, manager_class}, {foreign, manager_class}, {manager_ref, list_class}, {manager_ref, nullptr}};
  for (const Case& c : kCases) {
    EXPECT_TRUE(module.GetProp(c.instance, c.type, QStringLiteral("GROUPNAME")).IsEmpty());
    module.SetProp(c.instance, c.type, QStringLiteral("GROUPNAME"), TfsValue(QStringLiteral("Changed")));
  }
  // SetProp was called with "Changed" for each pair, among them two that carry this very manager,
  // and none of those writes may get through.
  EXPECT_EQ(real.GroupName, QStringLiteral("Kept"));
  // The matching pair does read the value, so the empty results in the loop come from the mismatch
  // and not from a handler that gives nothing to anyone.
  EXPECT_EQ(module.GetProp(manager_ref, manager_class, QStringLiteral("GROUPNAME")).AsString(), QStringLiteral("Kept"));
  EXPECT_TRUE(module.GetProp(manager_ref, manager_class, QStringLiteral("NOSUCH")).IsEmpty());
}

TEST_F(RepoModuleTest, ReportFunctionsReachScripts) {
  frx::TfrxReport report(nullptr);
  // The pages are filled by hand through the report's own page store, so no report has to be run
  // to have something to save.
  report::TQRPrinter& pages = *report.PreparedPages();
  pages.BeginDoc();
  report::TQRPage page(QSizeF(794, 1123));
  report::TQRTextRun run;
  run.Rect = QRectF(10, 10, 200, 20);
  run.Text = QStringLiteral("Итого");
  // The text run is put on the page before the page is added to the store, and EndDoc then
  // completes the document.
  page.Add(run);
  pages.AddPage(page);
  pages.EndDoc();
  script_->AddObject(QStringLiteral("Rep"), TfsObjectTable::Instance().ValueOf(&report, QStringLiteral("TfrxReport")));
  const QString file = dir_.filePath(QStringLiteral("from_script.fp3"));
  // The path goes in as a variable, which spares the script text any quoting of the characters in
  // it.
  script_->AddVariable(QStringLiteral("Target"), QStringLiteral("string"), TfsValue(file));
  ASSERT_EQ(Run(QStringLiteral("var N: string; begin N := SaveFRXReport(Rep, Target); end.")), QString());
  // The function returns the name of the file it wrote, so the script can carry on with it.
  EXPECT_EQ(Var("N").AsString(), file);
  frx::TfrxReport loaded(nullptr);
  loaded.LoadPreparedPages(file);
  // Loading into a second report proves that a usable file was written. Pages are numbered from 1,
  // so the count must hold before Page(1) is read.
  ASSERT_EQ(loaded.PreparedPages()->PageCount(), 1);
  EXPECT_TRUE(loaded.PreparedPages()->Page(1).Contains(QStringLiteral("Итого"), true));

  // An object of another class is refused with an error naming the class that is needed, and does
  // not reach the saving code.
  EXPECT_TRUE(Run(QStringLiteral("begin SaveFRXReport(Orders, 'x.fp3'); end.")).contains("TfrxReport"));
  // No such file exists here, yet the complaint is about the kind of report, because the extension
  // decides first.
  EXPECT_TRUE(Run(QStringLiteral("begin ShowPreviewForm('week.pdf'); end.")).contains("Неизвестный тип отчета"));
}

TEST_F(RepoModuleTest, StartUpRegistersTheModuleBeforeTheHosts) {
  const std::vector<QString> modules = fs::RegisteredRTTIModules();
  const auto repo = std::find(modules.begin(), modules.end(), QStringLiteral("TCallMethodRepoManager"));
  ASSERT_NE(repo, modules.end());
  // Needed before the next line: if the module were the last one, repo + 1 would be the end and
  // could not be read.
  ASSERT_NE(repo + 1, modules.end());
  // The check is for direct neighbours, so another module registered between the two also fails
  // it.
  EXPECT_EQ(*(repo + 1), QStringLiteral("TCallMethodClassFS"));
}

}  // namespace
}  // namespace tabulon::scripting
