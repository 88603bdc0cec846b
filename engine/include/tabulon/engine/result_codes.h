// The engine's results: every engine operation other than the COM-level
// ones returns a DSResult whose low 16 bits are one of the result codes
// below, 0 for success. ResultCodeOf takes the code out of a result; a
// result a caller has no use for is dropped through DropResult, with the
// reason, so that no failure goes unseen by accident.
#pragma once

#include <cstdint>

// The 32-bit result of an engine operation.
using DSResult = uint32_t;

namespace tabulon::engine {

enum ResultCode : DSResult {
  kOk = 0,
  kAtBeginning = 8705,            // "At beginning of table."
  kAtEnd = 8706,                  // "At end of table."
  kRecordDeleted = 8708,          // "Record/Key deleted."
  kNoCurrentRecord = 8709,        // "No current record."
  kRecordNotFound = 8710,         // "Could not find record."
  kObjectNotFound = 8712,         // "Could not find object."
  kNoEntry = 8451,                // no text: converter set-up failure of the writer
  kOutOfMemory = 9473,            // "Insufficient memory for this operation."
  kKeyViolation = 9729,           // "Key violation."
  kFieldRequired = 9732,          // "Field value required."
  kMasterHasDetails = 9734,       // "Cannot delete master record with details."
  kFieldBlank = 9740,             // "Field is blank."
  kOutOfRange = 9985,             // "Number is out of range."
  kInvalidParameter = 9986,       // "Invalid parameter."
  kNoSuchIndex = 9997,            // "Index does not exist."
  kInvalidFieldType = 10000,      // "Invalid field type."
  kNameNotUnique = 10009,         // "Name not unique in this context."
  kIndexNameRequired = 10010,     // "Index name required."
  kInvalidIndexName = 10022,      // "Invalid index/tag name."
  kInvalidBlobHandle = 10030,     // "Invalid BLOB handle in record buffer."
  kIndexInUse = 10035,            // "Index is being used to order table."
  kFieldNameNull = 10038,         // "Field name can't be null, datapacket may be corrupted"
  kReadOnlyField = 10502,         // "Trying to modify read-only field."
  kNotApplicable = 10756,         // "Operation not applicable."
  kNotIndexed = 10757,            // "Data is not indexed."
  kDataReadOnly = 10763,          // "Data is read only."
  kIndexReadOnly = 10767,         // "Index is read only."
  kTypeMismatch = 11871,          // "Type mismatch in expression."
  kConstraintFailed = 11950,      // "Record or field constraint failed."
  kNotSupported = 12289,          // "Capability not supported."
  kDeltaEmpty = 16385,            // "Delta is empty."
  kNothingToUndo = 16386,         // "Nothing to undo."
  kNoMetadata = 16387,            // "Datapacket contains no meta data."
  kNotPartial = 16388,            // "Trying to append data to a non-partial dataset."
  kPacketMismatch = 16389,        // "Mismatch in datapacket."
  kNewerVersionRequired = 16392,  // "Newer version required."
  kBlobNotFetched = 16393,        // "Blob has not been fetched."
  kDetailsNotFetched = 16394,     // "Details has not been fetched."
  kNoMasterRecord = 16395,        // "No corresponding master record found."
  kLinkFieldsNotUnique = 16396,   // "Linkfields to detail must be unique."
  kWrongUpdateOrder = 16397,      // "Special case: wrong order of updates for fly-away!"
  kCascadeNotEnabled = 16398,     // "Cascaded updates not enabled."
  kAggregateNotFound = 16399,     // "Aggregate was not found."
  kFieldTypeNotXml = 16400,       // "Fieldtype not supported for XML."
  kDelayedFetchNotXml = 16401,    // "Delayed fetching not supported for XML."
};

// The 16-bit result code of a result.
[[nodiscard]] constexpr uint16_t ResultCodeOf(DSResult result) { return static_cast<uint16_t>(result & 0xFFFF); }

// Drops a result the caller has no use for; `why` says why that is safe
// (it is there for the reader of the call).
constexpr void DropResult(DSResult result, const char* why) {
  static_cast<void>(result);
  static_cast<void>(why);
}

}  // namespace tabulon::engine
