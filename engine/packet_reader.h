// DSEXTRACT: the packet reader behind TDATAPACKET_READ. It walks a binary
// packet and hands out, in the writer's order, the column descriptors, the
// parameters and the row values, checking every read against the array:
// a short or corrupt packet gives 16389, never a read outside it.
//
// Ownership: reference counted through TDATAPACKET_READ; created by the
// reader class factory or by a dataset that loads a packet. The packet
// array stays the caller's: the reader keeps it locked (so it cannot be
// destroyed) while rows remain, and releases it after the last row, at the
// next open and when the reader is destroyed. Thread rules: one thread at
// a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ds_interfaces.h"
#include "engine/engine_object.h"
#include "engine/packet_format.h"
#include "engine/packet_levels.h"

namespace tabulon::engine {

class DSEXTRACT final : public EngineObject<DSEXTRACT, TDATAPACKET_READ, IID_IDSReader> {
 public:
  DSEXTRACT() = default;
  ~DSEXTRACT();

  DSResult OpenPacket(SAFEARRAY* packet) override;
  DSResult OpenAtRows(SAFEARRAY* packet) override;
  DSResult NextColumnDesc(PacketColumnDesc* column) override;
  DSResult PeekParamSize(uint32_t* length) override;
  // `name` receives up to 255 bytes and a NUL.
  DSResult NextParam(char* name, uint32_t* type_word, uint32_t* length, void* value) override;
  DSResult PeekValueSize(uint32_t* length) override;
  DSResult NextValue(uint32_t* length, void* value, uint32_t* kind) override;
  DSResult LookupErrorText(uint32_t code, char* text) override;
  uint32_t ReadPacketFormat() override;

  // Set by the dataset from its properties 25 and 27 (not part of the
  // interface): names and texts in UTF-8, and the code page of texts.
  void SetNamesUtf8(bool utf8) { names_utf8_ = utf8; }
  void SetCodePage(uint32_t code_page) { code_page_ = code_page; }

  // Lets go of the packet array (after a failed read, so the caller may
  // free it); the columns and tables are kept for later packets.
  void ReleaseArray() { ReleasePacket(); }

  // True once the top level's dataset parameters have been read: only
  // then are rows readable.
  bool metadata_done() const { return metadata_done_; }
  // The column descriptors read so far, level 0 first.
  const std::vector<PacketLevel>& levels() const { return levels_; }

 private:
  // Takes the array (locked) for reading; false when it holds no bytes.
  bool Hold(SAFEARRAY* packet);
  void ReleasePacket();
  void ResetLevels();
  // Reads the current level's dataset-parameter count when the level has
  // read all its columns.
  uint32_t BeginDatasetParams();
  void CompleteRows();

  struct ParamAt {
    size_t name_pos = 0;
    uint8_t name_length = 0;
    uint32_t type_word = 0;
    PacketValue value;
    size_t end = 0;
  };
  uint32_t LocateParam(ParamAt* param) const;
  // The next field value's length and place; plain and varying values are
  // measured inline.
  uint32_t MeasureField(const FlatField& field, PacketValue* value) const;

  bool names_utf8_ = false;
  uint32_t code_page_ = 0;

  SAFEARRAY* array_ = nullptr;
  PacketBytes bytes_;
  size_t pos_ = 0;
  PacketHeader header_;
  int64_t row_count_ = 0;
  uint32_t columns_read_ = 0;

  uint32_t param_count_ = 0;
  uint32_t next_param_ = 1;
  bool column_pending_ = false;
  bool metadata_done_ = false;
  int64_t row_counter_ = 1;

  std::vector<PacketLevel> levels_;
  size_t current_ = 0;
};

}  // namespace tabulon::engine
