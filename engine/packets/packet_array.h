// Packet byte arrays: the one-dimensional byte safe arrays every packet
// travels in, and the make / lock / resize steps the packet code uses.
//
// Ownership: MakePacketArray hands the array to the caller, locked once;
// the caller unlocks it before it is destroyed or handed out. A data
// address stays valid until the array is unlocked or resized.
#pragma once

#include <cstdint>

#include "platform/com/safe_array.h"

namespace tabulon::engine {

// A new array of n bytes with lower bound 0, locked; its data address in
// *data. Null (and *data null) when it cannot be made.
SAFEARRAY* MakePacketArray(uint32_t n, uint8_t** data);

// The data address of an array, locking it once more; null for no array.
uint8_t* LockPacketArray(SAFEARRAY* array);
// Releases one lock; nothing for no array.
void UnlockPacketArray(SAFEARRAY* array);

struct ResizeOptions {
  bool keep_unlocked = false;  // leave the array unlocked after resizing
};
// Releases the array's lock, gives it n bytes keeping its contents (new
// bytes zeroed), and locks it again unless told not to. Returns the new
// data address; null when left unlocked, or on failure (the array then
// keeps its old size and lock).
uint8_t* ResizePacketArray(SAFEARRAY* array, uint32_t n, ResizeOptions options = {});

// True when the array is a one-dimensional array of one-byte elements.
bool IsValidPacketArray(SAFEARRAY* array);
// Its element count (0 for an invalid array).
[[nodiscard]] uint32_t PacketArrayLength(SAFEARRAY* array);

}  // namespace tabulon::engine
