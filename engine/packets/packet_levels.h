// Dataset levels of a packet and their flattened field tables, built the
// same way by the packet writer and the packet reader. Level 0 is the
// top-level dataset; every nested-dataset column opens a child level.
//
// Ownership: a level owns its column list and its converters. Thread
// rules: none (one packet object at a time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/packets/packet_converter.h"
#include "tabulon/engine/ds_types.h"

namespace tabulon::engine {

// A column as a level keeps it: the descriptor as given, its SUBTYPE text
// and, in XML packets, the name of its attribute in rows (and of its
// nested-rows element) in the document's encoding.
struct LevelColumn {
  PacketColumnDesc desc;
  std::string subtype;
  std::string xml_name;
};

// One flattened field of a level: ADT and array columns are followed by
// their children, arrays by a copy of their element per element.
struct FlatField {
  uint32_t source_column = 0;  // 1-based index into the level's column list
  uint32_t type_word = 0;
  std::unique_ptr<FLDConv> converter;
  // The converter's layout and byte width, kept beside it for the inline
  // copies of the packet objects' hot paths.
  FLDConv::Layout layout = FLDConv::Layout::kCustom;
  uint32_t width = 0;
  int32_t nested_level = -1;   // the level a nested-dataset field opens
  uint32_t status_offset = 0;  // byte of the row's status group holding its bits
  uint8_t blank_mask = 0;
  uint8_t unchanged_mask = 0;
  bool xml_attribute = false;  // XML: read only from an attribute of the row element (else also a child element)
  bool is_nested = false;
};

struct PacketLevel {
  uint32_t expected_columns = 0;
  uint32_t columns_given = 0;  // given to the writer, or read by the reader
  int32_t parent = -1;
  uint32_t position_in_parent = 0;  // 1-based column number in the parent
  std::vector<LevelColumn> columns;

  bool tables_built = false;
  std::vector<FlatField> fields;
  uint32_t status_bytes = 0;  // ceil(F / 4)

  uint32_t value_index = 0;  // 0: the row status is next
  size_t row_status_pos = 0;
  uint32_t dataset_params = 0;
  int64_t rows_to_come = 0;  // counts down from -1 when the count is unknown
  bool has_count_pos = false;
  // XML writing: whether the current row's start tag was closed (a
  // nested-rows element follows it).
  bool xml_row_content = false;
  size_t count_pos = 0;  // where a count given as -1 is to be patched

  // XML writing: the row element's name, and where the current row's start
  // tag takes further attributes.
  std::string xml_row_name;
  size_t xml_row_offset = 0;
};

// The most flattened fields a level may have (field ids are 16-bit), the
// most a packet may have over all its levels, and how deeply ADT and array
// columns may nest: generous for real data, a guard against packets whose
// counts would ask for millions of fields.
inline constexpr size_t kMaxFlatFields = 0xFFFF;
inline constexpr size_t kMaxPacketFlatFields = 1u << 18;
inline constexpr int kMaxCompositeDepth = 64;

// Builds the flattened tables and converters of every level. Returns 0,
// 16389 when the column lists do not describe whole ADT and array columns
// (or exceed the limits above), or the converter factory's code. With an
// XML context the converters are XML ones, a bytes column whose SUBTYPE is
// "Text" or "WideText" is converted as a code-page or UTF-16 string, and a
// converter's column name is the column's XML name.
[[nodiscard]] uint32_t BuildFieldTables(std::vector<PacketLevel>& levels, XmlContext* xml);

}  // namespace tabulon::engine
