// TSmtpClient: the SMTP transport on libcurl. "smtp://" or, with implicit
// TLS, "smtps://" (TLS 1.2 at least, the server's certificate and host name
// verified against the system store or a given CA file); credentials only
// with a user name, the mechanism chosen by libcurl (CRAM-MD5 among them).
// Connect opens and authenticates the connection with NOOP; sends made
// while connected reuse it. One thread at a time per client.
#pragma once

#include "platform/mail/mail_message.h"

namespace tabulon::mail {

class TSmtpClient {
 public:
  explicit TSmtpClient(TSmtpSettings settings);
  ~TSmtpClient();
  TSmtpClient(const TSmtpClient&) = delete;
  TSmtpClient& operator=(const TSmtpClient&) = delete;

  // Opens the connection and authenticates; raises EMailError with
  // libcurl's text. Connecting again first drops the old connection.
  void Connect();
  // Ends the session (QUIT) and closes the connection; nothing when none.
  void Disconnect();
  [[nodiscard]] bool Connected() const { return handle_ != nullptr; }

  // Sends one message over the open connection: the sender's address as
  // MAIL FROM, every recipient as RCPT TO. Raises EMailError when not
  // connected, when there is no recipient or a bad address, when an
  // attachment is missing (all checked before any byte is sent) and when
  // the transfer fails. A file that fails while it is being read aborts
  // the transfer before the message's end, so the server drops it.
  void Send(const TMailMessage& message);

 private:
  TSmtpSettings settings_;
  void* handle_ = nullptr;  // the libcurl easy handle while connected
};

}  // namespace tabulon::mail
