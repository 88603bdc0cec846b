// The MIME composer: address lists, RFC 2047 header words, RFC 2231 file
// names, and a reader that yields a message's bytes piece by piece,
// streaming base64 attachments from disk so that a large file never sits in
// memory whole. No header it writes holds a raw CR or LF from the caller.
// Plain functions and a single-threaded reader object.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <vector>

#include "platform/mail/mail_message.h"

namespace tabulon::mail {

// The addresses of an address-list text: entries split at "," or ";",
// each "addr", "<addr>" or "Name <addr>" (the name optionally in double
// quotes); blank entries are skipped. An entry with CR or LF, or whose
// address is not a plain "local@domain" of printable ASCII, raises
// EMailError naming it.
[[nodiscard]] std::vector<TMailAddress> ParseAddressList(const QString& text);

// A header field "Name: value" with its value folded to lines of at most 78
// characters: plain ASCII words as they are, any other text (or a word
// too long for a line) as RFC 2047 encoded words in `charset`. Control characters (CR and LF among them)
// become blanks. No final CR LF.
[[nodiscard]] QByteArray EncodeHeader(const QByteArray& name, const QString& value, const QString& charset);

// The Content-Disposition field of an attachment: filename="..." for a
// short printable ASCII name, else the RFC 2231 form (utf-8, percent
// encoded, split into numbered continuations when long), folded to
// lines of at most 78 characters. Control
// characters in the name become "_". No final CR LF.
[[nodiscard]] QByteArray AttachmentDisposition(const QString& file_name);

// Every attachment is a readable regular file; the first that is not
// raises EMailError naming it. Runs before any byte is sent.
void CheckAttachments(const TMailMessage& message);
// Everything composing checks, without reading a file: the sender's and the
// recipients' addresses (at least one recipient), the charset and the
// attachments. Raises EMailError.
void CheckMessage(const TMailMessage& message);

// The message's bytes, produced on demand: headers, the text part and the
// attachments read from disk in chunks as the reader is drained. Composing
// the headers raises EMailError (no recipient, a bad address, a charset
// the system does not know, a missing attachment). A file that cannot be
// read, or that shrinks, while the reader runs makes Read return -1 with
// the reason in Error(). Line ends are CR LF.
class TMimeReader {
 public:
  explicit TMimeReader(const TMailMessage& message);
  ~TMimeReader();
  TMimeReader(const TMimeReader&) = delete;
  TMimeReader& operator=(const TMimeReader&) = delete;

  // Up to `max` bytes into `data`; 0 at the end, -1 on a read error.
  [[nodiscard]] qint64 Read(char* data, qint64 max);
  [[nodiscard]] const QString& Error() const { return error_; }

 private:
  struct Segment {
    QByteArray text;       // literal bytes, or
    QString file;          // a file sent as base64
    qint64 file_size = 0;  // its size when the message was composed
  };
  void AddText(QByteArray text) { segments_.push_back(Segment{.text = std::move(text), .file = {}, .file_size = 0}); }
  void AddFile(const QString& path, qint64 size) {
    segments_.push_back(Segment{.text = {}, .file = path, .file_size = size});
  }
  bool FillPending();

  std::vector<Segment> segments_;
  size_t next_ = 0;
  std::unique_ptr<QFile> file_;
  qint64 file_read_ = 0;
  QByteArray pending_;
  qint64 pending_offset_ = 0;
  QString error_;
};

// The whole message at once (tests and small messages); a read error
// raises EMailError.
[[nodiscard]] QByteArray ComposeMessage(const TMailMessage& message);

}  // namespace tabulon::mail
