// The e-mail sender's script module: the declarations of TEmailSender and
// SendMail, and the handler that runs them.
#include "scripting/mail/call_method_mail_send.h"

#include <memory>

#include "platform/script/fs_objects.h"
#include "scripting/mail/email_sender.h"

namespace tabulon::scripting {

namespace {

using fs::TfsClassVariable;
using fs::TfsMethodHelper;
using fs::TfsObjectRef;
using fs::TfsObjectTable;
using fs::TfsValue;

// Used both to declare the class and to recognise its calls in CallMethod, so the two cannot drift
// apart.
const QString kSenderClass = QStringLiteral("TEmailSender");

// The names are the upper-case forms of the methods declared in the constructor; a new declaration
// needs its branch here, or the call does nothing. An empty RASCONNECT argument makes the sender
// dial its RasConnectionName.
void CallSender(TEmailSender& sender, const QString& name, TfsMethodHelper& caller) {
  if (name == u"SENDMAIL") {
    sender.SendMail();
  } else if (name == u"RASCONNECT") {
    sender.RASConnect(caller.Params(0).AsString());
  } else if (name == u"RASDISCONNECT") {
    sender.RASDisconnect();
  } else if (name == u"CONNECT") {
    sender.Connect();
  } else if (name == u"DISCONNECT") {
    sender.Disconnect();
  } else if (name == u"INISETMAIN") {
    sender.IniSetMain();
  }
}

}  // namespace

void SendMail(const QString& Address, const QString& Subject, const QString& Body, const QString& AttachFiles) {
  vcl::TStringList list;
  QString lines = AttachFiles;
  // "a.pdf;b.pdf" becomes two lines, hence two attachments. There is no escape, so a file name
  // holding ";" is split too. Blank lines, as from "a;;b", are dropped later when the sender
  // builds its message.
  list.SetText(lines.replace(u';', QStringLiteral("\r\n")));
  SendMailWithAttachList(Address, Subject, Body, &list);
}

TCallMethodMailSend::TCallMethodMailSend(fs::TfsScript* AScript) : TfsRTTIModule(AScript) {
  // Every declaration names the one method handler; there are no properties.
  const fs::TfsCallMethodEvent call = [this](const TfsObjectRef* i, const TfsClassVariable* c, const QString& n,
                                             TfsMethodHelper& h) { return CallMethod(i, c, n, h); };
  TfsClassVariable* sender = AScript->AddClass(kSenderClass, QStringLiteral("TObject"));
  sender->AddConstructor(QStringLiteral("constructor Create"), call);
  for (const char* method :
       {"Procedure SendMail", "Procedure RASConnect(const EntryName='')", "Procedure RASDisconnect",
        "Procedure IniSetMain", "Procedure Connect", "Procedure Disconnect"}) {
    sender->AddMethod(QString::fromUtf8(method), call);
  }
  AScript->AddMethod(QStringLiteral("Procedure SendMail(Address, Subject, Body: String; AttachFiles: String)"), call,
                     QStringLiteral("Internet /Zelkon"),
                     QStringLiteral("Послать письмо с указанными адресом, темой и содержимым, используя стандартные "
                                    "настройки SMTP"));
}

TfsValue TCallMethodMailSend::CallMethod(const TfsObjectRef* Instance, const TfsClassVariable* ClassType,
                                         const QString& MethodName, TfsMethodHelper& Caller) {
  // SENDMAIL names both the global procedure and a method of the class. A null ClassType marks the
  // global call, which takes four parameters; the method takes none and uses the sender's
  // properties.
  if (ClassType == nullptr) {
    if (Instance == nullptr && MethodName == u"SENDMAIL") {
      SendMail(Caller.Params(0).AsString(), Caller.Params(1).AsString(), Caller.Params(2).AsString(),
               Caller.Params(3).AsString());
    }
    return {};
  }
  if (ClassType->Name().compare(kSenderClass, Qt::CaseInsensitive) != 0) return {};
  // Must come before the instance check, because a constructor call has no sender yet.
  // KeptByCaller hands the new object to the calling script, which frees it.
  if (MethodName == u"CREATE") return fs::KeptByCaller(new TEmailSender, kSenderClass, Caller);
  // No matching sender gives null, and the call then ends with an empty value instead of an error.
  if (auto* sender = fs::InstanceOf<TEmailSender>(Instance, ClassType, kSenderClass)) {
    CallSender(*sender, MethodName, Caller);
  }
  return {};
}

void RegisterCallMethodMailSend() {
  // The factory runs per script, so each script gets a module object of its own.
  fs::RegisterRTTIModule(QStringLiteral("TCallMethodMailSend"),
                         [](fs::TfsScript* script) { return std::make_unique<TCallMethodMailSend>(script); });
}

}  // namespace tabulon::scripting
