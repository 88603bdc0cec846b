// Reading delimited text for the workbook: the byte-order mark and the
// encoding, records split at line ends outside double quotes, values
// unquoted, and a value turned into a cell by its column's import kind.
// Plain helpers of TXlsFile; one reader per pass over the device.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/xls/xls_file.h"

class QIODevice;

namespace tabulon::xls {

// Reads records from the start of `device`, which must stay open and
// seekable while the reader lives. The views NextRecord gives stay valid
// until its next call.
class TDelimitedReader {
 public:
  TDelimitedReader(QIODevice& device, const TTextImportOptions& options);

  // The next record's values; false at the end of the text. Raises
  // vcl::Exception when the device fails.
  [[nodiscard]] bool NextRecord(std::vector<QStringView>& values);

 private:
  enum class TDecoding : uint8_t { Ansi, Unicode };
  // Appends decoded text to text_; false when the device has no more.
  bool Fill();
  // Decodes ANSI bytes (the system code page) onto the end of the text.
  void AppendAnsi(QByteArrayView bytes);

  QIODevice& device_;
  char16_t delimiter_;
  TDecoding decoding_ = TDecoding::Ansi;
  QStringDecoder decoder_;
  QByteArray pending_;      // ANSI bytes after the last line feed read so far
  std::u16string decoded_;  // the buffer ANSI lines are decoded into, reused
  QByteArray chunk_;
  QString text_;  // decoded text not yet consumed from pos_ on
  qsizetype pos_ = 0;
  bool at_end_ = false;
  qint64 chunk_size_ = 0;
  // Where each value of the current record lies: in text_, or (quoted
  // ones with doubled quotes) in unquoted_.
  struct TSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    int scratch = -1;
  };
  std::vector<TSpan> spans_;
  std::vector<QString> unquoted_;
};

// A value as a cell: empty text is an empty cell; Text keeps the text;
// General reads integers and decimals ("," or "." as the decimal
// separator, an optional sign and exponent), dates "dd.mm.yyyy",
// date-times "dd.mm.yyyy h:nn:ss" and times "h:nn:ss" as numbers (serial
// days from 1899-12-30), the rest as text. Sets kind and number; the text
// is left to the caller (it is the value itself).
void ConvertValue(QStringView value, TColumnImportKind kind, TCell& cell);

}  // namespace tabulon::xls
