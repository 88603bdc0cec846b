// Building blocks of a BIFF8 Workbook stream: a little-endian record
// buffer, Unicode strings (8-bit when every character is Latin-1, else
// 16-bit), the shared string table with its CONTINUE records and its
// EXTSST index, and the RK number form. Plain value types; no I/O.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace tabulon::xls::biff8 {

// Record types written.
enum TRecordType : uint16_t {
  kBof = 0x0809,
  kEof = 0x000A,
  kCodePage = 0x0042,
  kWindow1 = 0x003D,
  kDateMode = 0x0022,
  kFont = 0x0031,
  kFormat = 0x041E,
  kXf = 0x00E0,
  kStyle = 0x0293,
  kBoundSheet = 0x0085,
  kSst = 0x00FC,
  kContinue = 0x003C,
  kExtSst = 0x00FF,
  kDimensions = 0x0200,
  kColInfo = 0x007D,
  kNumber = 0x0203,
  kRk = 0x027E,
  kLabelSst = 0x00FD,
  kBlank = 0x0201,
  kWindow2 = 0x023E,
  kPane = 0x0041,
};

// The most bytes of data one record holds.
inline constexpr int kMaxRecordData = 8224;

// Record data or a whole stream, little-endian.
class TBytes {
 public:
  void U8(uint32_t v) { bytes_.append(static_cast<char>(v & 0xFF)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void F64(double v);
  void Append(const QByteArray& bytes) { bytes_.append(bytes); }
  // The characters of `text`, one byte each or two.
  void Chars(QStringView text, bool wide);
  // A record: type, data length and the data (at most kMaxRecordData).
  void Record(uint16_t type, const TBytes& data);
  void PatchU32(qsizetype at, uint32_t v);
  void Clear() { bytes_.resize(0); }
  [[nodiscard]] qsizetype Size() const { return bytes_.size(); }
  [[nodiscard]] const QByteArray& Bytes() const { return bytes_; }

 private:
  QByteArray bytes_;
};

// Whether `text` needs 16-bit characters (a character past Latin-1).
[[nodiscard]] bool NeedsWide(QStringView text);
// A string with a one-byte length (font and sheet names; at most 255).
void ShortString(TBytes& out, QStringView text);
// A string with a two-byte length.
void LongString(TBytes& out, QStringView text);

// The RK form of `value` when it has one: whole numbers of 30 bits, or
// hundredths of them, or a double whose low 34 bits are zero (either
// itself or times 100).
[[nodiscard]] std::optional<uint32_t> ToRk(double value);

// The shared strings: each distinct text once, in the order first added.
class TSharedStrings {
 public:
  // The index of `text`, added when new.
  [[nodiscard]] uint32_t Add(const QString& text);
  // Appends SST (with CONTINUE records as the data outgrows a record) and
  // EXTSST to `stream`, whose size is the stream offset they start at.
  void Write(TBytes& stream) const;

 private:
  QHash<QString, uint32_t> index_;
  std::vector<QString> strings_;
  uint32_t total_ = 0;
};

}  // namespace tabulon::xls::biff8
