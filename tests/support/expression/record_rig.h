// Record buffers for expression tests, fuzz targets and benchmarks: a field
// list laid out as a dataset lays it out, the schema the compiler takes,
// records with values or blanks per field, and a blob store.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/expression/expression.h"

namespace tabulon::engine::testing {

struct FieldSpec {
  std::string name;
  int32_t type = 0;
  int32_t units1 = 0;  // characters, bytes, BCD precision, ADT child count
  int32_t units2 = 0;  // BCD scale
  int32_t sub_type = 0;
};

class RecordRig {
 public:
  // ADT fields are followed by their children. Aborts the test program
  // when the layout is refused.
  explicit RecordRig(const std::vector<FieldSpec>& fields, uint32_t lcid = 0, uint32_t code_page = 1251);
  RecordRig(const RecordRig&) = delete;
  RecordRig& operator=(const RecordRig&) = delete;

  [[nodiscard]] const ExpressionSchema& schema() const { return schema_; }
  [[nodiscard]] const DSFLDDesc& field(std::string_view name) const;
  [[nodiscard]] uint32_t record_size() const { return record_size_; }

  // A record with every field blank (indicator 1, value bytes zero).
  [[nodiscard]] std::vector<uint8_t> Blank() const;
  // Stores the value bytes (cut to the slot) and marks the field present.
  void Put(std::vector<uint8_t>& record, std::string_view name, const void* bytes, size_t size) const;
  template <typename T>
  void Set(std::vector<uint8_t>& record, std::string_view name, T value) const {
    Put(record, name, &value, sizeof value);
  }
  // ANSI text (bytes as given) and UTF-16 text (a u16 byte length first).
  void SetText(std::vector<uint8_t>& record, std::string_view name, std::string_view text) const;
  void SetWide(std::vector<uint8_t>& record, std::string_view name, std::u16string_view text) const;
  void SetIndicator(std::vector<uint8_t>& record, std::string_view name, uint8_t indicator) const;

  // A blob for blob fields; its id goes into the field's slot.
  int32_t AddBlob(std::string bytes);

 private:
  class Blobs final : public ExpressionBlobs {
   public:
    const uint8_t* BlobData(int32_t id, uint32_t* size) const override;
    std::map<int32_t, std::string> blobs;
  };

  std::vector<DSFLDDesc> fields_;
  uint32_t record_size_ = 0;
  ExpressionSchema schema_;
  Blobs blobs_;
};

// A zeroed group accumulator of the aggregate's state size.
[[nodiscard]] std::vector<uint8_t> NewGroup(const ExpressionContext& aggregate);

}  // namespace tabulon::engine::testing
