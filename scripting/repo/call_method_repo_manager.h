// TCallMethodRepoManager: the script module of the print manager. It
// declares the enumerations TFormStyle and TReportTypes (each unless the
// script has one), the class TRepoManager with its methods, properties and
// events, and the functions ShowPreviewForm and SaveFRXReport, and carries
// out their calls.
//
// Objects cross as handles of the script engine's object table: DataSet
// and SubDataSet (live TDataSet components), VarList (the manager's list,
// valid while the manager lives). A class reference (QRFormClass) crosses
// as the text of its registered class name ('' for none).
//
// Ownership: made by a script's AddRTTI (registered by the scripting
// start-up) and owned by that script; it holds only that script. GUI
// thread only.
#pragma once

#include <QString>

#include "platform/script/fs_script.h"

namespace tabulon::scripting {

class TCallMethodRepoManager : public fs::TfsRTTIModule {
 public:
  explicit TCallMethodRepoManager(fs::TfsScript* AScript);
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TCallMethodRepoManager"); }

  // The handlers every declaration of the module names; names arrive in
  // upper case. A nil or foreign instance (not a TRepoManager) and unknown
  // names give an empty value and do nothing. A property value of the
  // wrong kind (a handle that is no live TDataSet, a class name that is not
  // registered, an ordinal outside its enumeration) is a run-time error
  // naming what was expected.
  [[nodiscard]] fs::TfsValue CallMethod(const fs::TfsObjectRef* Instance, const fs::TfsClassVariable* ClassType,
                                        const QString& MethodName, fs::TfsMethodHelper& Caller);
  [[nodiscard]] fs::TfsValue GetProp(const fs::TfsObjectRef* Instance, const fs::TfsClassVariable* ClassType,
                                     const QString& PropName);
  void SetProp(const fs::TfsObjectRef* Instance, const fs::TfsClassVariable* ClassType, const QString& PropName,
               const fs::TfsValue& Value);
};

// Registers the module in the global module list (done once by the
// scripting start-up, before the script host's module).
void RegisterCallMethodRepoManager();

}  // namespace tabulon::scripting
