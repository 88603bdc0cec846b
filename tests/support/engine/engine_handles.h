// Engine objects for tests, made through the class-object entry as any
// client makes them, held by small owners that release them; and packets
// moved in and out of datasets as byte vectors.
#pragma once

#include <cstdint>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"

namespace tabulon::testing {

using Packet = std::vector<uint8_t>;

// A new dataset object with one reference, which the owner releases.
struct Dataset {
  Dataset();
  ~Dataset();
  Dataset(const Dataset&) = delete;
  Dataset& operator=(const Dataset&) = delete;
  IDSBase* operator->() const { return ds; }
  IDSBase* ds;
};

// A new cursor attached to `dataset` (unattached when null), released by
// the owner.
struct Cursor {
  explicit Cursor(IDSBase* dataset = nullptr);
  ~Cursor();
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  IDSCursor* operator->() const { return cur; }
  IDSCursor* cur;
};

// A packet array holding a copy of `bytes`; the caller destroys it.
SAFEARRAY* ToArray(const Packet& bytes);
// Loads a packet; the array is destroyed afterwards (the dataset keeps no
// hold on it).
uint32_t Load(IDSBase* ds, const Packet& bytes, uint32_t complete = 1);
// Saves a dataset; empty on failure, with the code in *rc_out when given.
Packet Save(IDSBase* ds, uint32_t* rc_out = nullptr);

}  // namespace tabulon::testing
