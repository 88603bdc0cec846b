// The delimited-text reader and the value conversion of the workbook's
// import (see text_import.h).
#include "platform/xls/text_import.h"

#include <QIODevice>

#include <charconv>
#include <optional>
#include <string>

#include "platform/db/engine_values.h"
#include "platform/db/value_text.h"
#include "platform/nls/code_page.h"
#include "platform/rtl/exceptions.h"

namespace tabulon::xls {
namespace {

constexpr qint64 kFirstChunk = qint64{1} << 20;

bool IsDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

QStringView TrimBlanks(QStringView v) {
  while (!v.isEmpty() && v.front() == u' ') v = v.mid(1);
  while (!v.isEmpty() && v.back() == u' ') v.chop(1);
  return v;
}

// [sign] digits [("," | ".") digits] [("e" | "E") [sign] digits], at least
// one digit before the exponent.
std::optional<double> ParseNumber(QStringView v) {
  qsizetype i = 0;
  const qsizetype n = v.size();
  if (i < n && (v[i] == u'+' || v[i] == u'-')) ++i;
  int digits = 0;
  while (i < n && IsDigit(v[i])) ++i, ++digits;
  if (i < n && (v[i] == u',' || v[i] == u'.')) {
    ++i;
    while (i < n && IsDigit(v[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < n && (v[i] == u'e' || v[i] == u'E')) {
    ++i;
    if (i < n && (v[i] == u'+' || v[i] == u'-')) ++i;
    int exponent_digits = 0;
    while (i < n && IsDigit(v[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != n) return std::nullopt;
  // Every character is ASCII now; from_chars wants "." and no "+".
  char small[64];
  std::string large;
  char* buffer = small;
  if (n >= static_cast<qsizetype>(sizeof small)) {
    large.resize(static_cast<size_t>(n));
    buffer = large.data();
  }
  qsizetype length = 0;
  for (qsizetype k = 0; k < n; ++k) {
    const char16_t c = v[k].unicode();
    if (c == u'+') continue;
    buffer[length++] = c == u',' ? '.' : static_cast<char>(c);
  }
  double value = 0;
  const auto r = std::from_chars(buffer, buffer + length, value);
  if (r.ec != std::errc() || r.ptr != buffer + length) return std::nullopt;
  return value;
}

}  // namespace

TDelimitedReader::TDelimitedReader(QIODevice& device, const TTextImportOptions& options)
    : device_(device), delimiter_(options.delimiter) {
  if (!device_.seek(0)) throw vcl::Exception(QStringLiteral("The text cannot be read from its start"));
  QStringConverter::Encoding unicode = QStringConverter::Utf8;
  bool have_unicode = options.encoding == TTextEncoding::Utf8;
  if (options.honour_bom) {
    const QByteArray head = device_.peek(3);
    if (head.startsWith("\xEF\xBB\xBF")) {
      unicode = QStringConverter::Utf8;
      have_unicode = true;
    } else if (head.startsWith("\xFF\xFE")) {
      unicode = QStringConverter::Utf16LE;
      have_unicode = true;
    } else if (head.startsWith("\xFE\xFF")) {
      unicode = QStringConverter::Utf16BE;
      have_unicode = true;
    }
  }
  if (have_unicode) {
    decoding_ = TDecoding::Unicode;
    // The decoder drops a leading byte-order mark itself.
    decoder_ = QStringDecoder(unicode);
  }
  chunk_size_ = kFirstChunk;
}

void TDelimitedReader::AppendAnsi(QByteArrayView bytes) {
  nls::AnsiToUtf16(std::string_view(bytes.data(), static_cast<size_t>(bytes.size())), nls::SystemAnsiCodePage(),
                   &decoded_);
  text_.append(reinterpret_cast<const QChar*>(decoded_.data()), static_cast<qsizetype>(decoded_.size()));
}

bool TDelimitedReader::Fill() {
  if (pos_ > 0) {
    text_.remove(0, pos_);
    pos_ = 0;
  }
  chunk_.resize(chunk_size_);
  const qint64 n = device_.read(chunk_.data(), chunk_size_);
  if (n < 0) throw vcl::Exception(QStringLiteral("The text cannot be read: %1").arg(device_.errorString()));
  if (n == 0) {
    if (!pending_.isEmpty()) AppendAnsi(pending_);
    pending_.clear();
    return false;
  }
  chunk_.resize(n);
  if (decoding_ == TDecoding::Unicode) {
    text_ += decoder_.decode(chunk_);
  } else {
    // Whole lines only: a multi-byte ANSI character never holds a line
    // feed byte, so cutting after one never splits a character.
    // Only the new bytes are searched: a long line without a line feed
    // is not scanned again on every read.
    const qsizetype before = pending_.size();
    pending_ += chunk_;
    const qsizetype found = chunk_.lastIndexOf('\n');
    if (found >= 0) {
      const qsizetype cut = before + found;
      AppendAnsi(QByteArrayView(pending_).first(cut + 1));
      pending_.remove(0, cut + 1);
    }
  }
  return true;
}

bool TDelimitedReader::NextRecord(std::vector<QStringView>& values) {
  values.clear();
  for (;;) {
    const qsizetype n = text_.size();
    if (pos_ >= n && at_end_) return false;
    const QChar* s = text_.constData();
    spans_.clear();
    int scratch_used = 0;
    qsizetype i = pos_;
    bool complete = false;
    bool incomplete = false;
    while (!complete && !incomplete) {
      TSpan span;
      if (i < n && s[i] == u'"') {
        // Quoted: doubled quotes are one; text after the closing quote up
        // to the delimiter is kept as it stands.
        if (scratch_used == static_cast<int>(unquoted_.size())) unquoted_.emplace_back();
        QString& out = unquoted_[static_cast<size_t>(scratch_used)];
        out.resize(0);
        qsizetype j = i + 1;
        bool closed = false;
        while (j < n) {
          if (s[j] == u'"') {
            if (j + 1 < n && s[j + 1] == u'"') {
              out += u'"';
              j += 2;
              continue;
            }
            if (j + 1 >= n && !at_end_) break;  // a doubled quote may follow
            closed = true;
            ++j;
            break;
          }
          out += s[j];
          ++j;
        }
        if (!closed && !at_end_) {
          incomplete = true;
          break;
        }
        while (j < n && s[j] != delimiter_ && s[j] != u'\n') out += s[j++];
        if (j >= n && !at_end_) {
          incomplete = true;
          break;
        }
        if (j < n && s[j] == u'\n' && out.endsWith(u'\r')) out.chop(1);
        span.scratch = scratch_used++;
        i = j;
      } else {
        qsizetype j = i;
        while (j < n && s[j] != delimiter_ && s[j] != u'\n') ++j;
        if (j >= n && !at_end_) {
          incomplete = true;
          break;
        }
        span.start = i;
        span.length = j - i;
        if (j < n && s[j] == u'\n' && span.length > 0 && s[j - 1] == u'\r') --span.length;
        i = j;
      }
      spans_.push_back(span);
      if (i >= n) {
        complete = true;
      } else if (s[i] == u'\n') {
        ++i;
        complete = true;
      } else {
        ++i;  // the delimiter
      }
    }
    if (incomplete) {
      // A record as long as a whole read: read more at once, so that a
      // long record is not parsed again for every read.
      if (n - pos_ >= chunk_size_) chunk_size_ *= 2;
      if (!Fill()) at_end_ = true;
      continue;
    }
    pos_ = i;
    for (const TSpan& span : spans_)
      values.push_back(span.scratch >= 0 ? QStringView(unquoted_[static_cast<size_t>(span.scratch)])
                                         : QStringView(text_).mid(span.start, span.length));
    return true;
  }
}

void ConvertValue(QStringView value, TColumnImportKind kind, TCell& cell) {
  if (value.isEmpty()) {
    cell.kind = TCell::Kind::Empty;
    return;
  }
  cell.kind = TCell::Kind::Text;
  if (kind == TColumnImportKind::Text) return;
  const QStringView v = TrimBlanks(value);
  if (v.isEmpty()) return;
  const QChar first = v.front();
  if (!IsDigit(first) && first != u'-' && first != u'+' && first != u',' && first != u'.') return;
  if (const auto number = ParseNumber(v)) {
    cell.kind = TCell::Kind::Number;
    cell.number = *number;
    return;
  }
  if (!IsDigit(first)) return;
  if (const auto date = db::ParseDateTime(v, db::TDateTimeText::DateAndOptionalTime)) {
    cell.kind = TCell::Kind::Number;
    double days = static_cast<double>(date->day_number - db::kEngineDateDelta);
    // Serials count a 29 February 1900 that never was: from 1900-01-01 to
    // 1900-02-28 they are one less than the days since 1899-12-30.
    if (days >= 2 && days <= 60) days -= 1;
    cell.number = days + static_cast<double>(date->ms) / static_cast<double>(db::kMsPerDay);
    return;
  }
  if (const auto time = db::ParseDateTime(v, db::TDateTimeText::TimeOnly)) {
    cell.kind = TCell::Kind::Number;
    cell.number = static_cast<double>(time->ms) / static_cast<double>(db::kMsPerDay);
  }
}

}  // namespace tabulon::xls
