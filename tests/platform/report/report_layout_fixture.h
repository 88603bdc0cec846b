// The report run's test fixture: a 7-row dataset (three groups), a report on
// it with helpers to add bands and elements, and the prepared pages read
// back from the printer object and from their PDF. For the report run tests.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/client_data_set.h"
#include "platform/db/engine_entry.h"
#include "platform/report/qr_band.h"
#include "platform/report/qr_composite.h"
#include "platform/report/qr_layout.h"
#include "platform/report/qr_printable.h"
#include "platform/report/qr_printer.h"
#include "platform/report/qr_printers.h"
#include "platform/report/quick_rep.h"
#include "tests/platform/report/pdf_reading.h"

namespace tabulon::report {
namespace {

struct Row {
  const char* name;
  const char* grp;
  int qty;
  double price;
  const char* note;
};

// Three groups: A (3 rows, QTY 6), B (2 rows, QTY 9), C (2 rows, QTY 13).
constexpr Row kRows[] = {
    {"Apple", "A", 1, 1.5, "short"}, {"Apricot", "A", 2, 2.25, ""},  {"Avocado", "A", 3, 3.0, ""},
    {"Banana", "B", 4, 0.5, ""},     {"Blueberry", "B", 5, 7.0, ""}, {"Cherry", "C", 6, 4.0, ""},
    {"Coconut", "C", 7, 9.75, ""},
};

// A text run found on a page: its text and where it is.
struct TextAt {
  QString text;
  QRectF rect;
};

[[maybe_unused]] std::vector<TextAt> Runs(const TQRPage& page) {
  std::vector<TextAt> runs;
  for (const TQRPageItem& item : page.Items()) {
    if (const auto* run = std::get_if<TQRTextRun>(&item)) runs.push_back({run->Text, run->Rect});
  }
  return runs;
}

[[maybe_unused]] QStringList Texts(const TQRPage& page) {
  QStringList texts;
  for (const TextAt& run : Runs(page)) texts << run.text;
  return texts;
}

// The first run with `text` on `page`; an empty rect when none.
[[maybe_unused]] QRectF RectOf(const TQRPage& page, const QString& text) {
  for (const TextAt& run : Runs(page)) {
    if (run.text == text) return run.rect;
  }
  return QRectF();
}

class ReportLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db::RegisterEngineEntry(&DllGetClassObject);
    data_.FieldDefs().Add(QStringLiteral("NAME"), db::TFieldType::ftString, 20);
    data_.FieldDefs().Add(QStringLiteral("GRP"), db::TFieldType::ftString, 5);
    data_.FieldDefs().Add(QStringLiteral("QTY"), db::TFieldType::ftInteger, 0);
    data_.FieldDefs().Add(QStringLiteral("PRICE"), db::TFieldType::ftFloat, 0);
    data_.FieldDefs().Add(QStringLiteral("NOTE"), db::TFieldType::ftMemo, 0);
    data_.CreateDataSet();
    data_.SetLogChanges(false);
    for (const Row& row : kRows) {
      data_.Append();
      data_.FieldByName(QStringLiteral("NAME")).SetAsString(QString::fromUtf8(row.name));
      data_.FieldByName(QStringLiteral("GRP")).SetAsString(QString::fromUtf8(row.grp));
      data_.FieldByName(QStringLiteral("QTY")).SetAsInteger(row.qty);
      data_.FieldByName(QStringLiteral("PRICE")).SetAsFloat(row.price);
      data_.FieldByName(QStringLiteral("NOTE")).SetAsString(QString::fromUtf8(row.note));
      data_.Post();
    }
    data_.First();
    report_ = std::make_unique<TQuickRep>(nullptr);
    report_->Page().SetPaperSize(TQRPaperSize::A4);
    report_->SetDataSet(&data_);
  }

  TQRCustomBand* AddBand(TQRBandType type, int height) {
    auto* band = new TQRBand(report_.get());
    band->SetParent(report_.get());
    band->SetBandType(type);
    band->SetBounds(0, 0, 600, height);
    return band;
  }
  TQRGroup* AddGroup(const QString& expression, int height) {
    auto* group = new TQRGroup(report_.get());
    group->SetParent(report_.get());
    group->SetExpression(expression);
    group->SetBounds(0, 0, 600, height);
    return group;
  }
  template <class T>
  T* AddElement(TQRCustomBand* band, int left, int top, int width = 120, int height = 17) {
    auto* element = new T(report_.get());
    element->SetParent(band);
    element->SetBounds(left, top, width, height);
    return element;
  }
  TQRLabel* AddLabel(TQRCustomBand* band, const QString& caption, int left = 0, int top = 0) {
    auto* label = AddElement<TQRLabel>(band, left, top);
    label->SetCaption(caption);
    return label;
  }
  TQRDBText* AddField(TQRCustomBand* band, const QString& field, int left = 0, int top = 0) {
    auto* text = AddElement<TQRDBText>(band, left, top);
    text->SetDataSet(&data_);
    text->SetDataField(field);
    return text;
  }
  TQRExpr* AddExpr(TQRCustomBand* band, const QString& expression, int left = 0, bool reset = false) {
    auto* expr = AddElement<TQRExpr>(band, left, 0);
    expr->SetExpression(expression);
    expr->SetResetAfterPrint(reset);
    return expr;
  }
  TQRSysData* AddSysData(TQRCustomBand* band, TQRSysDataType data, const QString& text, int left = 0) {
    auto* sys = AddElement<TQRSysData>(band, left, 0);
    sys->SetData(data);
    sys->SetText(text);
    return sys;
  }

  // Runs the report; its pages (checked against their PDF, see PagesOf).
  std::vector<TQRPage> Pages() {
    report_->Prepare();
    return PagesOf(*report_->QRPrinter());
  }

  // The pages of `printer`. Written to PDF they must read back alike: as
  // many pages, each of its page's size, with every word of the runs that
  // lie on the paper. pdf_pages_ keeps the PDF's text of each page.
  std::vector<TQRPage> PagesOf(const TQRPrinter& printer) {
    std::vector<TQRPage> pages;
    for (int i = 1; i <= printer.PageCount(); ++i) pages.push_back(printer.Page(i));
    pdf_pages_.clear();
    if (pages.empty()) return pages;
    const QString path = pdf_folder_.filePath(QStringLiteral("report.pdf"));
    WritePdf(printer, path);
    pdf_pages_ = testing::PdfPageTexts(path);
    const std::vector<QSizeF> sizes = testing::PdfPageSizes(path);
    EXPECT_EQ(sizes.size(), pages.size());
    EXPECT_EQ(pdf_pages_.size(), static_cast<qsizetype>(pages.size()));
    for (size_t i = 0; i < pages.size() && i < sizes.size() && i < static_cast<size_t>(pdf_pages_.size()); ++i) {
      SCOPED_TRACE(i + 1);
      const QSizeF points = pages[i].Size() * (72.0 / kDesignDpi);
      EXPECT_NEAR(sizes[i].width(), points.width(), 1.0);
      EXPECT_NEAR(sizes[i].height(), points.height(), 1.0);
      const QRectF paper(QPointF(0, 0), pages[i].Size());
      for (const TextAt& run : Runs(pages[i])) {
        if (!paper.contains(run.rect)) continue;
        for (const QString& word : run.text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
          EXPECT_TRUE(pdf_pages_[static_cast<qsizetype>(i)].contains(word)) << word.toStdString();
        }
      }
    }
    return pages;
  }

  // The page area's top and bottom for A4 with the default 10 mm margins.
  static double AreaTop() { return MMToPixels(10); }
  static double AreaBottom() { return MMToPixels(297 - 10); }

  db::TClientDataSet data_;
  std::unique_ptr<TQuickRep> report_;
  QTemporaryDir pdf_folder_;
  QStringList pdf_pages_;
};

}  // namespace
}  // namespace tabulon::report
