// The preview window tests' rig: prepared pages made by hand (a text run
// "Page n" on each), a preview window on a report's printer object with a
// hand-fired repeat timer, and alerts caught instead of shown.
#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/report/qr_band.h"
#include "platform/report/qr_page.h"
#include "platform/report/qr_preview.h"
#include "platform/report/qr_printer.h"
#include "platform/report/quick_rep.h"
#include "reports/preview/auto_repeat.h"
#include "reports/preview/repo_edit_preview.h"
#include "services/gui/show_hint.h"
#include "tests/reports/preview/hand_timer.h"

namespace tabulon::reports {
namespace {

[[maybe_unused]] report::TQRPage NumberedPage(int number) {
  report::TQRPage page(QSizeF(794, 1123));  // A4 at 96 dpi
  report::TQRTextRun run;
  run.Rect = QRectF(60, 60, 400, 40);
  run.Text = QStringLiteral("Page %1").arg(number);
  run.Font = QFont(QStringLiteral("Sans"), 20);
  page.Add(run);
  report::TQRTextRun body;
  body.Rect = QRectF(60, 1000, 400, 30);
  body.Text = QStringLiteral("bottom of page %1").arg(number);
  body.Font = QFont(QStringLiteral("Sans"), 12);
  page.Add(body);
  return page;
}

// Adds `count` pages to a running document.
[[maybe_unused]] void AddPages(report::TQRPrinter& printer, int count) {
  const int first = printer.PageCount() + 1;
  for (int n = first; n < first + count; ++n) printer.AddPage(NumberedPage(n));
}

class PreviewRig : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_factory_ = SetRepeatTimerFactory([this] {
      auto timer = std::make_unique<HandTimer>();
      timer_ = timer.get();
      return timer;
    });
    previous_sink_ = services::SetHintSink([this](const services::HintRequest& request) {
      hints_.push_back(request);
      return true;
    });
    report_ = std::make_unique<report::TQuickRep>(nullptr);
  }
  void TearDown() override {
    if (window_) delete window_.data();
    report_.reset();
    (void)SetRepeatTimerFactory(std::move(previous_factory_));
    (void)services::SetHintSink(std::move(previous_sink_));
  }

  report::TQRPrinter& Printer() { return *report_->QRPrinter(); }

  // A finished document of `pages` pages.
  void Prepared(int pages) {
    Printer().BeginDoc();
    AddPages(Printer(), pages);
    Printer().EndDoc();
  }

  // The report prints `pages` pages (one tall detail band per page) on
  // every run.
  void BandedReport(int pages) {
    auto* band = new report::TQRBand(report_.get());
    band->SetParent(report_.get());
    band->SetBandType(report::TQRBandType::rbDetail);
    band->SetBounds(0, 0, 600, 900);
    auto left = std::make_shared<int>(pages);
    report_->BeforePrint = [left, pages](report::TQuickRep&, bool& print) {
      *left = pages;
      print = true;
    };
    report_->OnNeedData = [left](report::TQuickRep&, bool& more) { more = (*left)-- > 0; };
  }

  // A window on the report's printer object, shown at a fixed size.
  TRepoEditPreview& Open() {
    window_ = new TRepoEditPreview(nullptr, &Printer());
    window_->show();
    window_->UpdateInfo();
    QCoreApplication::processEvents();
    return *window_;
  }

  [[nodiscard]] QString PageText() const { return window_->StatusPanel2()->text(); }
  [[nodiscard]] int Page() const { return window_->QRPreview()->PageNumber(); }

  // Closes the window and lets it free itself.
  void CloseWindow() {
    window_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  std::unique_ptr<report::TQuickRep> report_;
  QPointer<TRepoEditPreview> window_;
  HandTimer* timer_ = nullptr;
  std::vector<services::HintRequest> hints_;

 private:
  TRepeatTimerFactory previous_factory_;
  services::HintSink previous_sink_;
};

}  // namespace
}  // namespace tabulon::reports
