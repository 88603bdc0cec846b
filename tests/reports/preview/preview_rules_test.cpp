// The preview window's rules without a window: what a chosen save name is
// saved as, the dialog's entries, the thumbnail geometry and the
// auto-repeat steps driven by a hand-fired timer.
#include <gtest/gtest.h>

#include <vector>

#include "platform/report/qr_export_filters.h"
#include "reports/preview/auto_repeat.h"
#include "reports/preview/preview_save_rules.h"
#include "reports/preview/thumbnail_geometry.h"
#include "tests/reports/preview/hand_timer.h"

namespace tabulon::reports {
namespace {

using report::TQRSaveType;

report::TQRExportFilterLibrary SmallLibrary() {
  report::TQRExportFilterLibrary library;
  library.Add({QStringLiteral("CSV file (*.CSV)"), QStringLiteral("CSV"), nullptr});
  library.Add({QStringLiteral("HTML file (*.HTM)"), QStringLiteral("HTM"), nullptr});
  return library;
}

TEST(PreviewSaveRule, ExtensionComesFromTheNameElseFromTheChosenEntry) {
  const report::TQRExportFilterLibrary library = SmallLibrary();
  struct Case {
    const char* name;
    int entry;
    TQRSaveType default_type;
    const char* file;
    const char* ext;
  };
  const Case cases[] = {
      {"x.html", 1, TQRSaveType::QRP, "x.html", "HTM"},        // name decides, cut to three, upper case
      {"x.Pdf", 4, TQRSaveType::QRP, "x.Pdf", "PDF"},          // the entry does not override a given extension
      {"x", 2, TQRSaveType::PDF, "x.QRP", "QRP"},              // entry 2: the page file
      {"x", 1, TQRSaveType::HTML, "x.HTM", "HTM"},             // entry 1: the default type
      {"x", 3, TQRSaveType::QRP, "x.CSV", "CSV"},              // entry 3: the first export filter
      {"x", 4, TQRSaveType::QRP, "x.HTM", "HTM"},              // entry 4: the second
      {"x", 9, TQRSaveType::CSV, "x.CSV", "CSV"},              // past the filters: the default type
      {"x.", 2, TQRSaveType::QRP, "x.QRP", "QRP"},             // a bare dot is not doubled
      {"dir.d/x", 2, TQRSaveType::QRP, "dir.d/x.QRP", "QRP"},  // a dotted folder is no extension
  };
  for (const Case& c : cases) {
    const TSaveTarget t = SaveTargetFor(QString::fromLatin1(c.name), c.entry, c.default_type, library);
    EXPECT_EQ(t.FileName, QString::fromLatin1(c.file)) << c.name << " entry " << c.entry;
    EXPECT_EQ(t.Extension, QString::fromLatin1(c.ext)) << c.name << " entry " << c.entry;
  }
}

TEST(PreviewSaveRule, DialogOffersDefaultTypePageFileThenFilters) {
  EXPECT_EQ(
      SaveDialogFilter(TQRSaveType::HTML, SmallLibrary()),
      QStringLiteral(".HTML|*.HTML|QuickReport file (*.QRP)|*.QRP|CSV file (*.CSV)|*.CSV|HTML file (*.HTM)|*.HTM"));
  EXPECT_EQ(SaveDialogProposedName(TQRSaveType::XLS), QStringLiteral("*.XLS"));
  EXPECT_EQ(SaveDialogProposedName(TQRSaveType::QRP), QStringLiteral("*.QRP"));
}

TEST(PreviewThumbnails, GeometryAndContentByGridWidth) {
  const TThumbPaper a4{210, 297, report::TPrinterOrientation::poPortrait};
  const TThumbPaper a4_landscape{210, 297, report::TPrinterOrientation::poLandscape};
  // Width 94: cell 90, drawing 80 wide; 80 * 297 / 210 = 113 less "P".
  TThumbGeometry g = ThumbGeometry(94, a4, 13);
  EXPECT_EQ(g.DrawWidth, 80);
  EXPECT_EQ(g.DrawHeight, 113 - 13);
  EXPECT_EQ(g.LeftMargin, 5);
  g = ThumbGeometry(94, a4_landscape, 13);
  EXPECT_EQ(g.DrawHeight, 57 - 13);
  // A column dragged narrow keeps a drawable row.
  g = ThumbGeometry(5, a4, 13);
  EXPECT_GE(g.DrawWidth, 1);
  EXPECT_GE(g.DrawHeight, 1);

  struct Case {
    int width;
    TThumbContent content;
  };
  const Case cases[] = {{1, TThumbContent::kNothing},  {5, TThumbContent::kNothing}, {6, TThumbContent::kNumber},
                        {30, TThumbContent::kNumber},  {50, TThumbContent::kNumber}, {51, TThumbContent::kPicture},
                        {200, TThumbContent::kPicture}};
  for (const Case& c : cases) EXPECT_EQ(ThumbContent(c.width), c.content) << c.width;
  EXPECT_EQ(ThumbPictureRect(QRect(0, 100, 90, 100), g), QRect(QPoint(g.LeftMargin, 105), QPoint(69, 197)));
}

TEST(PreviewAutoRepeat, HeldButtonStepsAtShorteningIntervalsAndClicksWaitForTheNextPress) {
  auto owned = std::make_unique<HandTimer>();
  HandTimer* timer = owned.get();
  std::vector<int> acted;
  TAutoRepeat* self = nullptr;
  TAutoRepeat repeat(std::move(owned), [&](int button) {
    if (self->MayAct()) acted.push_back(button);
  });
  self = &repeat;
  EXPECT_TRUE(repeat.MayAct());  // a plain click before any press acts

  repeat.MouseDown(7);
  EXPECT_TRUE(timer->Active());
  EXPECT_EQ(repeat.CurrBtn(), 7);
  for (int i = 0; i < 4; ++i) timer->Fire();
  EXPECT_EQ(timer->ticks, (std::vector<int>{500, 300, 100, 100}));
  EXPECT_EQ(acted, (std::vector<int>{7, 7, 7, 7}));

  repeat.MouseUp();
  EXPECT_FALSE(timer->Active());
  EXPECT_EQ(repeat.CurrBtn(), -1);
  EXPECT_EQ(timer->Interval(), 100);  // the release keeps it
  EXPECT_FALSE(repeat.MayAct());      // so the ending click and later keys do nothing

  repeat.MouseDown(3);
  EXPECT_TRUE(repeat.MayAct());  // until the next press
  repeat.MouseUp();
  EXPECT_TRUE(repeat.MayAct());  // a short press is one plain click
}

TEST(PreviewAutoRepeat, TickIsNotReentered) {
  auto owned = std::make_unique<HandTimer>();
  HandTimer* timer = owned.get();
  int acted = 0;
  TAutoRepeat repeat(std::move(owned), [&](int) {
    ++acted;
    timer->Fire();  // a tick arriving while one runs (events are pumped)
  });
  repeat.MouseDown(1);
  timer->Fire();
  EXPECT_EQ(acted, 1);
  EXPECT_EQ(timer->Interval(), 300);
}

}  // namespace
}  // namespace tabulon::reports
