// Writes seed inputs of the dBase reader fuzzer into the folder given:
// small valid tables of every level and FoxPro (memos in each memo form, blank
// values, a deleted record), each as the fuzzer's input: a 4-byte length
// of the table, the table, then its memo file.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dbf/dbf_format.h"
#include "platform/dbf/dbf_table.h"
#include "platform/dbf/dbf_values.h"

namespace {

using namespace tabulon::dbf;

// The stream's iterators copy the bytes unchanged in binary mode. A file that cannot be opened
// yields an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds a real table through DbfTableFile, reads its files back and joins them into one input.
// Rows address their fields by index, so the order of this list is part of the code below: f[0] is
// ID and f[5] is NOTE.
void WriteSeed(const std::string& folder, int level, int rows) {
  const std::string table_path = folder + "/seed_table.dbf";
  std::vector<DbfNewField> fields = {{"ID", kTypeNumeric, 11, 0},    {"NAME", kTypeChar, 12, 0},
                                     {"PRICE", kTypeNumeric, 20, 6}, {"BORN", kTypeDate, 8, 0},
                                     {"OK", kTypeLogical, 1, 0},     {"NOTE", kTypeMemo, 10, 0}};
  // These go last so that indexes 0 to 5 mean the same field at every level; f[6] to f[9] exist
  // only at level 7.
  if (level == 7) {
    fields.push_back({"COUNT", kTypeInteger, 4, 0});
    fields.push_back({"AMOUNT", kTypeDouble, 8, 0});
    fields.push_back({"STAMP", kTypeTimestamp, 8, 0});
    fields.push_back({"AUTO", kTypeAutoInc, 4, 0});
  }
  DbfTableFile::Create(table_path, fields, DbfCreateOptions{level, 0x26});
  {
    // The inner block ends the table object's life before its files are read back and removed.
    auto table = DbfTableFile::Open(table_path, DbfTableFile::OpenOptions{});
    std::vector<uint8_t> record(static_cast<size_t>(table->Layout().record_length));
    for (int r = 0; r < rows; ++r) {
      // Spaces are the blank form of the text fields, and a space in byte 0 marks a live record.
      std::memset(record.data(), ' ', record.size());
      // Of six rows, 2 and 5 are deleted: row 2 still carries values, while row 5 is also blank
      // because 5 % 4 is 1.
      if (r % 3 == 2) record[0] = kRecordDeleted;
      const std::vector<DbfField>& f = table->Layout().fields;
      auto* out = reinterpret_cast<char*>(record.data());
      if (r % 4 != 1) {  // every fourth record keeps its blanks
        (void)FormatIntegerText(r + 1, 11, out + f[0].offset);
        // Copies four characters without a terminator; the other eight of the field stay as space
        // padding.
        std::memcpy(out + f[1].offset, "Name", 4);
        (void)FormatNumberText(r * 1.25, 20, 6, out + f[2].offset);
        (void)FormatDateText({2000 + r, 1 + r % 12, 1 + r % 28}, out + f[3].offset);
        out[f[4].offset] = r % 2 ? 'T' : 'F';
        // The memo is appended first because the record stores the block number this returns.
        // Lengths grow with the row: 1, 601, 901 and 1201 bytes for rows 0, 2, 3 and 4.
        FormatMemoBlockText(table->AppendMemo(std::string(static_cast<size_t>(1 + r * 300), 'm')), out + f[5].offset);
        if (level == 7) {
          (void)StoreLevel7Integer(-r, record.data() + f[6].offset);
          StoreLevel7Double(r * -2.5, record.data() + f[7].offset);
          // The product is about 2.1e14, well under 2^53, so adding r stays exact and gives each
          // row its own value.
          StoreLevel7Double(2451545.0 * 86400000.0 + r, record.data() + f[8].offset);
          (void)StoreLevel7Integer(r + 1, record.data() + f[9].offset);
        }
      } else if (level == 7) {
        // The four level 7 fields hold binary numbers, in which spaces would be ordinary value
        // bytes, so they are zeroed. The 24 is their widths together, 4 + 8 + 8 + 4, and must
        // follow any change to that list.
        std::memset(record.data() + f[6].offset, 0, 24);
      }
      (void)table->AppendRecord(record.data());
    }
    table->Flush();
  }
  const std::string table = ReadFile(table_path);
  const std::string memo = ReadFile(MemoFileNameOfLevel(table_path, level));
  std::string input(4, '\0');
  // Lowest byte first, as the fuzzer reads it: a table of 258 bytes gives 2, 1, 0, 0.
  for (int i = 0; i < 4; ++i) input[static_cast<size_t>(i)] = static_cast<char>(table.size() >> (8 * i));
  input += table;
  input += memo;
  std::ofstream(folder + "/level" + std::to_string(level) + "_rows" + std::to_string(rows), std::ios::binary) << input;
  // Both working files go, so that the folder keeps only finished inputs and the next call starts
  // from nothing under the same name.
  std::remove(table_path.c_str());
  std::remove(MemoFileNameOfLevel(table_path, level).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (const int level : {3, 4, 5, 7, kLevelFoxPro}) {
    // No rows gives a table without records, one row a single filled record, and six rows reach
    // the blank and deleted cases as well.
    for (const int rows : {0, 1, 6}) WriteSeed(argv[1], level, rows);
  }
  return 0;
}
