// The report editor component: which report it attaches to and where it
// shows it, the alert for a wrong owner, an editor without report, the
// lifetimes of report, host form and editor, the export filters it makes,
// element parameters, label captions, shared state and registration.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QScrollArea>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <memory>

#include "platform/bde/query.h"
#include "platform/db/db_types.h"
#include "platform/report/qr_band.h"
#include "platform/report/qr_export_filters.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/class_registry.h"
#include "platform/rtl/mem_ini_file.h"
#include "platform/rtl/string_list.h"
#include "platform/vcl/form.h"
#include "reports/editor/repo_edit.h"
#include "reports/editor/repo_edit_module.h"
#include "tests/support/qt/alert_log.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::reports {
namespace {

using report::TQuickRep;

// The scroll box showing `report`, when it is one.
QScrollArea* BoxOf(const TQuickRep& report) {
  // Qt puts the widget of a QScrollArea inside the area's viewport, so the area is two parents up.
  // A report without a parent, or one whose grandparent is not a scroll area, gives null.
  QWidget* viewport = report.parentWidget();
  return viewport != nullptr ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
}

// One way of placing an editor. The build function fills three references: root takes ownership of
// the whole tree, while owner and expected are plain pointers into it.
struct AttachCase {
  const char* what;
  // Builds the owner tree and returns its root (freed by the test), the
  // editor's owner and the report expected (null: none).
  std::function<void(std::unique_ptr<vcl::TComponent>& root, vcl::TComponent*& owner, TQuickRep*& expected)> build;
  const char* host_name;  // expected host form's name; null: the owner form
  bool alert;
};

// For each case the tree is built, an editor is created on the chosen owner and Loaded is called.
// After that the attached report, the alert, the host form and the scroll box are checked. Cases
// without a report stop early, once the calls that need one have thrown.
TEST(RepoEditAttach, AttachesToTheRightReportOrStaysUnattached) {
  const AttachCase cases[] = {
      {"form with two reports: the first",
       [](auto& root, auto& owner, auto& expected) {
         auto* form = new vcl::TForm(nullptr);
         root.reset(form);
         // The band is created before the reports, so the editor has to look for the first report
         // among the components and not take the first component.
         new report::TQRBand(form);
         expected = new TQuickRep(form);
         expected->SetName(QStringLiteral("First"));
         new TQuickRep(form);
         owner = form;
       },
       nullptr, false},
      {"editor on report Rep1",
       [](auto& root, auto& owner, auto& expected) {
         // This report has no form at all, so the editor must make a host form itself, named from
         // the prefix OpenWithRepoEdit_ and the report's name.
         auto* report = new TQuickRep(nullptr);
         report->SetName(QStringLiteral("Rep1"));
         root.reset(report);
         expected = report;
         owner = report;
       },
       "OpenWithRepoEdit_Rep1", false},
      {"editor on a band: wrong owner",
       [](auto& root, auto& owner, auto& expected) {
         auto* form = new vcl::TForm(nullptr);
         root.reset(form);
         new TQuickRep(form);
         // The form does hold a report, yet the editor must not pick it up: its direct owner is
         // the band, and that alone calls for the alert.
         owner = new report::TQRBand(form);
         expected = nullptr;
       },
       nullptr, true},
      {"form without report",
       [](auto& root, auto& owner, auto& expected) {
         auto* form = new vcl::TForm(nullptr);
         root.reset(form);
         owner = form;
         expected = nullptr;
       },
       nullptr, false},
  };
  for (const AttachCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new log for each case, created before the editor, so the counts below cover this editor's
    // alerts only.
    testing::AlertLog alerts;
    std::unique_ptr<vcl::TComponent> root;
    vcl::TComponent* owner = nullptr;
    TQuickRep* expected = nullptr;
    c.build(root, owner, expected);
    // Owned by the component it is placed on, so it is freed together with root and is not deleted
    // here.
    auto* editor = new TRepoEdit(owner);
    // Called by hand because the tree is built in code, not read from a form resource, and nothing
    // else here reports that loading is done.
    editor->Loaded();

    EXPECT_EQ(editor->Report(), expected);
    if (c.alert) {
      ASSERT_EQ(alerts.requests.size(), 1U);
      EXPECT_EQ(alerts.requests[0].header, QStringLiteral("Ошибка в TRepoEdit"));
      EXPECT_EQ(alerts.requests[0].message,
                QStringLiteral("Данный компонент может лежать или на форме, или на отчете!"));
      EXPECT_EQ(alerts.requests[0].kind, services::TMsgDlgType::mtError);
      EXPECT_EQ(alerts.requests[0].seconds, -1);
    } else {
      EXPECT_TRUE(alerts.requests.empty());
    }
    if (expected == nullptr) {
      EXPECT_EQ(editor->HostForm(), nullptr);
      EXPECT_THROW((void)editor->GetElementsOwner(), ERepoEditError);
      EXPECT_THROW(editor->Edit(), ERepoEditError);
      // With a handler set, CheckData has something to call; it must throw all the same, as no
      // report is attached.
      editor->OnNeedData.Code = [](vcl::TComponent*) {};
      EXPECT_THROW(editor->CheckData(), ERepoEditError);
      continue;
    }
    vcl::TForm* host = editor->HostForm();
    ASSERT_NE(host, nullptr);
    // A named host is one the editor made: the editor owns it, and the elements belong to the
    // report. Otherwise the owner form is itself the host, and the elements belong to that form.
    if (c.host_name != nullptr) {
      EXPECT_EQ(host->Name(), QString::fromUtf8(c.host_name));
      EXPECT_EQ(host->Owner(), editor);
      EXPECT_EQ(editor->GetElementsOwner(), expected);
    } else {
      EXPECT_EQ(host, owner);
      EXPECT_EQ(editor->GetElementsOwner(), owner);
    }
    QScrollArea* box = BoxOf(*expected);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), host);
    EXPECT_EQ(box->widget(), expected);
    EXPECT_FALSE(box->isHidden());
  }
}

// A form carrying a report and an editor attached to it.
struct ReportForm {
  // The order of the members matters, as each initializer uses those above it: the form first,
  // then the report it owns, then the editor, whose Loaded call must find the report. The form
  // owns the other two, so a test may delete either early, and the rest goes with the form.
  std::unique_ptr<vcl::TForm> form = std::make_unique<vcl::TForm>(nullptr);
  TQuickRep* report = new TQuickRep(form.get());
  TRepoEdit* editor = [this] {
    auto* e = new TRepoEdit(form.get());
    e->Loaded();
    return e;
  }();
};

TEST(RepoEditAttach, ScrollBoxFillsTheFormAndClosingEndsEditing) {
  ReportForm f;
  f.form->resize(500, 300);
  f.form->show();
  QScrollArea* box = BoxOf(*f.report);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->geometry(), f.form->rect());
  // The box has to follow a later resize of the form too, not just take its size when first shown.
  f.form->resize(640, 420);
  EXPECT_EQ(box->geometry(), f.form->rect());
  // The box scrolls the report at its page size, not squeezed to the box.
  const auto page_size = [&f] {
    // The expected size is the page scaled by the zoom percentage and rounded to whole pixels. A
    // page 801 wide at zoom 50 gives 400.5, which lround turns into 401. It is computed on each
    // call, so the same lambda serves before and after SetZoom.
    const QRectF page = f.report->PageRect();
    const double z = f.report->Zoom() / 100.0;
    return QSize(static_cast<int>(std::lround(page.width() * z)), static_cast<int>(std::lround(page.height() * z)));
  };
  EXPECT_EQ(f.report->size(), page_size());
  f.report->SetZoom(50);
  EXPECT_EQ(f.report->size(), page_size());
  // Rules out a match of two empty sizes in the comparison above.
  EXPECT_GT(f.report->width(), 0);

  // Set directly, without opening the designer, so that closing the form is the only thing that
  // can reset it.
  f.editor->IsEditing = true;
  f.form->close();
  EXPECT_FALSE(f.editor->IsEditing);
}

TEST(RepoEditAttach, LifetimesOfReportFormAndEditor) {
  {  // The editor goes alone: the report stays on its form.
    ReportForm f;
    // Deleting the editor must also take away its scroll box but not the report inside it, which
    // the form still owns.
    delete f.editor;
    EXPECT_EQ(f.report->Owner(), f.form.get());
    EXPECT_EQ(BoxOf(*f.report), nullptr);
  }
  {  // The report goes first: the editor forgets it.
    ReportForm f;
    // The editor must drop its pointer when the report is destroyed; otherwise Report() would
    // return a dangling pointer and CheckAttached would not throw.
    delete f.report;
    EXPECT_EQ(f.editor->Report(), nullptr);
    EXPECT_THROW(f.editor->CheckAttached(), ERepoEditError);
  }
  {  // A report carrying the editor goes with its host form.
    auto* report = new TQuickRep(nullptr);
    report->SetName(QStringLiteral("Rep1"));
    auto* editor = new TRepoEdit(report);
    editor->Loaded();
    editor->HostForm()->show();
    // Ownership and display run in opposite directions here: the report owns the editor, which
    // owns the host form, while the report is shown inside that form. One delete has to take down
    // all three without freeing the report a second time.
    delete report;
  }
  {  // The form carrying both goes (the form frees everything).
    ReportForm f;
    f.form->show();
  }
  // The last two blocks have no checks of their own; they pass when destruction finishes without a
  // crash.
  SUCCEED();
}

TEST(RepoEditAttach, DefaultsAndForgottenToolWindow) {
  ReportForm f;
  const TRepoEdit& e = *f.editor;
  EXPECT_TRUE(e.Enabled());
  EXPECT_EQ(e.VariantCount(), 1);
  EXPECT_EQ(e.RepetitionCount(), 1);
  EXPECT_EQ(e.FRepetition, 1);
  EXPECT_EQ(e.RepoButton, 0);
  EXPECT_EQ(e.CurrInOnePaper, -1);
  EXPECT_EQ(e.CurrPrinterIndex, -1);
  EXPECT_EQ(e.CurrCount, 0);
  EXPECT_FALSE(e.FISDBFile);
  EXPECT_EQ(e.VarList(), nullptr);
  EXPECT_TRUE(e.FVariantName.isEmpty() && e.FReportName.isEmpty() && e.CurrVariant.isEmpty());

  auto* panel = new vcl::TForm(f.editor);
  // The tool window can be destroyed before the editor, so the editor must clear this pointer when
  // that happens.
  f.editor->FthPanel = panel;
  delete panel;
  EXPECT_EQ(f.editor->FthPanel, nullptr);
}

// Loaded is not called in this test, so the filters have to come from the editor's constructor.
TEST(RepoEditFilters, SevenFiltersOnTheOwnerInOrder) {
  vcl::TForm form(nullptr);
  auto* editor = new TRepoEdit(&form);
  QStringList made;
  for (int i = 0; i < form.ComponentCount(); ++i) {
    // The editor is a component of the form as well; the cast leaves it out and keeps the filters
    // in the order they were added.
    if (auto* filter = dynamic_cast<report::TQRExportFilterComponent*>(form.Components(i))) {
      made.append(filter->ClassName() + u' ' + filter->Extension());
    }
  }
  EXPECT_EQ(made, QStringList({"TQRCSVFilter CSV", "TQRXLSFilter XLS", "TQRRTFFilter RTF", "TQRWMFFilter WMF",
                               "TQRTextFilter TXT", "TQRHTMLFilter HTM", "TQRPDFFilter PDF"}));
  // The filters belong to the form the editor is placed on, not to the editor.
  EXPECT_EQ(editor->ComponentCount(), 0);

  vcl::TForm designed(nullptr);
  // Has to be set before the editor is created, because the constructor decides whether to make
  // filters. The one component counted below is the editor itself.
  designed.SetDesigning(true);
  (void)new TRepoEdit(&designed);
  EXPECT_EQ(designed.ComponentCount(), 1) << "no filters at design time";
}

TEST(RepoEditFilters, RtfJoinsTheEnginesFormats) {
  vcl::TForm form(nullptr);
  (void)new TRepoEdit(&form);
  // Checks only that the format is present, not its place in the library.
  EXPECT_GE(report::QRExportFilterLibrary().IndexOf(QStringLiteral("RTF")), 0);
}

// Parameters are kept as TDopParam components owned by the element. Setting matches names exactly,
// reading ignores case, and saving merges them into a list of name=value lines.
TEST(RepoEditParams, DopParamNamesAndValues) {
  ReportForm f;
  TRepoEdit& e = *f.editor;
  auto* memo = new report::TQRMemo(f.form.get());

  EXPECT_EQ(e.GetDopParam(memo, QStringLiteral("LINES")), QString());
  e.SetDopParam(memo, QStringLiteral("LINES"), QStringLiteral("a.txt"));
  e.SetDopParam(memo, QStringLiteral("LINES"), QStringLiteral("b.txt"));  // same name: the value changes
  e.SetDopParam(memo, QStringLiteral("Lines"), QStringLiteral("c.txt"));  // set matches exactly: a second one
  e.SetDopParam(memo, QStringLiteral("PICTURE"), QStringLiteral("p.bmp"));
  int params = 0;
  // Four calls leave three parameters, LINES, Lines and PICTURE, since the second call for LINES
  // changed the existing one.
  for (int i = 0; i < memo->ComponentCount(); ++i) params += dynamic_cast<TDopParam*>(memo->Components(i)) ? 1 : 0;
  EXPECT_EQ(params, 3);

  // Reading takes the first parameter whose name matches without regard to case. Even "Lines"
  // therefore gives b.txt from LINES, although a parameter with exactly that name holds c.txt.
  const struct {
    const char* name;
    const char* value;
  } gets[] = {{"LINES", "b.txt"}, {"lines", "b.txt"}, {"Lines", "b.txt"}, {"picture", "p.bmp"}, {"OTHER", ""}};
  for (const auto& g : gets) {
    EXPECT_EQ(e.GetDopParam(memo, QString::fromUtf8(g.name)), QString::fromUtf8(g.value)) << g.name;
  }

  // The list starts with two lines: PICTURE is to be overwritten, and KEEP, which has no
  // parameter, must survive. Saving adds a single line for LINES and Lines together, which makes
  // three.
  vcl::TStringList list;
  list.Add(QStringLiteral("PICTURE=old.bmp"));
  list.Add(QStringLiteral("KEEP=1"));
  e.SaveDopParams(memo, list);
  EXPECT_EQ(list.Values(QStringLiteral("PICTURE")), QStringLiteral("p.bmp"));
  EXPECT_EQ(list.Values(QStringLiteral("KEEP")), QStringLiteral("1"));
  // Names in the list match without regard to case: the later "Lines"
  // overwrites the "LINES" line.
  EXPECT_EQ(list.Values(QStringLiteral("LINES")), QStringLiteral("c.txt"));
  EXPECT_EQ(list.Count(), 3);
}

TEST(RepoEditParams, LabelCaptionsOfTheHostForm) {
  ReportForm f;
  auto* title = new report::TQRLabel(f.form.get());
  title->SetName(QStringLiteral("Title"));
  auto* shape = new report::TQRShape(f.form.get());
  shape->SetName(QStringLiteral("Frame"));
  // Owned by the report and not by the form, so the search over the form's components must not
  // find it.
  auto* elsewhere = new report::TQRLabel(f.report);
  elsewhere->SetName(QStringLiteral("Inner"));

  // The label's name is matched without regard to case: "tItLe" finds Title.
  EXPECT_TRUE(f.editor->SetQRLabelCaption(QStringLiteral("tItLe"), QStringLiteral("Счёт №1")));
  EXPECT_EQ(title->Caption(), QStringLiteral("Счёт №1"));
  EXPECT_FALSE(f.editor->SetQRLabelCaption(QStringLiteral("Frame"), QStringLiteral("x"))) << "not a label";
  EXPECT_FALSE(f.editor->SetQRLabelCaption(QStringLiteral("Inner"), QStringLiteral("x"))) << "not the form's";
  EXPECT_FALSE(f.editor->SetQRLabelCaption(QStringLiteral("Missing"), QStringLiteral("x")));
}

TEST(RepoEditModule, FoldersAndSwitches) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The base folder is shared by the whole process, so it is put back once the checks on the
  // temporary folder are done.
  const QString saved = ReportsBaseFolder();
  SetReportsBaseFolder(dir.path() + u'/');
  // The slash added above is dropped when the folder is stored, while GetRepoEditFolder ends in
  // one, so file names can be appended to it directly.
  EXPECT_EQ(ReportsBaseFolder(), dir.path());
  EXPECT_EQ(GetRepoEditFolder(), dir.path() + QStringLiteral("/RepoEdit/"));
  InitRepoEditSettings();
  EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/RepoEdit")).exists());
  SetReportsBaseFolder(saved);

  // Both switches are turned off first, so finding them on shows that registration sets them.
  SetPrintSwitch(false);
  SetEditSwitch(false);
  RegisterRepoEditClasses();
  EXPECT_TRUE(PrintSwitch());
  EXPECT_TRUE(EditSwitch());
}

TEST(RepoEditModule, QrIniLivesInTheSettingsFolderAndCanBeWritten) {
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  // Two rounds with different settings folders: in the second one QRIni must move to the new
  // folder and not keep the file of the first.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // Must come before InitRepoEditSettings and QRIni, which take the settings folder from the
    // environment.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    InitRepoEditSettings();
    vcl::TMemIniFile& ini = QRIni();
    EXPECT_TRUE(ini.FileName().startsWith(config.path() + u'/')) << ini.FileName().toStdString();
    EXPECT_TRUE(ini.FileName().endsWith(QStringLiteral("/qr.ini")));
    ini.WriteString(QStringLiteral("Preview"), QStringLiteral("PreviewStyle"), QStringLiteral("1"));
    // WriteString changes only the copy in memory; UpdateFile writes it to disk, which is why the
    // file's existence is checked after it.
    ASSERT_NO_THROW(ini.UpdateFile());
    EXPECT_TRUE(QFileInfo::exists(ini.FileName()));
    EXPECT_EQ(&QRIni(), &ini) << "kept while the folder stays";
  }
  qputenv("XDG_CONFIG_HOME", saved);
}

TEST(RepoEditModule, RegisteredClassesMakeTheirComponents) {
  RegisterRepoEditClasses();
  RegisterRepoEditClasses();  // a second registration is harmless
  const char* names[] = {"TForm",      "TQuickRep", "TQRLabel",   "TQRBand",       "TQRSysData",
                         "TQRGroup",   "TQRDBText", "TQRExpr",    "TQRMemo",       "TQRImage",
                         "TQRDBImage", "TQRShape",  "TQRShapeAH", "TQRRichText",   "TREBarcode",
                         "TRepoEdit",  "TTable",    "TQuery",     "TClientDataSet"};
  // Owns every component made below and frees them at the end of the test.
  vcl::TForm owner(nullptr);
  for (const char* name : names) {
    vcl::TComponent* made = vcl::CreateComponentOfClass(QString::fromUtf8(name), &owner);
    ASSERT_NE(made, nullptr) << name;
    // Guards against a name registered for the wrong class, which a check for null alone would
    // miss.
    EXPECT_EQ(made->ClassName(), QString::fromUtf8(name));
    EXPECT_EQ(made->Owner(), &owner);
  }
}

TEST(RepoEditModule, QueryCannotOpen) {
  db::TQuery query;
  query.SQL.append(QStringLiteral("select * from t"));
  // Caught by hand instead of with EXPECT_THROW so that the message can be checked too. FAIL
  // covers the case where Open returns normally.
  try {
    query.Open();
    FAIL() << "opened";
  } catch (const db::EDatabaseError& error) {
    EXPECT_TRUE(error.Message().contains(QStringLiteral("no database drivers"))) << error.Message().toStdString();
  }
  // A failed Open must leave the query closed.
  EXPECT_FALSE(query.Active());
}

}  // namespace
}  // namespace tabulon::reports
