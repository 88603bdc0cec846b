// The global list of script module classes, filled at start-up in
// registration order, and the script's AddRTTI that makes one instance of
// each for a script.
#include <QString>

#include <utility>
#include <vector>

#include "platform/rtl/named_registry.h"
#include "platform/script/fs_script.h"
#include "platform/script/fs_script_impl.h"

namespace tabulon::fs {
namespace {

using TModuleClasses = vcl::TNamedRegistry<TfsRTTIModuleFactory>;

TModuleClasses& ModuleClasses() {
  static TModuleClasses classes;
  return classes;
}

}  // namespace

void RegisterRTTIModule(const QString& class_name, TfsRTTIModuleFactory factory) {
  ModuleClasses().Register(class_name, std::move(factory));
}

void UnregisterRTTIModule(const QString& class_name) { ModuleClasses().Unregister(class_name); }

std::vector<QString> RegisteredRTTIModules() { return ModuleClasses().Names(); }

void TfsScript::AddRTTI() {
  // A copy: a module's constructor may register or unregister classes.
  const std::vector<TModuleClasses::Entry> classes = ModuleClasses().Entries();
  for (const TModuleClasses::Entry& module_class : classes) {
    bool present = false;
    for (const auto& module : impl_->modules) {
      present = present || module->ClassName().compare(module_class.name, Qt::CaseInsensitive) == 0;
    }
    if (present || !module_class.factory) continue;
    std::unique_ptr<TfsRTTIModule> module = module_class.factory(this);
    if (module) impl_->modules.push_back(std::move(module));
  }
}

}  // namespace tabulon::fs
