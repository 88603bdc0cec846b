// The print manager tests' fixture: the settings and reports folders in a
// temporary folder, two printers and a PDF print folder, alerts caught, a
// fake second-engine front end that records what it is handed, and an
// owner form of class "TInvoiceForm" with the manager on it. The dialog is
// answered by a responder that records what it showed.
#pragma once

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/db/data_set.h"
#include "platform/report/qr_printers.h"
#include "platform/rtl/ini_file.h"
#include "platform/vcl/form.h"
#include "reports/editor/repo_edit_module.h"
#include "reports/manager/forms/zk_repo_manager_form.h"
#include "reports/manager/fr3_front_end.h"
#include "reports/manager/repo_manager.h"
#include "services/core/app_data_folder.h"
#include "services/gui/modal_form.h"
#include "services/gui/show_hint.h"
#include "tests/support/reports/report_folders.h"

namespace tabulon::reports {
namespace {

// One call of the fake front end and what it had been handed by then.
struct FrontEndCall {
  QString action;  // "design", "print", "preview", "export"
  QString file;
  // Stays 0 for every action but "print", as the other calls carry no number of copies.
  int copies = 0;
  QString export_file;
  QString printer;
  QString group;
  QString advanced;
  db::TDataSet* data_set = nullptr;
  db::TDataSet* sub_data_set = nullptr;
  std::vector<db::TDataSet*> added;
  // Only the address is kept, not a copy of the list, so it is of use only while the list it
  // points to lives.
  TVarStrings* var_list = nullptr;
  bool controls_disabled = false;
  bool dialog_alive = false;
  bool has_need_data = false;
};

// Stands in for the real front end and runs no report: each override passes its arguments to
// Record. The two pointers lead to members of the fixture, which must therefore outlive this
// object.
class FakeFrontEnd : public TFR3FrontEnd {
 public:
  FakeFrontEnd(vcl::TComponent* owner, std::vector<FrontEndCall>* calls, std::function<void()>* during)
      : TFR3FrontEnd(owner), calls_(calls), during_(during) {}
  int AddDataset(db::TDataSet* data_set) override {
    added_.push_back(data_set);
    // The index counts from zero in order of adding; a dataset handed over twice would be stored
    // twice here.
    return static_cast<int>(added_.size()) - 1;
  }
  void DesignReport(const QString& file) override { Record(QStringLiteral("design"), file, 0, QString()); }
  void PrintReport(const QString& file, int copies) override {
    Record(QStringLiteral("print"), file, copies, QString());
  }
  void PreviewReport(const QString& file) override { Record(QStringLiteral("preview"), file, 0, QString()); }
  void ExportReport(const QString& file, const QString& export_file) override {
    Record(QStringLiteral("export"), file, 0, export_file);
  }

 private:
  // Copies the front end's properties as they stand at the moment of the call, so a test can tell
  // what had been set before the report ran and not merely afterwards.
  void Record(const QString& action, const QString& file, int copies, const QString& export_file) {
    FrontEndCall call;
    call.action = action;
    call.file = file;
    call.copies = copies;
    call.export_file = export_file;
    call.printer = PrinterName;
    call.group = GroupName;
    call.advanced = AdvancedName;
    call.data_set = DataSet;
    call.sub_data_set = SubDataSet;
    call.added = added_;
    call.var_list = VarList;
    call.controls_disabled = DataSet != nullptr && DataSet->ControlsDisabled();
    // The dialog is looked for among the owner's components, which shows whether it still exists
    // while the report runs. The front end needs an owner for this.
    for (int i = 0; i < Owner()->ComponentCount(); ++i) {
      if (dynamic_cast<TzkRepoManagerForm*>(Owner()->Components(i)) != nullptr) call.dialog_alive = true;
    }
    call.has_need_data = static_cast<bool>(OnNeedData);
    // The call is stored before the hook runs, so the hook already finds it in the list.
    calls_->push_back(call);
    // Read through the pointer at call time, so a test may set the hook after the front end was
    // made; an empty one is skipped.
    if (*during_) (*during_)();
  }

  std::vector<FrontEndCall>* calls_;
  std::function<void()>* during_;
  std::vector<db::TDataSet*> added_;
};

// What the dialog showed when it came up.
struct Shown {
  QString caption;
  std::vector<QString> texts;
  std::vector<int> images;
  std::vector<int> data;
  QString selected;
  // Image -1 is a valid value meaning no picture, so -2 marks that nothing was selected.
  int selected_image = -2;
  QString printer;
  int copies = 0;
};

class ManagerTest : public ::testing::Test {
 protected:
  // Folders and environment come first, because the printer list is refreshed from them; the owner
  // form and manager come last, when the seams are already in place.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    testing::UseTemporaryReportFolders(dir_.filePath(QStringLiteral("base")));
    qputenv("TABULON_PRINT_TO_PDF", JobsFolder().toUtf8());
    qputenv("TABULON_PRINTERS", "Alpha;Beta");
    report::QRPrinters().Refresh();
    SetPrintSwitch(true);
    SetEditSwitch(true);
    // The sink captures this fixture, so TearDown must put the previous one back before the
    // fixture is gone.
    previous_sink_ = services::SetHintSink([this](const services::HintRequest& request) {
      hints_.push_back(request);
      return true;
    });
    previous_factory_ = SetFR3FrontEndFactory(
        [this](vcl::TComponent* owner) -> TFR3FrontEnd* { return new FakeFrontEnd(owner, &calls_, &during_); });
    owner_ = std::make_unique<vcl::TForm>(nullptr, QStringLiteral("TInvoiceForm"));
    // The owner form destroys the manager, so the pointer is not deleted here; a test that deletes
    // it earlier must clear it.
    manager_ = new TRepoManager(owner_.get());
    manager_->GroupName = QStringLiteral("Invoice");
  }

  void TearDown() override {
    // The form and its manager go first, while the recording seams they might still call are in
    // place.
    owner_.reset();
    (void)SetFR3FrontEndFactory(std::move(previous_factory_));
    (void)services::SetHintSink(std::move(previous_sink_));
    qunsetenv("TABULON_PRINT_TO_PDF");
    qunsetenv("TABULON_PRINTERS");
    // The list is refreshed again only after the variables are unset; otherwise Alpha and Beta
    // would remain for later tests.
    report::QRPrinters().Refresh();
    SetReportsBaseFolder(QString());
  }

  [[nodiscard]] QString JobsFolder() const { return dir_.filePath(QStringLiteral("jobs")); }
  [[nodiscard]] static QString Folder() { return GetReportsFolder(); }

  // Creates a file in the reports folder.
  static void Touch(const QString& name, const QByteArray& bytes = QByteArray()) {
    // Folder() ends with a slash, so the name is appended directly.
    QFile file(Folder() + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  [[nodiscard]] static QString Ini(const QString& key) {
    const vcl::TIniFile ini(ReportsBaseFolder() + QStringLiteral("/reports.ini"));
    // The default text tells a missing key from one stored with an empty value.
    return ini.ReadString(QStringLiteral("current"), key, QStringLiteral("<none>"));
  }
  static void WriteIni(const QString& key, const QString& value) {
    vcl::TIniFile ini(ReportsBaseFolder() + QStringLiteral("/reports.ini"));
    ini.WriteString(QStringLiteral("current"), key, value);
  }

  // Answers each showing of the dialog: records it, lets `act` change it,
  // then closes it with the next of `results` (the last one repeats).
  services::ScopedModalFormResponder Answer(std::vector<int> results,
                                            std::function<void(TzkRepoManagerForm&)> act = nullptr) {
    // The results and `act` are captured by value, as the responder is called after this function
    // has returned. The caller has to keep the returned object in a variable, since it answers
    // only while it lives.
    return services::ScopedModalFormResponder([this, results, act](vcl::TForm& form) {
      auto* dialog = dynamic_cast<TzkRepoManagerForm*>(&form);
      ASSERT_NE(dialog, nullptr);
      Shown shown;
      shown.caption = dialog->windowTitle();
      for (int i = 0; i < dialog->NodeCount(); ++i) {
        shown.texts.push_back(TzkRepoManagerForm::NodeText(*dialog->Node(i)));
        shown.images.push_back(TzkRepoManagerForm::NodeImage(*dialog->Node(i)));
        shown.data.push_back(TzkRepoManagerForm::NodeData(*dialog->Node(i)));
      }
      if (const QTreeWidgetItem* node = dialog->Selected()) {
        shown.selected = TzkRepoManagerForm::NodeText(*node);
        shown.selected_image = TzkRepoManagerForm::NodeImage(*node);
      }
      shown.printer = dialog->ListPrinters->currentText();
      shown.copies = dialog->GetCount();
      // Stored before `act` runs, so the record holds what the user would have seen, without the
      // test's changes.
      shows_.push_back(shown);
      if (act) act(*dialog);
      // With two results the first showing takes index 0, the second 1, and the third min(3, 2) -
      // 1 = 1 again. Showings are counted over the whole test, not per Answer. An empty list is
      // only for runs where the dialog never appears, as 0 - 1 wraps round.
      const size_t index = std::min(shows_.size(), results.size()) - 1;
      dialog->SetModalResult(results[index]);
    });
  }

  [[nodiscard]] std::vector<QString> HintTexts() const {
    std::vector<QString> texts;
    for (const auto& hint : hints_) texts.push_back(hint.message);
    return texts;
  }

  // Declared first and so destroyed last, after the members that may refer to files in it.
  QTemporaryDir dir_;
  std::unique_ptr<vcl::TForm> owner_;
  TRepoManager* manager_ = nullptr;
  std::vector<FrontEndCall> calls_;
  std::function<void()> during_;
  std::vector<services::HintRequest> hints_;
  std::vector<Shown> shows_;

 private:
  services::HintSink previous_sink_;
  TFR3FrontEndFactory previous_factory_;
};

}  // namespace
}  // namespace tabulon::reports
