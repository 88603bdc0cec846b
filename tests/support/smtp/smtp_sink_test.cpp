// Tests of the loopback SMTP sink, driven by a raw-socket client and by
// Python's smtplib: the recorded sessions and messages, the AUTH mechanisms,
// implicit TLS with the generated CA, and the rejecting and silent modes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/smtp/smtp_sink.h"

namespace tabulon::testing {
namespace {

using namespace std::chrono_literals;

// A line-oriented client on a blocking socket (with a receive time-out, so
// a fault in the sink fails the test instead of hanging it).
class RawClient {
 public:
  // Construction does not fail when the connection does. The outcome of connect is kept for
  // Connected(), so a test can assert on it before it talks to the sink.
  explicit RawClient(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    // Five seconds. A recv that runs out of time returns -1, which Reply() turns into an empty
    // reply and ClosedByPeer() into false.
    timeval timeout{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawClient() { close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  [[nodiscard]] bool Connected() const { return connected_; }

  // The return type must stay void: a fatal gtest assertion is a plain return. It therefore ends
  // only this method, and the calling test goes on to its next statement.
  void Send(const std::string& bytes) {
    ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }

  // The lines of one reply (up to the line "ddd text"), without line ends;
  // empty when the connection ended or timed out first.
  std::vector<std::string> Reply() {
    std::vector<std::string> lines;
    // TCP keeps no line boundaries, so one recv may bring half a line or several replies. Complete
    // lines are taken from buffer_ first, and the socket is read only when none is left; what
    // follows the reply stays in buffer_ for the next call.
    for (;;) {
      const auto eol = buffer_.find("\r\n");
      if (eol != std::string::npos) {
        lines.push_back(buffer_.substr(0, eol));
        buffer_.erase(0, eol + 2);
        // In "250-SIZE" the character at index 3 is a dash and more lines follow; in "250 OK" it
        // is a space and the reply is complete. A line shorter than four characters also ends the
        // reply, and the length test keeps index 3 in range.
        if (lines.back().size() < 4 || lines.back()[3] != '-') return lines;
        continue;
      }
      char chunk[1024];
      const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      // Lines already collected are dropped here, so a caller never takes a reply that was cut off
      // for a whole one.
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Sends a command line and returns the reply's code (0 when none came).
  int Command(const std::string& line) {
    // The line may hold line ends of its own: a whole message whose last line is "." goes out as
    // one command and gets one reply.
    Send(line + "\r\n");
    const auto lines = Reply();
    return lines.empty() ? 0 : std::stoi(lines.back().substr(0, 3));
  }

  // True when the sink closed the connection (within the receive time-out).
  bool ClosedByPeer() {
    char c;
    // Zero means an orderly end of the stream. This reads the socket and not buffer_, so replies
    // still due must be taken first; a byte that arrives is consumed and gives false.
    return recv(fd_, &c, 1, 0) == 0;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string buffer_;
};

struct PythonResult {
  // Stays -1 when no pipe could be made, and is also -1 when the child was ended by a signal.
  int exit_code = -1;
  std::string output;
};

// Runs a Python script with the arguments given, collecting stdout and stderr.
PythonResult RunPython(const std::string& script, const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    // Both streams share one pipe, so a Python traceback on stderr lands in the output that the
    // tests search and print.
    dup2(pipe_fds[1], 1);
    dup2(pipe_fds[1], 2);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    // With -c, Python sets sys.argv[0] to "-c", so the first entry of args is sys.argv[1] in the
    // script.
    std::vector<char*> argv{const_cast<char*>("python3"), const_cast<char*>("-c"), const_cast<char*>(script.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv("/usr/bin/python3", argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process, which exit would run and flush a second time.
    _exit(127);
  }
  // While the parent holds a write end, read never reports the end of the stream and the loop
  // below would not finish.
  close(pipe_fds[1]);
  PythonResult result;
  char chunk[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], chunk, sizeof chunk)) > 0) result.output.append(chunk, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained. In the other order, a child with more output than the
  // pipe holds would block in write while the parent blocks here.
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Sends one message through smtplib: argv = port, from, to (comma list),
// body, [user, password, mechanism], [ca file for SMTP_SSL].
constexpr const char* kSendScript = R"(
import smtplib, sys, ssl
port, sender, to, body = int(sys.argv[1]), sys.argv[2], sys.argv[3].split(','), sys.argv[4]
user, password, mech, ca = (sys.argv[5:9] + ['', '', '', ''])[:4]
if ca:
    s = smtplib.SMTP_SSL('127.0.0.1', port, context=ssl.create_default_context(cafile=ca), timeout=5)
else:
    s = smtplib.SMTP('127.0.0.1', port, timeout=5)
s.ehlo('pyclient')
if user:
    s.user, s.password = user, password
    s.auth(mech, getattr(s, 'auth_' + mech.lower().replace('-', '_')), initial_response_ok=False)
s.sendmail(sender, to, body)
s.quit()
)";

TEST(SmtpSink, RecordsARawSessionWithDotUnstuffedData) {
  TSmtpSink sink;
  RawClient client(sink.Port());
  ASSERT_TRUE(client.Connected());
  const auto greeting = client.Reply();
  ASSERT_EQ(greeting.size(), 1u);
  EXPECT_EQ(greeting[0].substr(0, 4), "220 ");

  client.Send("EHLO tester\r\n");
  const auto ehlo = client.Reply();
  ASSERT_FALSE(ehlo.empty());
  EXPECT_EQ(ehlo.back().substr(0, 4), "250 ");
  EXPECT_TRUE(std::none_of(ehlo.begin(), ehlo.end(), [](const std::string& l) { return l.find("AUTH") != l.npos; }))
      << "no credentials, no AUTH";

  EXPECT_EQ(client.Command("NOOP"), 250);
  EXPECT_EQ(client.Command("MAIL FROM:<a@example.org> SIZE=100"), 250);
  EXPECT_EQ(client.Command("RCPT TO:<b@example.org>"), 250);
  // The verb is matched without regard to case, and a space before the bracket is accepted.
  EXPECT_EQ(client.Command("rcpt to: <c@example.org>"), 250);
  EXPECT_EQ(client.Command("DATA"), 354);
  // A line of the message that starts with a dot travels with a second dot.
  EXPECT_EQ(client.Command("Subject: x\r\n\r\n..hidden dot\r\nlast line\r\n."), 250);
  // Shows that the sink reads commands again after the closing dot, and brings noop_count to 2.
  EXPECT_EQ(client.Command("NOOP"), 250);
  EXPECT_EQ(client.Command("QUIT"), 221);
  // The 221 reply can reach the client before the sink has marked the session closed, so the
  // records are read only after this wait.
  ASSERT_TRUE(sink.WaitForClosedSessions(1, 5s));

  const auto sessions = sink.Sessions();
  ASSERT_EQ(sessions.size(), 1u);
  const SmtpSession& s = sessions[0];
  EXPECT_EQ(s.helo, "tester");
  EXPECT_FALSE(s.tls);
  EXPECT_EQ(s.noop_count, 2);
  EXPECT_TRUE(s.quit);
  EXPECT_TRUE(s.closed);
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_EQ(s.messages[0].mail_from, "a@example.org");
  EXPECT_EQ(s.messages[0].recipients, (std::vector<std::string>{"b@example.org", "c@example.org"}));
  EXPECT_EQ(s.messages[0].data, "Subject: x\r\n\r\n.hidden dot\r\nlast line\r\n");
  EXPECT_TRUE(Contains(s.transcript, "C: EHLO tester"));
  EXPECT_TRUE(Contains(s.transcript, "C: ..hidden dot"));
  EXPECT_TRUE(Contains(s.transcript, "S: 221 2.0.0 Bye"));
  EXPECT_EQ(s.transcript.front(), "S: " + greeting[0]);
  EXPECT_EQ(sink.Messages().size(), 1u);
  EXPECT_EQ(sink.ConnectionCount(), 1);
}

TEST(SmtpSink, RefusesCommandsOutOfOrder) {
  struct Case {
    bool credentials;
    std::vector<std::string> before;  // commands answered before the one checked
    std::string command;
    int expected;
  };
  // The expected code depends on the state that `before` leaves. The same AUTH PLAIN line gets 503
  // once the session is authenticated and 502 from a sink without credentials; DATA gets 554 while
  // there is no recipient.
  const std::vector<Case> cases = {
      {true, {"EHLO x"}, "MAIL FROM:<a@x>", 530},
      {true, {"EHLO x"}, "AUTH DIGEST-MD5", 504},
      {true, {"EHLO x"}, "AUTH PLAIN AHUAd3Jvbmc=", 535},  // "\0u\0wrong"
      {true, {"EHLO x"}, "AUTH PLAIN not*base64", 501},
      {true, {"EHLO x", "AUTH PLAIN AHUAcA=="}, "MAIL FROM:<a@x>", 250},  // "\0u\0p"
      {true, {"EHLO x", "AUTH PLAIN AHUAcA=="}, "AUTH PLAIN AHUAcA==", 503},
      {false, {"EHLO x"}, "AUTH PLAIN AHUAcA==", 502},
      {false, {"EHLO x"}, "RCPT TO:<b@x>", 503},
      {false, {"EHLO x", "MAIL FROM:<a@x>"}, "DATA", 554},
      {false, {"EHLO x", "MAIL FROM:<a@x>"}, "MAIL FROM:<a@x>", 503},
      {false, {"EHLO x"}, "MAIL FROM: a@x", 501},
      {false, {"EHLO x"}, "TURN", 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    SmtpSinkOptions options;
    if (c.credentials) options.user = "u", options.password = "p";
    TSmtpSink sink(options);
    RawClient client(sink.Port());
    ASSERT_FALSE(client.Reply().empty());
    // A preparing command answered with 4xx or 5xx would leave the session in another state than
    // the case is about.
    for (const auto& line : c.before) EXPECT_LT(client.Command(line), 400) << line;
    EXPECT_EQ(client.Command(c.command), c.expected);
    // A refused command leaves the session open and usable.
    EXPECT_EQ(client.Command("QUIT"), 221);
  }
}

TEST(SmtpSink, EndsSessionsOnOverlongLinesAndIdleClients) {
  SmtpSinkOptions options;
  options.idle_timeout = 200ms;
  TSmtpSink sink(options);
  {
    RawClient client(sink.Port());
    ASSERT_FALSE(client.Reply().empty());
    // 71,680 characters without a line end. Unlike the unknown command TURN, which also gets 500,
    // this one ends the session.
    EXPECT_EQ(client.Command(std::string(70 * 1024, 'x')), 500);
    EXPECT_TRUE(client.ClosedByPeer());
  }
  RawClient idle(sink.Port());
  ASSERT_FALSE(idle.Reply().empty());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(idle.ClosedByPeer());
  // Far above the 200 ms set here, yet below the client's own five-second receive time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_TRUE(sink.WaitForClosedSessions(2, 5s));
}

TEST(SmtpSink, ReceivesMessagesFromSmtplib) {
  TSmtpSink sink;
  // smtplib doubles the leading dot on the wire and the sink removes it again, so the data must
  // equal this text. It already uses CRLF because smtplib would convert bare line feeds.
  const std::string body = "Subject: hi\r\n\r\n.starts with a dot\r\nend\r\n";
  // With four arguments the script's padding leaves user and ca empty, so it uses plain SMTP and
  // skips authentication.
  const auto result = RunPython(kSendScript, {std::to_string(sink.Port()), "from@x.org", "to1@x.org,to2@x.org", body});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  ASSERT_TRUE(sink.WaitForMessages(1, 5s));
  const auto messages = sink.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].mail_from, "from@x.org");
  EXPECT_EQ(messages[0].recipients, (std::vector<std::string>{"to1@x.org", "to2@x.org"}));
  EXPECT_EQ(messages[0].data, body);
  // The message is recorded before QUIT arrives, so the quit flag needs this second wait.
  ASSERT_TRUE(sink.WaitForClosedSessions(1, 5s));
  EXPECT_TRUE(sink.Sessions()[0].quit);
}

TEST(SmtpSink, ChecksEachAuthMechanism) {
  for (const std::string mechanism : {"PLAIN", "LOGIN", "CRAM-MD5"}) {
    for (const std::string password : {"p", "wrong"}) {
      SCOPED_TRACE(mechanism + " " + password);
      TSmtpSink sink({.user = "u", .password = "p"});
      const auto result =
          RunPython(kSendScript, {std::to_string(sink.Port()), "a@x", "b@x", "body\r\n", "u", password, mechanism});
      ASSERT_TRUE(sink.WaitForClosedSessions(1, 5s));
      const auto session = sink.Sessions()[0];
      // The script calls auth() with one mechanism instead of login(), which may try several, so
      // there is exactly one record.
      ASSERT_EQ(session.auths.size(), 1u);
      const SmtpAuthRecord& auth = session.auths[0];
      EXPECT_EQ(auth.mechanism, mechanism);
      EXPECT_EQ(auth.user, "u");
      const bool right = password == "p";
      EXPECT_EQ(auth.accepted, right);
      EXPECT_EQ(result.exit_code == 0, right) << result.output;
      // After a refusal smtplib raises an exception, and the script ends before sendmail.
      EXPECT_EQ(session.messages.size(), right ? 1u : 0u);
      if (mechanism == "CRAM-MD5") {
        ASSERT_EQ(auth.answers.size(), 1u);
        EXPECT_EQ(auth.challenge.front(), '<');
        // The digest is always computed with the right password. A client that used "wrong"
        // therefore gives false, which equals `right` in that round.
        EXPECT_EQ(auth.answers[0] == "u " + HmacMd5Hex("p", auth.challenge), right);
      } else {
        // The password is recorded as sent, even when it was refused.
        EXPECT_EQ(auth.password, password);
      }
    }
  }
}

TEST(SmtpSink, ServesImplicitTlsToClientsTrustingItsCa) {
  TSmtpSink sink({.implicit_tls = true});
  ASSERT_FALSE(sink.CaFile().empty());
  ASSERT_NE(sink.CaFile(), sink.OtherCaFile());
  // The three arguments before the CA path hold the places of user, password and mechanism, so
  // that the path arrives as sys.argv[8].
  const auto trusted =
      RunPython(kSendScript, {std::to_string(sink.Port()), "a@x", "b@x", "secret\r\n", "", "", "", sink.CaFile()});
  ASSERT_EQ(trusted.exit_code, 0) << trusted.output;
  ASSERT_TRUE(sink.WaitForMessages(1, 5s));
  EXPECT_EQ(sink.Messages()[0].data, "secret\r\n");

  const auto untrusted =
      RunPython(kSendScript, {std::to_string(sink.Port()), "a@x", "b@x", "secret\r\n", "", "", "", sink.OtherCaFile()});
  EXPECT_NE(untrusted.exit_code, 0);
  EXPECT_NE(untrusted.output.find("CERTIFICATE_VERIFY_FAILED"), std::string::npos) << untrusted.output;
  ASSERT_TRUE(sink.WaitForClosedSessions(2, 5s));
  const auto sessions = sink.Sessions();
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_TRUE(sessions[0].tls);
  // The client gives up during the handshake, so the connection counts as a session but carries no
  // SMTP line.
  EXPECT_FALSE(sessions[1].tls);
  EXPECT_TRUE(sessions[1].transcript.empty());
  EXPECT_EQ(sink.Messages().size(), 1u);

  // The CA files live as long as the sink.
  auto other = std::make_unique<TSmtpSink>(SmtpSinkOptions{.implicit_tls = true});
  const std::string other_ca = other->CaFile();
  EXPECT_NE(other_ca, sink.CaFile());
  // Checked before the reset, so that the failed open afterwards proves a removal and not a wrong
  // path.
  EXPECT_TRUE(std::ifstream(other_ca).good());
  other.reset();
  EXPECT_FALSE(std::ifstream(other_ca).good());
}

TEST(SmtpSink, RejectModeRefusesEveryRecipient) {
  TSmtpSink sink({.mode = SmtpSinkMode::kRejectRecipients});
  const auto result = RunPython(kSendScript, {std::to_string(sink.Port()), "a@x", "b@x,c@x", "body\r\n"});
  EXPECT_NE(result.exit_code, 0);
  // smtplib raises this only when every recipient was refused, so it tries both addresses first.
  EXPECT_NE(result.output.find("SMTPRecipientsRefused"), std::string::npos) << result.output;
  ASSERT_TRUE(sink.WaitForClosedSessions(1, 5s));
  const auto session = sink.Sessions()[0];
  EXPECT_EQ(session.recipients, (std::vector<std::string>{"b@x", "c@x"}));
  EXPECT_TRUE(Contains(session.transcript, "S: 550 5.1.1 Mailbox unavailable"));
  EXPECT_TRUE(sink.Messages().empty());
}

TEST(SmtpSink, SilentModeLetsClientsTimeOutAndStillStopsPromptly) {
  auto sink = std::make_unique<TSmtpSink>(SmtpSinkOptions{.mode = SmtpSinkMode::kSilent});
  // Exit code 3 stands for a time-out and 4 for a connection closed early. The text is examined
  // because smtplib may wrap a time-out in SMTPServerDisconnected.
  const auto result = RunPython(R"(
import smtplib, sys
try:
    smtplib.SMTP('127.0.0.1', int(sys.argv[1]), timeout=0.3)
except (TimeoutError, smtplib.SMTPServerDisconnected) as e:
    sys.exit(3 if 'timed out' in str(e) else 4)
)",
                                {std::to_string(sink->Port())});
  EXPECT_EQ(result.exit_code, 3) << result.output;
  EXPECT_EQ(sink->ConnectionCount(), 1);

  // A client that stays connected does not keep the sink from stopping.
  RawClient client(sink->Port());
  // A connect succeeds once the kernel has queued it, so the loop below waits until the sink
  // itself has counted this second client.
  client.Send("EHLO still here\r\n");
  while (sink->ConnectionCount() < 2) std::this_thread::sleep_for(10ms);
  const auto start = std::chrono::steady_clock::now();
  // Copied before the reset, since the sink is gone when the transcripts are checked.
  const auto sessions = sink->Sessions();
  sink.reset();
  // The default idle time-out is 30 seconds, so a destructor that waited for the client to fall
  // idle would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_TRUE(client.ClosedByPeer());
  for (const auto& s : sessions)
    EXPECT_TRUE(std::none_of(s.transcript.begin(), s.transcript.end(),
                             [](const std::string& l) { return l.rfind("S: ", 0) == 0; }));
}

TEST(SmtpSink, DelaysEveryReply) {
  TSmtpSink sink({.reply_delay = 150ms});
  RawClient client(sink.Port());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_FALSE(client.Reply().empty());
  EXPECT_EQ(client.Command("NOOP"), 250);
  // Two replies are delayed, the greeting and the one to NOOP: 2 x 150 ms = 300 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
}

// Checks the helper against a published value, because the CRAM-MD5 test above relies on it. The
// key comes first, and the challenge is hashed with its angle brackets.
TEST(SmtpSink, HmacMd5MatchesTheCramMd5Example) {
  EXPECT_EQ(HmacMd5Hex("tanstaaftanstaaf", "<1896.697170952@postoffice.reston.mci.net>"),
            "b913a602c7eda7a495b4e6e7334d3890");
}

}  // namespace
}  // namespace tabulon::testing
