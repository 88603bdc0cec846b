// TEmailSender: sends one e-mail message over SMTP (plain or implicit TLS)
// with file attachments, using the settings of "mailsendunit.ini" in the
// settings folder, optionally bringing a dial-up connection up around the
// send; and SendMailWithAttachList, the one-call form.
//
// Ownership: the sender owns its attachment list, its SMTP client and a
// settings object that IniSetMain made; a settings source given to SetIni
// stays the caller's and must outlive its use. SMTP() is valid until the
// next Connect or the sender's end. One thread per sender; the dial-up
// routines it calls have their own lock.
#pragma once

#include <QString>

#include <memory>

#include "platform/mail/mail_message.h"
#include "platform/mail/smtp_client.h"
#include "platform/rtl/custom_ini_file.h"
#include "platform/rtl/string_list.h"

namespace tabulon::scripting {

class TEmailSender {
 public:
  TEmailSender();
  ~TEmailSender();
  TEmailSender(const TEmailSender&) = delete;
  TEmailSender& operator=(const TEmailSender&) = delete;

  bool RASNeedConnect = false;  // sending needs a dial-up connection
  QString Address;              // recipients, an address-list text
  QString Subject;
  QString Body;
  QString CharSet = QStringLiteral("utf-8");
  QString AttachFile;         // one more file to attach
  QString RasConnectionName;  // the phonebook entry to dial
  QString SMTPHOST;
  int SMTPPort = 25;
  int SMTPConnectionType = 0;  // 1: TLS from the first byte; else plain
  QString SMTPUserName;
  QString SMTPPassword;
  QString SMTPAddress;      // the sender's address
  QString SMTPAddressName;  // the sender's display name

  [[nodiscard]] vcl::TStringList& AttachFileList() { return attach_file_list_; }
  void SetAttachFileList(const vcl::TStringList& list) { attach_file_list_ = list; }

  // The settings source; setting one that is not null reads the nine keys
  // of section "internet" into the properties.
  [[nodiscard]] vcl::TCustomIniFile* Ini() const { return ini_; }
  void SetIni(vcl::TCustomIniFile* ini);
  // Loads the settings from "mailsendunit.ini" in the settings folder
  // through a settings object of the sender's own; a second call frees the
  // object the first made.
  void IniSetMain();

  // The message the last SendMail built, and the SMTP client (null before
  // the first connect).
  [[nodiscard]] const mail::TMailMessage& MailMessage() const { return message_; }
  [[nodiscard]] mail::TSmtpClient* SMTP() const { return smtp_.get(); }

  // Some dial-up connection is active; True dials RasConnectionName, False
  // hangs up the connection this program dialled.
  [[nodiscard]] bool RASConnected() const;
  void SetRASConnected(bool value);
  // The SMTP connection is open; True opens and authenticates it (raising
  // mail::EMailError), False closes it.
  [[nodiscard]] bool Connected() const;
  void SetConnected(bool value);

  void Connect() { SetConnected(true); }
  void Disconnect() { SetConnected(false); }
  // Dials `EntryName`, or RasConnectionName when it is empty, with the
  // application's main window as the dialog's parent.
  void RASConnect(const QString& EntryName = QString());
  void RASDisconnect();

  // Builds and sends the message: dial first when needed (and hang up after,
  // also after an error, when this send dialled), every attachment checked
  // before the SMTP connection is made, a connection of its own unless the
  // caller opened one with Connect. Errors reach the caller.
  void SendMail();

 private:
  void BuildMessage();

  vcl::TStringList attach_file_list_;
  vcl::TCustomIniFile* ini_ = nullptr;
  std::unique_ptr<vcl::TCustomIniFile> own_ini_;
  mail::TMailMessage message_;
  std::unique_ptr<mail::TSmtpClient> smtp_;
};

// Creates a sender, loads its settings (IniSetMain), sends one message to
// `Address` with the files of `AttachList` and frees it, also after an
// error. A null list attaches nothing.
void SendMailWithAttachList(const QString& Address, const QString& Subject, const QString& Body,
                            const vcl::TStringList* AttachList);

// What the transport takes from outside the settings file: the CA file for
// TLS (empty: the system's store) and the time-outs. Tests shorten the
// time-outs and name their own CA; the program keeps the defaults.
struct TSmtpTransportOptions {
  QString ca_file;
  int connect_timeout_ms = 60000;
  int read_timeout_ms = 60000;
};
// Sets the options for SMTP connections made from now on; returns the
// previous ones. GUI thread (or before any sender runs).
TSmtpTransportOptions SetSmtpTransportOptions(TSmtpTransportOptions options);

}  // namespace tabulon::scripting
