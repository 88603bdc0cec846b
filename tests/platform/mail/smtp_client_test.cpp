// The SMTP transport against the loopback sink: the envelope and the
// message as sent, authentication, implicit TLS with a known and an
// unknown CA, reuse of the connection Connect opened, time-outs, refused
// recipients, and failures that must leave the server without a message.
#include "platform/mail/smtp_client.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <thread>

#include "tests/platform/mail/mail_reader.h"
#include "tests/support/smtp/smtp_sink.h"

namespace tabulon::mail {
namespace {

using tabulon::testing::SmtpSession;
using tabulon::testing::SmtpSinkMode;
using tabulon::testing::SmtpSinkOptions;
using tabulon::testing::TSmtpSink;

using testing::HasLine;
// rfind with position 0 can only match at the very start of the line, which makes it a prefix test
// that does not search the rest.
bool HasLineStarting(const SmtpSession& session, const std::string& prefix) {
  return std::any_of(session.transcript.begin(), session.transcript.end(),
                     [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

class SmtpClientTest : public ::testing::Test {
 protected:
  static TSmtpSettings SettingsFor(const TSmtpSink& sink) {
    // Plain connection without credentials; tests switch on TLS or a login by changing the copy
    // they get. The port comes from the running sink, so the sink must be created first.
    return TSmtpSettings{.host = QStringLiteral("127.0.0.1"),
                         .port = sink.Port(),
                         .implicit_tls = false,
                         .ca_file = {},
                         .user_name = {},
                         .password = {},
                         .connect_timeout_ms = 5000,
                         .read_timeout_ms = 5000};
  }
  static TMailMessage Message() {
    TMailMessage m;
    m.from = {.name = QStringLiteral("Sales Dept"), .address = QStringLiteral("me@test.local")};
    m.reply_to = QStringLiteral("me@test.local");
    m.recipients = QStringLiteral("you@test.local");
    m.subject = QStringLiteral("Тест");
    m.body = QStringLiteral("Привет");
    return m;
  }
  // Connects, sends and disconnects; the sink's sessions afterwards.
  static void SendOnce(const TSmtpSettings& settings, const TMailMessage& message) {
    // Errors are not caught here, so a failing Connect or Send leaves as an exception and fails
    // the calling test.
    TSmtpClient client(settings);
    client.Connect();
    client.Send(message);
    client.Disconnect();
  }
  QString WriteFile(const QString& name, const QByteArray& bytes) {
    return testing::WriteFile(QDir(dir_.path()), name, bytes);
  }
  QTemporaryDir dir_;
};

TEST_F(SmtpClientTest, PlainSessionCarriesTheEnvelopeAndTheMessage) {
  TSmtpSink sink;
  TMailMessage m = Message();
  // Mixed separators and a trailing comma: the envelope must hold exactly two recipients, in this
  // order and without the display name "Boss".
  m.recipients = QStringLiteral("you@test.local; Boss <boss@test.local>, ");
  m.multipart = true;
  // Lines that begin with a dot are the ones SMTP treats specially, as a single dot ends the
  // message. The contents must arrive with no dot lost or added.
  m.attachments = {WriteFile(QStringLiteral("a.txt"), "line\r\n.\r\n..dots\r\n")};
  SendOnce(SettingsFor(sink), m);
  // The sink must have seen the end of the session before it is examined; otherwise the QUIT might
  // not be recorded yet.
  ASSERT_TRUE(sink.WaitForClosedSessions(1, std::chrono::seconds(5)));

  const std::vector<SmtpSession> sessions = sink.Sessions();
  ASSERT_EQ(sessions.size(), 1u);
  const SmtpSession& s = sessions[0];
  EXPECT_TRUE(s.auths.empty());
  // With an empty user name the client must not even try to log in.
  EXPECT_FALSE(HasLineStarting(s, "C: AUTH"));
  EXPECT_TRUE(HasLine(s, "C: MAIL FROM:<me@test.local>"));
  EXPECT_EQ(s.recipients, (std::vector<std::string>{"you@test.local", "boss@test.local"}));
  EXPECT_EQ(s.noop_count, 1);
  EXPECT_TRUE(s.quit);
  ASSERT_EQ(s.messages.size(), 1u);
  const testing::TReadMail mail = testing::ReadMail(QByteArray::fromStdString(s.messages[0].data));
  EXPECT_EQ(mail.subject, QStringLiteral("Тест"));
  ASSERT_EQ(mail.parts.size(), 2);
  EXPECT_EQ(mail.parts[0].data, QStringLiteral("Привет").toUtf8());
  EXPECT_EQ(mail.parts[1].data, QByteArray("line\r\n.\r\n..dots\r\n"));
}

TEST_F(SmtpClientTest, CredentialsGoThroughCramMd5) {
  TSmtpSink sink(SmtpSinkOptions{.user = "u", .password = "p"});
  TSmtpSettings settings = SettingsFor(sink);
  settings.user_name = QStringLiteral("u");
  settings.password = QStringLiteral("p");
  SendOnce(settings, Message());
  ASSERT_TRUE(sink.WaitForClosedSessions(1, std::chrono::seconds(5)));
  const SmtpSession s = sink.Sessions().at(0);
  ASSERT_EQ(s.auths.size(), 1u);
  EXPECT_EQ(s.auths[0].mechanism, "CRAM-MD5");
  ASSERT_EQ(s.auths[0].answers.size(), 1u);
  // CRAM-MD5 answers with the user name, a space and the HMAC-MD5 of the server's challenge keyed
  // with the password. The expected text is therefore computed from the challenge this session
  // really got.
  EXPECT_EQ(s.auths[0].answers[0], "u " + tabulon::testing::HmacMd5Hex("p", s.auths[0].challenge));
  EXPECT_TRUE(s.auths[0].accepted);
  EXPECT_EQ(s.messages.size(), 1u);

  // A wrong password fails the connect; nothing is sent.
  settings.password = QStringLiteral("wrong");
  TSmtpClient client(settings);
  EXPECT_THROW(client.Connect(), EMailError);
  EXPECT_FALSE(client.Connected());
  // Still the one message from the first, accepted login.
  EXPECT_EQ(sink.Messages().size(), 1u);
}

TEST_F(SmtpClientTest, ImplicitTlsVerifiesTheServer) {
  TSmtpSink sink(SmtpSinkOptions{.implicit_tls = true});
  TSmtpSettings settings = SettingsFor(sink);
  settings.implicit_tls = true;
  // The sink's certificate is signed by its own CA, so the client can verify it only when given
  // this file.
  settings.ca_file = QString::fromStdString(sink.CaFile());
  SendOnce(settings, Message());
  ASSERT_TRUE(sink.WaitForMessages(1, std::chrono::seconds(5)));
  EXPECT_TRUE(sink.Sessions().at(0).tls);

  // A server whose certificate no known CA signed gets nothing: against an
  // unrelated CA, and against the system's store.
  for (const std::string& ca : {sink.OtherCaFile(), std::string()}) {
    SCOPED_TRACE(ca);
    // An empty text stands for the system's store, which does not know the sink's CA either.
    settings.ca_file = QString::fromStdString(ca);
    TSmtpClient client(settings);
    EXPECT_THROW(client.Connect(), EMailError);
  }
  const std::vector<SmtpSession> sessions = sink.Sessions();
  // Session 0 is the successful one from above. Any later session must have ended before TLS was
  // established and before a sender was named.
  for (size_t i = 1; i < sessions.size(); ++i) {
    EXPECT_FALSE(sessions[i].tls);
    EXPECT_TRUE(sessions[i].mail_from.empty());
  }
  EXPECT_EQ(sink.Messages().size(), 1u);
}

TEST_F(SmtpClientTest, ConnectIsReusedBySends) {
  TSmtpSink sink;
  TSmtpClient client(SettingsFor(sink));
  // Send does not open a connection by itself; it throws until Connect has succeeded.
  EXPECT_THROW(client.Send(Message()), EMailError);  // not connected
  client.Connect();
  ASSERT_TRUE(client.Connected());
  client.Send(Message());
  client.Send(Message());
  client.Disconnect();
  EXPECT_FALSE(client.Connected());
  ASSERT_TRUE(sink.WaitForClosedSessions(1, std::chrono::seconds(5)));
  // Both messages went over the one connection that Connect opened, and the second send added no
  // further NOOP: the count is 1, as after a single send.
  EXPECT_EQ(sink.ConnectionCount(), 1);
  EXPECT_EQ(sink.Sessions().at(0).messages.size(), 2u);
  EXPECT_EQ(sink.Sessions().at(0).noop_count, 1);
}

TEST_F(SmtpClientTest, SilentServerTimesOut) {
  TSmtpSink sink(SmtpSinkOptions{.mode = SmtpSinkMode::kSilent});
  TSmtpSettings settings = SettingsFor(sink);
  // Shorter than the connect limit of 5000 ms. Ending below 4000 ms shows that the read limit
  // stopped the wait, and the lower bound of 900 ms leaves a little room for timer accuracy.
  settings.read_timeout_ms = 1000;
  TSmtpClient client(settings);
  QElapsedTimer timer;
  timer.start();
  EXPECT_THROW(client.Connect(), EMailError);
  EXPECT_GE(timer.elapsed(), 900);
  EXPECT_LT(timer.elapsed(), 4000);
}

TEST_F(SmtpClientTest, RefusedMessagesLeaveNothingOnTheServer) {
  TSmtpSink sink(SmtpSinkOptions{.mode = SmtpSinkMode::kRejectRecipients});
  TSmtpClient client(SettingsFor(sink));
  client.Connect();
  // Connect succeeds against this sink; the refusal comes only when the recipients are named, so
  // Send is the call that throws.
  EXPECT_THROW(client.Send(Message()), EMailError);

  // A second sink that accepts mail, so that the failures below can only come from the client's
  // side.
  TSmtpSink normal;
  TSmtpClient other(SettingsFor(normal));
  other.Connect();
  TMailMessage m = Message();
  m.multipart = true;
  const QString missing = dir_.filePath(QStringLiteral("missing.bin"));
  m.attachments = {WriteFile(QStringLiteral("a.txt"), "a"), missing};
  try {
    other.Send(m);
    ADD_FAILURE() << "no error for a missing attachment";
  } catch (const EMailError& e) {
    EXPECT_TRUE(e.Message().contains(missing)) << e.Message().toStdString();
  }
  // Starts again from a good message, so the missing file cannot be the cause of the next error.
  m = Message();
  m.recipients = QStringLiteral(" ; ");
  EXPECT_THROW(other.Send(m), EMailError);
  other.Disconnect();
  ASSERT_TRUE(normal.WaitForClosedSessions(1, std::chrono::seconds(5)));
  // No sender was ever announced: the missing file and the empty recipient list were both found
  // before MAIL FROM was sent.
  EXPECT_TRUE(normal.Sessions().at(0).mail_from.empty());
  EXPECT_TRUE(sink.Messages().empty());
  EXPECT_TRUE(normal.Messages().empty());
}

TEST_F(SmtpClientTest, FileFailingMidSendAbortsTheMessage) {
  TSmtpSink sink;
  // 30 MiB, so that sending takes long enough for the file to be cut while it is still being read.
  const QString path = WriteFile(QStringLiteral("big.bin"), QByteArray(30 * 1024 * 1024, 'x'));
  TMailMessage m = Message();
  m.multipart = true;
  m.attachments = {path};
  TSmtpClient client(SettingsFor(sink));
  client.Connect();
  // Written by the sender thread and read here without a lock, which is allowed only after join.
  QString error;
  // Send blocks until it ends, so it runs in its own thread while this one watches the sink. The
  // exception has to be caught inside, since one leaving a thread's function ends the whole
  // program.
  std::thread sender([&] {
    try {
      client.Send(m);
    } catch (const EMailError& e) {
      error = e.Message();
    }
  });
  // Cut the file once the message has begun.
  bool started = false;
  // Polls about once per millisecond for up to 5000 rounds. Cutting the file before DATA would
  // test a failure before the message began, which is a different case.
  for (int i = 0; i < 5000 && !started; ++i) {
    const std::vector<SmtpSession> sessions = sink.Sessions();
    started = !sessions.empty() && HasLine(sessions[0], "C: DATA");
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(QFile::resize(path, 1000));
  sender.join();
  ASSERT_TRUE(started);
  // The error names the file, so the send failed because of the cut and not because of a network
  // fault.
  EXPECT_TRUE(error.contains(path)) << error.toStdString();
  client.Disconnect();
  ASSERT_TRUE(sink.WaitForClosedSessions(1, std::chrono::seconds(5)));
  // The server had already accepted DATA, so the client must give up without the closing dot; with
  // it, a truncated message would count as delivered.
  EXPECT_TRUE(sink.Messages().empty());
}

}  // namespace
}  // namespace tabulon::mail
