// The finder and its find dialog over a TzkDBGrid on a small in-memory
// table: the checks before the dialog opens, the grid's options while it is
// open, the dialog's controls and keys, where a search starts and what it
// tests, the questions at the ends of the table, "Ничего не нашел", stopping
// with Esc, errors inside a search and a finder that goes while it searches.
#include "viewer/grid/zk_finder.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "tabulon/engine/type_words.h"
#include "platform/db/field.h"
#include "services/gui/confirm_form.h"
#include "services/gui/form_saver.h"
#include "services/gui/message_form.h"
#include "services/gui/modal_responder.h"
#include "services/gui/show_hint.h"
#include "tests/support/db/memory_data_set.h"
#include "tests/support/grid/grid_rig.h"
#include "viewer/grid/table_search.h"
#include "viewer/grid/zk_db_grid.h"
#include "viewer/grid/zk_find_dialog_form.h"

#include <gtest/gtest.h>

namespace tabulon::viewer {
namespace {

namespace e = tabulon::engine;
using Rig = testing::GridRig<TzkDBGrid>;
using Rows = std::vector<std::vector<const char*>>;

const QString kEndQuestion = QStringLiteral("Поиск достиг конца таблицы?\r продолжить с начала?");
const QString kStartQuestion = QStringLiteral("Поиск достиг начала таблицы?\r продолжить с конца?");
// Boxes records a message box as its caption, a bar and its text, so the exclamation mark here is
// the caption. The two questions above are recorded without a caption.
const QString kNothingFound = QStringLiteral("!|Ничего не нашел");

// A closed table of three wide-string columns A, B and C.
std::unique_ptr<db::testing::TMemoryDataSet> Table(const Rows& rows) {
  // The dataset is filled but not opened here.
  auto ds = std::make_unique<db::testing::TMemoryDataSet>(std::vector<DSFLDDesc>{
      db::testing::FieldDesc("A", e::kFldWideString, 40), db::testing::FieldDesc("B", e::kFldWideString, 40),
      db::testing::FieldDesc("C", e::kFldWideString, 40)});
  for (const auto& values : rows) {
    // AddRow gives the row to fill. PutWide counts fields from 1, so index k of the literal goes
    // to field k + 1.
    const int row = ds->AddRow();
    for (size_t k = 0; k < values.size(); ++k) ds->PutWide(row, static_cast<int>(k) + 1, QString::fromUtf8(values[k]));
  }
  return ds;
}

// Objects released with deleteLater go away only when their DeferredDelete event is delivered.
// This delivers those events at once, without an event loop, so a QPointer can be checked right
// after it.
void FreeDeferred() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Answers the modal boxes: confirmation boxes from `answers` (true: "Да";
// none left: "Нет"), message boxes with their button; `seen` lists each
// box's text, message boxes as "caption|text".
struct Boxes {
  // The answers and the list are declared before the responder, whose lambda uses them through
  // this. They therefore exist before it is installed and outlive it.
  std::deque<bool> answers;
  QStringList seen;
  services::ScopedModalResponder responder{[this](QDialog& d) {
    if (auto* confirm = qobject_cast<services::TConfirmForm1*>(&d)) {
      seen << confirm->LabelText()->text();
      // An empty queue means no, so a test that sets no answers stops at the first question about
      // wrapping.
      const bool yes = !answers.empty() && answers.front();
      if (!answers.empty()) answers.pop_front();
      (yes ? confirm->BtnOk() : confirm->BtnNo())->click();
    } else if (auto* message = qobject_cast<services::TMessageForm*>(&d)) {
      seen << d.windowTitle() + QStringLiteral("|") + message->Labmess()->text();
      message->BtnOk()->click();
    }
  }};
};

// Collects the alerts instead of showing them.
struct Alerts {
  QList<services::HintRequest> requests;
  // Installing the sink returns the one before it, which the destructor puts back. The list is
  // declared first because the sink appends to it.
  services::HintSink previous = services::SetHintSink([this](const services::HintRequest& r) {
    requests.append(r);
    return true;
  });
  ~Alerts() { services::SetHintSink(previous); }
};

// The defaults search every column downwards. Tests name only the option they change.
struct SearchOptions {
  bool one_column = false;
  bool up = false;
};

// Holds the grid over the given rows and drives the grid's own finder through its dialog. A test
// places the cursor with StandOn, runs Search and compares At with the expected cell.
struct FinderRig {
  explicit FinderRig(const Rows& rows) : rig(Table(rows)) {}

  TzkFinder& Finder() { return *rig.grid.Finder(); }
  // Executes the finder and dereferences the dialog, so it needs an open table behind the grid:
  // when Execute refuses, Dialog() is null.
  TzkFindDialogForm& Open() {
    Finder().Execute();
    return *Finder().Dialog();
  }
  // Stands on record `rec_no` (1-based) and the data column `column`.
  void StandOn(int rec_no, int column) {
    rig.dataset->SetRecNo(rec_no);
    rig.grid.SetSelectedIndex(column);
  }
  // Opens the dialog and runs one search for `text`.
  void Search(const QString& text, SearchOptions options = {}) {
    // Execute is called for each search, also while the dialog is still open from the one before,
    // so a test may call Search repeatedly.
    TzkFindDialogForm& dialog = Open();
    dialog.EditText()->setText(text);
    dialog.CheckOneColumn()->setChecked(options.one_column);
    // Item 0 is up and item 1 is down.
    dialog.DirectionItem(options.up ? 0 : 1)->setChecked(true);
    // The click handler runs the whole search before it returns, including the modal questions, so
    // callers can check the position and the boxes straight away.
    dialog.BitBtnFindClick();
  }
  // Where the grid stands: {record number, data column}.
  std::pair<int, int> At() const { return {rig.dataset->RecNo(), rig.grid.SelectedIndex()}; }

  Rig rig;
};

TEST(ZkFinder, ExecuteAlertsForWhatIsMissingAndOpensNoDialog) {
  struct Case {
    const char* missing;
    std::function<void(FinderRig&)> setup;
    QString message;
  };
  // Each case breaks the next link of the chain from finder to grid, data source, dataset and open
  // dataset, and each link has its own message.
  const Case cases[] = {
      {"grid", [](FinderRig& r) { r.Finder().SetThisGrid(nullptr); }, QStringLiteral("Не определена сетка.")},
      {"data source", [](FinderRig& r) { r.rig.grid.SetDataSource(nullptr); },
       QStringLiteral("Не определен объект, к которому обращается сетка.")},
      {"dataset", [](FinderRig& r) { r.rig.source.SetDataSet(nullptr); },
       QStringLiteral("Не определена таблица, к которой обращается сетка.")},
      {"open dataset", [](FinderRig& r) { r.rig.dataset->Close(); }, QStringLiteral("Таблица не открыта.")},
  };
  for (const Case& c : cases) {
    // A new rig for each case, because the setup breaks the one it is given.
    FinderRig r({{"a", "b", "c"}});
    c.setup(r);
    Alerts alerts;
    r.Finder().Execute();
    // Exactly one alert is allowed: the first missing link is reported and the later checks do not
    // run.
    ASSERT_EQ(alerts.requests.size(), 1) << c.missing;
    EXPECT_EQ(alerts.requests[0].message, c.message) << c.missing;
    EXPECT_EQ(alerts.requests[0].header, QStringLiteral(" ")) << c.missing;
    EXPECT_EQ(alerts.requests[0].seconds, -1) << c.missing;
    EXPECT_EQ(alerts.requests[0].kind, services::TMsgDlgType::mtError) << c.missing;
    EXPECT_EQ(r.Finder().Dialog(), nullptr) << c.missing;
  }
}

TEST(ZkFinder, TheDialogShowsTheSelectionAndClosingPutsTheOptionsBack) {
  // Executing again while the dialog is open remembers the options with the
  // selection already shown, so it stays shown after the dialog closes.
  struct Case {
    int executes;
    bool shown_after_close;
  };
  for (const Case c : {Case{1, false}, Case{2, true}}) {
    FinderRig r({{"a", "b", "c"}});
    // The option is switched off first, so that finding it on below is the finder's doing.
    r.rig.grid.SetOptions(r.rig.grid.Options() & ~vcl::dgAlwaysShowSelection);
    for (int k = 0; k < c.executes; ++k) r.Open();
    EXPECT_NE(r.rig.grid.Options() & vcl::dgAlwaysShowSelection, 0u);
    // The dialog frees itself, so it is watched through a QPointer, which turns null when the
    // object is destroyed.
    QPointer<TzkFindDialogForm> dialog = r.Finder().Dialog();
    ASSERT_TRUE(dialog->isVisible());
    QTest::keyClick(dialog->EditText(), Qt::Key_Escape);
    FreeDeferred();
    EXPECT_TRUE(dialog.isNull()) << "freed when closed";
    EXPECT_EQ(r.Finder().Dialog(), nullptr);
    // After one Execute the remembered state is "off" and closing brings it back. The second
    // Execute remembers "on", so closing leaves the selection shown.
    EXPECT_EQ((r.rig.grid.Options() & vcl::dgAlwaysShowSelection) != 0, c.shown_after_close) << c.executes;
  }
}

TEST(ZkFindDialogForm, ControlsPlacesAndTexts) {
  FinderRig r({{"a", "b", "c"}});
  TzkFindDialogForm& d = r.Open();
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Поиск в таблице"));
  EXPECT_EQ(d.size(), QSize(531, 111));
  EXPECT_EQ(d.FormStyle(), vcl::TFormStyle::fsStayOnTop);
  EXPECT_EQ(d.BorderStyle(), vcl::TFormBorderStyle::bsDialog);
  struct Case {
    QWidget* widget;
    const char* name;
    QRect place;  // an empty size: only the position is fixed
    QString text;
  };
  const Case cases[] = {
      {d.LabTextCap(), "LabTextCap", QRect(14, 21, 0, 0), QStringLiteral("Текст:")},
      {d.EditText(), "EditText", QRect(89, 17, 305, 21), QString()},
      {d.BitBtnFind(), "BitBtnFind", QRect(409, 22, 100, 33), QStringLiteral("Поиск (F3)")},
      {d.BitBtnClose(), "BitBtnClose", QRect(409, 61, 100, 25), QStringLiteral("Отменить")},
      {d.CheckOneColumn(), "CheckOneColumn", QRect(89, 44, 0, 0), QStringLiteral("Только по данной колонке")},
      {d.CheckWholeWordsOnly(), "CheckWholeWordsOnly", QRect(89, 60, 0, 0), QStringLiteral("Только слово целиком")},
      {d.CheckMatchCase(), "CheckMatchCase", QRect(89, 76, 0, 0), QStringLiteral("С учетом регистра")},
      {d.EditDirection(), "EditDirection", QRect(256, 44, 137, 49), QStringLiteral("Направление")},
      {d.DirectionItem(0), "", QRect(), QStringLiteral("Вверх")},
      {d.DirectionItem(1), "", QRect(), QStringLiteral("Вниз")},
      {d.LabRecno(), "LabRecno", QRect(14, 46, 0, 0), QString()},
      {d.LabCnt(), "LabCnt", QRect(14, 62, 0, 0), QString()},
      {d.LabTM(), "LabTM", QRect(14, 78, 0, 0), QString()},
  };
  // The two radio buttons have an empty name in the table, which skips their name and position.
  // Their text is still compared.
  for (const Case& c : cases) {
    if (*c.name != '\0') {
      EXPECT_EQ(c.widget->objectName(), QString::fromLatin1(c.name));
      EXPECT_EQ(c.widget->pos(), c.place.topLeft()) << c.name;
    }
    // QSize::isEmpty is true when a side is 0, so labels and check boxes, whose size follows their
    // text and font, are checked by position alone.
    if (!c.place.size().isEmpty()) {
      EXPECT_EQ(c.widget->size(), c.place.size()) << c.name;
    }
    // The text is kept in a different property for each kind of widget. QAbstractButton covers
    // push buttons, check boxes and radio buttons alike.
    QString text;
    if (auto* label = qobject_cast<QLabel*>(c.widget)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(c.widget)) text = button->text();
    if (auto* group = qobject_cast<QGroupBox*>(c.widget)) text = group->title();
    if (auto* edit = qobject_cast<QLineEdit*>(c.widget)) text = edit->text();
    EXPECT_EQ(text, c.text) << c.name;
  }
  EXPECT_FALSE(d.BitBtnFind()->isEnabled());
  EXPECT_TRUE(d.DirectionItem(1)->isChecked());
  EXPECT_EQ(d.LabRecno()->toolTip(), QStringLiteral("Номер записи"));
  EXPECT_EQ(d.LabCnt()->toolTip(), QStringLiteral("Пройдено записей"));
  EXPECT_EQ(d.LabTM()->toolTip(), QStringLiteral("Потраченное время"));
  EXPECT_TRUE(d.zkFormSaver1()->RestorePosOnly);
}

TEST(ZkFindDialogForm, OnlyATextBesidesBlanksEnablesTheSearch) {
  struct Case {
    const char* text;
    bool enabled;
  };
  FinderRig r({{"a", "b", "c"}});
  TzkFindDialogForm& d = r.Open();
  // The same dialog takes all four texts, so the button must also go back to disabled: " x "
  // enables it and the tab after it disables it again.
  for (const Case c : {Case{"", false}, Case{"   ", false}, Case{" x ", true}, Case{"\t", false}}) {
    d.EditText()->setText(QString::fromUtf8(c.text));
    EXPECT_EQ(d.BitBtnFind()->isEnabled(), c.enabled) << '"' << c.text << '"';
  }
  // Enter with a text of blanks starts nothing.
  d.EditText()->setText(QStringLiteral("   "));
  Boxes boxes;
  // The Enter key must respect the same condition as the button. Neither a box nor a moved cursor
  // may follow.
  QTest::keyClick(d.EditText(), Qt::Key_Return);
  EXPECT_TRUE(boxes.seen.isEmpty());
  EXPECT_EQ(r.At(), std::make_pair(1, 0));
}

TEST(ZkFindDialogForm, BlanksAroundTheTextAreSearchedFor) {
  // Only "a x" in record 4 contains a blank followed by x. If the text were trimmed to "x", the
  // search would stop at column 1 of record 1.
  FinderRig r({{"a", "x", "c"}, {"d", "e", "f"}, {"g", "h", "ax"}, {"i", "a x", "j"}});
  Boxes boxes;
  r.Search(QStringLiteral(" x"));
  EXPECT_EQ(r.At(), std::make_pair(4, 1));
  EXPECT_TRUE(boxes.seen.isEmpty());
}

TEST(ZkFindDialogForm, EnterAndReleasingF3StartTheSearch) {
  struct Case {
    const char* how;
    std::function<void(TzkFindDialogForm&)> press;
  };
  // Keypad Enter is sent to a check box to show that the key works away from the edit as well.
  // keyClick sends a press and a release, so it also covers F3, which acts on release.
  const Case cases[] = {
      {"Enter", [](TzkFindDialogForm& d) { QTest::keyClick(d.EditText(), Qt::Key_Return); }},
      {"keypad Enter", [](TzkFindDialogForm& d) { QTest::keyClick(d.CheckMatchCase(), Qt::Key_Enter); }},
      {"F3", [](TzkFindDialogForm& d) { QTest::keyClick(d.EditText(), Qt::Key_F3); }},
  };
  for (const Case& c : cases) {
    FinderRig r({{"a", "b", "c"}, {"d", "найти", "f"}});
    TzkFindDialogForm& d = r.Open();
    d.EditText()->setText(QStringLiteral("найти"));
    c.press(d);
    EXPECT_EQ(r.At(), std::make_pair(2, 1)) << c.how;
    EXPECT_TRUE(d.isVisible()) << c.how;
    EXPECT_FALSE(d.FInExecProc) << c.how;
  }
}

TEST(ZkFindDialogForm, TheSearchStartsAfterTheCurrentColumnAndGoesOnFromTheFind) {
  FinderRig r({{"x", "y", "x"}, {"y", "x", "y"}, {"x", "y", "y"}});
  r.StandOn(1, 0);
  // From column 0 of record 1 the next x is in column 2. Nothing is left in that record after it,
  // so record 2 gives column 1, and from there record 3 gives column 0.
  const std::pair<int, int> expected[] = {{1, 2}, {2, 1}, {3, 0}};
  Boxes boxes;
  for (const auto& at : expected) {
    // The cursor is not moved between the rounds: each search begins where the last one ended.
    r.Search(QStringLiteral("x"));
    EXPECT_EQ(r.At(), at);
  }
  EXPECT_TRUE(boxes.seen.isEmpty());
  // Upwards the fields of a record are still tested left to right.
  r.StandOn(3, 2);
  // Record 3 has no column after 2, so the search goes up to record 2, which is y, x, y. Column 0
  // is found; testing from right to left would stop at column 2.
  r.Search(QStringLiteral("y"), {.up = true});
  EXPECT_EQ(r.At(), std::make_pair(2, 0));
}

TEST(ZkFindDialogForm, OneColumnSkipsTheCurrentRecordAndTestsOnlyTheSelectedField) {
  FinderRig r({{"x", "x", "x"}, {"y", "y", "y"}, {"y", "x", "y"}, {"x", "y", "y"}});
  r.StandOn(1, 1);
  Boxes boxes;
  // In column B record 1 is passed over, record 2 holds y and record 3 holds x, which gives record
  // 3, column 1.
  r.Search(QStringLiteral("x"), {.one_column = true});
  EXPECT_EQ(r.At(), std::make_pair(3, 1)) << "record 1 matches but is not tested; record 4 has x only in A";
  // From record 3 only record 4 remains, and its column B holds y. The end is reached, and the
  // empty answer queue says no.
  r.Search(QStringLiteral("x"), {.one_column = true});
  EXPECT_EQ(r.At(), std::make_pair(4, 1)) << "answered no at the end: left on the last record";
  EXPECT_EQ(boxes.seen, QStringList{kEndQuestion});
}

TEST(ZkFindDialogForm, AtTheEndsTheSearchAsksToWrapAndNoStopsItWithoutAMessage) {
  // The text is in the first or the last record, so that from the middle it lies behind the search
  // and can be reached only by wrapping.
  const Rows x_first = {{"a", "b", "x"}, {"b", "b", "b"}, {"b", "b", "b"}};
  const Rows x_last = {{"b", "b", "b"}, {"b", "b", "b"}, {"a", "b", "x"}};
  struct Case {
    const char* what;
    const Rows& rows;
    bool up;
    bool answer;
    QString question;
    std::pair<int, int> at;
  };
  const Case cases[] = {
      {"down, yes: found in the first record", x_first, false, true, kEndQuestion, {1, 2}},
      {"down, no: left on the last record", x_first, false, false, kEndQuestion, {3, 2}},
      {"up, yes: found in the last record", x_last, true, true, kStartQuestion, {3, 2}},
      {"up, no: left on the first record", x_last, true, false, kStartQuestion, {1, 2}},
  };
  for (const Case& c : cases) {
    FinderRig r(c.rows);
    // Column 2 is the last one, so nothing remains to be tested in record 2. Going down, record 3
    // fails and the question comes; after yes, record 1 matches in column 2.
    r.StandOn(2, 2);
    Boxes boxes;
    boxes.answers = {c.answer};
    r.Search(QStringLiteral("x"), {.up = c.up});
    // The whole list is compared, so a "nothing found" message after a refusal would fail the
    // test.
    EXPECT_EQ(boxes.seen, QStringList{c.question}) << c.what << ": one question, no message";
    EXPECT_EQ(r.At(), c.at) << c.what;
    // Both answers must leave the same state behind: the running flag cleared, the button usable
    // and the dataset's controls enabled again.
    EXPECT_FALSE(r.Finder().Dialog()->FInExecProc) << c.what;
    EXPECT_TRUE(r.Finder().Dialog()->BitBtnFind()->isEnabled()) << c.what;
    EXPECT_FALSE(r.rig.dataset->ControlsDisabled()) << c.what;
  }
}

TEST(ZkFindDialogForm, AnAbsentTextEndsBackAtTheStartWithNothingFound) {
  struct Case {
    const char* what;
    bool up;
    bool one_column;
    int start_rec;
    QStringList seen;
  };
  const Case cases[] = {
      {"down from the middle", false, false, 2, {kEndQuestion, kNothingFound}},
      {"down from the first record", false, false, 1, {kEndQuestion, kNothingFound}},
      {"down from the last record", false, false, 3, {kEndQuestion, kNothingFound}},
      {"up from the middle", true, false, 2, {kStartQuestion, kNothingFound}},
      {"one column", false, true, 2, {kEndQuestion, kNothingFound}},
  };
  for (const Case& c : cases) {
    FinderRig r({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
    r.StandOn(c.start_rec, 1);
    Boxes boxes;
    // More answers than the one question expected. If the search asked a second time it would get
    // a yes and leave another entry in the list, instead of being stopped by an empty queue.
    boxes.answers = {true, true, true};
    r.Search(QStringLiteral("нет такого"), {.one_column = c.one_column, .up = c.up});
    EXPECT_EQ(boxes.seen, c.seen) << c.what;
    // After a full round the cursor returns to the record and the column it started from.
    EXPECT_EQ(r.At(), std::make_pair(c.start_rec, 1)) << c.what;
    EXPECT_NE(r.rig.grid.Options() & vcl::dgAlwaysShowSelection, 0u) << c.what;
    EXPECT_FALSE(r.rig.dataset->ControlsDisabled()) << c.what;
  }
}

TEST(ZkFindDialogForm, TheTextFoundOnlyInTheStartRecordBeforeTheStartColumnIsFoundLast) {
  FinderRig r({{"x", "b", "c"}, {"d", "e", "f"}});
  // Column 0 lies before the start column, so the first pass tests record 1 from column 2 on, then
  // record 2. After the wrap record 1 is tested again, and its x is found in column 0. Ending the
  // round on reaching the start record would miss it.
  r.StandOn(1, 1);
  Boxes boxes;
  boxes.answers = {true};
  r.Search(QStringLiteral("x"));
  EXPECT_EQ(boxes.seen, QStringList{kEndQuestion});
  EXPECT_EQ(r.At(), std::make_pair(1, 0));
}

TEST(ZkFindDialogForm, ProgressShowsHalfASecondAfterTheStartAndIsClearedAtTheEnd) {
  FinderRig r({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}, {"j", "k", "l"}});
  TzkFindDialogForm& d = r.Open();
  r.rig.grid.hide();  // its painting would read the field too
  QStringList during;
  // The handler runs as the search reads column B, which gives the test a view of the labels in
  // the middle of a search. It has to supply the text itself.
  r.rig.dataset->FieldByName(QStringLiteral("B")).OnGetText = [&](db::TField& f, QString& text, bool) {
    text = f.AsString();
    const int rec_no = f.DataSet()->RecNo();
    // The size of the list works as a guard: record 2 is sampled once, when the list is empty, and
    // record 3 once, when it holds three texts.
    if (rec_no == 2 && during.isEmpty()) {
      during << d.LabRecno()->text() << d.LabCnt()->text() << d.LabTM()->text();
      // Sleeping past the interval makes the next progress update due, so the labels are filled by
      // the time record 3 is read.
      std::this_thread::sleep_for(TTableSearch::kProgressInterval + std::chrono::milliseconds(50));
    } else if (rec_no == 3 && during.size() == 3) {
      during << d.LabRecno()->text() << d.LabCnt()->text() << d.LabTM()->text();
    }
  };
  Boxes boxes;  // "no" at the end
  d.EditText()->setText(QStringLiteral("нет такого"));
  d.BitBtnFindClick();
  // The search began at record 1, so at record 3 the count is 3: the starting record is included.
  // The time still shows zero because the wait is well under a second.
  const QStringList expected = {"", "", "", "№ 3", "+ 3", "00:00"};
  EXPECT_EQ(during, expected) << "nothing before half a second, then the record, the count and the time";
  for (QLabel* label : {d.LabRecno(), d.LabCnt(), d.LabTM()}) EXPECT_TRUE(label->text().isEmpty());
}

TEST(ZkFindDialogForm, EscDuringTheSearchStopsItAndTheDialogStaysOpen) {
  // Esc pressed inside the search's own call (as a field is read) and Esc
  // posted while a field takes long: the search lets it in by time.
  struct Case {
    const char* how;
    bool posted;
  };
  for (const Case c : {Case{"sent", false}, Case{"posted", true}}) {
    FinderRig r({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}, {"j", "k", "l"}, {"m", "n", "o"}});
    TzkFindDialogForm& d = r.Open();
    QPointer<TzkFindDialogForm> dialog(&d);
    bool pressed = false;
    // The handler acts once, at record 3 of 5. Records remain after it, so the end of the table
    // cannot be what stops the search.
    r.rig.dataset->FieldByName(QStringLiteral("B")).OnGetText = [&](db::TField& f, QString& text, bool) {
      text = f.AsString();
      if (f.DataSet()->RecNo() != 3 || pressed) return;
      pressed = true;
      if (c.posted) {
        // The event is allocated with new because postEvent takes ownership of it. It waits in the
        // queue until the search handles events, which the sleep past kYieldInterval makes due.
        QCoreApplication::postEvent(d.BitBtnClose(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        std::this_thread::sleep_for(TTableSearch::kYieldInterval + std::chrono::milliseconds(10));
      } else {
        // keyClick delivers the key before it returns, so this Esc arrives while the search is
        // still inside the field read.
        QTest::keyClick(d.BitBtnClose(), Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible()) << "closing is refused while searching";
      }
    };
    Boxes boxes;
    d.EditText()->setText(QStringLiteral("нет такого"));
    d.BitBtnFindClick();
    // Had the dialog scheduled its own deletion, this would carry it out. That gives the null
    // check below its meaning, and the ASSERT keeps the later uses of d from touching a freed
    // object.
    FreeDeferred();
    ASSERT_FALSE(dialog.isNull()) << c.how;
    EXPECT_TRUE(pressed) << c.how;
    EXPECT_TRUE(d.NeedStop) << c.how;
    EXPECT_TRUE(d.isVisible()) << c.how;
    EXPECT_TRUE(boxes.seen.isEmpty()) << c.how;
    // Stopping leaves the cursor at the record where the key came in. It does not go back to the
    // start, as it does after a full round without a find.
    EXPECT_EQ(r.rig.dataset->RecNo(), 3) << c.how;
    EXPECT_FALSE(r.rig.dataset->ControlsDisabled()) << c.how;
    EXPECT_TRUE(d.EditText()->isEnabled()) << c.how;
    // Now Esc closes it.
    QTest::keyClick(d.EditText(), Qt::Key_Escape);
    FreeDeferred();
    EXPECT_TRUE(dialog.isNull()) << c.how;
  }
}

TEST(ZkFindDialogForm, TheDataGoingAwayWhileMessagesRunEndsTheSearchQuietly) {
  // What other windows may do to the dataset while the search lets their
  // messages run; reopening makes new fields.
  struct Case {
    const char* what;
    std::function<void(FinderRig&)> act;
  };
  const Case cases[] = {
      {"closed", [](FinderRig& r) { r.rig.dataset->Close(); }},
      {"closed and opened",
       [](FinderRig& r) {
         r.rig.dataset->Close();
         r.rig.dataset->Open();
       }},
      {"detached from the grid", [](FinderRig& r) { r.rig.grid.SetDataSource(nullptr); }},
  };
  for (const Case& c : cases) {
    FinderRig r({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
    TzkFindDialogForm& d = r.Open();
    // The grid is hidden so that its painting does not read column B and set off the handler
    // before the search does.
    r.rig.grid.hide();
    bool posted = false;
    r.rig.dataset->FieldByName(QStringLiteral("B")).OnGetText = [&](db::TField& f, QString& text, bool) {
      text = f.AsString();
      if (posted || f.DataSet()->RecNo() != 2) return;
      posted = true;
      // A zero timer does not act inside the field read. The dataset changes later, when the
      // search lets messages run, and the sleep makes that moment due.
      QTimer::singleShot(0, &d, [&] { c.act(r); });
      std::this_thread::sleep_for(TTableSearch::kYieldInterval + std::chrono::milliseconds(10));
    };
    Alerts alerts;
    Boxes boxes;
    d.EditText()->setText(QStringLiteral("нет такого"));
    d.BitBtnFindClick();
    EXPECT_TRUE(posted) << c.what;
    // Neither a question nor "nothing found" may appear, and no alert either: losing the data ends
    // the search without being reported as an error or a result.
    EXPECT_TRUE(boxes.seen.isEmpty()) << c.what;
    EXPECT_TRUE(alerts.requests.isEmpty()) << c.what;
    EXPECT_FALSE(d.FInExecProc) << c.what;
    // The controls must be enabled again even when the dataset was closed or detached before the
    // search could finish.
    EXPECT_FALSE(r.rig.dataset->ControlsDisabled()) << c.what;
  }
}

TEST(ZkFindDialogForm, AnErrorInsideTheSearchEndsItWithAnErrorAlert) {
  FinderRig r({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
  r.rig.dataset->FieldByName(QStringLiteral("C")).OnGetText = [](db::TField& f, QString& text, bool) {
    // The failure sits in column C of record 2, so the search has already tested several fields
    // when the exception passes through it.
    if (f.DataSet()->RecNo() == 2) throw db::EDatabaseError(QStringLiteral("Поле не читается"));
    text = f.AsString();
  };
  Alerts alerts;
  Boxes boxes;
  r.Search(QStringLiteral("нет такого"));
  ASSERT_EQ(alerts.requests.size(), 1);
  EXPECT_EQ(alerts.requests[0].message, QStringLiteral("Поле не читается"));
  EXPECT_EQ(alerts.requests[0].header, QStringLiteral(" "));
  EXPECT_EQ(alerts.requests[0].kind, services::TMsgDlgType::mtError);
  EXPECT_TRUE(boxes.seen.isEmpty());
  // The dialog outlives the error and can be used again: the flag is cleared and the edit and the
  // button are enabled, so another search can start.
  TzkFindDialogForm& d = *r.Finder().Dialog();
  EXPECT_FALSE(d.FInExecProc);
  EXPECT_TRUE(d.EditText()->isEnabled());
  EXPECT_TRUE(d.BitBtnFind()->isEnabled());
  EXPECT_FALSE(r.rig.dataset->ControlsDisabled());
}

TEST(ZkFindDialogForm, AFinderDestroyedDuringTheSearchHasTheDialogCloseWhenItEnds) {
  FinderRig r({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
  // A separate finder with no owner is used instead of the grid's own, so that the test can delete
  // it while the grid stays.
  auto* finder = new TzkFinder(nullptr);
  finder->SetThisGrid(&r.rig.grid);
  finder->Execute();
  QPointer<TzkFindDialogForm> dialog = finder->Dialog();
  ASSERT_FALSE(dialog.isNull());
  r.rig.dataset->FieldByName(QStringLiteral("B")).OnGetText = [&](db::TField& f, QString& text, bool) {
    text = f.AsString();
    if (f.DataSet()->RecNo() == 2 && finder != nullptr) {
      // The finder is deleted from within a field read, with the search still on the call stack.
      // Clearing the pointer keeps the handler from deleting it twice.
      delete finder;
      finder = nullptr;
    }
  };
  Boxes boxes;
  dialog->EditText()->setText(QStringLiteral("нет такого"));
  dialog->BitBtnFindClick();
  // Shows that the handler really ran and that the search outlived its finder.
  EXPECT_EQ(finder, nullptr);
  EXPECT_TRUE(boxes.seen.isEmpty());
  EXPECT_FALSE(r.rig.dataset->ControlsDisabled());
  // The dialog was still needed while the click handler ran, so it goes away by deferred deletion,
  // which is carried out here.
  FreeDeferred();
  EXPECT_TRUE(dialog.isNull());
}

}  // namespace
}  // namespace tabulon::viewer
