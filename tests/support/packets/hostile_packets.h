// Legal binary packets shaped to cost a dataset as much time or memory as
// a packet of their size can: rows that claim huge records, deep nesting,
// floods of parameters, blobs and change-log entries; and a plain packet of
// integer rows of a given size to compare them with. Shared by the dataset
// tests and the hostile-packet benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tabulon::testing {

// Sixteen fixed-bytes columns of 65,531 bytes each (about 1 MB of record
// per row), `rows_written` rows with every field blank (5 bytes a row), and
// a header that claims `claimed_rows` rows.
std::vector<uint8_t> AmplifyingPacket(uint32_t rows_written, uint32_t claimed_rows);

// Datasets nested `depth` levels below the top one (a binary packet holds
// 62 at most): every level but the last has an integer column and a
// nested-dataset column, the last only an integer column. Each level has
// two rows: the first holds two nested rows, the second none.
std::vector<uint8_t> DeepNestedPacket(int depth);

// `columns` integer columns, each with `params_per_column` integer column
// parameters named "P0", "P1", ... (value: the parameter's number); no
// rows. A column holds 65,535 parameters at most.
std::vector<uint8_t> ParameterFloodPacket(uint32_t columns, uint32_t params_per_column);

// One blob column and `rows` rows, each an empty blob (6 bytes a row).
std::vector<uint8_t> BlobFloodPacket(uint32_t rows);

// One integer column and `entries` inserted rows (row r holds r), with the
// change log that inserted them: entry r is (r, 0, insert).
std::vector<uint8_t> ChangeLogFloodPacket(uint32_t entries);

// An integer and a blob column, `modified` records each replaced by a
// newer version: rows 1..modified are the older versions (an empty blob
// each), the rows after them the newer ones, whose blob is unchanged (it
// comes from the older version); the change log holds the modifications,
// entry r (modified + r, r, modify).
std::vector<uint8_t> ModifiedRowsFloodPacket(uint32_t modified);

// One integer column, rows 1, 2, 3, ... (6 bytes a row): about `bytes`
// bytes in all.
std::vector<uint8_t> PlainPacketOfSize(size_t bytes);

}  // namespace tabulon::testing
