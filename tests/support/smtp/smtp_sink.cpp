// The loopback SMTP sink: sockets and threads, reading and writing through
// TLS or not, and the SMTP dialogue with its AUTH mechanisms.
#include "smtp_sink.h"

#include "smtp_tls_material.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <utility>

namespace tabulon::testing {

namespace {

// Longest line the sink takes, line end included; a longer one ends the session.
constexpr std::size_t kMaxLine = 64 * 1024;
// How often blocked reads and accepts look at the stop flag.
constexpr int kTickMs = 50;

std::string Base64Encode(const std::string& bytes) {
  // Every 3 bytes begun take 4 characters, and EVP_EncodeBlock adds a NUL. The 9 bytes of
  // "Username:" need 12 + 1; the resize below cuts the NUL off again.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// False when `text` is not base64 (an empty text decodes to nothing).
bool Base64Decode(const std::string& text, std::string* out) {
  // Cleared first, so a text that is refused leaves an empty result instead of an older one.
  out->clear();
  if (text.empty()) return true;
  if (text.size() % 4 != 0) return false;
  std::string buf(text.size() / 4 * 3 + 1, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(buf.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return false;
  // For "YWI=" the decoder returns 3; the one padding sign brings that down to the 2 bytes of
  // "ab".
  std::size_t size = static_cast<std::size_t>(n);
  // EVP_DecodeBlock counts the padding as zero bytes.
  for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) --size;
  buf.resize(size);
  *out = std::move(buf);
  return true;
}

std::string Upper(std::string s) {
  // The cast to unsigned char matters: toupper is undefined for the negative values a plain char
  // can have.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  // A text of blanks alone has no first character to start from, and substr would throw on npos.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The address of "FROM:<a@b> SIZE=1" after the keyword; false without "<...>".
bool ParsePath(const std::string& arg, const std::string& keyword, std::string* address) {
  // The keyword must be given in upper case, as only the argument is converted. An argument
  // shorter than the keyword just compares unequal.
  if (Upper(arg.substr(0, keyword.size())) != keyword) return false;
  const std::string rest = Trim(arg.substr(keyword.size()));
  if (rest.empty() || rest.front() != '<') return false;
  // For "<a@b> SIZE=1" the closing bracket is at 4, so 3 characters from position 1 give "a@b";
  // what follows is ignored. "<>", the empty sender of bounces, succeeds with an empty address.
  const auto close = rest.find('>');
  if (close == std::string::npos) return false;
  *address = rest.substr(1, close - 1);
  return true;
}

}  // namespace

// The 16 digest bytes become 32 lower-case digits, high half first (0xAF gives "af"). Auth
// compares this text exactly with the client's CRAM-MD5 answer.
std::string HmacMd5Hex(const std::string& key, const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), digest, &size);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0xF];
  }
  return out;
}

// --- one connection's bytes ----------------------------------------------------

// Reads lines from and writes replies to one socket, through TLS when a
// context is given. Reads wake every tick to look at the stop flag and give
// up after the idle time-out.
class SmtpConnection {
 public:
  // kClosed also stands for an idle time-out and for a stopping sink, as Fill reports all three
  // alike.
  enum class Read { kLine, kClosed, kTooLong };

  // The socket stays owned by Serve, which closes it after this object is gone. The stop flag is
  // held by reference and must outlive the connection.
  SmtpConnection(int fd, const std::atomic<bool>& stopping, std::chrono::milliseconds idle)
      : fd_(fd), stopping_(stopping), idle_(idle) {}
  ~SmtpConnection() {
    if (ssl_) {
      // The closing TLS alert is sent only after a finished handshake; SSL_shutdown must not be
      // called on one that failed.
      if (handshaken_) SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
  }

  bool Handshake(SSL_CTX* ctx) {
    ssl_ = SSL_new(ctx);
    if (!ssl_ || SSL_set_fd(ssl_, fd_) != 1) return false;
    // One deadline covers the whole handshake. The socket's own time-out makes SSL_accept return
    // every tick with WANT_READ or WANT_WRITE, and so the loop gets to look at the flag and the
    // clock.
    const auto deadline = std::chrono::steady_clock::now() + idle_;
    while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
      // SSL_get_error also consults the thread's error queue, so a leftover error would turn a
      // plain "try again" into a failure.
      ERR_clear_error();
      const int rc = SSL_accept(ssl_);
      if (rc == 1) return handshaken_ = true;
      const int err = SSL_get_error(ssl_, rc);
      if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) return false;
    }
    return false;
  }

  // The next line with its line end (the last bytes before a hang-up count
  // as a line too). A line longer than kMaxLine is read to its end and
  // dropped, so a reply to it reaches the client before the sink closes.
  Read ReadLine(std::string* line) {
    for (;;) {
      // The buffer is searched before the socket is read, as one read can bring several lines: of
      // "RSET\r\nNOOP\r\n" this call returns the first and the next call the second without
      // reading.
      const auto eol = buffer_.find('\n');
      // The position counts from 0, so a line end at kMaxLine - 1 makes a line of exactly kMaxLine
      // bytes, the longest accepted.
      if (eol != std::string::npos && eol < kMaxLine) {
        *line = buffer_.substr(0, eol + 1);
        buffer_.erase(0, eol + 1);
        return Read::kLine;
      }
      // Too long either way: the line end lies beyond the limit, or that many bytes came without
      // one.
      if (eol != std::string::npos || buffer_.size() >= kMaxLine) {
        DropLine();
        return Read::kTooLong;
      }
      if (!Fill()) {
        // What is left without a line end is handed out once; the call after that reports kClosed.
        // Data tells such a rest by its missing '\n'.
        if (buffer_.empty()) return Read::kClosed;
        *line = std::move(buffer_);
        // A moved-from string has no guaranteed content, and the next call relies on an empty
        // buffer.
        buffer_.clear();
        return Read::kLine;
      }
    }
  }

  bool Write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && !stopping_) {
      // A result of -1 meets neither branch below and simply goes round again with the same
      // pointer and length, which SSL_write requires of a retry.
      const int n = Send(bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n == 0) {
        return false;
      }
    }
    // False as well when the stop flag cut the writing short.
    return done == bytes.size();
  }

 private:
  void DropLine() {
    for (;;) {
      const auto eol = buffer_.find('\n');
      if (eol != std::string::npos) {
        // Keeps what follows the line end, as it may already be the next line.
        buffer_.erase(0, eol + 1);
        return;
      }
      // Thrown away before each read, so an endless line does not grow the buffer.
      buffer_.clear();
      if (!Fill()) return;
    }
  }

  // Appends the next bytes to the buffer; false when the client hung up,
  // stayed idle too long, or the sink is stopping.
  bool Fill() {
    // The deadline starts anew with each call, so it limits the silence between two arrivals and
    // not the length of a session.
    const auto deadline = std::chrono::steady_clock::now() + idle_;
    for (;;) {
      char chunk[4096];
      const int n = Receive(chunk, sizeof chunk);
      if (n > 0) {
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
      }
      // A tick without data (-1) goes on waiting only while the sink runs and time is left.
      if (n == 0 || stopping_ || std::chrono::steady_clock::now() >= deadline) return false;
    }
  }

  // Bytes read; 0 at the end of the stream or on an error; -1 when a tick
  // passed without data.
  int Receive(char* buf, std::size_t size) {
    if (ssl_) {
      ERR_clear_error();
      const int n = SSL_read(ssl_, buf, static_cast<int>(size));
      if (n > 0) return n;
      const int err = SSL_get_error(ssl_, n);
      // An orderly TLS close and a real error both become 0; callers treat them alike.
      return err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE ? -1 : 0;
    }
    const ssize_t n = recv(fd_, buf, size, 0);
    if (n > 0) return static_cast<int>(n);
    // EAGAIN is how the receive time-out set in AcceptLoop shows up; EINTR is a signal and no
    // reason to end the session.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return -1;
    return 0;
  }

  // Bytes written; 0 on an error; -1 to try again.
  int Send(const char* buf, std::size_t size) {
    if (ssl_) {
      ERR_clear_error();
      const int n = SSL_write(ssl_, buf, static_cast<int>(size));
      if (n > 0) return n;
      const int err = SSL_get_error(ssl_, n);
      return err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE ? -1 : 0;
    }
    // MSG_NOSIGNAL turns a write to a client that hung up into an error instead of a SIGPIPE.
    const ssize_t n = send(fd_, buf, size, MSG_NOSIGNAL);
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return -1;
    return 0;
  }

  int fd_;
  const std::atomic<bool>& stopping_;
  std::chrono::milliseconds idle_;
  // Null on a plain connection; Receive and Send choose their path by it.
  SSL* ssl_ = nullptr;
  bool handshaken_ = false;
  // Bytes received but not yet returned as lines.
  std::string buffer_;
};

// --- the SMTP dialogue -----------------------------------------------------------

class SmtpSessionHandler {
 public:
  // Keeps the session's index and not a reference to its record: sessions_ may move its elements
  // when another client connects.
  SmtpSessionHandler(TSmtpSink& sink, SmtpConnection& conn, std::size_t index)
      : sink_(sink), conn_(conn), index_(index), options_(sink.options_) {}

  void Run() {
    // The silent sink does not even greet: it records what comes until the client gives up, the
    // idle time-out passes or the sink stops.
    if (options_.mode == SmtpSinkMode::kSilent) {
      std::string line;
      while (conn_.ReadLine(&line) == SmtpConnection::Read::kLine) Received(line);
      return;
    }
    if (!Reply("220 127.0.0.1 ESMTP Tabulon test sink")) return;
    for (;;) {
      std::string line;
      const auto read = conn_.ReadLine(&line);
      if (read == SmtpConnection::Read::kTooLong) {
        // The outcome does not matter, as the session ends either way.
        static_cast<void>(Reply("500 5.5.2 Line too long"));
        return;
      }
      if (read == SmtpConnection::Read::kClosed) return;
      if (!Command(Received(line))) return;
    }
  }

 private:
  // Records a client line; returns it without its line end.
  std::string Received(const std::string& raw) {
    std::string line = raw;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Record locks the sink's mutex, so this must not be called with it held.
    sink_.Record(index_, "C: " + line);
    return line;
  }

  bool Reply(const std::string& line) {
    if (options_.reply_delay.count() > 0) {
      std::unique_lock lock(sink_.mutex_);
      // Waits on the condition and not in a sleep, so the destructor can cut a long delay short.
      // The block ends before Record, which locks the same mutex.
      sink_.changed_.wait_for(lock, options_.reply_delay, [&] { return sink_.stopping_.load(); });
    }
    // Recorded before it is sent: a client that has read a reply can count on finding it in the
    // transcript, but a reply whose write failed is there too.
    sink_.Record(index_, "S: " + line);
    return conn_.Write(line + "\r\n");
  }

  template <typename F>
  void Update(F&& f) {
    {
      std::lock_guard lock(sink_.mutex_);
      // Runs with the mutex held, so `f` may change the session but must not call Reply or
      // Received, which lock it again.
      f(sink_.sessions_[index_]);
    }
    sink_.changed_.notify_all();
  }

  // False when the session ends.
  bool Command(const std::string& line) {
    const auto space = line.find(' ');
    // Without a space the position is npos and substr takes the whole line, so "quit" gives the
    // verb QUIT and an empty argument.
    const std::string verb = Upper(line.substr(0, space));
    const std::string arg = space == std::string::npos ? std::string() : Trim(line.substr(space + 1));
    if (verb == "EHLO" || verb == "HELO") {
      Update([&](SmtpSession& s) { s.helo = arg; });
      greeted_ = true;
      // A new greeting drops a begun message but keeps the login.
      ResetTransaction();
      if (verb == "HELO") return Reply("250 127.0.0.1");
      // A hyphen after the code announces another line, a space marks the last. AUTH is offered
      // only when the options name a user.
      if (!Reply("250-127.0.0.1 greets " + arg)) return false;
      if (!options_.user.empty() && !Reply("250-AUTH LOGIN PLAIN CRAM-MD5")) return false;
      return Reply("250 HELP");
    }
    if (verb == "AUTH") return Auth(arg);
    if (verb == "MAIL") return Mail(arg);
    if (verb == "RCPT") return Recipient(arg);
    if (verb == "DATA") return Data();
    if (verb == "RSET") {
      ResetTransaction();
      return Reply("250 2.0.0 OK");
    }
    if (verb == "NOOP") {
      Update([](SmtpSession& s) { ++s.noop_count; });
      return Reply("250 2.0.0 OK");
    }
    if (verb == "VRFY") return Reply("252 2.5.0 Cannot verify the user");
    if (verb == "QUIT") {
      // Noted before the reply, so it is seen even if the client hangs up without waiting for the
      // answer.
      Update([](SmtpSession& s) { s.quit = true; });
      static_cast<void>(Reply("221 2.0.0 Bye"));
      return false;
    }
    return Reply("500 5.5.2 Command not recognized");
  }

  void ResetTransaction() {
    // Leaves greeted_ and authenticated_ alone, so a client need not log in again for its next
    // message.
    in_transaction_ = false;
    message_ = {};
  }

  // The client's next answer in an AUTH exchange, decoded; false (after
  // the reply) when the client cancels or sends no base64.
  bool Answer(const std::string& prompt, SmtpAuthRecord* record, std::string* decoded, bool* alive) {
    std::string line;
    *alive = Reply(prompt) && conn_.ReadLine(&line) == SmtpConnection::Read::kLine;
    // `alive` separates the two failures: false means the connection is over, true with a false
    // result means the exchange failed but the session goes on.
    if (!*alive) return false;
    return Decode(Received(line), record, decoded, alive);
  }

  bool Decode(const std::string& text, SmtpAuthRecord* record, std::string* decoded, bool* alive) {
    if (text == "*") {
      *alive = Reply("501 5.7.0 Authentication cancelled");
      return false;
    }
    if (!Base64Decode(text, decoded)) {
      *alive = Reply("501 5.5.2 Cannot decode the answer");
      return false;
    }
    // Only answers that decode are kept; a cancellation or bad base64 leaves no entry.
    record->answers.push_back(*decoded);
    return true;
  }

  bool Auth(const std::string& arg) {
    // Refusals come before the mechanism is read and leave no SmtpAuthRecord behind.
    if (options_.user.empty()) return Reply("502 5.5.1 AUTH not available");
    if (authenticated_) return Reply("503 5.5.1 Already authenticated");
    if (!greeted_) return Reply("503 5.5.1 Send EHLO first");
    const auto space = arg.find(' ');
    SmtpAuthRecord record;
    record.mechanism = Upper(arg.substr(0, space));
    std::string initial = space == std::string::npos ? std::string() : Trim(arg.substr(space + 1));
    // Taken before "=" is cleared. A lone "=" stands for an answer that is present but empty, so
    // it must be decoded and not replaced by a prompt.
    const bool has_initial = !initial.empty();
    if (initial == "=") initial.clear();
    bool alive = true;
    bool complete = false;
    std::string a;
    std::string b;
    if (record.mechanism == "PLAIN") {
      complete = has_initial ? Decode(initial, &record, &a, &alive) : Answer("334 ", &record, &a, &alive);
      if (complete) {
        // authorization identity NUL user NUL password
        const auto first = a.find('\0');
        const auto second = first == std::string::npos ? first : a.find('\0', first + 1);
        // In NUL "user" NUL "pw" the NULs are at 0 and 5: 4 characters from 1 are the user, the
        // rest from 6 the password. With fewer than two NULs both stay empty and the login is
        // refused below, as the configured user is not empty here.
        if (second != std::string::npos) {
          record.user = a.substr(first + 1, second - first - 1);
          record.password = a.substr(second + 1);
        }
      }
    } else if (record.mechanism == "LOGIN") {
      complete = has_initial ? Decode(initial, &record, &a, &alive)
                             : Answer("334 " + Base64Encode("Username:"), &record, &a, &alive);
      // The password is asked for only once the user name has been decoded. An initial answer to
      // LOGIN counts as the user name.
      complete = complete && Answer("334 " + Base64Encode("Password:"), &record, &b, &alive);
      record.user = a;
      record.password = b;
    } else if (record.mechanism == "CRAM-MD5") {
      unsigned char random[8] = {};
      // Each exchange gets its own challenge from random digits and the time, so a digest computed
      // for an earlier one does not fit.
      RAND_bytes(random, sizeof random);
      unsigned long long value = 0;
      for (unsigned char c : random) value = value << 8 | c;
      record.challenge = "<" + std::to_string(value % 1000000000ULL) + "." +
                         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count()) +
                         "@127.0.0.1>";
      complete = Answer("334 " + Base64Encode(record.challenge), &record, &a, &alive);
      // Split at the last space: the hex digest has none, while a user name may.
      const auto sep = a.rfind(' ');
      if (complete && sep != std::string::npos) {
        record.user = a.substr(0, sep);
        b = a.substr(sep + 1);
      }
    } else {
      return Reply("504 5.5.4 Unrecognized authentication type");
    }
    if (complete) {
      // CRAM-MD5 does not send the password, so the digest is computed again from the configured
      // one; record.password stays empty.
      record.accepted = record.user == options_.user &&
                        (record.mechanism == "CRAM-MD5" ? b == HmacMd5Hex(options_.password, record.challenge)
                                                        : record.password == options_.password);
    }
    authenticated_ = record.accepted;
    // Stored whatever the outcome, so tests see failed, cancelled and broken-off attempts as well.
    Update([&](SmtpSession& s) { s.auths.push_back(record); });
    if (!alive) return false;
    // Decode has already sent the 501 here; another reply would put the client out of step with
    // its commands.
    if (!complete) return true;
    return Reply(record.accepted ? "235 2.7.0 Authentication successful"
                                 : "535 5.7.8 Authentication credentials invalid");
  }

  bool Mail(const std::string& arg) {
    std::string address;
    if (!ParsePath(arg, "FROM:", &address)) return Reply("501 5.5.4 Syntax: MAIL FROM:<address>");
    // Noted before the checks below, so the session lists refused senders too, while a message
    // holds the accepted one.
    Update([&](SmtpSession& s) { s.mail_from.push_back(address); });
    if (!options_.user.empty() && !authenticated_) return Reply("530 5.7.0 Authentication required");
    if (in_transaction_) return Reply("503 5.5.1 Nested MAIL command");
    in_transaction_ = true;
    message_ = {};
    message_.mail_from = address;
    return Reply("250 2.1.0 OK");
  }

  bool Recipient(const std::string& arg) {
    std::string address;
    if (!ParsePath(arg, "TO:", &address)) return Reply("501 5.5.4 Syntax: RCPT TO:<address>");
    Update([&](SmtpSession& s) { s.recipients.push_back(address); });
    if (!in_transaction_) return Reply("503 5.5.1 Need MAIL first");
    // The refused address stays in the session's list but not in the message, so a DATA that
    // follows gets the 554.
    if (options_.mode == SmtpSinkMode::kRejectRecipients) return Reply("550 5.1.1 Mailbox unavailable");
    message_.recipients.push_back(address);
    return Reply("250 2.1.5 OK");
  }

  bool Data() {
    if (!in_transaction_) return Reply("503 5.5.1 Need MAIL first");
    if (message_.recipients.empty()) return Reply("554 5.5.1 No valid recipients");
    if (!Reply("354 End data with <CR><LF>.<CR><LF>")) return false;
    for (;;) {
      std::string raw;
      const auto read = conn_.ReadLine(&raw);
      if (read == SmtpConnection::Read::kTooLong) {
        static_cast<void>(Reply("500 5.5.2 Line too long"));
        return false;
      }
      if (read == SmtpConnection::Read::kClosed) return false;
      const std::string line = Received(raw);
      // The line comes without its '\r', so ".\r\n" and ".\n" both end the text. A "." cut off by
      // a hang-up does not, and the unfinished message is not stored.
      if (line == "." && raw.back() == '\n') break;
      // Takes off the dot a client puts before lines that begin with one: "..x" is stored as ".x".
      // Line ends are kept as sent. A returned line holds at least one byte, so front() is valid.
      message_.data.append(raw, raw.front() == '.' ? 1 : 0, std::string::npos);
    }
    {
      // Both lists change under one lock and before the 250 goes out: once the client has its
      // reply, Messages() contains the message.
      std::lock_guard lock(sink_.mutex_);
      sink_.sessions_[index_].messages.push_back(message_);
      sink_.messages_.push_back(message_);
    }
    sink_.changed_.notify_all();
    ResetTransaction();
    return Reply("250 2.0.0 OK: queued");
  }

  TSmtpSink& sink_;
  SmtpConnection& conn_;
  std::size_t index_;
  const SmtpSinkOptions& options_;
  bool greeted_ = false;
  bool authenticated_ = false;
  bool in_transaction_ = false;
  // The message being built; it reaches the sink only when Data has read its end.
  SmtpReceivedMessage message_;
};

// --- the sink ------------------------------------------------------------------

TSmtpSink::TSmtpSink(SmtpSinkOptions options) : options_(std::move(options)) {
  // Holds for the whole process and stays so after the sink is gone. OpenSSL writes to the socket
  // without MSG_NOSIGNAL, so a client hanging up during TLS would otherwise end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  if (options_.implicit_tls) tls_ = MakeSmtpTlsMaterial();
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one; getsockname below reads which, so several sinks can
  // run side by side.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listen_fd_, 16) != 0 || getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    // The destructor does not run when the constructor throws, so the socket is closed here.
    if (listen_fd_ >= 0) close(listen_fd_);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(addr.sin_port);
  // Started last, as the thread uses the listening socket and the options at once.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

TSmtpSink::~TSmtpSink() {
  {
    // Flag and shutdowns share one lock with AcceptLoop's registration: a new socket is either in
    // the list and shut down here, or its acceptor sees the flag and closes it.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (int fd : open_fds_) shutdown(fd, SHUT_RDWR);
  }
  changed_.notify_all();
  // The acceptor goes first, since it alone adds workers. The mutex is free by now, because ending
  // sessions need it.
  acceptor_.join();
  for (std::thread& worker : workers_) worker.join();
  close(listen_fd_);
}

void TSmtpSink::AcceptLoop() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // Waits one tick at most, so the loop sees the stop flag even when no client comes.
    if (poll(&p, 1, kTickMs) <= 0) continue;
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Reads and writes wake every tick, so the session sees the stop flag.
    timeval tick{0, kTickMs * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tick, sizeof tick);
    // Each reply line goes out at once: a multi-line reply held back behind
    // the client's delayed acknowledgement would cost every session 40 ms.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::lock_guard lock(mutex_);
    if (stopping_) {
      close(fd);
      break;
    }
    // The place in sessions_ is the session's identity; records are not removed, so the index
    // stays right.
    const std::size_t index = sessions_.size();
    sessions_.emplace_back();
    open_fds_.push_back(fd);
    // The worker may start at once but waits at its first use of the session until this lock is
    // released.
    workers_.emplace_back([this, fd, index] { Serve(fd, index); });
  }
}

void TSmtpSink::Serve(int fd, std::size_t session_index) {
  try {
    // Lives inside the try block, so its TLS shutdown runs before the socket is closed below.
    SmtpConnection conn(fd, stopping_, options_.idle_timeout);
    bool ready = true;
    if (tls_) {
      ready = conn.Handshake(tls_->ctx);
      // Released at the end of this block; the dialogue locks the mutex itself and would hang if
      // it were still held.
      std::lock_guard lock(mutex_);
      sessions_[session_index].tls = ready;
    }
    if (ready) SmtpSessionHandler(*this, conn, session_index).Run();
  } catch (...) {
    // A failed session only ends that session; its record shows how far it got.
  }
  {
    std::lock_guard lock(mutex_);
    // Closing and leaving the list happen under one lock. Otherwise the destructor could shut down
    // a descriptor number the system has already given to something else.
    shutdown(fd, SHUT_RDWR);
    close(fd);
    open_fds_.erase(std::find(open_fds_.begin(), open_fds_.end(), fd));
    sessions_[session_index].closed = true;
  }
  changed_.notify_all();
}

void TSmtpSink::Record(std::size_t session_index, const std::string& line) {
  std::lock_guard lock(mutex_);
  // No notification: the two waiting methods look at messages and closed sessions, not at
  // transcripts.
  sessions_[session_index].transcript.push_back(line);
}

// Empty for a sink without TLS.
std::string TSmtpSink::CaFile() const { return tls_ ? tls_->ca_file : std::string(); }

std::string TSmtpSink::OtherCaFile() const { return tls_ ? tls_->other_ca_file : std::string(); }

int TSmtpSink::ConnectionCount() const {
  std::lock_guard lock(mutex_);
  // Counts every accepted connection, closed ones and failed handshakes included.
  return static_cast<int>(sessions_.size());
}

std::vector<SmtpSession> TSmtpSink::Sessions() const {
  std::lock_guard lock(mutex_);
  // A copy made under the lock, so a test can go through it while sessions are still running.
  return sessions_;
}

std::vector<SmtpReceivedMessage> TSmtpSink::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

bool TSmtpSink::WaitForMessages(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // True at once when enough messages are there already, false when the time passes first. The
  // count is a minimum over all sessions together.
  return changed_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
}

bool TSmtpSink::WaitForClosedSessions(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    // `closed` is set after the socket is closed, so a session counted here adds nothing more to
    // its record.
    return static_cast<std::size_t>(std::count_if(sessions_.begin(), sessions_.end(),
                                                  [](const SmtpSession& s) { return s.closed; })) >= count;
  });
}

}  // namespace tabulon::testing
