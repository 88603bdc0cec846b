// Prepared report files: SaveFRXReport (nothing for an unprepared report,
// the dialog's name given ".fp3", seeded random pages saved and loaded back
// equal) and ShowPreviewForm (".fp3"/".FRP" in the second engine's
// preview, from the disk or the file store; ".qrp" in the report preview,
// waiting on its own window; a missing page file; an unknown extension).
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/engine_entry.h"
#include "platform/frx/frx_preview_form.h"
#include "platform/frx/frx_report.h"
#include "platform/report/qr_page.h"
#include "platform/report/qr_printer.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/file_dialog.h"
#include "reports/preview/repo_edit_preview.h"
#include "scripting/repo/prepared_reports.h"
#include "services/gui/show_hint.h"
#include "tests/support/qt/close_when_shown.h"
#include "tests/support/qt/qt_print.h"
#include "tests/support/store/mem_db_files.h"

namespace tabulon::scripting {
namespace {

using tabulon::testing::CloseWhenShown;

using report::TQRPrinter;

// A random item: a text run (random text, place, size and colour), a
// line or a shape.
report::TQRPageItem RandomItem(std::mt19937& rng) {
  // Texts likely to suffer in a round trip: a tab, an empty text, Cyrillic letters outside the
  // basic alphabet range, and digits with spaces and a comma.
  static const char* const kTexts[] = {"Итого по группе", "Страница 1 из 7", "a\tb", "", "ЁЖЯ ёжя 1 250,00"};
  // Both bounds are included, so pick(0, 4) reaches all five texts and pick(0, 2) all three kinds
  // of item.
  const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Width and height start at 1, so no item has an empty rectangle.
  const QRectF rect(pick(0, 700), pick(0, 1000), pick(1, 300), pick(1, 80));
  switch (pick(0, 2)) {
    case 0: {
      report::TQRTextRun run;
      run.Rect = rect;
      // The number added at the end keeps the text from being empty even when the empty sample is
      // drawn: "" and 42 give "42".
      run.Text = QString::fromUtf8(kTexts[pick(0, 4)]) + QString::number(pick(0, 99999));
      run.Font = QFont(QStringLiteral("DejaVu Sans"), pick(6, 24));
      run.FontColor = static_cast<report::TColor>(pick(0, 0xFFFFFF));
      run.Transparent = pick(0, 1) == 1;
      return run;
    }
    case 1: return report::TQRLineItem{rect.topLeft(), rect.bottomRight(), report::TQRPen{}};
    default:
      return report::TQRShapeItem{static_cast<report::TQRShapeKind>(pick(0, 2)), rect, report::TQRPen{},
                                  report::TQRBrush{}, 0};
  }
}

// Fills `pages` as a finished run of `count` pages of seeded random items.
void FillRandomPages(TQRPrinter& pages, uint32_t seed, int count) {
  // The engine's sequence is fixed by the standard but the distributions are not, so a seed gives
  // the same pages again only with the same standard library. The tests compare pages built in the
  // same run and do not store expected bytes.
  std::mt19937 rng(seed);
  pages.SetTitle(QStringLiteral("Неделя %1").arg(seed));
  pages.BeginDoc();
  for (int p = 0; p < count; ++p) {
    report::TQRPage page(QSizeF(794, 1123));
    // Zero is allowed, so blank pages are saved and loaded as well.
    const int items = std::uniform_int_distribution<int>(0, 30)(rng);
    for (int i = 0; i < items; ++i) page.Add(RandomItem(rng));
    pages.AddPage(page);
  }
  pages.EndDoc();
}

void ExpectSamePages(const TQRPrinter& got, const TQRPrinter& want) {
  EXPECT_EQ(got.Title(), want.Title());
  // A fatal check ends only this helper, not the calling test. It keeps the loop from asking for
  // pages that the loaded report does not have.
  ASSERT_EQ(got.PageCount(), want.PageCount());
  for (int n = 1; n <= want.PageCount(); ++n) {
    // The packed bytes cover the whole page, such as places and colours; the comparison of texts
    // after it gives a readable message when words differ.
    EXPECT_EQ(got.PackedPage(n), want.PackedPage(n)) << "page " << n;
    EXPECT_EQ(got.Page(n).Text(), want.Page(n).Text()) << "page " << n;
  }
}

// Stands in for the user. File dialogs are answered from answer_ and logged in requests_, and
// hints are collected in hints_, so no test stops at a window waiting for a click. Both hooks
// capture this fixture, so TearDown has to put the previous ones back before it is destroyed.
class PreparedReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    previous_responder_ = vcl::SetFileDialogResponder([this](const vcl::FileDialogRequest& request) {
      requests_.push_back(request);
      return answer_;
    });
    previous_sink_ = services::SetHintSink([this](const services::HintRequest& request) {
      hints_.push_back(request.message);
      return true;
    });
    // Three pages from seed 33. Tests further down rely on the count of three to tell these pages
    // from others.
    FillRandomPages(*prepared_.PreparedPages(), 33, 3);
    // The second engine's front end makes datasets of its own.
    db::RegisterEngineEntry(&DllGetClassObject);
  }
  void TearDown() override {
    (void)vcl::SetFileDialogResponder(std::move(previous_responder_));
    (void)services::SetHintSink(std::move(previous_sink_));
  }

  [[nodiscard]] QString Path(const QString& name) const { return dir_.filePath(name); }

  // Shows `file_name` in the second engine's preview and returns the pages
  // the preview showed (none when no preview came up).
  std::optional<std::vector<QString>> ShownFastReportPages(const QString& file_name) {
    std::vector<QString> texts;
    // Has to be set up before the call below, which does not return until the preview is closed.
    // The callback copies the texts while the form and its report still exist.
    CloseWhenShown<frx::TfrxPreviewForm> closer([&](frx::TfrxPreviewForm& form) {
      TQRPrinter& pages = *form.Report().PreparedPages();
      for (int n = 1; n <= pages.PageCount(); ++n) texts.push_back(pages.Page(n).Text());
    });
    ShowPreviewForm(file_name);
    // An empty optional means that no preview appeared, which differs from a preview that appeared
    // with no pages.
    if (!closer.closed) return std::nullopt;
    return texts;
  }

  [[nodiscard]] std::vector<QString> PreparedTexts() {
    std::vector<QString> texts;
    TQRPrinter& pages = *prepared_.PreparedPages();
    for (int n = 1; n <= pages.PageCount(); ++n) texts.push_back(pages.Page(n).Text());
    return texts;
  }

  QTemporaryDir dir_;
  frx::TfrxReport prepared_{nullptr};
  // While this is empty, a file dialog is answered as if it had been cancelled.
  std::optional<vcl::FileDialogAnswer> answer_;
  std::vector<vcl::FileDialogRequest> requests_;
  std::vector<QString> hints_;

 private:
  vcl::FileDialogResponder previous_responder_;
  services::HintSink previous_sink_;
};

TEST_F(PreparedReportsTest, UnpreparedReportWritesNothing) {
  frx::TfrxReport never_run(nullptr);
  // A usable answer is prepared on purpose: if the dialog were opened after all, a file would be
  // written and the check of the folder would catch it.
  answer_ = vcl::FileDialogAnswer(Path(QStringLiteral("week.fp3")));
  EXPECT_EQ(SaveFRXReport(never_run, Path(QStringLiteral("named.fp3"))), QString());
  EXPECT_EQ(SaveFRXReport(never_run), QString());
  EXPECT_TRUE(requests_.empty()) << "no dialog for a report without pages";
  EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(PreparedReportsTest, DialogNameGetsThePreparedExtension) {
  answer_ = vcl::FileDialogAnswer(Path(QStringLiteral("week.txt")));
  // The extension typed in the dialog is replaced, not added to: "week.txt" becomes "week.fp3" and
  // not "week.txt.fp3".
  EXPECT_EQ(SaveFRXReport(prepared_), Path(QStringLiteral("week.fp3")));
  ASSERT_EQ(requests_.size(), 1U);
  EXPECT_TRUE(requests_[0].save);
  EXPECT_EQ(requests_[0].filters, vcl::QtFileFilters(QStringLiteral("Prepared reports (*.fp3)|*.fp3")));
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("week.txt"))));

  frx::TfrxReport loaded(nullptr);
  loaded.LoadPreparedPages(Path(QStringLiteral("week.fp3")));
  ExpectSamePages(*loaded.PreparedPages(), *prepared_.PreparedPages());

  // Cancelled: nothing is written.
  answer_.reset();
  EXPECT_EQ(SaveFRXReport(prepared_), QString());
  // Only the file from the first save is there, so the cancelled one left no empty or partial
  // file.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("week.fp3")});
}

TEST_F(PreparedReportsTest, RandomPagesSaveAndLoadBackEqual) {
  for (uint32_t seed : {1U, 7U, 2024U, 90001U}) {
    SCOPED_TRACE(seed);
    frx::TfrxReport source(nullptr);
    // The page count follows from the seed: 1 gives 2 pages, 7 gives 3, 2024 gives 5 and 90001
    // gives 2.
    FillRandomPages(*source.PreparedPages(), seed, 1 + static_cast<int>(seed % 5));
    const QString file = Path(QStringLiteral("r%1.fp3").arg(seed));
    ASSERT_EQ(SaveFRXReport(source, file), file);
    frx::TfrxReport from_file(nullptr);
    from_file.LoadPreparedPages(file);
    ExpectSamePages(*from_file.PreparedPages(), *source.PreparedPages());

    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    source.SavePreparedPages(stream);
    // Writing leaves the position at the end of the buffer, where a load would find nothing to
    // read.
    stream.seek(0);
    frx::TfrxReport from_stream(nullptr);
    from_stream.LoadPreparedPages(stream);
    ExpectSamePages(*from_stream.PreparedPages(), *source.PreparedPages());
  }
}

TEST_F(PreparedReportsTest, DamagedPreparedFileRaisesAndKeepsThePages) {
  const QString file = Path(QStringLiteral("cut.fp3"));
  ASSERT_EQ(SaveFRXReport(prepared_, file), file);
  QFile bytes(file);
  ASSERT_TRUE(bytes.open(QIODevice::ReadWrite));
  // Half of the file is left, so it begins like a proper one and breaks off partway.
  ASSERT_TRUE(bytes.resize(bytes.size() / 2));
  bytes.close();
  frx::TfrxReport target(nullptr);
  // Two pages from another seed, so they cannot be confused with the three in the file.
  FillRandomPages(*target.PreparedPages(), 5, 2);
  // Taken before the failing load, to compare the content and not just the number of pages.
  const QByteArray before = target.PreparedPages()->PackedPage(2);
  EXPECT_THROW(target.LoadPreparedPages(file), vcl::Exception);
  // A failed load must leave the report as it was, so the old pages may not be cleared until the
  // new ones have been read in full.
  ASSERT_EQ(target.PreparedPages()->PageCount(), 2);
  EXPECT_EQ(target.PreparedPages()->PackedPage(2), before);
  // The preview passes the error on.
  EXPECT_THROW(ShowPreviewForm(file), vcl::Exception);
}

TEST_F(PreparedReportsTest, FastReportFilesOpenTheEnginePreview) {
  // The same pages are saved under both names, so the extension alone decides which preview opens.
  for (const char* name : {"week.fp3", "week.FRP"}) {
    SCOPED_TRACE(name);
    const QString file = Path(QString::fromLatin1(name));
    // A name passed by the caller is used as it stands. "week.FRP" is not changed to ".fp3",
    // unlike a name that comes from the dialog.
    ASSERT_EQ(SaveFRXReport(prepared_, file), file);
    const auto shown = ShownFastReportPages(file);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(*shown, PreparedTexts());
  }
}

TEST_F(PreparedReportsTest, RelativeNameIsReadFromTheStore) {
  const QString file = Path(QStringLiteral("week.fp3"));
  ASSERT_EQ(SaveFRXReport(prepared_, file), file);
  QFile saved(file);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // The store is not passed to the call below, so it has to stay in scope until the preview has
  // been shown.
  testing::TMemDBFiles store;
  // The name used here exists only in the store; the copy on disk lies in the temporary folder
  // under another path.
  store.Put(QStringLiteral("Reports/week.fp3"), saved.readAll());
  const auto shown = ShownFastReportPages(QStringLiteral("Reports/week.fp3"));
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(*shown, PreparedTexts());
}

TEST_F(PreparedReportsTest, PageFileOpensItsOwnReportPreview) {
  const QString file = Path(QStringLiteral("week.qrp"));
  prepared_.SavePreparedPages(file);
  // Another preview is current and stays open: the call waits on its own.
  TQRPrinter other_pages;
  FillRandomPages(other_pages, 8, 1);
  // Created without an owner, so the test deletes it at the end. It shows other_pages, which is
  // declared first and thus outlives it.
  auto* other = new reports::TRepoEditPreview(nullptr, &other_pages);
  other->show();
  ASSERT_EQ(reports::TRepoEditPreview::CurrentPreview(), other);

  int shown_pages = 0;
  // The second function picks the window to act on. Both previews have the same type, so without
  // it the closer could close the other one and the call would go on waiting.
  CloseWhenShown<reports::TRepoEditPreview> closer(
      [&](reports::TRepoEditPreview& preview) { shown_pages = preview.Printer()->PageCount(); },
      [&](reports::TRepoEditPreview& preview) { return &preview != other; });
  ShowPreviewForm(file);
  EXPECT_TRUE(closer.closed);
  // Three pages are those of the file; the other preview holds one, so a mix-up would show here.
  EXPECT_EQ(shown_pages, 3);
  EXPECT_TRUE(other->isVisible());
  delete other;
}

// The report previews that exist, once closed windows have gone.
int PreviewCount() {
  // Closed windows may be waiting for a deferred delete, which normally happens in the event loop.
  // None runs here, so those events are sent by hand; otherwise a window already given up would
  // still be counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  int count = 0;
  // This list holds hidden windows too, so a preview that was created but not shown is also found.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (dynamic_cast<reports::TRepoEditPreview*>(widget) != nullptr) ++count;
  }
  return count;
}

TEST_F(PreparedReportsTest, MissingPageFileIsReportedAndFreed) {
  // The comparison is with the count before the call, so previews left from elsewhere do not
  // disturb it.
  const int before = PreviewCount();
  ShowPreviewForm(Path(QStringLiteral("gone.qrp")));
  // A missing page file leads to a hint and not to an exception, so the call returns normally.
  EXPECT_EQ(hints_, std::vector<QString>{QStringLiteral("Файл не найден!")});
  EXPECT_EQ(PreviewCount(), before) << "the preview was left behind";
}

TEST_F(PreparedReportsTest, OtherExtensionsAreRefused) {
  // Only the last extension counts: "week.fp3.bak" is refused although ".fp3" occurs in it, and a
  // name without an extension is refused too.
  for (const char* name : {"week.pdf", "week", "week.fp3.bak"}) {
    SCOPED_TRACE(name);
    try {
      ShowPreviewForm(Path(QString::fromLatin1(name)));
      // Unlike FAIL this does not leave the test, so the remaining names are still tried.
      ADD_FAILURE() << "no exception";
    } catch (const vcl::Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Неизвестный тип отчета"));
    }
  }
}

TEST_F(PreparedReportsTest, EmptyNameAsksWithTheOpenDialog) {
  ShowPreviewForm(QString());  // cancelled: nothing happens
  ASSERT_EQ(requests_.size(), 1U);
  // The same responder serves both kinds of dialog, and this flag tells opening from saving.
  EXPECT_FALSE(requests_[0].save);
  EXPECT_EQ(requests_[0].filters, vcl::QtFileFilters(QString::fromUtf8(kPreparedReportOpenFilter)));

  const QString file = Path(QStringLiteral("chosen.fp3"));
  prepared_.SavePreparedPages(file);
  answer_ = vcl::FileDialogAnswer(file);
  // The name is empty again, so the file to show can come only from the dialog's answer, and from
  // there it takes the same way as a name passed in.
  const auto shown = ShownFastReportPages(QString());
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->size(), 3U);
}

}  // namespace
}  // namespace tabulon::scripting
