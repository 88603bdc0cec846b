// The run-by-name command's factories and the print manager adapter.
#include "scripting/run/run_environment.h"

#include <utility>

#include "reports/manager/repo_manager.h"
#include "scripting/activescript/active_script.h"

namespace tabulon::scripting {
namespace {

// The old factory is moved out before the new one moves in, so a caller can keep the result and
// pass it back later to undo the change.
template <class Factory>
Factory Replace(Factory& slot, Factory factory) {
  Factory previous = std::move(slot);
  slot = std::move(factory);
  return previous;
}

// The installed factories; empty ones mean the defaults.
struct Factories {
  TRunScriptFactory script;
  TRunActiveScriptFactory active_script;
  TRunReportFactory report;
};
// The static inside the function is built on first use, so a setter called during the start-up of
// another unit still finds a constructed object.
Factories& Installed() {
  static Factories factories;
  return factories;
}

}  // namespace

// The null owner leaves the unique_ptr as the manager's only owner; giving it this component as
// owner too would have it freed twice.
TRunRepoManager::TRunRepoManager(vcl::TComponent* owner)
    : TRunReport(owner), manager_(std::make_unique<reports::TRepoManager>(nullptr)) {}

// Defined here because the header only forward-declares TRepoManager, and the unique_ptr can
// delete it only where the type is complete.
TRunRepoManager::~TRunRepoManager() = default;

void TRunRepoManager::SetTarget(const QString& GroupName, const QString& CurrentReportName) {
  manager_->GroupName = GroupName;
  manager_->CurrentReportName = CurrentReportName;
}

void TRunRepoManager::SetVariable(const QString& Name, const QVariant& Value) { manager_->SetVariable(Name, Value); }

void TRunRepoManager::Execute(int RepoButton) { manager_->Execute(RepoButton); }

// The base is constructed first, so this object can already act as the owner of the inner host.
// That ownership frees the host, which is why host_ is a plain pointer and needs no destructor
// here.
TRunActiveScriptHost::TRunActiveScriptHost(vcl::TComponent* owner)
    : TRunActiveScript(owner), host_(new TActiveScript(this)) {}

void TRunActiveScriptHost::SetUseGlobalException(bool value) { host_->SetUseGlobalException(value); }

void TRunActiveScriptHost::SetVariable(const QString& Name, const QVariant& Value) { host_->SetVariable(Name, Value); }

void TRunActiveScriptHost::ExecScript(const QString& ScriptFile) { host_->ExecScript(ScriptFile); }

QString TRunActiveScriptHost::ErrorMsg() const { return host_->ErrorMsg(); }

QString TRunActiveScriptHost::ErrorPos() const { return host_->ErrorPos(); }

// An empty factory is stored like any other and CreateRunScript then falls back to the default.
// The returned one is empty when the default was in force, so handing it back restores the
// default.
TRunScriptFactory SetRunScriptFactory(TRunScriptFactory factory) {
  return Replace(Installed().script, std::move(factory));
}
TRunActiveScriptFactory SetRunActiveScriptFactory(TRunActiveScriptFactory factory) {
  return Replace(Installed().active_script, std::move(factory));
}
TRunReportFactory SetRunReportFactory(TRunReportFactory factory) {
  return Replace(Installed().report, std::move(factory));
}

TMyFastScript* CreateRunScript(vcl::TComponent* owner) {
  // The reference points into the installed slot and is called through it, so a factory must not
  // replace itself while it runs.
  if (const TRunScriptFactory& factory = Installed().script) return factory(owner);
  return new TMyFastScript(owner);
}

TRunActiveScript* CreateRunActiveScript(vcl::TComponent* owner) {
  if (const TRunActiveScriptFactory& factory = Installed().active_script) return factory(owner);
  return new TRunActiveScriptHost(owner);
}

TRunReport* CreateRunReport(vcl::TComponent* owner) {
  // The installed factory is looked up on each call, so a replacement affects the next report and
  // leaves existing ones alone.
  if (const TRunReportFactory& factory = Installed().report) return factory(owner);
  return new TRunRepoManager(owner);
}

}  // namespace tabulon::scripting
