// The run-by-name command's factories and the print manager adapter.
#include "scripting/run/run_environment.h"

#include <utility>

#include "reports/manager/repo_manager.h"

namespace tabulon::scripting {
namespace {

template <class Factory>
Factory Replace(Factory& slot, Factory factory) {
  Factory previous = std::move(slot);
  slot = std::move(factory);
  return previous;
}

TRunScriptFactory& ScriptFactory() {
  static TRunScriptFactory factory;
  return factory;
}
TRunActiveScriptFactory& ActiveScriptFactory() {
  static TRunActiveScriptFactory factory;
  return factory;
}
TRunReportFactory& ReportFactory() {
  static TRunReportFactory factory;
  return factory;
}

}  // namespace

TRunRepoManager::TRunRepoManager(vcl::TComponent* owner)
    : TRunReport(owner), manager_(new reports::TRepoManager(this)) {}

void TRunRepoManager::SetTarget(const QString& GroupName, const QString& CurrentReportName) {
  manager_->GroupName = GroupName;
  manager_->CurrentReportName = CurrentReportName;
}

void TRunRepoManager::SetVariable(const QString& Name, const QVariant& Value) { manager_->SetVariable(Name, Value); }

void TRunRepoManager::Execute(int RepoButton) { manager_->Execute(RepoButton); }

TRunScriptFactory SetRunScriptFactory(TRunScriptFactory factory) {
  return Replace(ScriptFactory(), std::move(factory));
}
TRunActiveScriptFactory SetRunActiveScriptFactory(TRunActiveScriptFactory factory) {
  return Replace(ActiveScriptFactory(), std::move(factory));
}
TRunReportFactory SetRunReportFactory(TRunReportFactory factory) {
  return Replace(ReportFactory(), std::move(factory));
}

TMyFastScript* CreateRunScript(vcl::TComponent* owner) {
  if (const TRunScriptFactory& factory = ScriptFactory()) return factory(owner);
  return new TMyFastScript(owner);
}

TRunActiveScript* CreateRunActiveScript(vcl::TComponent* owner) {
  if (const TRunActiveScriptFactory& factory = ActiveScriptFactory()) return factory(owner);
  throw vcl::Exception(QStringLiteral("Класс не зарегистрирован"));
}

TRunReport* CreateRunReport(vcl::TComponent* owner) {
  if (const TRunReportFactory& factory = ReportFactory()) return factory(owner);
  return new TRunRepoManager(owner);
}

}  // namespace tabulon::scripting
