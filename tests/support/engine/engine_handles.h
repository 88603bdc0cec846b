// Engine objects for tests, made through the class-object entry as any
// client makes them and held by ComPtr; and packets moved in and out of
// datasets as byte vectors (packet arrays: ToArray and TakeArray).
#pragma once

#include <cstdint>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/com/com_ptr.h"
#include "tests/support/packets/packet_script.h"

namespace tabulon::testing {

using Packet = std::vector<uint8_t>;

// A new dataset object.
ComPtr<IDSBase> NewDataset();

// A new cursor attached to `dataset` (unattached when null).
ComPtr<IDSCursor> NewCursor(IDSBase* dataset = nullptr);

// Loads a packet; the array is destroyed afterwards (the dataset keeps no
// hold on it).
uint32_t Load(IDSBase* ds, const Packet& bytes, uint32_t complete = 1);
// Saves a dataset; empty on failure, with the code in *rc_out when given.
Packet Save(IDSBase* ds, uint32_t* rc_out = nullptr);

}  // namespace tabulon::testing
