// Packet byte arrays over the platform's safe arrays.
#include "engine/packets/packet_array.h"

namespace tabulon::engine {

SAFEARRAY* MakePacketArray(uint32_t n, uint8_t** data) {
  *data = nullptr;
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, n);
  if (array == nullptr) return nullptr;
  *data = LockPacketArray(array);
  return array;
}

uint8_t* LockPacketArray(SAFEARRAY* array) {
  if (array == nullptr) return nullptr;
  void* data = nullptr;
  // SafeArrayAccessData raises the array's lock count, so each successful call needs its own
  // UnlockPacketArray.
  if (FAILED(SafeArrayAccessData(array, &data))) return nullptr;
  return static_cast<uint8_t*>(data);
}

void UnlockPacketArray(SAFEARRAY* array) {
  if (array != nullptr) SafeArrayUnaccessData(array);
}

uint8_t* ResizePacketArray(SAFEARRAY* array, uint32_t n, ResizeOptions options) {
  if (array == nullptr) return nullptr;
  // The writer holds one lock while it works; the array can only be resized
  // without it.
  const bool was_locked = array->cLocks > 0;
  // Drops one lock only: if another is still held, SafeArrayRedim refuses and the failure path
  // below takes this one back.
  if (was_locked) SafeArrayUnaccessData(array);
  SAFEARRAYBOUND bound{n, 0};
  if (FAILED(SafeArrayRedim(array, &bound))) {
    // Restores the lock count the caller came with, so its later unlock still balances.
    if (was_locked) LockPacketArray(array);
    return nullptr;
  }
  // Locks even an array that came in unlocked, unless keep_unlocked is set.
  return options.keep_unlocked ? nullptr : LockPacketArray(array);
}

bool IsValidPacketArray(SAFEARRAY* array) {
  return array != nullptr && SafeArrayGetDim(array) == 1 && SafeArrayGetElemsize(array) == 1;
}

uint32_t PacketArrayLength(SAFEARRAY* array) {
  if (!IsValidPacketArray(array)) return 0;
  LONG lower = 0;
  LONG upper = -1;
  if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) return 0;
  // Bounds are inclusive: 0 and 9 give 10, and an empty array's 0 and -1 give 0. In 64 bits an
  // upper bound of 2147483647 plus 1 cannot overflow.
  const int64_t count = static_cast<int64_t>(upper) - lower + 1;
  return count > 0 ? static_cast<uint32_t>(count) : 0;
}

}  // namespace tabulon::engine
