// TCallMethodClassFS: the script module that declares the script host to
// scripts (the class TMyFastScript with its methods and properties, and the
// functions SelfScript and ScriptFilename) and carries out their calls.
//
// Ownership: made by a script's AddRTTI (registered by the scripting
// start-up) and owned by that script; it holds only that script. GUI thread
// only.
#pragma once

#include <QString>

#include "platform/script/fs_script.h"

namespace tabulon::scripting {

class TCallMethodClassFS : public fs::TfsRTTIModule {
 public:
  explicit TCallMethodClassFS(fs::TfsScript* AScript);
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TCallMethodClassFS"); }

  // The handlers every declaration of the module names. Names arrive in
  // upper case. A nil or foreign instance of a property is a run-time
  // error; an unknown property or function raises the not-found error
  // ("В модуле TCallMethodClassFS не найдено: ...").
  [[nodiscard]] fs::TfsValue CallMethod(const fs::TfsObjectRef* Instance, const fs::TfsClassVariable* ClassType,
                                        const QString& MethodName, fs::TfsMethodHelper& Caller);
  [[nodiscard]] fs::TfsValue GetProp(const fs::TfsObjectRef* Instance, const fs::TfsClassVariable* ClassType,
                                     const QString& PropName);
  void SetProp(const fs::TfsObjectRef* Instance, const fs::TfsClassVariable* ClassType, const QString& PropName,
               const fs::TfsValue& Value);
};

// Registers the module in the global module list (done once by the
// scripting start-up).
void RegisterCallMethodClassFS();

}  // namespace tabulon::scripting
