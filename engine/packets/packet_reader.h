// DSEXTRACT: the packet reader behind TDATAPACKET_READ, with the levels,
// the counters and the order of calls that its binary and XML sources
// (binary_packet_source.h, xml_packet_source.h) share.
//
// It walks a binary packet, or an XML one (any packet without the binary
// header), and hands out, in the writer's order, the column descriptors,
// the parameters and the row values, checking every read against the
// array: a short, corrupt or hostile packet gives 16389, never a read
// outside it. Opening a packet picks the source that reads its form; every
// later call is checked here and then goes to that source.
//
// Ownership: reference counted through TDATAPACKET_READ; created by the
// reader class factory or by a dataset that loads a packet. The packet
// array stays the caller's: the reader keeps it locked (so it cannot be
// destroyed) while rows remain, and releases it after the last row, at the
// next open and when the reader is destroyed. The sources belong to the
// reader. Thread rules: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/objects/engine_object.h"
#include "engine/packets/packet_format.h"
#include "engine/packets/packet_levels.h"
#include "engine/packets/packet_source.h"
#include "tabulon/engine/ds_interfaces.h"
#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {

class BinaryPacketSource;
class XmlPacketSource;

class DSEXTRACT final : public EngineObject<DSEXTRACT, TDATAPACKET_READ, IID_IDSReader> {
 public:
  DSEXTRACT();
  ~DSEXTRACT();

  [[nodiscard]] DSResult OpenPacket(SAFEARRAY* packet) override;
  [[nodiscard]] DSResult OpenAtRows(SAFEARRAY* packet) override;
  [[nodiscard]] DSResult NextColumnDesc(PacketColumnDesc* column) override;
  [[nodiscard]] DSResult PeekParamSize(uint32_t* length) override;
  // `name` receives up to 255 bytes and a NUL.
  [[nodiscard]] DSResult NextParam(char* name, uint32_t* type_word, uint32_t* length, void* value) override;
  [[nodiscard]] DSResult PeekValueSize(uint32_t* length) override;
  [[nodiscard]] DSResult NextValue(uint32_t* length, void* value, uint32_t* kind) override;
  [[nodiscard]] DSResult LookupErrorText(uint32_t code, char* text) override;
  uint32_t ReadPacketFormat() override;

  // Set by the dataset from its properties 25 and 27 (not part of the
  // interface): names and texts in UTF-8, and the code page of texts (0:
  // the system's). They apply to packets opened afterwards.
  void SetNamesUtf8(bool utf8) { names_utf8_ = utf8; }
  void SetCodePage(uint32_t code_page) { code_page_ = code_page; }

  // Lets go of the packet array (after a failed read, so the caller may
  // free it); the columns and tables are kept for later packets.
  void ReleaseArray() { ReleasePacket(); }

  // True once the top level's dataset parameters have been read: only
  // then are rows readable.
  bool metadata_done() const { return metadata_done_; }
  // False for a packet that holds rows only.
  bool has_metadata() const { return source_->has_metadata(); }
  // The column descriptors read so far, level 0 first.
  const std::vector<PacketLevel>& levels() const { return levels_; }
  // The level the next value belongs to, and its field (null when a row
  // status is next or no rows are left). The pointer stays valid until the
  // next open.
  size_t current_level() const { return current_; }
  const FlatField* next_field() const;

 private:
  // The sources follow the reader's steps below and work on its state.
  friend class BinaryPacketSource;
  friend class XmlPacketSource;

  // Takes the array (locked) for reading; false when it holds no bytes.
  bool Hold(SAFEARRAY* packet);
  void ReleasePacket();
  // Forgets the levels and the counters, and the XML source with them: the
  // binary source is the current one until a packet proves to be XML.
  void ResetLevels();
  // The XML halves of OpenPacket and OpenAtRows.
  [[nodiscard]] DSResult OpenXmlPacket();
  [[nodiscard]] DSResult OpenXmlAtRows();

  // Steps the sources take. A packet just opened: level 0, expecting
  // `columns` columns (of all levels), and `rows` top-level rows (-1:
  // unknown); throws std::bad_alloc.
  void StartLevels(uint32_t columns, int64_t rows);
  // Back to the first of `rows` top-level rows (-1: unknown) of another
  // packet, read with the tables there are.
  void RewindRows(int64_t rows);
  // Takes a column just read (binary or XML) into the current level, with
  // `param_count` column parameters to follow; a nested-dataset column
  // opens its child level, whose columns come next. 10756 when the nesting
  // is too deep, 16389 when the children do not fit the level's count.
  [[nodiscard]] uint32_t AddColumn(LevelColumn column, uint32_t param_count);
  // Reads the current level's dataset-parameter count when the level has
  // read all its columns.
  [[nodiscard]] uint32_t BeginDatasetParams();
  // Called when the parameters of the current column or level are all
  // read: the dataset parameters of a level whose columns are complete
  // follow (the parent's after a nested level's), or the metadata ends.
  [[nodiscard]] uint32_t AfterLastParam();
  // Ends the metadata: the source builds the tables and finds the first
  // row. 0 or the fault.
  [[nodiscard]] uint32_t FinishMetadata();
  // The rows of `level`, opened by a nested-dataset value, come next:
  // `rows` of them (-1: unknown).
  void EnterNestedRows(size_t level, int64_t rows);
  // Ends the rows whose last value was read, climbing out of nested
  // levels whose rows are all read; after the last top-level row the
  // packet is let go. `source` is the current source, taken as its own
  // (final) class so that its EndRow is a direct call on the value path.
  template <class Source>
  void CompleteRows(Source& source);
  // A fault found in the rows (XML: also while looking ahead): the packet is
  // let go at once and every later value read returns it. Returns `rc`.
  [[nodiscard]] uint32_t FailRows(uint32_t rc);

  bool names_utf8_ = false;
  uint32_t code_page_ = 0;

  // Present while an XML packet is read; converters of its tables keep a
  // pointer to its context, so it outlives the levels.
  std::unique_ptr<XmlPacketSource> xml_;
  std::unique_ptr<BinaryPacketSource> binary_;  // made with the reader
  // The source of the packet opened: xml_ when present, else binary_.
  PacketSource* source_;
  uint32_t read_error_ = 0;  // the fault FailRows keeps

  SAFEARRAY* array_ = nullptr;
  PacketBytes bytes_;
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

template <class Source>
void DSEXTRACT::CompleteRows(Source& source) {
  while (true) {
    PacketLevel& level = levels_[current_];
    if (level.value_index <= level.fields.size()) return;
    level.value_index = 0;
    bool another = false;
    if (const uint32_t rc = source.EndRow(current_, &another); rc != kOk) {
      // Kept in read_error_: the next read returns it.
      static_cast<void>(FailRows(rc));
      return;
    }
    if (current_ == 0) {
      ++row_counter_;
      if (!another) ReleasePacket();
      return;
    }
    if (another) return;
    current_ = static_cast<size_t>(level.parent);
  }
}

}  // namespace tabulon::engine
