// Numbers that callers pass to and read from the engine's operations:
// dataset and cursor property numbers, dataset flags, packet formats, the
// null indicators of record buffers and the record status bits.
// Constants only.
#pragma once

#include <cstdint>

namespace tabulon::engine {

// Dataset properties (IDSBase::QueryProperty and AssignProperty).
enum DatasetProperty : uint32_t {
  kPropLogChanges = 0,
  kPropReadOnly = 1,
  kPropPendingChanges = 2,
  kPropConstraintsOff = 3,
  kPropPartialLoad = 4,
  kPropRecordCount = 5,
  kPropAutoIncOff = 6,
  kPropDeltaMode = 7,
  kPropRowsOnly = 8,
  kPropBlobLimit = 9,
  kPropSavepoint = 10,
  kPropUnflattened = 11,
  kPropFlags = 12,
  kPropFieldPath = 13,
  kPropParentField = 15,
  kPropChangeFilter = 16,
  kPropUniqueIndex = 17,
  kPropUpdateMode = 18,
  kPropPacketFormat = 19,
  kPropDeletesDisabled = 20,
  kPropInsertsDisabled = 21,
  kPropEditsDisabled = 22,
  kPropKeepTrailingBlanks = 23,
  kPropChangeCounter = 24,
  kPropNamesUtf8 = 25,
  kPropErrorsUtf8 = 26,
  kPropCodePage = 27,
  kPropHasChanges = 28,
};

// Dataset flags (property 12).
inline constexpr uint32_t kFlagMaster = 0x01;
inline constexpr uint32_t kFlagDetail = 0x02 | 0x10;
inline constexpr uint32_t kFlagCascadeDeletes = 0x04;
inline constexpr uint32_t kFlagCascadeUpdates = 0x08;
inline constexpr uint32_t kFlagNoMasterNeeded = 0x20;

// Cursor properties (IDSCursor::QueryCursorProp and AssignCursorProp).
enum CursorProperty : uint32_t {
  kCursorPropDataset = 1,        // query: the cursor's dataset (no reference added)
  kCursorPropStatus = 2,         // assign: the status of the record the cursor is on
  kCursorPropOldValues = 3,      // query: the current record's oldest version
  kCursorPropFieldWritable = 4,  // assign: the field numbered by the value loses its read-only bit
  kCursorPropFieldReadOnly = 5,  // assign: the field numbered by the value gets its read-only bit
};

// Packet formats (property 19, IDSWriter::SetPacketFormat and the
// ReadPacketFormat operations): 0 is binary; bit 0 or 1 makes the packet
// XML, bit 2 adds its METADATA section, bit 3 writes it in UTF-8 instead of
// the system code page.
inline constexpr uint32_t kPacketFormatBinary = 0;
inline constexpr uint32_t kPacketFormatXmlBits = 0x3;
inline constexpr uint32_t kPacketFormatMetadata = 0x4;
inline constexpr uint32_t kPacketFormatUtf8 = 0x8;
// The two XML forms a client saves: in the system code page, and in UTF-8.
inline constexpr uint32_t kPacketFormatXml = 0x1 | kPacketFormatMetadata;
inline constexpr uint32_t kPacketFormatXmlUtf8 = kPacketFormatXml | kPacketFormatUtf8;

// Null indicators: the byte of a field in a record buffer (and the value of
// IDSBase::MarkFieldBlank).
inline constexpr uint8_t kNullValue = 0;
inline constexpr uint8_t kNullBlank = 1;
inline constexpr uint8_t kNullUnchanged = 2;

// Record status bits (IDSCursor::ReadRecordStatus, packet row statuses).
inline constexpr uint8_t kStatusOlderVersion = 0x01;
inline constexpr uint8_t kStatusDeleted = 0x02;
inline constexpr uint8_t kStatusInserted = 0x04;
inline constexpr uint8_t kStatusModified = 0x08;
inline constexpr uint8_t kStatusNestedChange = 0x40;

}  // namespace tabulon::engine
