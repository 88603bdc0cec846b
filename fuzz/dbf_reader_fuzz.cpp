// Fuzzes the dBase table reader: the input is a table and its memo file
// (a 4-byte little-endian length of the table part, the table, then the
// memo bytes). The layout is read and checked; then every record's values
// are parsed in their stored forms and every memo reference is followed.
// Malformed input must end in a DbfError, never a crash or a read outside
// the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dbf/dbf_format.h"
#include "platform/dbf/dbf_table.h"
#include "platform/dbf/dbf_values.h"

namespace {

using namespace tabulon::dbf;

void ReadValue(const DbfLayout& layout, const DbfField& field, const uint8_t* bytes, const ByteSource& memo,
               uint32_t block_size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(field.length));
  switch (field.type) {
    case kTypeNumeric:
    case kTypeFloat:
      (void)ParseIntegerText(text);
      (void)ParseNumberText(text);
      break;
    case kTypeDate: (void)ParseDateText(text); break;
    case kTypeLogical: (void)ParseLogical(bytes[0]); break;
    case kTypeMemo:
    case kTypeBinary:
    case kTypeGeneral:
      if (const auto block = ParseMemoBlockText(text); block && layout.HasMemo()) {
        try {
          (void)ReadMemo(memo, *block, MemoFormOf(layout.version), block_size);
        } catch (const DbfError&) {  // NOLINT(bugprone-empty-catch): a broken memo reference is an expected outcome
        }
      }
      break;
    case kTypeInteger:
    case kTypeAutoInc:
      if (layout.level == 7) (void)LoadLevel7Integer(bytes);
      break;
    case kTypeDouble:
    case kTypeTimestamp:
      if (layout.level == 7) (void)LoadLevel7Double(bytes);
      break;
    default: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t table_size = static_cast<size_t>(data[0] | (data[1] << 8) | (data[2] << 16) | (uint32_t{data[3]} << 24));
  if (table_size > size - 4) return 0;
  const std::string_view table(reinterpret_cast<const char*>(data) + 4, table_size);
  const std::string_view memo_bytes(reinterpret_cast<const char*>(data) + 4 + table_size, size - 4 - table_size);
  const MemorySource source(table);
  const MemorySource memo(memo_bytes);
  try {
    const DbfLayout layout = ReadLayout(source);
    uint32_t block_size = kMemoBlockSize;
    if (layout.HasMemo()) {
      try {
        block_size = ReadMemoBlockSize(memo, MemoFormOf(layout.version));
      } catch (const DbfError&) {  // NOLINT(bugprone-empty-catch): values are still read without the memo file
      }
    }
    std::string record(static_cast<size_t>(layout.record_length), '\0');
    for (uint32_t i = 0; i < layout.record_count; ++i) {
      const uint64_t at = static_cast<uint64_t>(layout.header_length) + uint64_t{i} * record.size();
      if (!source.ReadAt(at, record.data(), record.size())) __builtin_trap();  // the layout promised the records
      const auto* bytes = reinterpret_cast<const uint8_t*>(record.data());
      for (const DbfField& field : layout.fields) {
        if (field.offset + field.length > layout.record_length) __builtin_trap();
        ReadValue(layout, field, bytes + field.offset, memo, block_size);
      }
    }
  } catch (const DbfError&) {  // NOLINT(bugprone-empty-catch): malformed input is rejected, which is the point
  }
  return 0;
}
