// The global list of script module classes, filled at start-up in
// registration order, and the script's AddRTTI that makes one instance of
// each for a script.
#include <QString>

#include <utility>
#include <vector>

#include "platform/script/fs_script.h"
#include "platform/script/fs_script_impl.h"

namespace tabulon::fs {
namespace {

struct ModuleClass {
  QString name;
  TfsRTTIModuleFactory factory;
};

std::vector<ModuleClass>& ModuleClasses() {
  static std::vector<ModuleClass> classes;
  return classes;
}

}  // namespace

void RegisterRTTIModule(const QString& class_name, TfsRTTIModuleFactory factory) {
  for (ModuleClass& listed : ModuleClasses()) {
    if (listed.name.compare(class_name, Qt::CaseInsensitive) == 0) {
      listed.factory = std::move(factory);
      return;
    }
  }
  ModuleClasses().push_back(ModuleClass{.name = class_name, .factory = std::move(factory)});
}

void UnregisterRTTIModule(const QString& class_name) {
  std::erase_if(ModuleClasses(),
                [&](const ModuleClass& listed) { return listed.name.compare(class_name, Qt::CaseInsensitive) == 0; });
}

std::vector<QString> RegisteredRTTIModules() {
  std::vector<QString> names;
  names.reserve(ModuleClasses().size());
  for (const ModuleClass& listed : ModuleClasses()) names.push_back(listed.name);
  return names;
}

void TfsScript::AddRTTI() {
  // A copy: a module's constructor may register or unregister classes.
  const std::vector<ModuleClass> classes = ModuleClasses();
  for (const ModuleClass& module_class : classes) {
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
