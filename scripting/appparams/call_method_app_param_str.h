// TCallMethodAppParamStr: the script module that declares the command-line
// switches to scripts (the class TAppParamStr, and the functions ParamStr
// and ParamCount) and carries out their calls.
//
// Ownership: made by a script's AddRTTI (registered by the scripting
// start-up) and owned by that script; it holds only that script. Objects a
// script creates are the script's until it frees them or ends. GUI thread
// only.
#pragma once

#include <QString>

#include "platform/script/fs_script.h"

namespace tabulon::scripting {

class TCallMethodAppParamStr : public fs::TfsRTTIModule {
 public:
  explicit TCallMethodAppParamStr(fs::TfsScript* AScript);
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TCallMethodAppParamStr"); }

  // The handlers every declaration of the module names. Names arrive in
  // upper case; what the module does not know gives an empty value.
  [[nodiscard]] fs::TfsValue CallMethod(const fs::TfsObjectRef* Instance, const fs::TfsClassVariable* ClassType,
                                        const QString& MethodName, fs::TfsMethodHelper& Caller);
  [[nodiscard]] fs::TfsValue GetProp(const fs::TfsObjectRef* Instance, const fs::TfsClassVariable* ClassType,
                                     const QString& PropName);
  // The module's properties are read-only: nothing is ever set.
  void SetProp(const fs::TfsObjectRef*, const fs::TfsClassVariable*, const QString&, const fs::TfsValue&) {}
};

// Registers the module in the global module list (done once by the
// scripting start-up).
void RegisterCallMethodAppParamStr();

}  // namespace tabulon::scripting
