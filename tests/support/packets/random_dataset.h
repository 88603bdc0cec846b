// Random datasets for round-trip tests and fuzzing: a model of a dataset's
// columns, rows and change log drawn from a source of choices, the binary
// packet a dataset holding it writes, and the model as a dataset holds it
// after it went through an XML packet.
//
// The values stay within what XML texts carry (floats of at most 15
// significant digits, singles of 7, dates from year 1 to 9999, strings of
// characters the code page 1251 has, no NUL inside texts); what an XML
// packet changes all the same is what AfterXml models.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/packets/packet_script.h"

namespace tabulon::testing {

// Where the random choices come from.
class Choices {
 public:
  virtual ~Choices() = default;
  // A number in [0, n); n > 0.
  virtual uint32_t Below(uint32_t n) = 0;
  bool OneIn(uint32_t n) { return Below(n) == 0; }
};

class SeededChoices final : public Choices {
 public:
  explicit SeededChoices(uint32_t seed) : random_(seed) {}
  uint32_t Below(uint32_t n) override { return static_cast<uint32_t>(random_() % n); }

 private:
  std::mt19937 random_;
};

// Choices read from bytes (a fuzzer's input), two bytes a choice; zeros
// once the bytes run out.
class ByteChoices final : public Choices {
 public:
  ByteChoices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t Below(uint32_t n) override;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

struct ModelTable;
struct ModelRow;

struct ModelColumn {
  std::string name;
  int32_t field_type = 0;  // the engine's field type
  uint32_t type_word = 0;  // in a binary packet
  uint16_t attributes = 0;
  uint16_t width = 0;  // characters or bytes of strings and bytes; BCD precision
  uint16_t scale = 0;  // BCD decimals
  std::string sub_type;
  std::shared_ptr<ModelTable> nested;  // the columns of a nested dataset
};

struct ModelTable {
  std::vector<ModelColumn> columns;
};

enum class ValueState : uint8_t { kValue, kBlank, kUnchanged };

struct ModelValue {
  ValueState state = ValueState::kValue;
  std::vector<uint8_t> bytes;  // as the packet writer takes it
  std::vector<ModelRow> rows;  // of a nested dataset
};

struct ModelRow {
  uint8_t status = 0;
  std::vector<ModelValue> values;  // one per column
};

struct ModelChange {
  uint32_t record = 0;
  uint32_t older = 0;
  uint32_t kind = 0;
};

struct DatasetModel {
  ModelTable table;
  std::vector<ModelRow> rows;  // in record order
  std::vector<ModelChange> change_log;
};

struct ModelLimits {
  uint32_t max_columns = 7;  // of each level, nested ones included
  uint32_t max_rows = 6;
  uint32_t max_nested_rows = 3;  // below each row
  uint32_t max_depth = 2;        // nested datasets below the top level
};

// A dataset of every column type with an XML name (nested ones
// `limits.max_depth` deep, with columns after them), blanks, unchanged
// fields and, at times, a change log over the top level.
DatasetModel RandomDataset(Choices& choices, const ModelLimits& limits = {});

// The binary packet a dataset holding `model` writes.
PacketScript BinaryScript(const DatasetModel& model);

// The model as a dataset holds it once loaded from its XML packet: columns
// marked as read from attributes, booleans of every width as 2-byte ones,
// varying bytes without sub-type as fixed bytes padded with zeros,
// unchanged fields blank, and a blank blob of a modified row taken from its
// older version.
DatasetModel AfterXml(const DatasetModel& model);

// Whether the XML packet of `model`, loaded and saved again, gives the same
// document: not when varying bytes are shorter than their width (they come
// back padded).
bool XmlSavesAlike(const DatasetModel& model);

}  // namespace tabulon::testing
