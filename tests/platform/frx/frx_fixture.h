// Fixture of the second engine's report tests: a 7-row dataset in three
// groups linked as "frDS", a report with helpers to add bands and memos,
// the prepared pages' texts, and a temporary folder.
#pragma once

#include <QTemporaryDir>

#include <memory>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/client_data_set.h"
#include "platform/db/engine_entry.h"
#include "platform/frx/frx_data_sets.h"
#include "platform/frx/frx_report.h"
#include "platform/report/qr_page.h"
#include "platform/report/qr_printer.h"

namespace tabulon::frx {
namespace {

struct FruitRow {
  const char* name;
  const char* grp;
  int qty;
};

// The rows lie sorted by grp, in runs of 3, 2 and 2, so a group band that breaks when its
// condition changes gives three groups. qty equals the row's number, which lets tests predict
// values such as 7 * 10 for Coconut.
constexpr FruitRow kFruits[] = {
    {"Apple", "A", 1},     {"Apricot", "A", 2}, {"Avocado", "A", 3}, {"Banana", "B", 4},
    {"Blueberry", "B", 5}, {"Cherry", "C", 6},  {"Coconut", "C", 7},
};

// Keeps the text runs in the page's item order and passes over lines, shapes and images. The
// function is local to each file that includes the header, and one that never calls it would
// otherwise draw an unused-function warning.
[[maybe_unused]] QStringList PageTexts(const report::TQRPage& page) {
  QStringList texts;
  for (const report::TQRPageItem& item : page.Items()) {
    if (const auto* run = std::get_if<report::TQRTextRun>(&item)) texts << run->Text;
  }
  return texts;
}

// The leading :: matters: inside tabulon::frx a plain testing:: can resolve to tabulon::testing,
// where the test helpers live, instead of to gtest.
class FrxReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db::RegisterEngineEntry(&DllGetClassObject);
    data_.SetName(QStringLiteral("Fruits"));
    data_.FieldDefs().Add(QStringLiteral("NAME"), db::TFieldType::ftString, 20);
    data_.FieldDefs().Add(QStringLiteral("GRP"), db::TFieldType::ftString, 5);
    data_.FieldDefs().Add(QStringLiteral("QTY"), db::TFieldType::ftInteger, 0);
    data_.CreateDataSet();
    data_.SetLogChanges(false);
    for (const FruitRow& row : kFruits) {
      data_.Append();
      data_.FieldByName(QStringLiteral("NAME")).SetAsString(QString::fromUtf8(row.name));
      data_.FieldByName(QStringLiteral("GRP")).SetAsString(QString::fromUtf8(row.grp));
      data_.FieldByName(QStringLiteral("QTY")).SetAsInteger(row.qty);
      data_.Post();
    }
    // After the last Post the cursor stands on Coconut; tests start from Apple.
    data_.First();
    link_ = new TfrxDBDataset(nullptr);
    link_->UserName = QStringLiteral("frDS");
    link_->SetDataSet(&data_);
    report_ = std::make_unique<TfrxReport>(nullptr);
    // Engine errors leave as exceptions and so fail the test, instead of being shown or swallowed.
    report_->EngineOptions.SilentMode = TfrxSilentMode::simReRaise;
    report_->AddDataSet(link_);
    report_->AddEnabledDataSet(link_);
  }

  void TearDown() override {
    // The report goes first because its lists point at link_, and link_ goes before data_, which
    // it reads and which lives until the fixture itself is destroyed.
    report_.reset();
    delete link_;
  }

  // Needs a model with at least one page; front() on an empty list is undefined.
  TfrxPage& Page() { return report_->Model().Pages.front(); }

  // The returned reference points into the page's band list, and a later AddBand may move that
  // list, so fill a band before adding the next one.
  TfrxBand& AddBand(TfrxBandKind kind, double height = 20, const QString& data_set = QString()) {
    TfrxBand band;
    band.Kind = kind;
    // For a class name such as TfrxMasterData, mid(4) leaves MasterData, and the first band of the
    // page becomes MasterData1.
    band.Name = BandClassName(kind).mid(4) + QString::number(Page().Bands.size() + 1);
    band.Height = height;
    band.DataSet = data_set;
    Page().Bands.push_back(band);
    return Page().Bands.back();
  }

  // The reference holds until the band's next object is added. Names count within one band, so two
  // bands can both have a Memo1. With word wrap off a text is not broken into lines, and tests can
  // compare it whole.
  static TfrxObject& AddMemo(TfrxBand& band, const QString& text, double left = 0, double width = 300) {
    TfrxObject memo;
    memo.Kind = TfrxObjectKind::Memo;
    memo.Name = QStringLiteral("Memo%1").arg(band.Objects.size() + 1);
    memo.Bounds = QRectF(left, 0, width, 18);
    memo.Text = text;
    memo.WordWrap = false;
    band.Objects.push_back(memo);
    return band.Objects.back();
  }

  // The texts of every prepared page, page by page.
  std::vector<QStringList> Prepared() {
    std::vector<QStringList> pages;
    EXPECT_TRUE(report_->PrepareReport());
    const report::TQRPrinter& printer = *report_->PreparedPages();
    for (int i = 1; i <= printer.PageCount(); ++i) pages.push_back(PageTexts(printer.Page(i)));
    return pages;
  }

  db::TClientDataSet data_{nullptr};
  TfrxDBDataset* link_ = nullptr;
  std::unique_ptr<TfrxReport> report_;
  QTemporaryDir dir_;
};

}  // namespace
}  // namespace tabulon::frx
