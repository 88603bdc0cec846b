// The second engine's front-end tests' fixture: settings and reports
// folders in a temporary folder, the PDF print folder, alerts caught, the
// dataset engine registered, a small orders dataset, and helpers to write a
// ".FR3" report to the reports folder and read the print job log.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/client_data_set.h"
#include "platform/db/engine_entry.h"
#include "platform/db/field.h"
#include "platform/frx/frx_format.h"
#include "platform/frx/frx_model.h"
#include "platform/report/qr_printers.h"
#include "reports/editor/repo_edit.h"
#include "reports/editor/repo_edit_module.h"
#include "reports/fr3/dm_fr3.h"
#include "reports/fr3/fr3_manager.h"
#include "reports/manager/repo_manager.h"
#include "services/core/app_data_folder.h"
#include "services/gui/show_hint.h"
#include "tests/support/qt/print_jobs_log.h"
#include "tests/support/reports/report_folders.h"

namespace tabulon::reports {
namespace {

using Job = testing::PrintJob;

// Gives each test its own temporary folder, front end and list of caught alerts, and undoes the
// process-wide settings afterwards. Tests build a model, write it with WriteReport and run it
// through front_end_ over Orders().
class Fr3Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works without its
    // folder.
    ASSERT_TRUE(dir_.isValid());
    testing::UseTemporaryReportFolders(dir_.filePath(QStringLiteral("base")));
    qputenv("TABULON_PRINT_TO_PDF", JobsFolder().toUtf8());
    qputenv("TABULON_PRINTERS", "Alpha;Beta");
    // The printer list is refreshed once both variables are set, so that it reflects them;
    // TearDown does the same after clearing them.
    report::QRPrinters().Refresh();
    db::RegisterEngineEntry(&DllGetClassObject);
    // The sink captures this fixture, so it must not stay installed after the test. The sink it
    // replaces is kept for TearDown to put back.
    previous_sink_ = services::SetHintSink([this](const services::HintRequest& request) {
      hints_.push_back(request);
      return true;
    });
    front_end_ = std::make_unique<TFR3Manager>(nullptr);
  }

  void TearDown() override {
    // The front end goes first, because its DataSet may point at the orders dataset released on
    // the next line.
    front_end_.reset();
    orders_.reset();
    (void)services::SetHintSink(std::move(previous_sink_));
    qunsetenv("TABULON_PRINT_TO_PDF");
    qunsetenv("TABULON_PRINTERS");
    report::QRPrinters().Refresh();
    SetReportsBaseFolder(QString());
  }

  [[nodiscard]] QString JobsFolder() const { return dir_.filePath(QStringLiteral("jobs")); }
  [[nodiscard]] static QString Folder() { return GetReportsFolder(); }

  // Three orders: NAME and QTY.
  db::TClientDataSet& Orders() {
    // Built on the first call and shared by later ones, which return it with the cursor wherever
    // the last user left it.
    if (orders_ == nullptr) {
      orders_ = std::make_unique<db::TClientDataSet>(nullptr);
      orders_->SetName(QStringLiteral("Orders"));
      orders_->FieldDefs().Add(QStringLiteral("NAME"), db::TFieldType::ftString, 20);
      orders_->FieldDefs().Add(QStringLiteral("QTY"), db::TFieldType::ftInteger);
      orders_->CreateDataSet();
      const char* names[] = {"Apples", "Pears", "Plums"};
      int qty = 0;
      for (const char* name : names) {
        orders_->Append();
        orders_->FieldByName(QStringLiteral("NAME")).SetAsString(QString::fromLatin1(name));
        // The counter rises before it is multiplied, so the quantities are 10, 20 and 30.
        orders_->FieldByName(QStringLiteral("QTY")).SetAsInteger(++qty * 10);
        orders_->Post();
      }
      // Appending leaves the cursor on the last order, so it is moved back for a new dataset to
      // start at "Apples".
      orders_->First();
    }
    return *orders_;
  }

  // A report: a title with "Orders of [Title]" and a data band printing
  // each order's NAME through "frDS".
  static frx::TfrxReportModel OrdersModel() {
    frx::TfrxReportModel model;
    // The name has to be the same in three places: here, on the data band and on the element that
    // prints NAME.
    model.DataSets = {QStringLiteral("frDS")};
    frx::TfrxPage page;
    frx::TfrxBand title;
    title.Kind = frx::TfrxBandKind::ReportTitle;
    title.Name = QStringLiteral("ReportTitle1");
    title.Height = 30;
    frx::TfrxObject heading;
    heading.Name = QStringLiteral("Heading");
    heading.Bounds = QRectF(0, 0, 400, 20);
    heading.Text = QStringLiteral("Orders of [Title]");
    title.Objects.push_back(heading);
    frx::TfrxBand data;
    data.Kind = frx::TfrxBandKind::MasterData;
    data.Name = QStringLiteral("MasterData1");
    data.DataSet = QStringLiteral("frDS");
    data.Top = 40;
    data.Height = 20;
    frx::TfrxObject name;
    name.Name = QStringLiteral("OrderName");
    name.Bounds = QRectF(0, 0, 200, 18);
    name.DataSet = QStringLiteral("frDS");
    name.DataField = QStringLiteral("NAME");
    data.Objects.push_back(name);
    // The data band is at index 1, and tests that adjust it, for example to start a new page for
    // each order, rely on that.
    page.Bands = {title, data};
    model.Pages = {page};
    return model;
  }

  // Writes `model` as `name` into the reports folder; returns the path.
  static QString WriteReport(const QString& name, const frx::TfrxReportModel& model) {
    // The name is appended directly, so the folder path has to end with a separator.
    const QString path = Folder() + name;
    QFile file(path);
    // A function that returns a value cannot use an ASSERT macro, so a failed open is recorded and
    // the path is returned all the same.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes are flushed when the file object is destroyed on return, before the caller can
    // open the path.
    file.write(frx::WriteFr3(model));
    return path;
  }

  [[nodiscard]] std::vector<Job> Jobs() const { return testing::ReadPrintJobs(JobsFolder()); }

  QTemporaryDir dir_;
  std::unique_ptr<TFR3Manager> front_end_;
  std::unique_ptr<db::TClientDataSet> orders_;
  std::vector<services::HintRequest> hints_;

 private:
  services::HintSink previous_sink_;
};

}  // namespace
}  // namespace tabulon::reports
