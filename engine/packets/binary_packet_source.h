// BinaryPacketSource: the packet reader's source for binary packets. It
// reads column descriptors, parameters and row values in place from the
// reader's held bytes.
//
// Every read is bounds-checked: a short or corrupt packet gives 16389,
// never a read outside it. Row values are the hot path (one call a value).
//
// Ownership: made with its DSEXTRACT and owned by it; it refers to the
// reader for the bytes, the levels and the counters, and keeps the packet's
// header and where the next read starts. Thread rules: the reader's (one
// thread at a time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/packets/packet_converter.h"
#include "engine/packets/packet_format.h"
#include "engine/packets/packet_levels.h"
#include "engine/packets/packet_reader.h"
#include "engine/packets/packet_source.h"
#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {

class BinaryPacketSource final : public PacketSource {
 public:
  explicit BinaryPacketSource(DSEXTRACT& reader) : reader_(reader) {}
  BinaryPacketSource(const BinaryPacketSource&) = delete;
  BinaryPacketSource& operator=(const BinaryPacketSource&) = delete;

  // Loads the header of the reader's held bytes; false when they have no
  // binary header (the packet is then XML).
  bool LoadHeader();
  // Stands before the first column of the packet whose header was loaded;
  // throws std::bad_alloc.
  void OpenPacket();
  // Stands at the first row of a packet of `header` (after the metadata
  // when it has any); a packet without rows is let go at once.
  void OpenAtRows(const PacketHeader& header);

  [[nodiscard]] DSResult NextColumnDesc(PacketColumnDesc* column) override;
  [[nodiscard]] uint32_t DatasetParamCount(uint32_t* count) override;
  [[nodiscard]] DSResult PeekParamSize(uint32_t* length) override;
  [[nodiscard]] DSResult NextParam(char* name, uint32_t* type_word, uint32_t* length, void* value) override;
  [[nodiscard]] uint32_t BeginRows() override;
  [[nodiscard]] DSResult PeekValueSize(uint32_t* length) override;
  [[nodiscard]] DSResult NextValue(uint32_t* length, void* value, uint32_t* kind) override;
  // Binary rows are counted: the top level's in the header, a nested
  // level's in the value that opened them. Inline, as the reader ends
  // every row through it.
  [[nodiscard]] uint32_t EndRow(size_t level, bool* another) override {
    *another = level == 0 ? reader_.row_counter_ < reader_.row_count_ : --reader_.levels_[level].rows_to_come > 0;
    return kOk;
  }
  uint32_t format() const override { return 0; }
  bool has_metadata() const override { return (header_.flags & kPacketHasMetadata) != 0; }

 private:
  struct ParamAt {
    size_t name_pos = 0;
    uint8_t name_length = 0;
    uint32_t type_word = 0;
    PacketValue value;
    size_t end = 0;
  };
  [[nodiscard]] uint32_t LocateParam(ParamAt* param);

  DSEXTRACT& reader_;
  // The converter of the last parameter measured: parameters mostly repeat
  // a few types, so one is made per type change, not per parameter.
  std::unique_ptr<FLDConv> param_converter_;
  uint32_t param_converter_type_ = 0;
  PacketHeader header_;
  size_t pos_ = 0;  // where the next read starts
};

}  // namespace tabulon::engine
