// The MIME composer: address parsing, header words, file-name parameters
// and the streaming message reader.
#include "platform/mail/mime_composer.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

namespace tabulon::mail {

namespace {

// Turns a message into the bytes of a MIME mail. The constructor of TMimeReader validates
// addresses and attachments, builds the headers with the helpers here, and queues segments:
// literal text, or the path of a file still to be read. Read hands out the bytes of the pending
// block and calls FillPending for the next one when it is used up. Segments are consumed in order
// and their text is moved out, so a reader serves one pass. Bad input throws EMailError while
// composing; failures during streaming are kept in error_ instead.
constexpr int kLineLimit = 78;
// Source bytes per encoded word: 48 base64 characters keep "=?utf-8?B?...?="
// with the field name on one line of at most 78 characters.
constexpr int kWordBytes = 36;
// Source bytes per base64 line (76 characters) and per read from disk.
constexpr int kBase64LineBytes = 57;
// 57 source bytes become 76 characters plus CR LF, so a full chunk of 58368 bytes yields 1024
// lines, 79872 bytes of output.
constexpr qint64 kChunkBytes = kBase64LineBytes * 1024;

bool IsPrintableAscii(QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; }

// True for an empty string as well, so callers handle empty input on their own.
bool AllPrintableAscii(const QString& s) {
  return std::all_of(s.begin(), s.end(), [](QChar c) { return IsPrintableAscii(c); });
}

// Control characters (CR and LF among them) replaced by `with`.
QString WithoutControls(const QString& s, QChar with) {
  // Each character is replaced one for one, so the length stays the same and a CR LF pair becomes
  // two replacements.
  QString out = s;
  for (QChar& c : out) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = with;
  }
  return out;
}

QStringEncoder EncoderFor(const QString& charset) {
  QStringEncoder encoder(charset.toLatin1().constData());
  // The converter's validity is the test of the charset name, so an unknown name raises the error
  // here, before any text is encoded with it.
  if (!encoder.isValid()) throw EMailError(QStringLiteral("Unknown character set \"%1\"").arg(charset));
  return encoder;
}

QByteArray Encode(const QString& charset, const QString& text) {
  QStringEncoder encoder = EncoderFor(charset);
  QByteArray bytes = encoder.encode(text);
  return bytes;
}

// RFC 2047 "B" words of `text`, cut between characters (never inside a
// surrogate pair), each holding at most kWordBytes bytes of the charset.
QList<QByteArray> EncodedWords(const QString& text, const QString& charset) {
  // The charset label must match the one used to encode the bytes; both come from the same
  // argument.
  const QByteArray prefix = "=?" + charset.toLatin1() + "?B?";
  QList<QByteArray> words;
  QString chunk;
  QByteArray chunk_bytes;
  auto flush = [&] {
    // Each word gets its own base64 run with its own padding, so it can be decoded alone. Empty
    // text leaves no words at all.
    if (!chunk_bytes.isEmpty()) words.append(prefix + chunk_bytes.toBase64() + "?=");
    chunk.clear();
    chunk_bytes.clear();
  };
  for (qsizetype i = 0; i < text.size();) {
    // A surrogate pair is taken as one unit of two; a high surrogate at the very end of the text
    // counts as one.
    const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
    const QString one = text.mid(i, n);
    const QByteArray one_bytes = Encode(charset, one);
    // The test runs before the character is added, so a word closes at 36 bytes or slightly less.
    // Cyrillic letters take two bytes each in UTF-8, which gives 18 letters to a word.
    if (!chunk_bytes.isEmpty() && chunk_bytes.size() + one_bytes.size() > kWordBytes) flush();
    chunk += one;
    chunk_bytes += one_bytes;
    i += n;
  }
  flush();
  return words;
}

// Words appended to a header line, folding before a word that would pass
// the line limit.
QByteArray Folded(QByteArray line, const QList<QByteArray>& words) {
  // Start of the current physical line within the buffer; lengths are measured from here, not from
  // the start of the field.
  qsizetype line_start = 0;
  bool first = true;
  for (const QByteArray& word : words) {
    const qsizetype used = line.size() - line_start;
    // The 1 is the blank before the word. After "Subject:" and a 60-character word the line holds
    // 69; another such word would make 130, so it moves to the next line. The first word stays
    // beside the field name whatever its length.
    if (!first && used + 1 + word.size() > kLineLimit) {
      line += "\r\n";
      line_start = line.size();
    }
    // After a fold this blank opens the new line, which is what marks it as a continuation of the
    // same header field.
    line += ' ';
    line += word;
    first = false;
  }
  return line;
}

// A display name as a phrase: atoms, a quoted string, or encoded words.
QList<QByteArray> PhraseWords(const QString& name, const QString& charset) {
  const QString clean = WithoutControls(name, u' ').trimmed();
  if (clean.isEmpty()) return {};
  if (!AllPrintableAscii(clean)) return EncodedWords(clean, charset);
  static const QString kSpecials = QStringLiteral("()<>[]:;@\\,.\"");
  if (std::any_of(clean.begin(), clean.end(), [](QChar c) { return kSpecials.contains(c); })) {
    QString quoted = clean;
    // Backslashes are doubled first; in the other order the ones added before quotes would be
    // doubled too. The name a"b becomes "a\"b".
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    // The quoted name is a single word, so Folded cannot break the line inside the quotes.
    return {u'"' + quoted.toLatin1() + u'"'};
  }
  QList<QByteArray> words;
  for (const QString& w : clean.split(u' ', Qt::SkipEmptyParts)) words.append(w.toLatin1());
  return words;
}

// "To: a, Name <b>" folded between and inside mailboxes.
QByteArray AddressHeader(const QByteArray& field, const std::vector<TMailAddress>& list, const QString& charset) {
  QList<QByteArray> words;
  for (size_t i = 0; i < list.size(); ++i) {
    const QList<QByteArray> phrase = PhraseWords(list[i].name, charset);
    words.append(phrase);
    // Angle brackets are needed when a name precedes the address; without a name the bare address
    // is written.
    QByteArray address = phrase.isEmpty() ? list[i].address.toLatin1() : '<' + list[i].address.toLatin1() + '>';
    // The comma is joined to its address before folding, so a line cannot begin with it.
    if (i + 1 < list.size()) address += ',';
    words.append(address);
  }
  return Folded(field + ':', words);
}

// Excludes blanks, controls, non-ASCII and the characters that delimit addresses in a list, so an
// accepted address can go into a header without quoting.
bool IsAddressChar(QChar c) {
  return c.unicode() > 0x20 && c.unicode() < 0x7F && c != u'<' && c != u'>' && c != u'"' && c != u'(' && c != u')' &&
         c != u',' && c != u';' && c != u'\\';
}

TMailAddress ParseEntry(const QString& entry) {
  TMailAddress result;
  const qsizetype open = entry.indexOf(u'<');
  if (open >= 0) {
    const qsizetype close = entry.indexOf(u'>', open);
    if (close < 0 || !entry.mid(close + 1).trimmed().isEmpty()) {
      throw EMailError(QStringLiteral("Invalid e-mail address \"%1\"").arg(entry));
    }
    result.name = entry.left(open).trimmed();
    if (result.name.size() >= 2 && result.name.startsWith(u'"') && result.name.endsWith(u'"')) {
      result.name = result.name.mid(1, result.name.size() - 2);
    }
    result.address = entry.mid(open + 1, close - open - 1).trimmed();
  } else {
    result.address = entry;
  }
  const qsizetype at = result.address.indexOf(u'@');
  // Exactly one "@", with at least one character on each side of it.
  const bool valid = at > 0 && at == result.address.lastIndexOf(u'@') && at + 1 < result.address.size() &&
                     std::all_of(result.address.begin(), result.address.end(), IsAddressChar);
  if (!valid) throw EMailError(QStringLiteral("Invalid e-mail address \"%1\"").arg(entry));
  return result;
}

// RFC 2231 attribute characters are sent as they are, the rest as %XX.
bool IsAttributeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         QByteArrayView("!#$&+-.^_`|~").contains(c);
}

QByteArray BoundaryText() {
  QByteArray random(16, '\0');
  // Four 32-bit values fill the 16 bytes, which become 32 hex digits. The "=_" at the front cannot
  // occur in base64 lines, so the boundary cannot match encoded content.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()), 4);
  return "=_tabulon_" + random.toHex();
}

// Text with its line ends made CR LF (the canonical form of text parts).
QString CanonicalLines(const QString& text) {
  QString out = text;
  // Existing CR LF pairs are reduced to LF first; otherwise the last step would turn each into two
  // line ends. "a\r\nb\rc" ends as "a\r\nb\r\nc".
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  out.replace(u'\n', QStringLiteral("\r\n"));
  return out;
}

// Base64 in lines of 76 characters, each ending in CR LF.
QByteArray Base64Lines(const QByteArray& bytes) {
  const QByteArray b64 = bytes.toBase64();
  QByteArray out;
  // Two bytes of line end per 76 characters is size / 38; the extra 2 covers a last, shorter line.
  out.reserve(b64.size() + b64.size() / 38 + 2);
  for (qsizetype i = 0; i < b64.size(); i += 76) {
    out += QByteArrayView(b64).sliced(i, std::min<qsizetype>(76, b64.size() - i));
    out += "\r\n";
  }
  return out;
}

}  // namespace

std::vector<TMailAddress> ParseAddressList(const QString& text) {
  // "," and ";" inside a quoted name or between "<" and ">" do not split.
  QStringList parts{QString()};
  bool quoted = false;
  bool angle = false;
  for (const QChar c : text) {
    if (c == u'"' && !angle) quoted = !quoted;
    if (!quoted) {
      if (c == u'<') angle = true;
      if (c == u'>') angle = false;
    }
    if ((c == u',' || c == u';') && !quoted && !angle) {
      parts.append(QString());
    } else {
      parts.back() += c;
    }
  }
  std::vector<TMailAddress> list;
  for (const QString& part : parts) {
    // Tested before trimming, since trimmed() would silently remove a line break at either end of
    // the entry.
    if (part.contains(u'\r') || part.contains(u'\n')) {
      throw EMailError(QStringLiteral("Invalid e-mail address \"%1\"").arg(WithoutControls(part, u' ').trimmed()));
    }
    const QString entry = part.trimmed();
    if (!entry.isEmpty()) list.push_back(ParseEntry(entry));
  }
  return list;
}

QByteArray EncodeHeader(const QByteArray& name, const QString& value, const QString& charset) {
  const QString clean = WithoutControls(value, u' ');
  QList<QByteArray> words;
  // Splitting keeps empty parts: "a  b" gives "a", "" and "b", and the blank Folded puts before
  // each restores both blanks.
  const QStringList plain = clean.split(u' ');
  const bool fits = std::all_of(plain.begin(), plain.end(), [](const QString& w) { return w.size() <= 70; });
  if (fits && AllPrintableAscii(clean) && !clean.contains(QStringLiteral("=?"))) {
    // Kept as it is; empty parts keep runs of blanks.
    for (const QString& w : plain) words.append(w.toLatin1());
    // An empty value splits into one empty part; dropping it leaves the bare "Name:" without a
    // trailing blank.
    if (words.size() == 1 && words.front().isEmpty()) words.clear();
  } else {
    // Non-ASCII text, text that would read as encoded words, and words too
    // long for a line.
    words = EncodedWords(clean, charset);
  }
  return Folded(name + ':', words);
}

QByteArray AttachmentDisposition(const QString& file_name) {
  const QString clean = WithoutControls(file_name, u'_');
  // Up to 60 characters, the line with its leading blank, parameter name and quotes stays at 72 or
  // less. Quotes and backslashes take the other form, so nothing needs escaping here.
  if (AllPrintableAscii(clean) && !clean.contains(u'"') && !clean.contains(u'\\') && clean.size() <= 60) {
    return "Content-Disposition: attachment;\r\n filename=\"" + clean.toLatin1() + '"';
  }
  QList<QByteArray> pieces{QByteArray()};
  for (const char c : clean.toUtf8()) {
    QByteArray one = IsAttributeChar(c)
                         ? QByteArray(1, c)
                         : '%' + QByteArray::number(static_cast<uchar>(c), 16).rightJustified(2, '0').toUpper();
    // An escape is added whole, so a %XX is not split between pieces. The first line takes 20
    // characters before its piece and a ";" after it, so 56 makes 77.
    if (pieces.back().size() + one.size() > 56) pieces.append(QByteArray());
    pieces.back() += one;
  }
  QByteArray out = "Content-Disposition: attachment";
  if (pieces.size() == 1) return out + ";\r\n filename*=utf-8''" + pieces.front();
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    out += ";\r\n filename*" + QByteArray::number(i) + "*=" + (i == 0 ? "utf-8''" : "") + pieces[i];
  }
  return out;
}

void CheckAttachments(const TMailMessage& message) {
  for (const QString& path : message.attachments) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) throw EMailError(QStringLiteral("File not found: \"%1\"").arg(path));
    if (!info.isReadable()) throw EMailError(QStringLiteral("Cannot read the file \"%1\"").arg(path));
  }
}

// Constructing the reader runs all the checks and is enough; files are opened later, in
// FillPending, which is not reached here.
void CheckMessage(const TMailMessage& message) { const TMimeReader reader(message); }

TMimeReader::TMimeReader(const TMailMessage& message) {
  const std::vector<TMailAddress> to = ParseAddressList(message.recipients);
  if (to.empty()) throw EMailError(QStringLiteral("No recipient address given"));
  const std::vector<TMailAddress> from{ParseEntry(message.from.address.trimmed())};
  const std::vector<TMailAddress> reply_to = ParseAddressList(message.reply_to);
  CheckAttachments(message);
  const QString& charset = message.charset;

  QByteArray head;
  head += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
  head += AddressHeader("From", {TMailAddress{message.from.name, from.front().address}}, charset) + "\r\n";
  if (!reply_to.empty()) head += AddressHeader("Reply-To", reply_to, charset) + "\r\n";
  head += AddressHeader("To", to, charset) + "\r\n";
  head += EncodeHeader("Subject", message.subject, charset) + "\r\n";
  head += "MIME-Version: 1.0\r\n";

  // The body is encoded even when empty, so an unknown charset is found here although plain ASCII
  // headers never ask for an encoder.
  const QByteArray text_type = "Content-Type: text/plain; charset=" + charset.toLatin1() +
                               "\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                               Base64Lines(Encode(charset, CanonicalLines(message.body)));
  if (!message.multipart) {
    AddText(head + text_type);
    return;
  }
  const QByteArray boundary = BoundaryText();
  head += "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"\r\n\r\n";
  head += "This is a multi-part message in MIME format.\r\n";
  // Each segment ends in CR LF, as do the base64 lines of a file, so the next "--" delimiter
  // starts on a line of its own.
  AddText(head + "--" + boundary + "\r\n" + text_type);
  for (const QString& path : message.attachments) {
    const QFileInfo info(path);
    AddText("--" + boundary +
            "\r\nContent-Type: application/octet-stream\r\n"
            "Content-Transfer-Encoding: base64\r\n" +
            AttachmentDisposition(info.fileName()) + "\r\n\r\n");
    AddFile(path, info.size());
  }
  AddText("--" + boundary + "--\r\n");
}

TMimeReader::~TMimeReader() = default;

bool TMimeReader::FillPending() {
  pending_.clear();
  pending_offset_ = 0;
  // Loops past segments that yield nothing, such as an empty file. Returning true with pending_
  // still empty means the message is finished.
  while (pending_.isEmpty() && next_ < segments_.size()) {
    Segment& segment = segments_[next_];
    if (segment.file.isEmpty()) {
      pending_ = std::move(segment.text);
      ++next_;
      continue;
    }
    if (!file_) {
      file_ = std::make_unique<QFile>(segment.file);
      file_read_ = 0;
      if (!file_->open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("Cannot read the file \"%1\": %2").arg(segment.file, file_->errorString());
        return false;
      }
    }
    // Whole chunks (a multiple of 57 bytes) keep base64 padding at the end.
    QByteArray chunk;
    // One read may return less than asked, so parts are gathered until the chunk is full or a read
    // gives nothing.
    while (chunk.size() < kChunkBytes) {
      const QByteArray part = file_->read(kChunkBytes - chunk.size());
      if (part.isEmpty()) break;
      chunk += part;
    }
    if (chunk.isEmpty()) {
      // An empty chunk means the end or a failure. A file of 58400 bytes gives chunks of 58368 and
      // 32, then an empty one with the count matching. Fewer bytes than at composing is an error;
      // a file that grew is sent up to its present end.
      if (file_->error() != QFileDevice::NoError || file_read_ < segment.file_size) {
        error_ = QStringLiteral("Reading the file \"%1\" failed: %2")
                     .arg(segment.file, file_->error() != QFileDevice::NoError ? file_->errorString()
                                                                               : QStringLiteral("it became shorter"));
        return false;
      }
      file_.reset();
      ++next_;
      continue;
    }
    file_read_ += chunk.size();
    pending_ = Base64Lines(chunk);
  }
  return true;
}

qint64 TMimeReader::Read(char* data, qint64 max) {
  // An error is final: later calls return -1 too and do not touch the file again.
  if (!error_.isEmpty()) return -1;
  if (pending_offset_ >= pending_.size() && !FillPending()) return -1;
  // May give less than max, because one call does not cross into the next block; callers loop
  // until 0. At the end pending_ is empty, so n is 0 on repeated calls as well.
  const qint64 n = std::min<qint64>(max, pending_.size() - pending_offset_);
  std::memcpy(data, pending_.constData() + pending_offset_, static_cast<size_t>(n));
  pending_offset_ += n;
  return n;
}

QByteArray ComposeMessage(const TMailMessage& message) {
  TMimeReader reader(message);
  QByteArray out;
  char buffer[65536];
  for (;;) {
    const qint64 n = reader.Read(buffer, sizeof buffer);
    if (n < 0) throw EMailError(reader.Error());
    if (n == 0) return out;
    out.append(buffer, n);
  }
}

}  // namespace tabulon::mail
