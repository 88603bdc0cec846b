// The front end's runs: design and preview return only when their window
// closes, initialisation errors alerted in design and raised in preview,
// print reaching the PDF print folder with its copies and the after-report
// and after-print events.
#include <QFile>
#include <QTimer>

#include "platform/frx/frx_report.h"
#include "platform/report/qr_printer.h"
#include "platform/vcl/form.h"
#include "tests/reports/fr3/fr3_fixture.h"

namespace tabulon::reports {
namespace {

using RunTest = Fr3Test;

// Closes the window `window` gives once it is open; `closed` tells whether
// it was closed by the timer.
class Closer {
 public:
  explicit Closer(std::function<vcl::TForm*()> window) : window_(std::move(window)) {
    timer_.setInterval(30);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      vcl::TForm* form = window_();
      if (form == nullptr || !form->isVisible()) return;
      form->close();
      closed = true;
      timer_.stop();
    });
    timer_.start();
  }
  bool closed = false;

 private:
  std::function<vcl::TForm*()> window_;
  QTimer timer_;
};

TEST_F(RunTest, DesignReturnsWhenTheDesignerCloses) {
  const QString file = WriteReport(QStringLiteral("Invoice[Main].FR3"), OrdersModel());
  Closer closer([this] { return front_end_->Report()->DesignerForm(); });
  front_end_->DesignReport(file);
  EXPECT_TRUE(closer.closed);
  const vcl::TForm* designer = front_end_->Report()->DesignerForm();
  EXPECT_TRUE(designer == nullptr || !designer->isVisible());
  EXPECT_TRUE(hints_.empty());
}

TEST_F(RunTest, InitErrorsAreAlertedInDesignAndRaisedInPreview) {
  const QString bad = Folder() + QStringLiteral("Invoice[Bad].FR3");
  {
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is no report");
  }
  Closer closer([this] { return front_end_->Report()->DesignerForm(); });
  front_end_->DesignReport(bad);
  ASSERT_EQ(hints_.size(), 1U);
  EXPECT_EQ(hints_[0].header, QStringLiteral("Ошибка при инициализации отчета"));
  EXPECT_FALSE(hints_[0].message.isEmpty());
  // The designer opens anyway.
  EXPECT_TRUE(closer.closed);

  TFR3Manager other(nullptr);
  EXPECT_THROW(other.PreviewReport(bad), vcl::Exception);
}

TEST_F(RunTest, PreviewReturnsWhenClosedThenCallsAfterReport) {
  const QString file = WriteReport(QStringLiteral("Invoice[Main].FR3"), OrdersModel());
  TVarStrings vars;
  (void)vars.Add(QStringLiteral("Title=O'Brien"));
  front_end_->SetVarList(&vars);
  front_end_->DataSet = &Orders();
  bool closed_before_after = false;
  Closer closer([this] { return front_end_->Report()->PreviewForm(); });
  front_end_->AfterReport.Code = [&](vcl::TComponent* sender) {
    EXPECT_EQ(sender, front_end_.get());
    closed_before_after = closer.closed;
  };
  front_end_->PreviewReport(file);
  EXPECT_TRUE(closer.closed);
  EXPECT_TRUE(closed_before_after);
  const QString text = front_end_->Report()->PreparedPages()->Page(1).Text();
  EXPECT_TRUE(text.contains(QStringLiteral("Orders of O'Brien"))) << text.toStdString();
  for (const char* name : {"Apples", "Pears", "Plums"}) EXPECT_TRUE(text.contains(QString::fromLatin1(name)));
}

TEST_F(RunTest, PreviewFreedMeanwhileReturnsWithoutItsFrontEnd) {
  // The owner may free the front end (and with it report and window) while
  // the preview waits; the call then must not touch it again.
  const QString file = WriteReport(QStringLiteral("Invoice[Main].FR3"), OrdersModel());
  int after_report = 0;
  front_end_->AfterReport.Code = [&after_report](vcl::TComponent*) { ++after_report; };
  TFR3Manager* const front_end = front_end_.get();
  QTimer freer;
  freer.setInterval(30);
  QObject::connect(&freer, &QTimer::timeout, [&] {
    const vcl::TForm* preview = front_end_->Report()->PreviewForm();
    if (preview == nullptr || !preview->isVisible()) return;
    freer.stop();
    front_end_.reset();
  });
  freer.start();
  front_end->PreviewReport(file);
  EXPECT_EQ(front_end_, nullptr);
  EXPECT_EQ(after_report, 0);
}

TEST_F(RunTest, PrintReachesThePdfFolderWithItsCopies) {
  const QString file = WriteReport(QStringLiteral("Invoice[Main].FR3"), OrdersModel());
  front_end_->DataSet = &Orders();
  int after_report = 0;
  int after_print = 0;
  front_end_->AfterReport.Code = [&after_report](vcl::TComponent*) { ++after_report; };
  front_end_->AfterPrint.Code = [&after_print](vcl::TComponent*) { ++after_print; };
  front_end_->PrintReport(file, 3);
  const std::vector<Job> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_EQ(jobs[0].at(QStringLiteral("copies")), QStringLiteral("3"));
  EXPECT_EQ(after_report, 1);
  EXPECT_EQ(after_print, 1);
  EXPECT_FALSE(front_end_->Report()->PrintOptions.ShowDialog);
}

}  // namespace
}  // namespace tabulon::reports
