// The second engine through the print manager: a new report opens the
// designer on the group's file, print and export of a ".FR3" variant, and a
// banded variant converted (result 210) into a ".FR3" report that the
// manager lists and that prints the same texts.
#include <QBuffer>
#include <QProcess>

#include <algorithm>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/engine_entry.h"
#include "platform/frx/frx_designer.h"
#include "platform/frx/frx_format.h"
#include "platform/frx/frx_report.h"
#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/qr_printer.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/class_registry.h"
#include "reports/fr3/fr3_manager.h"
#include "services/core/zlib_packing.h"
#include "tests/reports/manager/manager_test_fixture.h"
#include "tests/support/qt/close_when_shown.h"

namespace tabulon::reports {
namespace {

// A form class carrying a banded report with a title and a summary: labels,
// an expression and a memo.
class ConvertProbeForm : public vcl::TForm {
 public:
  // Each component is created with the form as owner, so the form frees them all, while SetParent
  // puts the labels on their band. The form can therefore be built anew wherever a test needs it.
  explicit ConvertProbeForm(vcl::TComponent* owner) : vcl::TForm(owner, QStringLiteral("TConvertProbeForm")) {
    report_ = new report::TQuickRep(this);
    report_->SetName(QStringLiteral("QuickRep1"));
    auto* title = AddBand(report::TQRBandType::rbTitle, QStringLiteral("Title1"));
    auto* label = new report::TQRLabel(this);
    label->SetName(QStringLiteral("Heading"));
    label->SetParent(title);
    label->SetBounds(10, 5, 300, 20);
    // Square brackets mark an expression in a FastReport memo, so this caption also checks that
    // converted text stays literal.
    label->SetCaption(QStringLiteral("Orders [list]"));
    auto* summary = AddBand(report::TQRBandType::rbSummary, QStringLiteral("Summary1"));
    auto* expr = new report::TQRExpr(this);
    expr->SetName(QStringLiteral("Total"));
    expr->SetParent(summary);
    expr->SetBounds(10, 5, 300, 20);
    // The page shows the result, "Sum 42", so both engines have to evaluate or carry over the same
    // value and not the expression's source.
    expr->SetExpression(QStringLiteral("'Sum ' + '42'"));
    auto* memo = new report::TQRMemo(this);
    memo->SetName(QStringLiteral("Notes"));
    memo->SetParent(summary);
    memo->SetBounds(10, 30, 300, 40);
    memo->SetLines({QStringLiteral("First note"), QStringLiteral("Second note")});
    auto* editor = new TRepoEdit(this);
    editor->SetName(QStringLiteral("RepoEdit1"));
    // Loaded normally runs once a component has been streamed in; this editor is built in code, so
    // it is called by hand.
    editor->Loaded();
  }
  [[nodiscard]] report::TQuickRep& Report() const { return *report_; }

 private:
  // The bands share the same bounds at the origin, so their type, and not their position, tells
  // the title from the summary.
  report::TQRBand* AddBand(report::TQRBandType type, const QString& name) {
    auto* band = new report::TQRBand(this);
    band->SetName(name);
    band->SetParent(report_);
    band->SetBandType(type);
    band->SetBounds(0, 0, 600, 80);
    return band;
  }
  report::TQuickRep* report_;
};

// The texts of prepared pages, sorted.
std::vector<QString> PageTexts(const report::TQRPrinter& pages) {
  std::vector<QString> texts;
  // Pages are numbered from 1, hence the inclusive upper bound.
  for (int n = 1; n <= pages.PageCount(); ++n) {
    // Splitting at line breaks makes one memo of two lines equal to two texts of one line each;
    // blank lines do not count.
    for (const QString& line : pages.Page(n).Text().split(u'\n', Qt::SkipEmptyParts)) texts.push_back(line);
  }
  // The engines may hand out the same texts in a different order; sorting leaves only the content,
  // duplicates included, to compare.
  std::sort(texts.begin(), texts.end());
  return texts;
}

class FlowTest : public ManagerTest {
 protected:
  // The base fixture comes first; the registrations follow it, so they are in place before a test
  // body runs the manager.
  void SetUp() override {
    ManagerTest::SetUp();
    db::RegisterEngineEntry(&DllGetClassObject);
    RegisterRepoEditClasses();
    InstallFR3FrontEnd();
  }

  // The text goes into the model's title and into the only memo, so a test can recognise the
  // report by its properties or by its printed page. The parts are copied on push_back, so each
  // one must be complete before it is added to its parent.
  static frx::TfrxReportModel TitleModel(const QString& text) {
    frx::TfrxReportModel model;
    model.Title = text;
    frx::TfrxPage page;
    frx::TfrxBand band;
    band.Kind = frx::TfrxBandKind::ReportTitle;
    band.Name = QStringLiteral("ReportTitle1");
    frx::TfrxObject memo;
    memo.Name = QStringLiteral("Memo1");
    memo.Bounds = QRectF(0, 0, 300, 20);
    memo.Text = text;
    band.Objects.push_back(memo);
    page.Bands.push_back(band);
    model.Pages.push_back(page);
    return model;
  }
};

TEST_F(FlowTest, NewReportOpensTheDesignerOnTheGroupsFile) {
  Touch(QStringLiteral("Invoice[Old].FR3"), frx::WriteFr3(TitleModel(QStringLiteral("Old report"))));
  WriteIni(QStringLiteral("Invoice"), QStringLiteral("Old"));
  QString seen_title;
  QString seen_file;
  // The closer has to exist before Execute, which comes back only after the designer has closed.
  // The callback copies title and file name while the window is still open.
  testing::CloseWhenShown<frx::TfrxDesignerForm> closer([&](frx::TfrxDesignerForm& designer) {
    seen_title = designer.Report().Model().Title;
    seen_file = designer.Report().FileName;
  });
  const auto answer = Answer({kRepoResultNewFR});
  manager_->Execute(0);
  EXPECT_TRUE(closer.closed);
  // The old title shows that the designer started from the group's existing file and not from a
  // blank report.
  EXPECT_EQ(seen_title, QStringLiteral("Old report"));
  EXPECT_EQ(seen_file, Folder() + QStringLiteral("Invoice[Old].FR3"));
  EXPECT_TRUE(hints_.empty());
}

TEST_F(FlowTest, PrintsAndExportsAVariant) {
  Touch(QStringLiteral("Invoice[A].FR3"), frx::WriteFr3(TitleModel(QStringLiteral("Printed title"))));
  manager_->Copies = 2;
  manager_->Execute(1);
  // Comparing with an empty list, instead of testing for emptiness, makes a failure print the
  // hints' texts.
  EXPECT_EQ(HintTexts(), std::vector<QString>());
  ASSERT_TRUE(QFile::exists(JobsFolder() + QStringLiteral("/jobs.log")));
  QFile log(JobsFolder() + QStringLiteral("/jobs.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("copies=2"));

  const QString out = dir_.filePath(QStringLiteral("out.pdf"));
  manager_->ExportFileName = out;
  manager_->Execute(5);
  EXPECT_TRUE(hints_.empty());
  ASSERT_TRUE(QFile::exists(out));
  QProcess text;
  // The "-" sends the extracted text to standard output. The tool must be installed: if it cannot
  // start, the wait below returns false and the test stops there.
  text.start(QStringLiteral("pdftotext"), {out, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(20000));
  EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Printed title")));
}

TEST_F(FlowTest, ConvertedBandedVariantIsListedAndPrintsTheSameTexts) {
  // The manager is given only the class name, so the form class must be registered under it first;
  // the last line of the test takes it out of the registry again.
  vcl::RegisterClass<ConvertProbeForm>(QStringLiteral("TConvertProbeForm"));
  manager_->SetQRFormClass(QStringLiteral("TConvertProbeForm"));
  QBuffer packed;
  packed.open(QIODevice::ReadWrite);
  services::CompressStringToStream(QString(), packed, services::PackLevel::kDefault);
  // Banded variants are filed under the form class's name, whereas the converted report below is
  // filed under the group's name, with the same variant name in brackets.
  Touch(QStringLiteral("TConvertProbeForm[Name].qrsa"), packed.data());
  manager_->CurrentReportName = QStringLiteral("Name");
  {
    const auto answer = Answer({kRepoResultConvert});
    manager_->Execute(0);
  }
  EXPECT_TRUE(hints_.empty()) << (hints_.empty() ? std::string() : hints_[0].message.toStdString());
  const QString converted = Folder() + QStringLiteral("Invoice[Name].FR3");
  ASSERT_TRUE(QFile::exists(converted));

  // The manager lists the new variant of the second engine.
  {
    // Forgetting the showings of the conversion run lets the count of one below refer to this
    // Execute alone.
    shows_.clear();
    const auto answer = Answer({kRepoResultCancel});
    manager_->Execute(0);
    ASSERT_EQ(shows_.size(), 1U);
    bool listed = false;
    for (size_t i = 0; i < shows_[0].texts.size(); ++i) {
      // The banded variant is called "Name" too, so the text alone proves nothing; the image at
      // the same index must match as well.
      if (shows_[0].texts[i] == QStringLiteral("Name") && shows_[0].images[i] == 6) listed = true;
    }
    EXPECT_TRUE(listed);
  }

  // The same texts as the banded report prints.
  ConvertProbeForm form(nullptr);
  form.Report().Prepare();
  const std::vector<QString> expected = PageTexts(*form.Report().QRPrinter());
  // Without this check two empty lists would compare equal and the test would pass with nothing
  // printed.
  ASSERT_FALSE(expected.empty());
  TFR3Manager front_end(nullptr);
  // PreviewReport waits until its window closes, so the closer must be in place before the call.
  testing::CloseWhenShown<vcl::TForm> closer;
  front_end.PreviewReport(converted);
  EXPECT_TRUE(closer.closed);
  EXPECT_EQ(PageTexts(*front_end.Report()->PreparedPages()), expected);
  vcl::UnRegisterClass(QStringLiteral("TConvertProbeForm"));
}

}  // namespace
}  // namespace tabulon::reports
