// The objects the run-by-name command creates, behind replaceable
// factories: the script host, the Active Scripting host and the report
// target (abstract components; by default adapters over the Active
// Scripting host TActiveScript and the print manager).
//
// Ownership: a factory returns a new object owned by the owner it is
// given, or by the caller when the owner is null. The factory setters
// return the previous factory; a null factory restores the default. Factories
// are process-wide; GUI thread only.
#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

#include "platform/rtl/component.h"
#include "scripting/host/fast_script.h"

namespace tabulon::reports {
class TRepoManager;
}

namespace tabulon::scripting {

class TActiveScript;

// The Active Scripting host as the command uses it.
class TRunActiveScript : public vcl::TComponent {
 public:
  using vcl::TComponent::TComponent;
  virtual void SetUseGlobalException(bool value) = 0;
  virtual void SetVariable(const QString& Name, const QVariant& Value) = 0;
  // Runs the script file; errors are left in ErrorMsg and ErrorPos.
  virtual void ExecScript(const QString& ScriptFile) = 0;
  [[nodiscard]] virtual QString ErrorMsg() const = 0;
  [[nodiscard]] virtual QString ErrorPos() const = 0;
};

// A report run as the command uses it.
class TRunReport : public vcl::TComponent {
 public:
  using vcl::TComponent::TComponent;
  // The group and the variant, stored as they are (the report's kind is
  // left for the report to restore).
  virtual void SetTarget(const QString& GroupName, const QString& CurrentReportName) = 0;
  virtual void SetVariable(const QString& Name, const QVariant& Value) = 0;
  // The print manager's button code (0 the dialog, 1 print, 2 preview, ...).
  virtual void Execute(int RepoButton) = 0;
};

// The default report target: a print manager it holds. The manager has no
// owner (as a manager made without one: an empty group is not replaced by
// an owner's class name) and is freed with this object.
class TRunRepoManager : public TRunReport {
 public:
  explicit TRunRepoManager(vcl::TComponent* owner);
  ~TRunRepoManager() override;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TRunRepoManager"); }
  void SetTarget(const QString& GroupName, const QString& CurrentReportName) override;
  void SetVariable(const QString& Name, const QVariant& Value) override;
  void Execute(int RepoButton) override;
  // Valid while this object lives.
  [[nodiscard]] reports::TRepoManager& Manager() const { return *manager_; }

 private:
  std::unique_ptr<reports::TRepoManager> manager_;
};

// The default Active Scripting host: a TActiveScript it owns.
class TRunActiveScriptHost : public TRunActiveScript {
 public:
  explicit TRunActiveScriptHost(vcl::TComponent* owner);
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TRunActiveScriptHost"); }
  void SetUseGlobalException(bool value) override;
  void SetVariable(const QString& Name, const QVariant& Value) override;
  void ExecScript(const QString& ScriptFile) override;
  [[nodiscard]] QString ErrorMsg() const override;
  [[nodiscard]] QString ErrorPos() const override;
  // Owned by this object.
  [[nodiscard]] TActiveScript& Host() const { return *host_; }

 private:
  TActiveScript* host_;
};

using TRunScriptFactory = std::function<TMyFastScript*(vcl::TComponent* owner)>;
using TRunActiveScriptFactory = std::function<TRunActiveScript*(vcl::TComponent* owner)>;
using TRunReportFactory = std::function<TRunReport*(vcl::TComponent* owner)>;

// Default: a TMyFastScript.
TRunScriptFactory SetRunScriptFactory(TRunScriptFactory factory);
// Default: a TRunActiveScriptHost.
TRunActiveScriptFactory SetRunActiveScriptFactory(TRunActiveScriptFactory factory);
// Default: a TRunRepoManager.
TRunReportFactory SetRunReportFactory(TRunReportFactory factory);

[[nodiscard]] TMyFastScript* CreateRunScript(vcl::TComponent* owner);
[[nodiscard]] TRunActiveScript* CreateRunActiveScript(vcl::TComponent* owner);
[[nodiscard]] TRunReport* CreateRunReport(vcl::TComponent* owner);

}  // namespace tabulon::scripting
