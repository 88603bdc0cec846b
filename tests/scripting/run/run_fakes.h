// Fakes for the run-by-name command's tests: an Active Scripting host and a
// report target that write what they are asked into a shared log (which
// outlives them, so their freeing is logged too), and a script host that
// tells when it is freed.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include "scripting/run/run_environment.h"

namespace tabulon::scripting::testing {

// Stand in for the objects a run creates, so that tests can see how the command drives them. The
// two logging fakes append a line for each setter and run call and "freed" on destruction, which
// lets a test compare the complete sequence. TrackedScript stays a real script host and reports
// its lifetime through a flag. Log and flag belong to the caller and must outlive the objects.
class FakeActiveScript : public TRunActiveScript {
 public:
  FakeActiveScript(vcl::TComponent* owner, QStringList* log, QString error_msg, QString error_pos)
      : TRunActiveScript(owner), log_(log), error_msg_(std::move(error_msg)), error_pos_(std::move(error_pos)) {}
  ~FakeActiveScript() override { log_->append(QStringLiteral("freed")); }
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("FakeActiveScript"); }
  void SetUseGlobalException(bool value) override {
    log_->append(QStringLiteral("UseGlobalException=%1").arg(value ? "true" : "false"));
  }
  void SetVariable(const QString& Name, const QVariant& Value) override {
    // The type name is logged as well, so a test can tell the text "2" from the integer 2.
    log_->append(QStringLiteral("SetVariable %1=%2 (%3)").arg(Name, Value.toString(), Value.typeName()));
  }
  void ExecScript(const QString& ScriptFile) override { log_->append(QStringLiteral("ExecScript ") + ScriptFile); }
  // Fixed at construction and independent of ExecScript, which runs nothing.
  [[nodiscard]] QString ErrorMsg() const override { return error_msg_; }
  [[nodiscard]] QString ErrorPos() const override { return error_pos_; }

 private:
  QStringList* log_;
  QString error_msg_;
  QString error_pos_;
};

class FakeReport : public TRunReport {
 public:
  FakeReport(vcl::TComponent* owner, QStringList* log) : TRunReport(owner), log_(log) {}
  ~FakeReport() override { log_->append(QStringLiteral("freed")); }
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("FakeReport"); }
  void SetTarget(const QString& GroupName, const QString& CurrentReportName) override {
    log_->append(QStringLiteral("group=%1 variant=%2").arg(GroupName, CurrentReportName));
  }
  void SetVariable(const QString& Name, const QVariant& Value) override {
    // Unlike FakeActiveScript this logs no type, so a 5 and a "5" look the same here.
    log_->append(QStringLiteral("SetVariable %1=%2").arg(Name, Value.toString()));
  }
  void Execute(int RepoButton) override { log_->append(QStringLiteral("Execute %1").arg(RepoButton)); }

 private:
  QStringList* log_;
};

class TrackedScript : public TMyFastScript {
 public:
  // Clearing the flag here lets one flag follow several objects in turn.
  TrackedScript(vcl::TComponent* owner, bool* freed) : TMyFastScript(owner), freed_(freed) { *freed_ = false; }
  ~TrackedScript() override { *freed_ = true; }

 private:
  bool* freed_;
};

}  // namespace tabulon::scripting::testing
