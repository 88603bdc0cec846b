// PacketSource: what the packet reader asks of the form of the packet it
// has opened, binary or XML. The reader (DSEXTRACT) keeps the levels, the
// parameter counters and the order the calls follow, checks each call
// against them, and leaves to its source only what the form decides.
//
// Ownership: a source belongs to its reader and works on the reader's held
// bytes and levels. Thread rules: the reader's (one thread at a time).
#pragma once

#include <cstddef>
#include <cstdint>

#include "tabulon/engine/ds_interfaces.h"

namespace tabulon::engine {

class PacketSource {
 public:
  virtual ~PacketSource() = default;

  // Metadata. The reader calls these only while the metadata is read and
  // the packet is held.

  // Reads the current level's next column, which the level still expects,
  // and enters it with the reader's AddColumn.
  [[nodiscard]] virtual DSResult NextColumnDesc(PacketColumnDesc* column) = 0;
  // Reads how many dataset parameters the current level has; they are next.
  [[nodiscard]] virtual uint32_t DatasetParamCount(uint32_t* count) = 0;
  // The size of the reader's next parameter, which exists.
  [[nodiscard]] virtual DSResult PeekParamSize(uint32_t* length) = 0;
  // Hands out the reader's next parameter as NextParam does; a read with
  // both `name` and `value` moves past it (the reader counts it).
  [[nodiscard]] virtual DSResult NextParam(char* name, uint32_t* type_word, uint32_t* length, void* value) = 0;
  // Once the metadata is done: builds the field tables and stands at the
  // first row (a packet without rows is let go). 0 or the fault.
  [[nodiscard]] virtual uint32_t BeginRows() = 0;

  // Rows. The reader calls these only after the metadata, with the packet
  // held.
  [[nodiscard]] virtual DSResult PeekValueSize(uint32_t* length) = 0;
  [[nodiscard]] virtual DSResult NextValue(uint32_t* length, void* value, uint32_t* kind) = 0;
  // Ends the row of `level` whose last value was read and tells whether
  // another row of that level follows. 0 or the fault found. The reader
  // calls it on the source's own class (DSEXTRACT::CompleteRows).
  [[nodiscard]] virtual uint32_t EndRow(size_t level, bool* another) = 0;

  // What ReadPacketFormat answers: 0 for a binary packet.
  virtual uint32_t format() const = 0;
  // False for a packet that holds rows only.
  virtual bool has_metadata() const = 0;
};

}  // namespace tabulon::engine
