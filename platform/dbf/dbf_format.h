// The dBase table layout shared by the table reader and writer: version
// bytes, header and field descriptor offsets, type letters, limits and the
// language driver bytes with their code pages. Constants and pure
// functions; thread-safe.
//
// Levels: 3 (dBase III), 4 and 5 (the dBase IV layout, which level 5
// shares), 7 (68-byte header with a language driver name, 48-byte field
// descriptors, 31-byte names). Multi-byte header numbers are little-endian.
// Memo files (".dbt") hold 512-byte blocks; block 0 is the memo header.
// FoxPro 2.x tables (level kLevelFoxPro) share the level 3 layout; their
// memos live in a ".fpt" file of 64-byte blocks with big-endian numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tabulon::dbf {

// Version byte (offset 0). Bit 7 says a memo file exists.
inline constexpr uint8_t kVersionLevel3 = 0x03;      // levels 3 to 5 without memo
inline constexpr uint8_t kVersionLevel3Memo = 0x83;  // level 3 with a dBase III memo file
inline constexpr uint8_t kVersionLevel4Memo = 0x8B;  // levels 4 and 5 with a dBase IV memo file
inline constexpr uint8_t kVersionLevel7 = 0x04;      // level 7 without memo
inline constexpr uint8_t kVersionLevel7Memo = 0x8C;  // level 7 with memo
inline constexpr uint8_t kVersionFoxProMemo = 0xF5;  // FoxPro 2.x with a ".fpt" memo file
inline constexpr uint8_t kVersionMemoBit = 0x80;

// The level number a FoxPro 2.x table goes by (its layout is level 3's;
// without memo fields its version byte is level 3's too).
inline constexpr int kLevelFoxPro = 25;

// Main header (offsets).
inline constexpr size_t kHeaderVersion = 0;
inline constexpr size_t kHeaderDate = 1;           // year - 1900, month, day
inline constexpr size_t kHeaderRecordCount = 4;    // u32
inline constexpr size_t kHeaderLength = 8;         // u16: bytes before the first record
inline constexpr size_t kHeaderRecordLength = 10;  // u16: deletion byte + fields
inline constexpr size_t kHeaderLanguageDriver = 29;
inline constexpr size_t kHeaderDriverName = 32;  // level 7: 32-byte driver name
inline constexpr size_t kHeaderSizeLevel3 = 32;
inline constexpr size_t kHeaderSizeLevel7 = 68;

// Field descriptors: 32 bytes (levels 3 to 5) or 48 (level 7).
inline constexpr size_t kDescriptorSizeLevel3 = 32;
inline constexpr size_t kDescriptorSizeLevel7 = 48;
inline constexpr size_t kNameBytesLevel3 = 11;  // 10 name bytes and a NUL
inline constexpr size_t kNameBytesLevel7 = 32;  // 31 name bytes and a NUL
// Offsets of type, length and decimals inside a descriptor.
inline constexpr size_t kDescTypeLevel3 = 11;
inline constexpr size_t kDescLengthLevel3 = 16;
inline constexpr size_t kDescDecimalsLevel3 = 17;
inline constexpr size_t kDescTypeLevel7 = 32;
inline constexpr size_t kDescLengthLevel7 = 33;
inline constexpr size_t kDescDecimalsLevel7 = 34;
inline constexpr size_t kDescAutoIncLevel7 = 40;  // u32: next auto-increment value

inline constexpr uint8_t kHeaderTerminator = 0x0D;
inline constexpr uint8_t kEndOfFile = 0x1A;
inline constexpr uint8_t kRecordLive = ' ';
inline constexpr uint8_t kRecordDeleted = '*';

// Limits.
inline constexpr int kMaxCharLength = 254;      // longer strings become memos
inline constexpr int kMaxRecordLength = 65535;  // u16 in the header
inline constexpr int kMaxFieldsLevel3 = 128;
inline constexpr int kMaxFieldsLevel4 = 255;
inline constexpr int kMaxFieldsLevel7 = 1024;
inline constexpr size_t kMaxNameLevel3 = 10;
inline constexpr size_t kMaxNameLevel7 = 31;

// Field type letters.
inline constexpr char kTypeChar = 'C';
inline constexpr char kTypeNumeric = 'N';
inline constexpr char kTypeFloat = 'F';
inline constexpr char kTypeDate = 'D';
inline constexpr char kTypeLogical = 'L';
inline constexpr char kTypeMemo = 'M';
inline constexpr char kTypeBinary = 'B';
inline constexpr char kTypeGeneral = 'G';
inline constexpr char kTypeInteger = 'I';    // level 7: 4 bytes
inline constexpr char kTypeDouble = 'O';     // level 7: 8 bytes
inline constexpr char kTypeTimestamp = '@';  // level 7: 8 bytes
inline constexpr char kTypeAutoInc = '+';    // level 7: 4 bytes
inline constexpr int kMemoFieldLength = 10;  // block number as ASCII digits
inline constexpr int kDateFieldLength = 8;   // YYYYMMDD

// Memo files.
inline constexpr uint32_t kMemoBlockSize = 512;
inline constexpr size_t kMemoHeaderNextBlock = 0;    // u32: first free block
inline constexpr size_t kMemoHeaderVersion3 = 16;    // level 3: 0x03
inline constexpr size_t kMemoHeaderBlockSize4 = 20;  // levels 4 to 7: u16 block size
// Levels 4 to 7: each memo starts with FF FF 08 00 and a u32 length of
// the bytes that follow these 8; level 3 memos end with two 0x1A bytes.
inline constexpr uint8_t kMemoBlockSignature[4] = {0xFF, 0xFF, 0x08, 0x00};
inline constexpr size_t kMemoBlockHeader = 8;

// FoxPro memo files (".fpt"): a 512-byte header holding the big-endian
// first free block (offset 0) and block size (offset 6); each memo starts
// its block with a big-endian type (1: text, 0: binary) and length.
inline constexpr size_t kFptHeaderSize = 512;
inline constexpr uint32_t kFptBlockSize = 64;
inline constexpr size_t kFptHeaderNextBlock = 0;
inline constexpr size_t kFptHeaderBlockSize = 6;
inline constexpr uint32_t kFptTypeBinary = 0;
inline constexpr uint32_t kFptTypeText = 1;
inline constexpr size_t kFptBlockHeader = 8;

// The three memo file forms.
enum class MemoForm : uint8_t { kDBase3, kDBase4, kFoxPro };

// Levels 3 to 5 keep floating values in `N` fields 20 wide with 6
// decimals: values are rounded to the sixth decimal; an integer part of
// more than 13 digits (12 after a minus sign) does not fit and is an error.
inline constexpr int kFloatWidth = 20;
inline constexpr int kFloatDecimals = 6;
inline constexpr int kIntegerWidth = 11;   // small integers: "-2147483648"
inline constexpr int kLargeintWidth = 20;  // "-9223372036854775808"
inline constexpr int kDateTimeTextWidth = 20;

// Level 7 date-times ("@") are kept as the double of "O" fields: the
// milliseconds since the start of Julian day 0 (1 January 4713 BC).
inline constexpr int64_t kJulianDayOfEngineDayZero = 1721425;

[[nodiscard]] constexpr size_t HeaderSize(int level) { return level == 7 ? kHeaderSizeLevel7 : kHeaderSizeLevel3; }
[[nodiscard]] constexpr size_t DescriptorSize(int level) {
  return level == 7 ? kDescriptorSizeLevel7 : kDescriptorSizeLevel3;
}
[[nodiscard]] constexpr size_t MaxNameBytes(int level) { return level == 7 ? kMaxNameLevel7 : kMaxNameLevel3; }
[[nodiscard]] constexpr int MaxFields(int level) {
  return level == 7 ? kMaxFieldsLevel7 : level == 3 ? kMaxFieldsLevel3 : kMaxFieldsLevel4;
}
[[nodiscard]] constexpr bool IsValidLevel(int level) {
  return level == 3 || level == 4 || level == 5 || level == 7 || level == kLevelFoxPro;
}

// The version byte of a new table, and the level a version byte states
// (0 when no level has it). Levels 3 to 5 share the version byte of a
// table without memo, which reads as level 3; levels 4 and 5 share the one
// with a dBase IV memo file, which reads as level 4. FoxPro: 0xF5 with
// memos (reads as kLevelFoxPro), level 3's byte without.
[[nodiscard]] uint8_t VersionByte(int level, bool has_memo);
[[nodiscard]] int LevelOfVersion(uint8_t version);
// Whether memos of a table of this version use the dBase III block form.
[[nodiscard]] constexpr bool UsesLevel3Memo(uint8_t version) { return version == kVersionLevel3Memo; }
[[nodiscard]] constexpr MemoForm MemoFormOf(uint8_t version) {
  return version == kVersionLevel3Memo   ? MemoForm::kDBase3
         : version == kVersionFoxProMemo ? MemoForm::kFoxPro
                                         : MemoForm::kDBase4;
}

// Language drivers: the code page of a driver byte (nothing for an
// unknown one), the driver byte of a code page (0 when none is known) and
// the driver name a level-7 header records.
[[nodiscard]] std::optional<uint32_t> CodePageOfDriver(uint8_t driver);
[[nodiscard]] uint8_t DriverOfCodePage(uint32_t code_page);
[[nodiscard]] std::string_view DriverName(uint8_t driver);

}  // namespace tabulon::dbf
