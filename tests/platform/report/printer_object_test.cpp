// The printer object: a run's status, its page and progress signals, pages
// read back by number, and the preview interface registry.
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "platform/report/qr_printer.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::report {
namespace {

// Follows a printer object through its runs without any control or paper: BeginDoc empties it,
// AddPage stores and announces pages, EndDoc closes the run, and signal spies record what
// listeners are told. Pages are kept packed and read back by number from 1. The preview registry
// is shared by the whole program, so the test that uses it puts it back to empty.
TQRPage PageSaying(const QString& text) {
  TQRPage page(QSizeF(794, 1123));
  TQRTextRun run;
  run.Rect = QRectF(10, 10, 300, 20);
  run.Text = text;
  page.Add(run);
  return page;
}

std::vector<int> Values(const QSignalSpy& spy) {
  std::vector<int> values;
  for (const QList<QVariant>& args : spy) values.push_back(args.at(0).toInt());
  return values;
}

TEST(PrinterObjectTest, RunTellsEachPageAndFinishes) {
  TQRPrinter printer;
  // The old page and the cancel mark give BeginDoc something to reset.
  printer.AddPage(PageSaying(QStringLiteral("old")));
  printer.Cancel();
  QSignalSpy pages(&printer, &TQRPrinter::PageAvailable);
  QSignalSpy finished(&printer, &TQRPrinter::Finished);

  printer.BeginDoc();
  EXPECT_EQ(printer.Status(), TQRPrinterStatus::mpBusy);
  EXPECT_EQ(printer.PageCount(), 0);
  EXPECT_FALSE(printer.Cancelled());
  for (const char* text : {"один", "два", "три"}) printer.AddPage(PageSaying(QString::fromUtf8(text)));
  EXPECT_EQ(Values(pages), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(finished.count(), 0);
  EXPECT_EQ(printer.Status(), TQRPrinterStatus::mpBusy);

  printer.EndDoc();
  EXPECT_EQ(printer.Status(), TQRPrinterStatus::mpFinished);
  EXPECT_EQ(printer.Progress(), 100);
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(printer.Page(2).Text().trimmed(), QStringLiteral("два"));
  // Numbers on either side of 1 to 3 give an empty page, not a failure.
  EXPECT_TRUE(printer.Page(0).Items().empty());
  EXPECT_TRUE(printer.Page(4).Items().empty());
  EXPECT_TRUE(printer.PackedPage(4).isEmpty());
  EXPECT_EQ(printer.PackedSize(),
            size_t(printer.PackedPage(1).size() + printer.PackedPage(2).size() + printer.PackedPage(3).size()));

  // Packed pages added as they are (a page file) read back the same.
  TQRPrinter copy;
  copy.AddPackedPage(printer.PackedPage(3));
  EXPECT_EQ(copy.Page(1).Text().trimmed(), QStringLiteral("три"));

  printer.Clear();
  EXPECT_EQ(printer.PageCount(), 0);
  EXPECT_EQ(printer.Status(), TQRPrinterStatus::mpReady);
}

TEST(PrinterObjectTest, ProgressIsToldOnlyWhenItChanges) {
  struct Case {
    std::vector<int> set;
    std::vector<int> told;
    int last;
  };
  // A run stands at 0, so a first 0 is not told. In the second case 150 is cut to 100, the 100
  // after it changes nothing, -3 is cut to 0, and the last 0 is silent again.
  const Case cases[] = {
      {{0, 5, 5, 6, 6, 40}, {5, 6, 40}, 40},
      {{150, 100, -3, 0}, {100, 0}, 0},
      {{}, {}, 0},
  };
  for (const Case& c : cases) {
    TQRPrinter printer;
    printer.BeginDoc();
    QSignalSpy spy(&printer, &TQRPrinter::ProgressUpdate);
    for (int v : c.set) printer.SetProgress(v);
    EXPECT_EQ(Values(spy), c.told);
    EXPECT_EQ(printer.Progress(), c.last);
  }
  // A new run starts from 0 and an ended one stands at 100, each told once.
  TQRPrinter printer;
  printer.BeginDoc();
  printer.SetProgress(70);
  QSignalSpy spy(&printer, &TQRPrinter::ProgressUpdate);
  printer.EndDoc();
  printer.EndDoc();
  printer.BeginDoc();
  EXPECT_EQ(Values(spy), (std::vector<int>{100, 0}));
}

// Counts calls of Show in the caller's variable, which must outlive the object.
class CountingPreview : public TQRPreviewInterface {
 public:
  explicit CountingPreview(int* shown) : shown_(shown) {}
  QWidget* Show(TQRPrinter*) override {
    ++*shown_;
    return nullptr;
  }
  QWidget* ShowModal(TQRPrinter*) override { return nullptr; }

 private:
  int* shown_;
};

TEST(PrinterObjectTest, PreviewInterfaceComesFromTheRegisteredFactory) {
  RegisterPreviewInterface(nullptr);
  EXPECT_EQ(CreatePreviewInterface(), nullptr);
  int shown = 0;
  RegisterPreviewInterface([&shown] { return std::make_unique<CountingPreview>(&shown); });
  auto preview = CreatePreviewInterface();
  ASSERT_NE(preview, nullptr);
  TQRPrinter printer;
  preview->Show(&printer);
  EXPECT_EQ(shown, 1);
  // The factory holds a reference to the local shown, so it has to go before the test returns.
  RegisterPreviewInterface(nullptr);
}

}  // namespace
}  // namespace tabulon::report
