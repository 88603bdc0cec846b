// TCallMethodMailSend: the script module of the e-mail sender. It declares
// the class TEmailSender (its constructor and methods, no properties) and
// the procedure SendMail, and carries out their calls.
//
// A sender a script creates is kept by that script: freed by Free or with
// the script. Ownership: made by a script's AddRTTI (registered by the
// scripting start-up) and owned by that script; it holds only that
// script. GUI thread only.
#pragma once

#include <QString>

#include "platform/script/fs_script.h"

namespace tabulon::scripting {

class TCallMethodMailSend : public fs::TfsRTTIModule {
 public:
  explicit TCallMethodMailSend(fs::TfsScript* AScript);
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TCallMethodMailSend"); }

  // The handler every declaration of the module names; names arrive in
  // upper case. A method other than "CREATE" on no sender, and unknown
  // names, do nothing and give an empty value.
  [[nodiscard]] fs::TfsValue CallMethod(const fs::TfsObjectRef* Instance, const fs::TfsClassVariable* ClassType,
                                        const QString& MethodName, fs::TfsMethodHelper& Caller);
};

// The script procedure SendMail: every ";" of `AttachFiles` starts a new
// line, and the lines are the attachment list of SendMailWithAttachList.
void SendMail(const QString& Address, const QString& Subject, const QString& Body, const QString& AttachFiles);

// Registers the module in the global module list (done once by the
// scripting start-up, before the print manager's module).
void RegisterCallMethodMailSend();

}  // namespace tabulon::scripting
