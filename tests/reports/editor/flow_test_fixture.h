// The print flow tests' fixture: a host form with a one-page report and an
// editor attached to it, the settings and variant folders and the print
// folder in a temporary folder, two printers, alerts caught, previews
// counted instead of shown, and the print jobs read back from "jobs.log".
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/report/qr_band.h"
#include "platform/report/qr_printer.h"
#include "platform/report/qr_printers.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/mem_ini_file.h"
#include "platform/vcl/form.h"
#include "reports/editor/repo_edit.h"
#include "reports/editor/repo_edit_module.h"
#include "services/core/app_data_folder.h"
#include "services/gui/show_hint.h"
#include "tests/reports/editor/repo_edit_access.h"
#include "tests/support/qt/print_jobs_log.h"
#include "tests/support/reports/report_folders.h"

namespace tabulon::reports {
namespace {

using Job = testing::PrintJob;

// Counts modal previews and the pages each showed; returns at once.
class CountingPreview : public report::TQRPreviewInterface {
 public:
  explicit CountingPreview(std::vector<int>* pages) : pages_(pages) {}
  QWidget* Show(report::TQRPrinter* printer) override { return ShowModal(printer); }
  QWidget* ShowModal(report::TQRPrinter* printer) override {
    // The engine starts the run from the window's loop: let it run.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    pages_->push_back(printer->PageCount());
    return nullptr;
  }

 private:
  std::vector<int>* pages_;
};

class FlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // qr.ini is opened once per process: the settings folder stays for the
    // whole program, emptied of report settings before each test.
    testing::UseTemporaryReportFolders(dir_.filePath(QStringLiteral("base")));
    QDir(services::GetAppDataFolder() + QStringLiteral("RepoEdit")).removeRecursively();
    qputenv("TABULON_PRINT_TO_PDF", JobsFolder().toUtf8());
    qputenv("TABULON_PRINTERS", "Alpha;Beta");
    report::QRPrinters().Refresh();
    QRIni().Clear();
    previous_sink_ = services::SetHintSink([this](const services::HintRequest& request) {
      hints_.push_back(request);
      return true;
    });
    report::RegisterPreviewInterface([this] { return std::make_unique<CountingPreview>(&previews_); });

    host_ = new vcl::TForm(nullptr);
    host_->setWindowTitle(QStringLiteral("Счёт клиенту"));
    report_ = new report::TQuickRep(host_);
    auto* band = new report::TQRBand(host_);
    band->SetParent(report_);
    band->SetBandType(report::TQRBandType::rbDetail);
    band->SetBounds(0, 0, 600, 100);
    editor_ = new TRepoEdit(host_);
    TRepoEditAccess::Attach(*editor_, report_, host_);
    editor_->FReportName = QStringLiteral("Invoice");
    editor_->OnNeedData.Code = [this](vcl::TComponent*) { ++data_steps_; };
    editor_->AfterReport.Code = [this](vcl::TComponent*) { ++after_steps_; };
  }

  void TearDown() override {
    delete host_.data();
    report::RegisterPreviewInterface(nullptr);
    (void)services::SetHintSink(std::move(previous_sink_));
    qunsetenv("TABULON_PRINT_TO_PDF");
    qunsetenv("TABULON_PRINTERS");
    report::QRPrinters().Refresh();
    SetReportsBaseFolder(QString());
  }

  [[nodiscard]] QString JobsFolder() const { return dir_.filePath(QStringLiteral("jobs")); }

  [[nodiscard]] std::vector<Job> Jobs() const { return testing::ReadPrintJobs(JobsFolder()); }

  // Creates an (empty) variant file of the report on disk.
  void TouchVariantFile(const QString& file_name) {
    QFile file(GetRepoEditFolder() + file_name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }

  [[nodiscard]] std::vector<QString> HintTexts() const {
    std::vector<QString> texts;
    for (const auto& hint : hints_) texts.push_back(hint.message);
    return texts;
  }

  QTemporaryDir dir_;
  QPointer<vcl::TForm> host_;
  report::TQuickRep* report_ = nullptr;
  TRepoEdit* editor_ = nullptr;
  int data_steps_ = 0;
  int after_steps_ = 0;
  std::vector<int> previews_;
  std::vector<services::HintRequest> hints_;

 private:
  services::HintSink previous_sink_;
};

}  // namespace
}  // namespace tabulon::reports
