// The e-mail sender against the loopback sink: a script's SendMail run by
// name with settings from "mailsendunit.ini", authentication, TLS, reuse of
// an open connection, the dial-up around a send on the scripted backend and
// on this system's own, and the errors that stop a send before it connects.
#include "scripting/mail/email_sender.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>

#include "platform/rtl/ini_file.h"
#include "platform/script/fs_script.h"
#include "scripting/mail/call_method_mail_send.h"
#include "scripting/ras/zk_ras.h"
#include "scripting/run/run_command_line.h"
#include "services/core/app_data_folder.h"
#include "tests/platform/mail/mail_reader.h"
#include "tests/scripting/host/host_fixture.h"
#include "tests/support/qt/raised_message.h"
#include "tests/support/ras/fake_ras_backend.h"
#include "tests/support/smtp/smtp_sink.h"

namespace tabulon::scripting {
namespace {

using ras::testing::TFakeRasBackend;
using ras::testing::TFakeRasInstall;
using tabulon::testing::SmtpSession;
using tabulon::testing::SmtpSinkMode;
using tabulon::testing::SmtpSinkOptions;
using tabulon::testing::TSmtpSink;

using mail::testing::HasLine;

// Adds mail settings to the script host fixture. The settings file lies in the application data
// folder, not in temp_, so it outlives the temporary folder unless TearDown removes it.
class EmailSenderTest : public testing::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The transport options are shared by all senders, and the call returns those in force before,
    // which TearDown puts back. The five-second limits keep a stuck connection from holding up the
    // run.
    previous_ = SetSmtpTransportOptions({.ca_file = {}, .connect_timeout_ms = 5000, .read_timeout_ms = 5000});
  }
  void TearDown() override {
    (void)SetSmtpTransportOptions(previous_);
    QFile::remove(IniPath());
    HostTest::TearDown();
  }
  static QString IniPath() { return services::GetAppDataFolder() + QStringLiteral("mailsendunit.ini"); }
  // "mailsendunit.ini" naming the sink, the sender and further keys.
  static void WriteSettings(const TSmtpSink& sink, const QList<std::pair<QString, QString>>& more = {}) {
    // ASSERT_TRUE returns from the function it stands in, which is why this helper returns void.
    ASSERT_TRUE(QDir().mkpath(services::GetAppDataFolder()));
    // Starting from no file keeps keys of an earlier call from lingering; a test that writes
    // settings twice relies on this.
    QFile::remove(IniPath());
    vcl::TIniFile ini(IniPath());
    const QString section = QStringLiteral("internet");
    ini.WriteString(section, QStringLiteral("smtpserver"), QStringLiteral("127.0.0.1"));
    ini.WriteInteger(section, QStringLiteral("smtpport"), sink.Port());
    ini.WriteString(section, QStringLiteral("mymailaddress"), QStringLiteral("me@test.local"));
    ini.WriteString(section, QStringLiteral("mymailaddressname"), QStringLiteral("Sales Dept"));
    // Written last, so a key given here replaces the fixed one of the same name, as "smtpport"
    // does in the test that reads the settings twice.
    for (const auto& [key, value] : more) ini.WriteString(section, key, value);
  }
  // A sender with the settings file loaded and one recipient.
  static std::unique_ptr<TEmailSender> Sender() {
    // A new sender reads the file each time, so WriteSettings has to come before this call. The
    // message fields are not in the file and are set by hand.
    auto sender = std::make_unique<TEmailSender>();
    sender->IniSetMain();
    sender->Address = QStringLiteral("you@test.local");
    sender->Subject = QStringLiteral("S");
    sender->Body = QStringLiteral("B");
    return sender;
  }
  static QString ErrorOf(const std::function<void()>& run) {
    // The second argument stands for a run that raises nothing, so an unexpected success shows up
    // as a readable mismatch.
    return tabulon::testing::RaisedMessage(run, QStringLiteral("(no error)"));
  }

  TSmtpTransportOptions previous_;
};

TEST_F(EmailSenderTest, ScriptSendMailDeliversTextAndAttachments) {
  TSmtpSink sink;
  WriteSettings(sink);
  const QByteArray a = "first file\r\n";
  QByteArray b(70000, '\0');
  // Fills the file with bytes over the whole range, zero and values above 127 included, which
  // plain text transfer would damage: index 0 gives 0, and index 1 gives 7919 >> 3 = 989, cut to
  // 221. The largest product is about 554 million and fits an int.
  for (int i = 0; i < b.size(); ++i) b[i] = static_cast<char>((i * 7919) >> 3);
  const QString a_path = Write(QStringLiteral("files/a.txt"), a);
  const QString b_path = Write(QStringLiteral("files/b.bin"), b);
  const QString dir = QFileInfo(a_path).path();
  // The byte-order mark makes the host read the Cyrillic literals as UTF-8. The attachment list is
  // split at semicolons; its first path is quoted and an empty item follows it, and both forms
  // must be accepted.
  Write(QStringLiteral("scripts/send.pas"),
        "\xEF\xBB\xBF"
        "begin\n  SendMail('you@test.local', 'Тест', 'Привет', '\"" +
            dir.toUtf8() + "/a.txt\";;" + dir.toUtf8() + "/b.bin');\nend.\n");
  QString result;
  RunCommandLine(scripts_ + QStringLiteral("send.pas"), 0, true, result);

  // Waits for the session to close and not just for the message, because the QUIT checked below
  // comes after the message.
  ASSERT_TRUE(sink.WaitForClosedSessions(1, std::chrono::seconds(5)));
  const SmtpSession s = sink.Sessions().at(0);
  // The settings hold no user name, so the sender does not try to log in.
  EXPECT_TRUE(s.auths.empty());
  EXPECT_TRUE(HasLine(s, "C: MAIL FROM:<me@test.local>"));
  EXPECT_TRUE(HasLine(s, "C: RCPT TO:<you@test.local>"));
  EXPECT_TRUE(s.quit);
  ASSERT_EQ(s.messages.size(), 1u);
  const auto mail = mail::testing::ReadMail(QByteArray::fromStdString(s.messages[0].data));
  EXPECT_TRUE(mail.defects.isEmpty());
  // Sender and reply address both come from the settings file, with the display name; the
  // recipient has an address alone.
  EXPECT_EQ(mail.from, QList<QStringList>({{"Sales Dept", "me@test.local"}}));
  EXPECT_EQ(mail.reply_to, QList<QStringList>({{"Sales Dept", "me@test.local"}}));
  EXPECT_EQ(mail.to, QList<QStringList>({{"", "you@test.local"}}));
  EXPECT_EQ(mail.subject, QStringLiteral("Тест"));
  EXPECT_EQ(mail.content_type, QStringLiteral("multipart/mixed"));
  // The text and the two files, in list order. The empty item between the semicolons adds no part.
  ASSERT_EQ(mail.parts.size(), 3);
  EXPECT_EQ(mail.parts[0].type, QStringLiteral("text/plain"));
  EXPECT_EQ(mail.parts[0].charset, QStringLiteral("utf-8"));
  EXPECT_EQ(mail.parts[0].data, QStringLiteral("Привет").toUtf8());
  EXPECT_EQ(mail.parts[1].filename, QStringLiteral("a.txt"));
  EXPECT_EQ(mail.parts[1].data, a);
  EXPECT_EQ(mail.parts[2].filename, QStringLiteral("b.bin"));
  // Compared inside EXPECT_TRUE so that a failure does not print 70000 bytes.
  EXPECT_TRUE(mail.parts[2].data == b);
}

TEST_F(EmailSenderTest, WithoutAttachmentsTheMessageIsPlainText) {
  TSmtpSink sink;
  WriteSettings(sink);
  // A null list means no attachments, and the body is then sent as the message itself, without a
  // multipart wrapper around it.
  SendMailWithAttachList(QStringLiteral("you@test.local"), QStringLiteral("Hi"), QStringLiteral("Привет"), nullptr);
  ASSERT_TRUE(sink.WaitForMessages(1, std::chrono::seconds(5)));
  const auto mail = mail::testing::ReadMail(QByteArray::fromStdString(sink.Messages().at(0).data));
  EXPECT_EQ(mail.content_type, QStringLiteral("text/plain"));
  EXPECT_EQ(mail.charset, QStringLiteral("utf-8"));
  ASSERT_EQ(mail.parts.size(), 1);
  EXPECT_EQ(mail.parts[0].data, QStringLiteral("Привет").toUtf8());
}

TEST_F(EmailSenderTest, UserNameBringsCramMd5) {
  TSmtpSink sink(SmtpSinkOptions{.user = "u", .password = "p"});
  // Nothing but the user name and password is added; a user name in the settings is enough to make
  // the sender log in.
  WriteSettings(sink, {{QStringLiteral("smtpusername"), QStringLiteral("u")},
                       {QStringLiteral("smtppassword"), QStringLiteral("p")}});
  Sender()->SendMail();
  ASSERT_TRUE(sink.WaitForClosedSessions(1, std::chrono::seconds(5)));
  const SmtpSession s = sink.Sessions().at(0);
  ASSERT_EQ(s.auths.size(), 1u);
  EXPECT_EQ(s.auths[0].mechanism, "CRAM-MD5");
  // The CRAM-MD5 answer is the user name, a space and the hex HMAC-MD5 of the server's challenge
  // keyed with the password. The challenge is taken from the recorded session, since the expected
  // answer depends on it.
  EXPECT_EQ(s.auths[0].answers.at(0), "u " + tabulon::testing::HmacMd5Hex("p", s.auths[0].challenge));
  EXPECT_EQ(s.messages.size(), 1u);
}

TEST_F(EmailSenderTest, ConnectionTypeOneIsVerifiedTls) {
  TSmtpSink sink(SmtpSinkOptions{.implicit_tls = true});
  // Type 1 means TLS from the first byte, without STARTTLS, which is why the sink is set to
  // implicit TLS.
  WriteSettings(sink, {{QStringLiteral("smtpconnectiontype"), QStringLiteral("1")}});
  (void)SetSmtpTransportOptions(
      {.ca_file = QString::fromStdString(sink.CaFile()), .connect_timeout_ms = 5000, .read_timeout_ms = 5000});
  Sender()->SendMail();
  ASSERT_TRUE(sink.WaitForMessages(1, std::chrono::seconds(5)));
  EXPECT_TRUE(sink.Sessions().at(0).tls);

  (void)SetSmtpTransportOptions(
      {.ca_file = QString::fromStdString(sink.OtherCaFile()), .connect_timeout_ms = 5000, .read_timeout_ms = 5000});
  // With another authority's file the sink's certificate no longer verifies, so the send fails and
  // the message count stays at the one delivered before.
  EXPECT_THROW(Sender()->SendMail(), mail::EMailError);
  EXPECT_EQ(sink.Messages().size(), 1u);
}

TEST_F(EmailSenderTest, ConnectKeepsOneConnectionForSeveralSends) {
  TSmtpSink sink;
  WriteSettings(sink);
  auto sender = Sender();
  // An explicit Connect makes the sender keep the connection: both sends use it, and it stays open
  // until Disconnect.
  sender->Connect();
  EXPECT_TRUE(sender->Connected());
  sender->SendMail();
  sender->SendMail();
  EXPECT_TRUE(sender->Connected());
  sender->Disconnect();
  ASSERT_TRUE(sink.WaitForMessages(2, std::chrono::seconds(5)));
  EXPECT_EQ(sink.ConnectionCount(), 1);

  TSmtpSink separate;
  WriteSettings(separate);
  // A new sender is needed to pick up the port of the second sink.
  sender = Sender();
  // Without Connect each send opens a connection and closes it again, so two messages take two
  // connections and the sender ends up not connected.
  sender->SendMail();
  sender->SendMail();
  EXPECT_FALSE(sender->Connected());
  ASSERT_TRUE(separate.WaitForMessages(2, std::chrono::seconds(5)));
  EXPECT_EQ(separate.ConnectionCount(), 2);
}

TEST_F(EmailSenderTest, DialUpAroundTheSend) {
  TSmtpSink sink;
  WriteSettings(sink, {{QStringLiteral("smtpconnectras"), QStringLiteral("1")},
                       {QStringLiteral("smtprasconnectionname"), QStringLiteral("Office")}});
  TFakeRasBackend fake;
  // Declared after the backend it installs, so it is destroyed first and the backend is still
  // alive when it is taken out.
  TFakeRasInstall install(&fake);
  fake.SetEntries({QStringLiteral("Office"), QStringLiteral("Home")});

  // No connection yet: dialled before the send, hung up after it.
  Sender()->SendMail();
  EXPECT_EQ(fake.DialCalls().size(), 1u);
  EXPECT_EQ(fake.DialCalls().at(0).entry, QStringLiteral("Office"));
  // The sender dialled this connection itself and so hangs it up once the message is sent.
  EXPECT_TRUE(fake.Connections().empty());
  EXPECT_EQ(sink.Messages().size(), 1u);

  // A dial that fails stops the send before any SMTP connection.
  fake.SetDialConnects(false);
  EXPECT_EQ(ErrorOf([] { Sender()->SendMail(); }), QStringLiteral("Не могу дозвониться."));
  // The one connection counted is that of the first send.
  EXPECT_EQ(sink.ConnectionCount(), 1);
  fake.SetDialConnects(true);

  // A connection that was up already stays up.
  fake.AddConnection(QStringLiteral("Home"));
  Sender()->SendMail();
  // The two calls are the first send and the failed dial. The last send finds "Home" up and adds
  // none, although the settings name "Office".
  EXPECT_EQ(fake.DialCalls().size(), 2u);
  ASSERT_EQ(fake.Connections().size(), 1u);
  EXPECT_EQ(fake.Connections().at(0).entry, QStringLiteral("Home"));
  EXPECT_EQ(sink.Messages().size(), 2u);
}

TEST_F(EmailSenderTest, DialUpIsDroppedAfterARefusedRecipient) {
  TSmtpSink sink(SmtpSinkOptions{.mode = SmtpSinkMode::kRejectRecipients});
  WriteSettings(sink, {{QStringLiteral("smtpconnectras"), QStringLiteral("1")},
                       {QStringLiteral("smtprasconnectionname"), QStringLiteral("Office")}});
  TFakeRasBackend fake;
  TFakeRasInstall install(&fake);
  fake.SetEntries({QStringLiteral("Office")});
  // The recipient is refused after the dial-up is already up, so this covers the way out through
  // an exception: one dial, and no connection left behind.
  EXPECT_THROW(Sender()->SendMail(), mail::EMailError);
  EXPECT_EQ(fake.DialCalls().size(), 1u);
  EXPECT_TRUE(fake.Connections().empty());
  EXPECT_TRUE(sink.Messages().empty());
}

TEST_F(EmailSenderTest, ThisSystemHasNoDialUpToUse) {
  TSmtpSink sink;
  // No fake backend is installed in this test, so the request for dial-up reaches the system's
  // own, which has no connection to offer.
  WriteSettings(sink, {{QStringLiteral("smtpconnectras"), QStringLiteral("1")}});
  EXPECT_EQ(ErrorOf([] { Sender()->SendMail(); }),
            QStringLiteral("Не настроено ни одно из соединений, которыми можно воспользоваться. Нужно настроить вход "
                           "в интернет"));
  EXPECT_EQ(sink.ConnectionCount(), 0);
}

TEST_F(EmailSenderTest, BadMessagesFailBeforeConnecting) {
  TSmtpSink sink;
  WriteSettings(sink);
  const QString missing = temp_.path() + QStringLiteral("/none.bin");
  auto sender = Sender();
  sender->AttachFileList().Add(missing);
  // The attachment is looked for before the server is contacted, and the error names the path that
  // was not found.
  EXPECT_TRUE(ErrorOf([&] { sender->SendMail(); }).contains(missing));

  // A new sender, so that the missing attachment does not fail this send ahead of the address
  // check.
  sender = Sender();
  // Splitting at the semicolon leaves blanks only, which do not count as recipients.
  sender->Address = QStringLiteral(" ; ");
  EXPECT_EQ(ErrorOf([&] { sender->SendMail(); }), QStringLiteral("No recipient address given"));
  // Covers both failed sends above.
  EXPECT_EQ(sink.ConnectionCount(), 0);
}

TEST_F(EmailSenderTest, SilentServerTimesOut) {
  TSmtpSink sink(SmtpSinkOptions{.mode = SmtpSinkMode::kSilent});
  WriteSettings(sink);
  (void)SetSmtpTransportOptions({.ca_file = {}, .connect_timeout_ms = 1000, .read_timeout_ms = 1000});
  // The server does not answer, so the send ends through the one-second limits set above instead
  // of the fixture's five seconds.
  EXPECT_THROW(Sender()->SendMail(), mail::EMailError);
}

TEST_F(EmailSenderTest, SettingsAreReadAgainBySecondIniSetMain) {
  TSmtpSink sink;
  WriteSettings(sink, {{QStringLiteral("smtpconnectiontype"), QStringLiteral("1")}});
  TEmailSender sender;
  // The defaults of a sender that has not read any settings: port 25 and a plain connection.
  EXPECT_EQ(sender.SMTPPort, 25);
  EXPECT_EQ(sender.SMTPConnectionType, 0);
  sender.IniSetMain();
  EXPECT_EQ(sender.SMTPHOST, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(sender.SMTPPort, sink.Port());
  EXPECT_EQ(sender.SMTPConnectionType, 1);
  EXPECT_EQ(sender.SMTPAddressName, QStringLiteral("Sales Dept"));
  EXPECT_FALSE(sender.RASNeedConnect);
  // The new file has no "smtpconnectiontype", and its "smtpport" replaces the sink's port. The
  // second read must therefore bring the type back from 1 to 0, not keep the old value.
  WriteSettings(sink, {{QStringLiteral("smtpport"), QStringLiteral("2525")}});
  sender.IniSetMain();
  EXPECT_EQ(sender.SMTPPort, 2525);
  EXPECT_EQ(sender.SMTPConnectionType, 0);
}

TEST_F(EmailSenderTest, ScriptDrivesASenderObject) {
  TSmtpSink sink;
  WriteSettings(sink);
  Write(QStringLiteral("scripts/object.pas"),
        "var s: TEmailSender;\nbegin\n  s := TEmailSender.Create;\n  s.IniSetMain;\n  s.Connect;\n"
        "  s.Disconnect;\n  s.Free;\nend.\n");
  QString result;
  RunCommandLine(scripts_ + QStringLiteral("object.pas"), 0, true, result);
  ASSERT_TRUE(sink.WaitForClosedSessions(1, std::chrono::seconds(5)));
  // Connecting and disconnecting without a message leaves one NOOP and a QUIT in the session.
  EXPECT_EQ(sink.Sessions().at(0).noop_count, 1);
  EXPECT_TRUE(sink.Sessions().at(0).quit);

  // A script's sender has no address to send to.
  Write(QStringLiteral("scripts/empty.pas"),
        "var s: TEmailSender;\nbegin\n  s := TEmailSender.Create;\n"
        "  s.IniSetMain;\n  s.SendMail;\nend.\n");
  // The error of the script's SendMail comes out of RunCommandLine as an exception. Only part of
  // the text is compared, so further words around it do not matter.
  EXPECT_TRUE(ErrorOf([&] {
                RunCommandLine(scripts_ + QStringLiteral("empty.pas"), 0, true, result);
              }).contains(QStringLiteral("No recipient address given")));
}

TEST_F(EmailSenderTest, ModuleDeclaresTheSenderAndSendMail) {
  const std::vector<QString> modules = fs::RegisteredRTTIModules();
  const std::vector<QString> order = {QStringLiteral("TCallMethodAppParamStr"), QStringLiteral("TCallMethodMailSend"),
                                      QStringLiteral("TCallMethodRepoManager"), QStringLiteral("TCallMethodClassFS")};
  // Checked first because std::equal reads as many modules as the expected list has. Other modules
  // may follow these four, but these must come first and in this order.
  ASSERT_GE(modules.size(), order.size());
  EXPECT_TRUE(std::equal(order.begin(), order.end(), modules.begin()));

  fs::TfsScript script(nullptr);
  // Constructing the module on a bare script adds its declarations there, and the lookups below
  // read them back from the script.
  TCallMethodMailSend module(&script);
  // The cast gives null both when the name is missing and when it is declared as something other
  // than a class.
  const auto* sender = dynamic_cast<const fs::TfsClassVariable*>(script.Find(QStringLiteral("TEmailSender")));
  ASSERT_NE(sender, nullptr);
  EXPECT_EQ(sender->ParentName(), QStringLiteral("TObject"));
  ASSERT_NE(sender->Constructor(), nullptr);
  for (const char* method : {"SendMail", "RASConnect", "RASDisconnect", "IniSetMain", "Connect", "Disconnect"}) {
    EXPECT_NE(sender->FindMethod(QString::fromUtf8(method)), nullptr) << method;
  }
  // Address is not offered to scripts, which is why a script's own sender fails for want of a
  // recipient and mail from scripts goes through the SendMail function.
  EXPECT_EQ(sender->FindProperty(QStringLiteral("Address")), nullptr);
  const fs::TfsFunctionInfo* send = script.FindFunction(QStringLiteral("SendMail"));
  ASSERT_NE(send, nullptr);
  // Address, subject, text and attachment list, in the order the script in the first test passes
  // them.
  EXPECT_EQ(send->declaration.params.size(), 4u);
  EXPECT_EQ(send->category, QStringLiteral("Internet /Zelkon"));
  EXPECT_EQ(
      send->description,
      QStringLiteral("Послать письмо с указанными адресом, темой и содержимым, используя стандартные настройки SMTP"));
}

}  // namespace
}  // namespace tabulon::scripting
