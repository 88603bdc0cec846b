// The print manager's script module tests' fixture: the scripting start-up,
// the reports folder in a temporary folder, alerts caught, a second-engine
// front end that records its actions (and calls the data event it was
// handed, as the real one does before it needs data), and a script with
// the modules and a dataset "Orders".
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/db/client_data_set.h"
#include "platform/rtl/ini_file.h"
#include "platform/script/fs_objects.h"
#include "platform/script/fs_script.h"
#include "reports/editor/repo_edit_module.h"
#include "reports/manager/fr3_front_end.h"
#include "reports/manager/repo_manager.h"
#include "scripting/startup/scripting_startup.h"
#include "services/core/app_data_folder.h"
#include "services/gui/show_hint.h"
#include "tests/support/reports/report_folders.h"

namespace tabulon::scripting::testing {

struct FrontEndCall {
  QString action;  // "design", "print", "preview", "export"
  QString file;
  reports::TVarStrings* var_list = nullptr;
};

class RecordingFrontEnd : public reports::TFR3FrontEnd {
 public:
  RecordingFrontEnd(vcl::TComponent* owner, std::vector<FrontEndCall>* calls) : TFR3FrontEnd(owner), calls_(calls) {}
  int AddDataset(db::TDataSet*) override { return 0; }
  void DesignReport(const QString& file) override { Record(QStringLiteral("design"), file); }
  void PrintReport(const QString& file, int) override { Record(QStringLiteral("print"), file); }
  void PreviewReport(const QString& file) override { Record(QStringLiteral("preview"), file); }
  void ExportReport(const QString& file, const QString&) override { Record(QStringLiteral("export"), file); }

 private:
  void Record(const QString& action, const QString& file) {
    if (OnNeedData) OnNeedData(this);
    calls_->push_back(FrontEndCall{.action = action, .file = file, .var_list = VarList});
  }
  std::vector<FrontEndCall>* calls_;
};

class RepoModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    tabulon::testing::UseTemporaryReportFolders(dir_.filePath(QStringLiteral("base")));
    reports::SetPrintSwitch(true);
    reports::SetEditSwitch(true);
    previous_sink_ = services::SetHintSink([this](const services::HintRequest& request) {
      hints_.push_back(request.message);
      return true;
    });
    previous_factory_ = reports::SetFR3FrontEndFactory(
        [this](vcl::TComponent* owner) -> reports::TFR3FrontEnd* { return new RecordingFrontEnd(owner, &calls_); });
    StartScripting();
    script_->AddRTTI();
    orders_.SetName(QStringLiteral("Orders"));
    script_->AddObject(QStringLiteral("Orders"),
                       fs::TfsObjectTable::Instance().ValueOf(&orders_, QStringLiteral("TDataSet")));
  }

  void TearDown() override {
    script_.reset();
    StopScripting();
    (void)reports::SetFR3FrontEndFactory(std::move(previous_factory_));
    (void)services::SetHintSink(std::move(previous_sink_));
    reports::SetReportsBaseFolder(QString());
  }

  [[nodiscard]] static QString Folder() { return reports::GetReportsFolder(); }
  static void Touch(const QString& name) {
    QFile file(Folder() + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  static void WriteIni(const QString& key, const QString& value) {
    vcl::TIniFile ini(reports::ReportsBaseFolder() + QStringLiteral("/reports.ini"));
    ini.WriteString(QStringLiteral("current"), key, value);
  }

  // Runs `text` in the script; the error message, empty when it ran.
  QString Run(const QString& text) {
    script_->Lines().SetText(text);
    return script_->Run() ? QString() : script_->ErrorMsg();
  }
  [[nodiscard]] fs::TfsValue Var(const char* name) const { return script_->GetVariable(QString::fromLatin1(name)); }
  // The manager a script variable holds; null when none.
  [[nodiscard]] reports::TRepoManager* ManagerIn(const char* name) const {
    const fs::TfsObjectRef* ref = fs::TfsObjectTable::Instance().Find(Var(name).AsHandle());
    return ref != nullptr ? ref->As<reports::TRepoManager>() : nullptr;
  }

  QTemporaryDir dir_;
  db::TClientDataSet orders_{nullptr};
  std::unique_ptr<fs::TfsScript> script_ = std::make_unique<fs::TfsScript>(nullptr);
  std::vector<FrontEndCall> calls_;
  std::vector<QString> hints_;

 private:
  services::HintSink previous_sink_;
  reports::TFR3FrontEndFactory previous_factory_;
};

}  // namespace tabulon::scripting::testing
