// TSmtpSink: a loopback SMTP server for tests of mail transports. It listens
// on 127.0.0.1 at a port the kernel picks, answers plain SMTP or implicit
// TLS (with a CA and server certificate made at construction), checks
// AUTH LOGIN, PLAIN and CRAM-MD5 against one set of credentials, and records
// every session: the transcript, the authentication exchange, the envelope
// and the DATA bytes of each message.
// Threads: one accepting thread and one thread per connection, all owned by
// the sink; the destructor shuts every socket down and joins them. Every
// accessor is thread-safe and returns copies, valid for as long as the
// caller keeps them. Constructing a sink ignores SIGPIPE process-wide, so a
// client that hangs up mid-reply cannot end the test program.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tabulon::testing {

struct SmtpTlsMaterial;

enum class SmtpSinkMode {
  kNormal,            // accepts what a well-behaved client sends
  kRejectRecipients,  // answers every RCPT TO with 550
  kSilent,            // accepts the connection and never answers
};

struct SmtpSinkOptions {
  bool implicit_tls = false;  // TLS from the first byte, TLS 1.2 at least
  // With a user name, EHLO advertises "AUTH LOGIN PLAIN CRAM-MD5" and MAIL
  // before a successful AUTH is refused with 530.
  std::string user{};
  std::string password{};
  SmtpSinkMode mode = SmtpSinkMode::kNormal;
  std::chrono::milliseconds reply_delay{0};  // paused before every reply
  // A session whose client sends nothing for this long is closed.
  std::chrono::milliseconds idle_timeout{30000};
};

// One AUTH exchange as the client carried it out.
struct SmtpAuthRecord {
  std::string mechanism;             // "PLAIN", "LOGIN", "CRAM-MD5", upper case
  std::vector<std::string> answers;  // the client's answers, base64-decoded, initial response first
  std::string challenge;             // CRAM-MD5: the challenge sent, decoded
  std::string user;                  // the user name the answers carried
  std::string password;              // PLAIN and LOGIN: the password the answers carried
  bool accepted = false;
};

struct SmtpReceivedMessage {
  std::string mail_from;  // the address between the angle brackets
  std::vector<std::string> recipients;
  std::string data;  // the DATA bytes, dot-unstuffed, without the closing ".\r\n"
};

struct SmtpSession {
  // Each line without its line end, prefixed "C: " (from the client) or
  // "S: " (the sink's reply), in order; lines of DATA included as they
  // came (still dot-stuffed).
  std::vector<std::string> transcript;
  bool tls = false;  // the TLS handshake completed
  std::string helo;  // the EHLO or HELO argument
  std::vector<SmtpAuthRecord> auths;
  std::vector<std::string> mail_from;   // every MAIL FROM address, accepted or not
  std::vector<std::string> recipients;  // every RCPT TO address, accepted or not
  std::vector<SmtpReceivedMessage> messages;
  int noop_count = 0;
  bool quit = false;    // QUIT came
  bool closed = false;  // the connection has ended
};

class TSmtpSink {
 public:
  // Starts listening; throws std::runtime_error when a socket or the TLS
  // material cannot be made.
  explicit TSmtpSink(SmtpSinkOptions options = {});
  ~TSmtpSink();
  TSmtpSink(const TSmtpSink&) = delete;
  TSmtpSink& operator=(const TSmtpSink&) = delete;

  [[nodiscard]] int Port() const { return port_; }
  // With TLS: a PEM file of the CA that signed the server certificate (for
  // "127.0.0.1" and "localhost"), and one of an unrelated CA. Both are
  // removed by the destructor. Empty without TLS.
  [[nodiscard]] std::string CaFile() const;
  [[nodiscard]] std::string OtherCaFile() const;

  [[nodiscard]] int ConnectionCount() const;
  [[nodiscard]] std::vector<SmtpSession> Sessions() const;
  // The messages of every session, in the order their DATA ended.
  [[nodiscard]] std::vector<SmtpReceivedMessage> Messages() const;
  // Wait until at least `count` messages have been received, or `count`
  // sessions have ended; false on time-out.
  [[nodiscard]] bool WaitForMessages(std::size_t count, std::chrono::milliseconds timeout) const;
  [[nodiscard]] bool WaitForClosedSessions(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  void AcceptLoop();
  void Serve(int fd, std::size_t session_index);
  void Record(std::size_t session_index, const std::string& line);

  SmtpSinkOptions options_;
  std::unique_ptr<SmtpTlsMaterial> tls_;
  int listen_fd_ = -1;
  int port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::atomic<bool> stopping_{false};
  std::vector<SmtpSession> sessions_;
  std::vector<SmtpReceivedMessage> messages_;
  std::vector<int> open_fds_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;

  friend class SmtpSessionHandler;
};

// Lower-case hex HMAC-MD5 of `data` under `key`: what a CRAM-MD5 client
// answers after its user name and a space.
[[nodiscard]] std::string HmacMd5Hex(const std::string& key, const std::string& data);

}  // namespace tabulon::testing
