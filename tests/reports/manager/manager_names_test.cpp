// The print manager's names: the kinds' mappings, the variant part of a
// name, names that lead out of the reports folder, report files found
// whatever their extension's case, the file names the manager builds and
// splits, variables and additional datasets.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "platform/db/client_data_set.h"
#include "platform/rtl/class_registry.h"
#include "platform/rtl/exceptions.h"
#include "reports/manager/report_kinds.h"
#include "tests/reports/manager/manager_test_fixture.h"

namespace tabulon::reports {
namespace {

using enum TReportTypes;

// Extension lookup ignores letter case but needs the leading dot and the whole extension: "FR3",
// ".FR" and ".xlsx" all give rtNone. The two directions are not full inverses, because rtQRTMPL
// produces ".dfm" while ".dfm" reads back as rtNone.
TEST(ReportKinds, ExtensionsAndImagesMapBothWays) {
  struct Case {
    QString ext;
    TReportTypes type;
  };
  const Case by_ext[] = {
      {".qrsa", rtQR},  {".QRSA", rtQR}, {".FR3", rtFR},  {".fr3", rtFR},  {".Xls", rtXLS},
      {".dfm", rtNone}, {"", rtNone},    {"FR3", rtNone}, {".FR", rtNone}, {".xlsx", rtNone},
  };
  for (const Case& c : by_ext) EXPECT_EQ(ReportTypeByExt(c.ext), c.type) << c.ext.toStdString();

  struct Row {
    TReportTypes type;
    QString ext;
    int image;
  };
  // Image -1 belongs to both rtNone and rtQRTMPL, so looking up -1 below can give back only one of
  // them, and that is rtNone.
  const Row rows[] = {
      {rtNone, "", -1}, {rtQR, ".qrsa", 0}, {rtFR, ".FR3", 6}, {rtXLS, ".XLS", 7}, {rtQRTMPL, ".dfm", -1},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ReportExtByType(r.type), r.ext);
    EXPECT_EQ(ReportImageIndexByType(r.type), r.image);
  }
  // Indexes 1 and 5 lie between the used 0 and 6, so they prove that an unlisted image gives
  // rtNone and not a neighbouring kind.
  const std::pair<int, TReportTypes> by_image[] = {{0, rtQR},    {6, rtFR},   {7, rtXLS},
                                                   {-1, rtNone}, {1, rtNone}, {5, rtNone}};
  for (const auto& [image, type] : by_image) EXPECT_EQ(ReportTypeByImageIndex(image), type) << image;
}

// The first "[" and the first "]" of the whole name bound the variant. In "Invoice]x[y]" the first
// "]" comes before the "[", so the result is empty and not "y"; in "A[[b]" the second "[" belongs
// to the text, giving "[b".
TEST(ReportKinds, ExtractVariantNameTakesTextBetweenFirstBrackets) {
  const std::pair<QString, QString> cases[] = {
      {"Invoice[Short]", "Short"},
      {"Invoice[]", ""},
      {"Invoice", ""},
      {"Invoice[Short", ""},
      {"Invoice]x[y]", ""},
      {"A[b][c]", "b"},
      {"A[b]c]", "b"},
      {"[x]", "x"},
      {"A[[b]", "[b"},
      {"Счёт[Краткий]", "Краткий"},
  };
  for (const auto& [name, variant] : cases) EXPECT_EQ(ExtractVariantName(name), variant) << name.toStdString();
}

// A ".." counts only as a whole path part, with either slash as separator: "a/../b" and "a\..\b"
// lead out, while "a..b", "..x" and "..." do not. A leading slash or a drive letter with a colon
// leads out too; "1:x" does not, since a digit is no drive letter.
TEST(ReportKinds, NamesLeadingOutOfTheReportsFolder) {
  const std::pair<QString, bool> cases[] = {
      {"Invoice", false}, {"", false},      {"sub/Invoice", false}, {"a..b", false}, {"...", false},  {"..x", false},
      {"x..", false},     {"/etc/x", true}, {"\\x", true},          {"C:x", true},   {"c:\\x", true}, {"..", true},
      {"../x", true},     {"a/../b", true}, {"a\\..\\b", true},     {"a/..", true},  {"1:x", false},
  };
  for (const auto& [name, unsafe] : cases) EXPECT_EQ(LeadsOutOfReportsFolder(name), unsafe) << name.toStdString();
}

// The part before the extension must match exactly, so "invoice[A]" and "Invoice[a]" find nothing.
// The result carries the spelling on disk: asking for "Other[C].FR3" returns "Other[C].Fr3".
TEST(ReportKinds, FindReportFileIgnoresOnlyTheExtensionsCase) {
  QTemporaryDir dir;
  for (const char* name : {"Invoice[A].fr3", "Invoice[B].FR3", "Other[C].Fr3"}) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const std::pair<QString, QString> cases[] = {
      {"Invoice[A].FR3", "Invoice[A].fr3"},
      {"Invoice[B].FR3", "Invoice[B].FR3"},
      {"Other[C].FR3", "Other[C].Fr3"},
      {"invoice[A].FR3", ""},
      {"Invoice[a].fr3", ""},
      {"Invoice[D].FR3", ""},
      {"Invoice[A]", ""},
  };
  for (const auto& [asked, found] : cases) {
    // An empty `found` is turned into an empty QString by hand, because filePath of an empty name
    // would give the folder's own path instead of "not found".
    EXPECT_EQ(FindReportFile(dir.filePath(asked)), found.isEmpty() ? QString() : dir.filePath(found))
        << asked.toStdString();
  }
  EXPECT_EQ(FindReportFile(QString()), QString());
}

class ManagerNamesTest : public ManagerTest {};

// A name is built as group, AdvancedName, variant in brackets, extension. With "Invoice", "_2" and
// an empty curr_name the variant falls back to CurrentReportName, giving "Invoice_2[Last].FR3". A
// form class takes the group's place for rtQR only, and rtQRTMPL leaves the variant out. With
// paths on, db_file chooses between the "RepoEdit\" prefix and the reports folder.
TEST_F(ManagerNamesTest, GetReportFileNameBuildsEachKindsName) {
  struct Case {
    TReportTypes type;
    QString curr_name;
    TReportFileNameOptions options;
    bool form_class;
    QString expected;  // "<F>" stands for the reports folder
  };
  // The class has to be registered before the loop, since SetQRFormClass throws for an unknown
  // one.
  vcl::RegisterClass<vcl::TForm>(QStringLiteral("TProbeForm"));
  manager_->AdvancedName = QStringLiteral("_2");
  manager_->CurrentReportName = QStringLiteral("Last");
  const Case cases[] = {
      {rtFR, "", {.with_paths = false, .db_file = false}, false, "Invoice_2[Last].FR3"},
      {rtFR, "Short", {.with_paths = true, .db_file = false}, false, "<F>Invoice_2[Short].FR3"},
      {rtXLS, "*", {.with_paths = true, .db_file = true}, false, "RepoEdit\\Invoice_2[*].XLS"},
      {rtQR, "../x", {.with_paths = false, .db_file = false}, false, "Invoice_2[../x].qrsa"},
      {rtQR, "", {.with_paths = false, .db_file = true}, true, "TProbeForm_2[Last].qrsa"},
      {rtFR, "", {.with_paths = false, .db_file = false}, true, "Invoice_2[Last].FR3"},
      {rtQRTMPL, "Short", {.with_paths = true, .db_file = false}, false, "<F>Invoice_2.dfm"},
      {rtQRTMPL, "", {.with_paths = true, .db_file = true}, true, "RepoEdit\\Invoice_2.dfm"},
      {rtNone, "V", {.with_paths = false, .db_file = false}, false, "Invoice_2[V]"},
  };
  for (const Case& c : cases) {
    // All cases share one manager, so the class is set or cleared each time; otherwise it would
    // carry over from an earlier case.
    manager_->SetQRFormClass(c.form_class ? QStringLiteral("TProbeForm") : QString());
    QString expected = c.expected;
    // The folder lies in a temporary directory whose path is known only at run time, hence the
    // placeholder in the table.
    expected.replace(QStringLiteral("<F>"), Folder());
    EXPECT_EQ(manager_->GetReportFileName(c.type, c.curr_name, c.options), expected) << c.expected.toStdString();
  }
  EXPECT_TRUE(Folder().endsWith(QStringLiteral("/RepoEdit/")));
  // The registry outlives this test's fixture, so the probe class is taken out again.
  vcl::UnRegisterClass(QStringLiteral("TProbeForm"));
}

TEST_F(ManagerNamesTest, ReportsFolderIsCreatedWhenMissing) {
  QDir(GetRepoEditFolder()).removeRecursively();
  // The call itself must make the folder, so it comes after the removal and before the check that
  // the folder exists.
  const QString folder = GetReportsFolder();
  EXPECT_TRUE(QDir(folder).exists());
  EXPECT_EQ(folder, GetRepoEditFolder());
}

// The path is cut at either slash, then the group ends at the first "[". Without a bracket the
// group keeps its extension ("Invoice.FR3"). Without a closing bracket the variant runs to the
// end, extension included, whereas ExtractVariantName gives an empty text there. The kind is read
// from the extension in both cases.
TEST_F(ManagerNamesTest, SetReportFileNameSplitsGroupVariantAndKind) {
  struct Case {
    QString file;
    QString group;
    QString variant;
    TReportTypes type;
  };
  const Case cases[] = {
      {"Invoice[Short].FR3", "Invoice", "Short", rtFR},
      {"/r/RepoEdit/Invoice[Short].xls", "Invoice", "Short", rtXLS},
      {"RepoEdit\\Invoice[A].qrsa", "Invoice", "A", rtQR},
      {"Invoice.FR3", "Invoice.FR3", "", rtFR},
      {"Invoice[Short.FR3", "Invoice", "Short.FR3", rtFR},
      {"Invoice[A]b].dfm", "Invoice", "A", rtNone},
      {"Invoice[]", "Invoice", "", rtNone},
  };
  for (const Case& c : cases) {
    // The old variant is put back before each case to show that a file without one clears it.
    manager_->CurrentReportName = QStringLiteral("old");
    manager_->SetReportFileName(c.file);
    EXPECT_EQ(manager_->GroupName, c.group) << c.file.toStdString();
    EXPECT_EQ(manager_->CurrentReportName, c.variant) << c.file.toStdString();
    EXPECT_EQ(manager_->CurrentReportType, c.type) << c.file.toStdString();
  }
}

// A refused class leaves the property empty, and an empty name is accepted without being
// registered, which is how the class is cleared.
TEST_F(ManagerNamesTest, QRFormClassMustBeRegistered) {
  EXPECT_THROW(manager_->SetQRFormClass(QStringLiteral("TNoSuchForm")), vcl::Exception);
  EXPECT_EQ(manager_->QRFormClass(), QString());
  manager_->SetQRFormClass(QString());
  EXPECT_EQ(manager_->QRFormClass(), QString());
}

// Names match whatever their case, so "sum" finds "Sum=10". The typed value goes into the entry's
// object and the text stays "Sum=10". Setting "Date" twice leaves one entry holding the later
// value 7, so the count is 3 and not 4.
TEST_F(ManagerNamesTest, SetVariableAddsOrUpdatesTheTypedValue) {
  TVarStrings list;
  (void)list.Add(QStringLiteral("Sum=10"));
  (void)list.Add(QStringLiteral("Client=Иванов"));
  manager_->SetVarList(list);
  manager_->SetVariable(QStringLiteral("sum"), 12.5);
  manager_->SetVariable(QStringLiteral("Date"), QStringLiteral("01.02.2024"));
  manager_->SetVariable(QStringLiteral("Date"), 7);

  const TVarStrings& vars = manager_->VarList();
  ASSERT_EQ(vars.Count(), 3);
  EXPECT_EQ(vars.Strings(0), QStringLiteral("Sum=10"));
  ASSERT_NE(vars.Objects(0), nullptr);
  EXPECT_EQ(vars.Objects(0)->Value, QVariant(12.5));
  EXPECT_EQ(vars.Strings(1), QStringLiteral("Client=Иванов"));
  // An entry that was never set through SetVariable has no object, so readers of the list must
  // allow for null.
  EXPECT_EQ(vars.Objects(1), nullptr);
  // An added entry's text has only a space after the equals sign; the value itself is in the
  // object.
  EXPECT_EQ(vars.Strings(2), QStringLiteral("Date= "));
  ASSERT_NE(vars.Objects(2), nullptr);
  EXPECT_EQ(vars.Objects(2)->Value, QVariant(7));
  // The setter copied the list: the caller's stays as it was.
  EXPECT_EQ(list.Count(), 2);
}

// The manager only borrows its datasets: a destroyed one must vanish from each place that refers
// to it, or a dangling pointer would stay behind.
TEST_F(ManagerNamesTest, DatasetsAreDroppedWhenTheyGo) {
  auto master = std::make_unique<db::TClientDataSet>(nullptr);
  auto detail = std::make_unique<db::TClientDataSet>(nullptr);
  auto extra = std::make_unique<db::TClientDataSet>(nullptr);
  manager_->SetDataSet(master.get());
  manager_->SetSubDataSet(detail.get());
  EXPECT_EQ(manager_->AddDataset(extra.get()), 0);
  EXPECT_EQ(manager_->AddDataset(master.get()), 1);
  // Adding a dataset a second time returns its existing index, 0, and makes no new entry.
  EXPECT_EQ(manager_->AddDataset(extra.get()), 0);
  master.reset();
  EXPECT_EQ(manager_->DataSet(), nullptr);
  EXPECT_EQ(manager_->SubDataSet(), detail.get());
  // The master was both the main dataset and additional entry 1. Its destruction clears both,
  // leaving only `extra`.
  ASSERT_EQ(manager_->AdditionalDatasets().size(), 1U);
  detail.reset();
  EXPECT_EQ(manager_->SubDataSet(), nullptr);
  // A manager that goes first leaves the datasets unharmed.
  delete manager_;
  // The fixture's pointer is cleared because the manager is gone before its owner form, which
  // TearDown destroys later.
  manager_ = nullptr;
  // Destroying this dataset last shows that it no longer tries to reach the deleted manager.
  extra.reset();
}

}  // namespace
}  // namespace tabulon::reports
