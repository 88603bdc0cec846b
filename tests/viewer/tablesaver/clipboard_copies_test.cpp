// The table saver's clipboard copies read back from the clipboard: the
// whole table through the delimiter dialog and the picker in its
// clipboard mode (delimiters kept per grid id, a stored tab shown empty),
// cancel in either dialog and the wait window's stop button leaving the
// clipboard untouched, the field and row copies with their alerts and
// warnings, and the grid ids.
#include "viewer/tablesaver/clipboard_copies.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/dbctrls/db_grid.h"
#include "platform/dbctrls/grid_columns.h"
#include "platform/rtl/ini_file.h"
#include "services/gui/modal_form.h"
#include "services/gui/wait_form.h"
#include "tests/support/qt/qt_print.h"
#include "tests/viewer/tablesaver/tablesaver_fixture.h"
#include "viewer/columns/save_table_get_columns_form.h"
#include "viewer/tablesaver/grid_id.h"
#include "viewer/tablesaver/save_to_clipboard_params_form.h"

namespace tabulon::viewer {
namespace {

namespace e = tabulon::engine;
using testing::AlertLog;
using testing::MessageLog;

// Runs the clipboard copies against real grids and reads the outcome from the application
// clipboard, the alert log and the settings file. Whole-table copies go through ClipboardRig,
// which swaps in a fake text writer and answers the delimiter dialog and then the picker from a
// Script. Row and field copies use RowRig, a one-record table with a hidden last column. The
// clipboard, the writers and the settings outlive a single test, so the rig resets them on entry
// and gives the writers back on exit. This marker text is put on the clipboard first, so finding
// it afterwards proves that nothing was written.
const QString kBefore = QStringLiteral("before");

QString Clipboard() { return QApplication::clipboard()->text(); }

// A grid that is a component, for the grid ids.
class TestGrid : public vcl::TDBGrid, public vcl::TComponent {
 public:
  // The owner passed here is where the first part of the id comes from; null gives a grid without
  // one.
  explicit TestGrid(vcl::TComponent* owner) : vcl::TComponent(owner) {}
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TTestGrid"); }
  QObject* AsObject() override { return this; }
};

class TestForm : public vcl::TComponent {
 public:
  TestForm() : vcl::TComponent(nullptr) {}
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TForm1"); }
};

// The two uses differ only for an owned grid without a name: the file id keeps the bare prefix
// "TForm1.", while the clipboard id falls back to "Default". The prefix is the owner's class name,
// as TestForm itself is never given a name.
TEST(TableSaverGridId, OwnerClassAndNameByUse) {
  struct Case {
    bool owner;
    const char* name;
    const char* file_id;
    const char* clipboard_id;
  };
  const Case cases[] = {
      {true, "Grid1", "TForm1.Grid1", "TForm1.Grid1"},
      {true, "", "TForm1.", "Default"},
      {false, "Grid1", "Grid1", "Grid1"},
      {false, "", "Default", "Default"},
  };
  for (const Case& c : cases) {
    // Declared before the grid so that the owner is destroyed after the component it owns.
    TestForm form;
    TestGrid grid(c.owner ? &form : nullptr);
    grid.SetName(QString::fromUtf8(c.name));
    EXPECT_EQ(TableSaverGridId(&grid, TGridIdUse::kFile), QString::fromUtf8(c.file_id)) << c.owner << c.name;
    EXPECT_EQ(TableSaverGridId(&grid, TGridIdUse::kClipboard), QString::fromUtf8(c.clipboard_id)) << c.owner << c.name;
  }
  EXPECT_EQ(TableSaverGridId(nullptr, TGridIdUse::kFile), QStringLiteral("Default"));
}

// What the whole-table copy's dialogs do: the delimiter typed (or the
// dialog cancelled), the picker accepted or cancelled, the stop button.
struct ClipboardRig : ::testing::Test {
  // Builds a grid over four records and replaces only the text writer. The fake captures this, so
  // the destructor must put the previous writers back before the rig goes away.
  ClipboardRig() : rig(4) {
    testing::ClearSettings();
    TExportWriters writers;  // the rest stay the defaults
    writers.text_string = [this](db::TDataSet&, const vcl::TStringList* columns, const TTextWriteOptions& options,
                                 TWriteProgress* progress) {
      // Recorded before the failure and the stop check, so the size of this list tells whether the
      // writer was reached even when it ends by throwing.
      delimiters.push_back(options.delimiter);
      if (fail) throw vcl::EFileError(QStringLiteral("нет памяти"));
      // A long walk that looks for a stop as the writer does.
      for (int i = 0; i < 2000; ++i) {
        if (progress != nullptr && progress->StopRequested()) throw vcl::EAbort();
      }
      // The column count in the result shows that the picker's list reached the writer; the rig's
      // grid gives "copied 8 columns".
      return QStringLiteral("copied %1 columns").arg(columns->Count());
    };
    previous = SetExportWriters(std::move(writers));
    QApplication::clipboard()->setText(kBefore);
  }
  ~ClipboardRig() override { SetExportWriters(std::move(previous)); }

  struct Script {
    // An engaged but empty string is not a cancel: it clears the edit and presses OK.
    std::optional<QString> delimiter;  // nothing: cancel the delimiter dialog
    bool accept_picker = true;
    bool press_stop = false;
  };
  // Runs one whole-table copy, with the responder answering the modal forms for as long as the
  // call lasts. Returning from the responder without clicking OK counts as cancelling that form,
  // which is how both cancel cases are played.
  void Copy(const Script& script, const QString& grid_id = QStringLiteral("TForm1.Grid1")) {
    services::ScopedModalFormResponder forms([&](vcl::TForm& form) {
      if (auto* params = dynamic_cast<TSaveToClipboardColumnsEditParamsForm*>(&form)) {
        // Read before the script's text goes in, so it holds what the dialog loaded from the
        // settings.
        shown_delimiters.push_back(params->EditDelimiter()->text());
        captions.push_back(params->windowTitle());
        if (script.delimiter) {
          params->EditDelimiter()->setText(*script.delimiter);
          params->BtnOk()->click();
        }
        return;
      }
      auto* picker = dynamic_cast<TSaveTableGetColumnsForm*>(&form);
      // Any form other than the two expected ones fails here. The assert leaves only the lambda,
      // not Copy or the test.
      ASSERT_NE(picker, nullptr);
      // Filled by position, so the order must match the members of PickerState; all six are bool,
      // and a swap would compile unnoticed.
      picker_state = {picker->CheckShowResult()->isChecked(),   picker->CheckShowResult()->isEnabled(),
                      picker->CheckUseBDEDriver()->isEnabled(), picker->EditVersion()->isEnabled(),
                      picker->LabVersion()->isEnabled(),        static_cast<bool>(picker->OnAccept)};
      // Armed before OK is clicked, because the copy goes on once the picker closes and the test
      // gets no other turn until it ends.
      if (script.press_stop) PressStopWhenShown();
      if (script.accept_picker) picker->BtnOk()->click();
    });
    SaveTableToClipboard({.grid = &rig.grid, .dataset = nullptr}, grid_id);
  }
  // Clicks the stop button of the wait window once it is up.
  static void PressStopWhenShown(int tries = 200) {
    QTimer::singleShot(1, [tries] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = dynamic_cast<services::TWaitFormCommon*>(widget);
        // A wait form may exist without being on screen, so the button has to be visible before it
        // is clicked.
        if (box != nullptr && box->BtnStop != nullptr && box->BtnStop->isVisible()) {
          box->BtnStop->click();
          return;
        }
      }
      if (tries > 0) PressStopWhenShown(tries - 1);
    });
  }

  struct PickerState {
    bool show_checked, show_enabled, bde_enabled, version_enabled, label_enabled, has_accept;
  };
  tabulon::testing::GridRig<vcl::TDBGrid> rig;
  AlertLog alerts;
  TExportWriters previous;
  QStringList delimiters, shown_delimiters, captions;
  bool fail = false;  // the writer raises
  // Empty until a picker has been shown, which lets a test assert that it came up before reading
  // the flags.
  std::optional<PickerState> picker_state;
};

// Follows the delimiter through three copies: Grid1 stores "|", Grid2 stores ",", then Grid1 again
// starts from "|" and stores ";".
TEST_F(ClipboardRig, CopiesTheTableAndKeepsTheDelimiterPerGrid) {
  Copy({.delimiter = QStringLiteral("|")});
  EXPECT_EQ(Clipboard(), QStringLiteral("copied 8 columns"));
  EXPECT_EQ(delimiters, QStringList{QStringLiteral("|")}) << "used by the copy in which it was typed";
  EXPECT_EQ(captions, QStringList{QStringLiteral("Сохранить таблицу в буфере обмена:")});
  ASSERT_TRUE(picker_state);
  EXPECT_FALSE(picker_state->show_checked);
  EXPECT_FALSE(picker_state->show_enabled);
  EXPECT_FALSE(picker_state->bde_enabled);
  EXPECT_FALSE(picker_state->version_enabled);
  EXPECT_FALSE(picker_state->label_enabled);
  EXPECT_FALSE(picker_state->has_accept);
  ASSERT_EQ(alerts.requests.size(), 1U);
  EXPECT_EQ(alerts.requests[0].message, QStringLiteral("Таблица сохранена в буфере обмена"));
  EXPECT_EQ(alerts.requests[0].header, QStringLiteral("Буфер обмена"));
  EXPECT_EQ(alerts.requests[0].seconds, 5);
  EXPECT_EQ(alerts.requests[0].kind, services::TMsgDlgType::mtCustom);

  // Another grid has its own; the first one's comes back next time.
  Copy({.delimiter = QStringLiteral(",")}, QStringLiteral("TForm1.Grid2"));
  Copy({.delimiter = QStringLiteral(";")});
  // One entry per copy: the first two grids had nothing stored, and the third copy shows the "|"
  // typed in the first, untouched by Grid2.
  EXPECT_EQ(shown_delimiters, (QStringList{QString(), QString(), QStringLiteral("|")}));
  const vcl::TIniFile ini(testing::SettingsFile());
  EXPECT_EQ(ini.ReadString(QStringLiteral("TForm1.Grid1"), QStringLiteral("delimiter"), QString()),
            QStringLiteral(";"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("TForm1.Grid2"), QStringLiteral("delimiter"), QString()),
            QStringLiteral(","));
}

TEST_F(ClipboardRig, StoredTabShowsEmptyAndEmptyMeansTab) {
  {
    // Nothing has been saved yet when this setting is written, so the test makes the folder
    // itself. The ini object lives in its own block and is gone before Copy reads the file.
    ASSERT_TRUE(QDir().mkpath(services::GetAppDataFolder()));
    vcl::TIniFile ini(testing::SettingsFile());
    ini.WriteString(QStringLiteral("TForm1.Grid1"), QStringLiteral("delimiter"), QStringLiteral("\t"));
  }
  Copy({.delimiter = QString()});
  EXPECT_EQ(shown_delimiters, QStringList{QString()});
  EXPECT_EQ(delimiters, QStringList{QString()}) << "the writer takes empty as tab";
  EXPECT_EQ(vcl::TIniFile(testing::SettingsFile())
                .ReadString(QStringLiteral("TForm1.Grid1"), QStringLiteral("delimiter"), QStringLiteral("<none>")),
            QString());
}

// The delimiter is stored as soon as its dialog is accepted, so it survives both a cancelled
// picker and a stopped copy. Only the stopped case reaches the writer, and its EAbort ends
// quietly: Copy returns and no alert is shown.
TEST_F(ClipboardRig, CancelOrStopLeavesTheClipboard) {
  struct Case {
    const char* what;
    Script script;
    bool delimiter_stored;
    bool written;
  };
  const Case cases[] = {
      {"delimiter dialog cancelled", {.delimiter = std::nullopt}, false, false},
      {"picker cancelled", {.delimiter = QStringLiteral("#"), .accept_picker = false}, true, false},
      {"stopped", {.delimiter = QStringLiteral("#"), .press_stop = true}, true, true},
  };
  for (const Case& c : cases) {
    // All cases share one fixture, so settings, logs and clipboard are reset by hand; otherwise a
    // "#" stored by one case would show up in the next.
    testing::ClearSettings();
    delimiters.clear();
    alerts.requests.clear();
    QApplication::clipboard()->setText(kBefore);
    Copy(c.script);
    EXPECT_EQ(Clipboard(), kBefore) << c.what;
    EXPECT_TRUE(alerts.requests.empty()) << c.what;
    EXPECT_EQ(delimiters.size(), c.written ? 1U : 0U) << c.what;
    EXPECT_EQ(vcl::TIniFile(testing::SettingsFile())
                  .ReadString(QStringLiteral("TForm1.Grid1"), QStringLiteral("delimiter"), QStringLiteral("<none>")),
              c.delimiter_stored ? QStringLiteral("#") : QStringLiteral("<none>"))
        << c.what;
  }
}

// Through the real text writer: tab-separated, a header and one line per
// record, titles as the picker shows them.
TEST_F(ClipboardRig, RealWriterFillsTheClipboard) {
  // Replaces the fixture's fake for this test. If an assert leaves early, the destructor still
  // restores the writers that were there before the fixture.
  const TExportWriters fakes = SetExportWriters(DefaultExportWriters());
  rig.grid.Columns()[1]->Title().SetCaption(QStringLiteral("Имя 日本"));
  Copy({.delimiter = QString()});
  const QStringList lines = Clipboard().split(QStringLiteral("\r\n"));
  // The header, four records and the empty piece after the last line break make six.
  ASSERT_EQ(lines.size(), 6) << Clipboard().toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("iD\tИмя 日本\t"))) << "Unicode kept: " << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1\t"))) << lines[1].toStdString();
  SetExportWriters(fakes);
}

// Unlike the EAbort of a stop, a real error is not swallowed: it passes through the copy to the
// caller, without an alert and before the clipboard is set.
TEST_F(ClipboardRig, WriterErrorReachesTheCallerAndLeavesTheClipboard) {
  fail = true;
  EXPECT_THROW(Copy({.delimiter = QString()}), vcl::EFileError);
  EXPECT_EQ(Clipboard(), kBefore);
  EXPECT_TRUE(alerts.requests.empty());
}

TEST_F(ClipboardRig, NoSourceOrNoDataSet) {
  // An empty source and a grid without a table are told apart: the first gets the message about
  // the component, the second the one about the missing table.
  SaveTableToClipboard({}, QStringLiteral("Default"));
  vcl::TDBGrid bare;
  SaveTableToClipboard({.grid = &bare, .dataset = nullptr}, QStringLiteral("Default"));
  ASSERT_EQ(alerts.requests.size(), 2U);
  EXPECT_EQ(alerts.requests[0].message,
            QStringLiteral("Не назначен или неправильно назначен компонент для сохранения в буфере обмена"));
  EXPECT_EQ(alerts.requests[0].kind, services::TMsgDlgType::mtError);
  EXPECT_EQ(alerts.requests[1].message, QStringLiteral("Не определена таблица, к которой обращается сетка."));
  EXPECT_EQ(Clipboard(), kBefore);
}

// A grid over three string columns A, B (the middle one varying) and C,
// plus a hidden column D.
struct RowRig {
  RowRig()
      : rig(std::make_unique<db::testing::TMemoryDataSet>(std::vector<DSFLDDesc>{
            db::testing::FieldDesc("A", e::kFldZString, 10), db::testing::FieldDesc("B", e::kFldZString, 10),
            db::testing::FieldDesc("C", e::kFldZString, 10), db::testing::FieldDesc("D", e::kFldZString, 10)})) {}
  // `b` null: the middle field is null.
  void Fill(const char* b) {
    // The record is put in while the table is closed, and the grid's columns are touched only
    // after it is open again.
    rig.dataset->Close();
    const int row = rig.dataset->AddRow();
    // Field numbers start at 1 here while the grid's columns start at 0, so field 4 and
    // Columns()[3] are both D.
    rig.dataset->PutString(row, 1, "x");
    // Leaving the value unset is what makes the field null; an empty string is stored as a value
    // of its own.
    if (b != nullptr) rig.dataset->PutString(row, 2, b);
    rig.dataset->PutString(row, 3, "z");
    rig.dataset->PutString(row, 4, "hidden");
    rig.dataset->Open();
    rig.grid.Columns()[3]->SetVisible(false);
    for (int i = 0; i < 3; ++i) rig.grid.Columns()[i]->Title().SetCaption(QStringLiteral("Колонка %1").arg(i + 1));
  }
  tabulon::testing::GridRig<vcl::TDBGrid> rig;
};

// Empty and null fields are both left out of the plain row, so "x", "" and "z" give "x;z" and not
// "x;;z". The titled copy keeps a line for each visible column and separates the two: nothing
// after the equals sign for empty, "Null" for null. The hidden column D appears in neither.
TEST(RowCopies, ValuesAndTitledLines) {
  struct Case {
    const char* b;  // null: the field is null
    const char* row;
    const char* titled;
  };
  const Case cases[] = {
      {"y", "x;y;z", "Колонка 1 = x\r\nКолонка 2 = y\r\nКолонка 3 = z\r\n"},
      {"", "x;z", "Колонка 1 = x\r\nКолонка 2 = \r\nКолонка 3 = z\r\n"},
      {nullptr, "x;z", "Колонка 1 = x\r\nКолонка 2 = Null\r\nКолонка 3 = z\r\n"},
  };
  for (const Case& c : cases) {
    // The null case needs its own label, since a null pointer cannot be used as text.
    SCOPED_TRACE(c.b == nullptr ? "null" : c.b);
    AlertLog alerts;
    RowRig rows;
    rows.Fill(c.b);
    CopyRowToClipboard(&rows.rig.grid);
    EXPECT_EQ(Clipboard(), QString::fromUtf8(c.row));
    CopyRowWithTitlesToClipboard(&rows.rig.grid);
    EXPECT_EQ(Clipboard(), QString::fromUtf8(c.titled));
    ASSERT_EQ(alerts.requests.size(), 2U);
    for (const services::HintRequest& request : alerts.requests) {
      EXPECT_EQ(request.header, QStringLiteral("Строка сохранена в буфере обмена"));
      EXPECT_EQ(request.seconds, 3);
      EXPECT_EQ(request.kind, services::TMsgDlgType::mtCustom);
    }
    // The titled copy runs second, so its alert is at index 1; it shows the same text that went to
    // the clipboard.
    EXPECT_EQ(alerts.requests[1].message, QString::fromUtf8(c.titled));
  }
}

TEST(RowCopies, FieldCopyAndWarnings) {
  AlertLog alerts;
  RowRig rows;
  rows.Fill("y");
  // Index 1 is column B, so the field copy must give "y" and not the first column's "x".
  rows.rig.grid.SetSelectedIndex(1);
  CopyFieldToClipboard(&rows.rig.grid);
  EXPECT_EQ(Clipboard(), QStringLiteral("y"));
  ASSERT_EQ(alerts.requests.size(), 1U);
  EXPECT_EQ(alerts.requests[0].message, QStringLiteral("y"));
  EXPECT_EQ(alerts.requests[0].header, QStringLiteral("Поле сохранено в буфере обмена"));

  // An empty table and a grid without data warn and keep the clipboard.
  alerts.requests.clear();
  tabulon::testing::GridRig<vcl::TDBGrid> empty(0);
  vcl::TDBGrid bare;
  CopyRowToClipboard(&empty.grid);
  CopyRowWithTitlesToClipboard(&bare);
  CopyFieldToClipboard(nullptr);
  // Still the "y" of the field copy above, so none of the three refused calls touched the
  // clipboard.
  EXPECT_EQ(Clipboard(), QStringLiteral("y"));
  QStringList messages;
  for (const services::HintRequest& request : alerts.requests) {
    messages.push_back(request.message);
    EXPECT_EQ(request.kind, services::TMsgDlgType::mtWarning);
  }
  // The order follows the calls: the grid without records, the grid without a table, then the null
  // grid, which gets the same message as the one without a table.
  EXPECT_EQ(messages, (QStringList{QStringLiteral("Таблица пуста"),
                                   QStringLiteral("Не определена таблица, к которой обращается сетка."),
                                   QStringLiteral("Не определена таблица, к которой обращается сетка.")}));
}

}  // namespace
}  // namespace tabulon::viewer
