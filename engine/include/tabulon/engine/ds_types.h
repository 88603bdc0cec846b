// The records that cross the engine's interfaces, with their fixed byte
// layouts: field descriptor, index descriptor, dataset properties, the
// 20-byte cursor bookmark and the packet column descriptor, plus the
// callback shapes the interfaces take. Plain data; no ownership.
#pragma once

#include <cstddef>
#include <cstdint>

// Field descriptor (76 bytes).
struct DSFLDDesc {
  char szName[32];          // NUL-terminated, at most 31 characters
  int32_t iFldType;         // engine field type
  int32_t iFldSubType;      // sub-type code, 0 when none
  int32_t iUnits1;          // width in characters/bytes, BCD precision, child count
  int32_t iUnits2;          // BCD scale; flattened descendant count of ADT and array fields
  int32_t iFldLen;          // width of the value slot in a record buffer
  int32_t iFldOffsInRec;    // offset of the value slot in a record buffer
  int32_t iNullOffsInRec;   // offset of the null-indicator byte in a record buffer
  uint16_t iFieldID;        // 1-based position in the flattened field list
  uint16_t iFieldIDParent;  // iFieldID of the enclosing ADT or array, 0 at top level
  int32_t bCalculated;      // nonzero for a calculated field (2: appended after definition)
  int32_t iFldAttr;         // attribute bits: 1 hidden, 2 read-only, 4 required, 8 link field
  int32_t iOptParameters;   // number of optional parameters of the field
};
static_assert(sizeof(DSFLDDesc) == 76, "DSFLDDesc is 76 bytes");
static_assert(offsetof(DSFLDDesc, iFieldID) == 60, "DSFLDDesc layout");
static_assert(offsetof(DSFLDDesc, bCalculated) == 64, "DSFLDDesc layout");

inline constexpr int kMaxIndexFields = 16;

// Index descriptor (236 bytes).
struct DSIDXDesc {
  char szName[32];
  int32_t iFields;                            // number of key fields, 0 to 16
  int32_t iKeyFields[kMaxIndexFields];        // 1-based flattened field numbers
  int32_t iKeyLen;                            // sum of the key fields' slot widths
  int32_t bUnique;                            // 0 not unique, 1 unique, 2 primary key
  int32_t bDescending[kMaxIndexFields];       // per key field
  int32_t bCaseInsensitive[kMaxIndexFields];  // per key field
};
static_assert(sizeof(DSIDXDesc) == 236, "DSIDXDesc is 236 bytes");

#pragma pack(push, 1)
// Dataset properties record (325 bytes, packed: the numbers follow the
// 261-byte name without alignment; the last 32 bytes are reserved, zero).
struct DSProps {
  char szName[261];
  uint32_t iFields;        // field count (top-level when unflattened reporting is on)
  uint32_t iRecBufSize;    // record buffer size
  uint32_t iBookMarkSize;  // always 20
  uint32_t bReadOnly;      // read-only flag
  uint32_t iIndexes;       // number of visible indexes
  uint32_t iOptParams;     // number of stored optional parameters
  uint32_t bDelta;         // delta flag
  uint32_t iLCID;          // locale id
  uint8_t reserved[32];
};
#pragma pack(pop)
static_assert(sizeof(DSProps) == 325, "DSProps is 325 bytes");
static_assert(offsetof(DSProps, iFields) == 261, "DSProps layout");

// Cursor bookmark (20 bytes, opaque to callers).
struct DSBookmark {
  uint32_t position;
  uint32_t status;
  uint32_t recordNo;
  uint32_t generation;
  uint32_t indexId;
};
static_assert(sizeof(DSBookmark) == 20, "DSBookmark is 20 bytes");

// Packet column descriptor (40 bytes).
struct PacketColumnDesc {
  char szName[32];    // NUL-terminated, at most 31 characters
  uint32_t iType;     // type word
  uint16_t iAttr;     // column attributes
  uint16_t reserved;  // zero
};
static_assert(sizeof(PacketColumnDesc) == 40, "PacketColumnDesc is 40 bytes");

// Callbacks. Client values are pointer-sized so that callers can pass an
// object; record buffers use the dataset's record layout.
// Calculated fields: returns an engine code, nonzero aborts the edit.
using DSCalcCallback = uint32_t (*)(void* context, uint8_t* record);
// Change notification of a cursor.
using DSChangeCallback = void (*)(void* value);
// Filter: zero rejects the record.
using DSFilterCallback = uint32_t (*)(void* value, const uint8_t* record);
// Reconcile (flat): returns the action (1 skip ... 6 refresh).
using DSReconcileCallback = uint32_t (*)(void* context, uint32_t status, uint32_t kind, uint32_t error_response,
                                         uint32_t error_code, const char* message, const char* error_context,
                                         uint8_t* new_record, uint8_t* old_record, uint8_t* error_record);
// Reconcile (nested): the flat arguments, then the nesting depth and the
// nested-dataset field numbers from the top level down to the record's.
using DSReconcileNestedCallback = uint32_t (*)(void* context, uint32_t status, uint32_t kind, uint32_t error_response,
                                               uint32_t error_code, const char* message, const char* error_context,
                                               uint8_t* new_record, uint8_t* old_record, uint8_t* error_record,
                                               uint32_t depth, const uint32_t* field_numbers);
