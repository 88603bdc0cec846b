// The mail library's shared types: its error class, a message as the
// sender hands it over, and the settings of an SMTP server. Plain values,
// copied freely; any thread.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/rtl/exceptions.h"

namespace tabulon::mail {

// A failure of composing or sending: a bad address or header, a missing or
// unreadable attachment, or libcurl's text for a failed transfer.
class EMailError : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
};

struct TMailAddress {
  QString name;     // display name, may be empty
  QString address;  // the bare address ("me@test.local")
};

struct TMailMessage {
  QString charset = QStringLiteral("utf-8");
  bool multipart = false;  // "multipart/mixed" with attachments, else "text/plain"
  TMailAddress from;
  QString reply_to;    // address-list text, empty: no Reply-To
  QString recipients;  // address-list text: entries split at "," or ";"
  QString subject;
  QString body;
  QStringList attachments;  // file paths, in order
};

struct TSmtpSettings {
  QString host;
  int port = 25;
  bool implicit_tls = false;  // TLS from the first byte, TLS 1.2 at least, peer and host verified
  QString ca_file;            // empty: the system's certificate store
  QString user_name;          // credentials are used only with a user name
  QString password;
  int connect_timeout_ms = 60000;
  int read_timeout_ms = 60000;  // a silent server, and a stalled transfer
};

}  // namespace tabulon::mail
