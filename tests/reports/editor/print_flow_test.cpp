// DoReport through the print dialog: the print switch, RepoButton presets,
// modal results, the variant tree, the printer list, the remembered
// settings (read in their order, written with their copy on disk or in the
// store) and the one-sheet run of the dialog's copies.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QSpinBox>
#include <QTreeWidget>

#include "platform/rtl/ansi_text.h"
#include "platform/rtl/modal_result.h"
#include "reports/editor/forms/var_confirm_form.h"
#include "reports/editor/print_settings.h"
#include "services/gui/modal_form.h"
#include "tests/reports/editor/flow_test_fixture.h"
#include "tests/support/store/mem_db_files.h"

namespace tabulon::reports {
namespace {

// What the dialog showed when it came up.
struct Shown {
  // Only top-level items are recorded, by the text of their first column and in tree order.
  std::vector<QString> variants;
  QString selected_variant;
  // Starts at -2 because QComboBox uses -1 for no selection. A dialog that never came up therefore
  // cannot pass as one with no printer selected.
  int printer_index = -2;
  QString printer_text;
  int copies = 0;
  bool one_paper = false;
};

// A test installs Answer, runs DoReport, then looks at `shown_`, the settings files and the jobs.
// The editor and report come from the base fixture.
class PrintDialogTest : public FlowTest {
 protected:
  // Answers the dialog: records what it shows, lets `act` change it, then
  // closes it with `result`.
  services::ScopedModalFormResponder Answer(vcl::TModalResult result,
                                            std::function<void(TVarConfirmForm&)> act = nullptr) {
    // The caller has to keep the returned object for as long as dialogs are to be answered. `act`
    // and `result` are captured by value because the lambda runs after Answer has returned.
    return services::ScopedModalFormResponder([this, result, act](vcl::TForm& form) {
      auto* dialog = dynamic_cast<TVarConfirmForm*>(&form);
      // A form of another class fails here, before it is counted, so `shows_` holds print dialogs
      // only.
      ASSERT_NE(dialog, nullptr);
      ++shows_;
      Shown shown;
      for (int i = 0; i < dialog->EditCurrentVariant->topLevelItemCount(); ++i) {
        shown.variants.push_back(dialog->EditCurrentVariant->topLevelItem(i)->text(0));
      }
      if (dialog->EditCurrentVariant->currentItem() != nullptr) {
        shown.selected_variant = dialog->EditCurrentVariant->currentItem()->text(0);
      }
      shown.printer_index = dialog->ListPrinters->currentIndex();
      shown.printer_text = dialog->ListPrinters->currentText();
      shown.copies = dialog->SpinEditCount->value();
      shown.one_paper = dialog->CheckInOnePaper->isChecked();
      // Replaced as a whole, so nothing from an earlier dialog remains. With no current item, for
      // example, `selected_variant` is empty.
      shown_ = shown;
      // Runs after the recording, so `shown_` keeps what the dialog offered and not what the test
      // then set. The modal result comes last because it ends the dialog.
      if (act) act(*dialog);
      dialog->SetModalResult(result);
    });
  }

  // Creates the folder first, since QFile::open does not. The text is written in the ANSI encoding
  // that the tests also expect of saved settings. A failed open leaves only this helper and not
  // the calling test.
  void WriteSettings(const QString& file_name, const QString& text) {
    QDir().mkpath(QFileInfo(file_name).absolutePath());
    QFile file(file_name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(vcl::ToAnsi(text));
  }

  // A file that cannot be opened gives empty bytes, just like an empty file, so tests that care
  // about existence ask QFileInfo.
  [[nodiscard]] static QByteArray FileBytes(const QString& file_name) {
    QFile file(file_name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  int shows_ = 0;
  Shown shown_;
};

TEST_F(PrintDialogTest, PrintSwitchOffAlertsAndDoesNothing) {
  SetPrintSwitch(false);
  const auto answer = Answer(vcl::mrOk);
  const int result = editor_->DoReport(false);
  // Turned on again before any check, so that the fatal assertion below cannot leave printing off
  // for later tests.
  SetPrintSwitch(true);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(shows_, 0);
  ASSERT_EQ(hints_.size(), 1U);
  EXPECT_EQ(hints_[0].message, QStringLiteral("Модули печати отключены!"));
  EXPECT_EQ(hints_[0].header, QStringLiteral(" "));
  EXPECT_EQ(hints_[0].kind, services::TMsgDlgType::mtError);
  EXPECT_TRUE(Jobs().empty());
}

TEST_F(PrintDialogTest, EditorWithoutReportRefusesToRun) {
  TRepoEdit bare(nullptr);
  // Preset 1 prints without the dialog, so no responder is needed here. Both entry points must
  // throw before a job is produced.
  bare.RepoButton = 1;
  EXPECT_THROW((void)bare.DoReport(false), ERepoEditError);
  EXPECT_THROW((void)bare.DoReportWTDialog(false), ERepoEditError);
  EXPECT_TRUE(Jobs().empty());
}

TEST_F(PrintDialogTest, CancelPresetShowsNothingAndWritesNothing) {
  const auto answer = Answer(vcl::mrOk);
  // Preset 4 acts as Cancel without showing the dialog. The responder would answer mrOk, so had
  // the dialog come up, the result would be 1 and a job would exist.
  editor_->RepoButton = 4;
  EXPECT_EQ(editor_->DoReport(false), 4);
  EXPECT_EQ(shows_, 0);
  EXPECT_FALSE(QFileInfo::exists(GetReportSettingsFileName(QStringLiteral("Invoice"))));
  EXPECT_FALSE(QFileInfo::exists(ReportSettingsCopyFileName(QStringLiteral("Invoice"))));
  EXPECT_EQ(data_steps_, 0);
  EXPECT_TRUE(Jobs().empty());
}

// One row pairs the dialog's modal result with the value DoReport returns and the number of jobs,
// previews and edits that follow.
struct ModalCase {
  vcl::TModalResult modal;
  int result;
  int jobs;
  int previews;
  int edits;
  bool settings_written;
};

TEST_F(PrintDialogTest, ModalResultsChooseTheAction) {
  // OK prints (1), Yes previews (2), Retry edits (3) and Cancel gives 4. Results without an action
  // give 0, the same value as a switched-off print module. Settings are saved for the first three
  // only.
  const ModalCase cases[] = {
      {vcl::mrOk, 1, 1, 0, 0, true},      {vcl::mrYes, 2, 0, 1, 0, true},    {vcl::mrRetry, 3, 0, 0, 1, true},
      {vcl::mrCancel, 4, 0, 0, 0, false}, {vcl::mrAbort, 0, 0, 0, 0, false}, {vcl::mrNo, 0, 0, 0, 0, false},
  };
  int edits = 0;
  // The hook is shared by all editors and this lambda refers to a local counter, so the previous
  // hook must be put back before the test ends. The loop uses only EXPECT, which lets it always
  // reach that line.
  const TRepoEdit::EditHook previous = TRepoEdit::SetEditHook([&edits](TRepoEdit&) { ++edits; });
  for (const ModalCase& c : cases) {
    SCOPED_TRACE(c.modal);
    // Jobs, settings and previews left by the previous case would be counted again, and an old
    // settings file would make `settings_written` true for Cancel.
    QDir(JobsFolder()).removeRecursively();
    QFile::remove(GetReportSettingsFileName(QStringLiteral("Invoice")));
    previews_.clear();
    edits = 0;
    shows_ = 0;
    const auto answer = Answer(c.modal);
    // 0 means no preset, so the dialog is shown and its result decides.
    editor_->RepoButton = 0;
    EXPECT_EQ(editor_->DoReport(false), c.result);
    EXPECT_EQ(shows_, 1);
    EXPECT_EQ(static_cast<int>(Jobs().size()), c.jobs);
    EXPECT_EQ(static_cast<int>(previews_.size()), c.previews);
    EXPECT_EQ(edits, c.edits);
    EXPECT_EQ(QFileInfo::exists(GetReportSettingsFileName(QStringLiteral("Invoice"))), c.settings_written);
  }
  (void)TRepoEdit::SetEditHook(previous);
}

TEST_F(PrintDialogTest, VariantTreeOffersTheDefaultThenTheReportsFiles) {
  // B is created before A, yet A must be listed first. The other three files must be left out: one
  // belongs to another report, one has another extension and one has no variant in brackets.
  TouchVariantFile(QStringLiteral("Invoice[B].qrsa"));
  TouchVariantFile(QStringLiteral("Invoice[A].qrsa"));
  TouchVariantFile(QStringLiteral("Other[C].qrsa"));
  TouchVariantFile(QStringLiteral("Invoice[D].txt"));
  TouchVariantFile(QStringLiteral("Invoice.qrsa"));
  const auto answer = Answer(vcl::mrCancel);
  editor_->CurrVariant = QStringLiteral("B");
  EXPECT_EQ(editor_->DoReport(false), 4);
  EXPECT_EQ(shown_.variants, (std::vector<QString>{QStringLiteral("- Вариант по умолчанию -"), QStringLiteral("A"),
                                                   QStringLiteral("B")}));
  EXPECT_EQ(shown_.selected_variant, QStringLiteral("B"));

  // The case differs from the file's "B", so no variant matches and the default entry is selected.
  editor_->CurrVariant = QStringLiteral("b");  // exact text only
  (void)editor_->DoReport(false);
  EXPECT_EQ(shown_.selected_variant, QStringLiteral("- Вариант по умолчанию -"));
}

TEST_F(PrintDialogTest, RememberedSettingsFillTheDialog) {
  TouchVariantFile(QStringLiteral("Invoice[A].qrsa"));
  TouchVariantFile(QStringLiteral("Invoice[Zed].qrsa"));
  // The printer key is in capitals here and in small letters elsewhere, so keys have to be matched
  // without regard to case.
  WriteSettings(GetReportSettingsFileName(QStringLiteral("Invoice")),
                QStringLiteral("Copyes=4\r\nLastVARName=A\r\nInOnePaper=1\r\nPRINTERNAME=Beta\r\nExtra=keep\r\n"));
  QString asked;
  // The hook receives the remembered variant and its answer replaces it: the file says A, the hook
  // returns Zed, and Zed is selected.
  editor_->OnGetVariant = [&asked](vcl::TComponent*, const QString& name) {
    asked = name;
    return QStringLiteral("Zed");
  };
  const auto answer = Answer(vcl::mrCancel);
  (void)editor_->DoReport(false);
  EXPECT_EQ(asked, QStringLiteral("A"));
  EXPECT_EQ(shown_.selected_variant, QStringLiteral("Zed"));
  EXPECT_EQ(shown_.copies, 4);
  EXPECT_TRUE(shown_.one_paper);
  EXPECT_EQ(shown_.printer_text, QStringLiteral("Beta"));
  // Entry 0 is the default printer, so list positions are one higher than the report's printer
  // index: Beta is 2 here and 1 in PrinterSettings.
  EXPECT_EQ(shown_.printer_index, 2);
}

TEST_F(PrintDialogTest, CallersFieldsWinOverRememberedSettings) {
  WriteSettings(GetReportSettingsFileName(QStringLiteral("Invoice")),
                QStringLiteral("Copyes=4\r\nInOnePaper=1\r\nprintername=Beta\r\n"));
  editor_->CurrCount = 2;
  // 0 is a choice and not "unset": it must clear the box although the file remembers 1.
  editor_->CurrInOnePaper = 0;
  editor_->CurrPrinterName = QStringLiteral("Alpha");
  const auto answer = Answer(vcl::mrCancel);
  (void)editor_->DoReport(false);
  EXPECT_EQ(shown_.copies, 2);
  EXPECT_FALSE(shown_.one_paper);
  EXPECT_EQ(shown_.printer_text, QStringLiteral("Alpha"));
}

TEST_F(PrintDialogTest, WithoutSettingsTheDialogShowsDefaults) {
  const auto answer = Answer(vcl::mrCancel);
  (void)editor_->DoReport(false);
  // `Shown` starts with 0 copies and printer index -2, so 1 and 0 here can only come from a dialog
  // that was really shown.
  EXPECT_EQ(shown_.copies, 1);
  EXPECT_FALSE(shown_.one_paper);
  EXPECT_EQ(shown_.printer_index, 0);
  EXPECT_EQ(shown_.printer_text, QStringLiteral("По умолчанию"));
  EXPECT_EQ(shown_.variants, std::vector<QString>{QStringLiteral("- Вариант по умолчанию -")});
}

TEST_F(PrintDialogTest, PrintWritesTheSettingsAndTheirDiskCopy) {
  TouchVariantFile(QStringLiteral("Invoice[Склад].qrsa"));
  editor_->SetEnabled(false);  // the variant file is empty: nothing to restore
  // A line the dialog knows nothing about. It must survive the save and keep its place ahead of
  // the added keys.
  WriteSettings(GetReportSettingsFileName(QStringLiteral("Invoice")), QStringLiteral("Extra=keep\r\n"));
  const auto answer = Answer(vcl::mrOk, [](TVarConfirmForm& dialog) {
    dialog.SpinEditCount->setValue(2);
    dialog.CheckInOnePaper->setChecked(false);
    dialog.ListPrinters->setCurrentIndex(dialog.ListPrinters->findText(QStringLiteral("Beta")));
    // Item 0 is the default entry, so item 1 is the only variant file.
    dialog.EditCurrentVariant->setCurrentItem(dialog.EditCurrentVariant->topLevelItem(1));
  });
  EXPECT_EQ(editor_->DoReport(false), 1);
  EXPECT_EQ(editor_->FVariantName, QStringLiteral("Склад"));
  const QByteArray primary = FileBytes(GetReportSettingsFileName(QStringLiteral("Invoice")));
  EXPECT_EQ(primary, vcl::ToAnsi(QStringLiteral(
                         "Extra=keep\r\nCopyes=2\r\nLastVARName=Склад\r\nInOnePaper=0\r\nprintername=Beta\r\n")));
  EXPECT_EQ(FileBytes(ReportSettingsCopyFileName(QStringLiteral("Invoice"))), primary);
  const std::vector<Job> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_EQ(jobs[0].at(QStringLiteral("printer")), QStringLiteral("Beta"));
  // With the one-sheet box off, the two copies are left to the job's copy count. The one-sheet
  // test below shows the other way.
  EXPECT_EQ(jobs[0].at(QStringLiteral("copies")), QStringLiteral("2"));
}

TEST_F(PrintDialogTest, StoreReportsKeepTheCopyInTheStore) {
  // Nothing passes the store to the editor; it only has to exist while DoReport runs.
  testing::TMemDBFiles store;
  editor_->FISDBFile = true;
  const auto answer = Answer(vcl::mrYes, [](TVarConfirmForm& dialog) { dialog.SpinEditCount->setValue(3); });
  EXPECT_EQ(editor_->DoReport(false), 2);
  const QByteArray primary = FileBytes(GetReportSettingsFileName(QStringLiteral("Invoice")));
  // Written out as bytes instead of being built with ToAnsi, so this check does not depend on that
  // conversion. With nothing chosen, the texts of the default entries are saved as they are.
  EXPECT_EQ(primary, QByteArray("Copyes=3\r\nLastVARName=- \xC2\xE0\xF0\xE8\xE0\xED\xF2 \xEF\xEE "
                                "\xF3\xEC\xEE\xEB\xF7\xE0\xED\xE8\xFE -\r\nInOnePaper=0\r\n"
                                "printername=\xCF\xEE \xF3\xEC\xEE\xEB\xF7\xE0\xED\xE8\xFE\r\n"));
  EXPECT_EQ(store.Bytes(QStringLiteral("RepoEdit\\ini\\Invoice.ini")), primary);
  EXPECT_FALSE(QFileInfo::exists(ReportSettingsCopyFileName(QStringLiteral("Invoice"))));
}

// Each place holds its own number, so the copies shown tell which was read: 2 is the primary file,
// 3 the store copy and 4 the disk copy. 1 is the dialog's default when nothing was found.
struct LoadCase {
  const char* name;
  bool in_store;
  bool primary;
  bool store_copy;
  bool disk_copy;
  int copies;
};

TEST_F(PrintDialogTest, SettingsAreReadFromTheFirstPlaceThatHasThem) {
  // The primary file wins. After it `in_store` picks one copy and the other is never consulted:
  // the third row gives 1 although the disk holds 4, and the last gives 1 although the store holds
  // 3.
  const LoadCase cases[] = {
      {"primary first", true, true, true, true, 2},
      {"store copy", true, false, true, true, 3},
      {"store without copy: none, not the disk", true, false, false, true, 1},
      {"disk copy", false, false, true, true, 4},
      {"nothing", false, false, true, false, 1},
  };
  testing::TMemDBFiles store;
  const QString name = QStringLiteral("Invoice");
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All three places are emptied first, or a file from the previous case would be found before
    // the one this case sets up.
    QFile::remove(GetReportSettingsFileName(name));
    QFile::remove(ReportSettingsCopyFileName(name));
    store.DBDeleteFile(ReportSettingsStoreName(name));
    if (c.primary) WriteSettings(GetReportSettingsFileName(name), QStringLiteral("Copyes=2\r\n"));
    if (c.store_copy) store.Put(ReportSettingsStoreName(name), QByteArray("Copyes=3\r\n"));
    if (c.disk_copy) WriteSettings(ReportSettingsCopyFileName(name), QStringLiteral("Copyes=4\r\n"));
    // The loader is checked directly and then through the dialog. When nothing is found it returns
    // empty text, and the 1 comes from the dialog.
    EXPECT_EQ(LoadReportSettings(name, ReportSettingsOptions{c.in_store}).Values(QStringLiteral("Copyes")),
              c.copies == 1 ? QString() : QString::number(c.copies));
    editor_->FISDBFile = c.in_store;
    // Cancel saves nothing, so the run does not change the files set up for the case.
    const auto answer = Answer(vcl::mrCancel);
    (void)editor_->DoReport(false);
    EXPECT_EQ(shown_.copies, c.copies);
  }
}

TEST_F(PrintDialogTest, FailedCopyDoesNotStopThePrint) {
  // A file where the copy's folder should be.
  QDir(GetRepoEditFolder()).rmdir(QStringLiteral("ini"));
  // Needs the folder to be gone: rmdir removes only an empty one, and opening a file over an
  // existing folder would fail. With a plain file of that name, the folder for the copy cannot be
  // made.
  WriteSettings(GetRepoEditFolder() + QStringLiteral("ini"), QStringLiteral("x"));
  const auto answer = Answer(vcl::mrOk);
  EXPECT_EQ(editor_->DoReport(false), 1);
  // The primary file is written and the job still runs; only the copy is lost.
  EXPECT_TRUE(QFileInfo::exists(GetReportSettingsFileName(QStringLiteral("Invoice"))));
  EXPECT_EQ(Jobs().size(), 1U);
}

TEST_F(PrintDialogTest, MissingRememberedPrinterSelectsNoneAndKeepsTheReportsPrinter) {
  WriteSettings(GetReportSettingsFileName(QStringLiteral("Invoice")), QStringLiteral("printername=Gamma\r\n"));
  // Index 1 is Beta. With no printer selected in the dialog, the report keeps this index and the
  // job goes there.
  report_->PrinterSettings().PrinterIndex = 1;
  const auto answer = Answer(vcl::mrOk);
  EXPECT_EQ(editor_->DoReport(false), 1);
  EXPECT_EQ(shown_.printer_index, -1);
  EXPECT_EQ(shown_.printer_text, QString());
  EXPECT_EQ(report_->PrinterSettings().PrinterIndex, 1);
  const std::vector<Job> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_EQ(jobs[0].at(QStringLiteral("printer")), QStringLiteral("Beta"));
  // An empty printer text leaves no line behind.
  EXPECT_EQ(FileBytes(GetReportSettingsFileName(QStringLiteral("Invoice"))),
            QByteArray("Copyes=1\r\nLastVARName=- \xC2\xE0\xF0\xE8\xE0\xED\xF2 \xEF\xEE "
                       "\xF3\xEC\xEE\xEB\xF7\xE0\xED\xE8\xFE -\r\nInOnePaper=0\r\n"));
}

TEST_F(PrintDialogTest, PresetPrintUsesTheRememberedPrinterWithoutTheDialog) {
  WriteSettings(GetReportSettingsFileName(QStringLiteral("Invoice")), QStringLiteral("printername=Beta\r\n"));
  // Would turn the result into 4 if the dialog came up. The remembered printer must therefore be
  // applied on the preset path too.
  const auto answer = Answer(vcl::mrCancel);
  editor_->RepoButton = 1;
  EXPECT_EQ(editor_->DoReport(false), 1);
  EXPECT_EQ(shows_, 0);
  const std::vector<Job> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_EQ(jobs[0].at(QStringLiteral("printer")), QStringLiteral("Beta"));
}

TEST_F(PrintDialogTest, OneSheetPrintsTheDialogsCopiesAsOneJob) {
  editor_->RepoButton = 1;
  editor_->CurrCount = 3;
  editor_->CurrInOnePaper = 1;
  EXPECT_EQ(editor_->DoReport(false), 1);
  // The three copies become pages of one job, so the report's own count must drop to 1. Left at 3,
  // it would print the three pages three times.
  EXPECT_EQ(report_->PrinterSettings().Copies, 1);
  const std::vector<Job> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_EQ(jobs[0].at(QStringLiteral("pages")), QStringLiteral("3"));
  EXPECT_EQ(jobs[0].at(QStringLiteral("copies")), QStringLiteral("1"));
}

TEST_F(PrintDialogTest, ExecuteShowsTheDialog) {
  // Execute returns nothing here, so the dialog count is the evidence that it took the same path
  // as DoReport without a preset.
  const auto answer = Answer(vcl::mrCancel);
  editor_->Execute();
  EXPECT_EQ(shows_, 1);
  EXPECT_TRUE(Jobs().empty());
}

}  // namespace
}  // namespace tabulon::reports
