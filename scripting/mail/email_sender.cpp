// The e-mail sender: settings from "mailsendunit.ini", the message built
// from the properties, the SMTP connection and the dial-up around a send.
#include "scripting/mail/email_sender.h"

#include <QWidget>

#include "platform/mail/mime_composer.h"
#include "platform/rtl/ini_file.h"
#include "platform/vcl/application.h"
#include "scripting/ras/zk_ras.h"
#include "services/core/app_data_folder.h"
#include "services/core/string_helpers.h"

namespace tabulon::scripting {

namespace {

const QString kSection = QStringLiteral("internet");

// One set of options for the whole process. SetConnected reads it when it makes a client, so a
// connection already open keeps the values it started with.
TSmtpTransportOptions& TransportOptions() {
  static TSmtpTransportOptions options;
  return options;
}

// The dial dialog's parent: the main form's window, 0 without one.
NATIVE_WINDOW ApplicationWindow() {
  QWidget* form = vcl::MainForm();
  return form != nullptr ? static_cast<NATIVE_WINDOW>(form->winId()) : NATIVE_WINDOW{};
}

// Runs `cleanup` when the scope ends, also by an exception.
template <class F>
class Finally {
 public:
  explicit Finally(F f) : f_(std::move(f)) {}
  ~Finally() { f_(); }
  // A copy would run the cleanup a second time, for example hanging up twice.
  Finally(const Finally&) = delete;
  Finally& operator=(const Finally&) = delete;

 private:
  F f_;
};

}  // namespace

// Handing back the old options lets a caller restore them by passing them in again.
TSmtpTransportOptions SetSmtpTransportOptions(TSmtpTransportOptions options) {
  TSmtpTransportOptions previous = TransportOptions();
  TransportOptions() = std::move(options);
  return previous;
}

TEmailSender::TEmailSender() = default;

TEmailSender::~TEmailSender() = default;

void TEmailSender::SetIni(vcl::TCustomIniFile* ini) {
  ini_ = ini;
  // Null just drops the source; the properties keep their values. A non-null source overwrites all
  // nine, and a missing key sets its default, such as port 25, instead of keeping the earlier
  // value.
  if (ini == nullptr) return;
  RasConnectionName = ini->ReadString(kSection, QStringLiteral("smtprasconnectionname"), QString());
  RASNeedConnect = ini->ReadBool(kSection, QStringLiteral("smtpconnectras"), false);
  SMTPAddress = ini->ReadString(kSection, QStringLiteral("mymailaddress"), QString());
  SMTPAddressName = ini->ReadString(kSection, QStringLiteral("mymailaddressname"), QString());
  SMTPConnectionType = ini->ReadInteger(kSection, QStringLiteral("smtpconnectiontype"), 0);
  SMTPHOST = ini->ReadString(kSection, QStringLiteral("smtpserver"), QString());
  SMTPPassword = ini->ReadString(kSection, QStringLiteral("smtppassword"), QString());
  SMTPPort = ini->ReadInteger(kSection, QStringLiteral("smtpport"), 25);
  SMTPUserName = ini->ReadString(kSection, QStringLiteral("smtpusername"), QString());
}

void TEmailSender::IniSetMain() {
  // The program sets no program-wide settings object, so the sender reads
  // its own file; the object an earlier call made goes.
  auto ini = std::make_unique<vcl::TIniFile>(services::GetAppDataFolder() + QStringLiteral("mailsendunit.ini"));
  // ini_ moves to the new object before own_ini_ frees the old one, so it never points at a freed
  // object in between.
  SetIni(ini.get());
  own_ini_ = std::move(ini);
}

bool TEmailSender::RASConnected() const { return RasIsConnected(); }

void TEmailSender::SetRASConnected(bool value) {
  if (value) {
    RASConnect(QString());
  } else {
    RASDisconnect();
  }
}

void TEmailSender::RASConnect(const QString& EntryName) {
  RasDialEntry(EntryName.isEmpty() ? RasConnectionName : EntryName, ApplicationWindow());
}

void TEmailSender::RASDisconnect() { RasHangUpCurrent(); }

bool TEmailSender::Connected() const { return smtp_ != nullptr && smtp_->Connected(); }

void TEmailSender::SetConnected(bool value) {
  if (!value) {
    // The client object stays after closing, so SMTP() is still non-null; Connected() tells
    // whether the connection is open.
    if (smtp_ != nullptr) smtp_->Disconnect();
    return;
  }
  const TSmtpTransportOptions& options = TransportOptions();
  // Each connect makes a new client from the current properties, so changed settings apply from
  // here on. The previous client is destroyed, and pointers obtained from SMTP() with it. Type 1
  // switches TLS on but leaves SMTPPort as set.
  smtp_ = std::make_unique<mail::TSmtpClient>(mail::TSmtpSettings{
      .host = SMTPHOST,
      .port = SMTPPort,
      .implicit_tls = SMTPConnectionType == 1,
      .ca_file = options.ca_file,
      .user_name = SMTPUserName,
      .password = SMTPPassword,
      .connect_timeout_ms = options.connect_timeout_ms,
      .read_timeout_ms = options.read_timeout_ms,
  });
  smtp_->Connect();
}

void TEmailSender::BuildMessage() {
  // Starts from an empty message, so attachments of an earlier send do not pile up.
  message_ = mail::TMailMessage{};
  message_.charset = CharSet;
  message_.multipart = !AttachFile.isEmpty() || attach_file_list_.Count() > 0;
  message_.body = Body;
  message_.from = mail::TMailAddress{.name = SMTPAddressName, .address = SMTPAddress};
  message_.reply_to =
      SMTPAddressName.isEmpty() ? SMTPAddress : SMTPAddressName + QStringLiteral(" <") + SMTPAddress + u'>';
  message_.recipients = Address;
  message_.subject = Subject;
  for (const QString& entry : attach_file_list_.Lines()) {
    // List entries may be quoted and blank ones are skipped; AttachFile below is added last and
    // taken exactly as written.
    if (!entry.trimmed().isEmpty()) message_.attachments.append(services::DequoteStr(entry));
  }
  if (!AttachFile.isEmpty()) message_.attachments.append(AttachFile);
}

void TEmailSender::SendMail() {
  bool dialled = false;
  // A dial-up connection that is already up is used and left alone; `dialled` stays false and
  // nothing is hung up afterwards.
  if (RASNeedConnect && !RASConnected()) {
    SetRASConnected(true);
    dialled = true;
  }
  // Set up before the message is built, so that a failed check also drops the line this send
  // dialled.
  Finally hang_up([&] {
    if (dialled) SetRASConnected(false);
  });
  BuildMessage();
  // A missing file or recipient fails before any connection is made.
  mail::CheckMessage(message_);
  // A connection the caller opened is reused and left open, which allows several messages over one
  // connection.
  if (Connected()) {
    smtp_->Send(message_);
    return;
  }
  Connect();
  // Set up once Connect has succeeded. Locals are destroyed in reverse order, so the SMTP
  // connection closes before hang_up drops the line beneath it.
  Finally disconnect([&] { Disconnect(); });
  smtp_->Send(message_);
}

void SendMailWithAttachList(const QString& Address, const QString& Subject, const QString& Body,
                            const vcl::TStringList* AttachList) {
  TEmailSender sender;
  sender.IniSetMain();
  sender.Address = Address;
  sender.Subject = Subject;
  sender.Body = Body;
  // The list is assigned into the sender, so the caller's own list is left unchanged.
  if (AttachList != nullptr) sender.SetAttachFileList(*AttachList);
  sender.SendMail();
}

}  // namespace tabulon::scripting
