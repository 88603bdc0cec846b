// The engine's result codes and their built-in English texts. Every engine
// operation other than the COM-level ones returns one of these codes in the
// low 16 bits of its result, 0 for success.
#pragma once

#include <cstdint>

namespace tabulon::engine {

enum ResultCode : uint16_t {
  kOk = 0,
  kAtBeginning = 8705,           // "At beginning of table."
  kAtEnd = 8706,                 // "At end of table."
  kRecordDeleted = 8708,         // "Record/Key deleted."
  kNoCurrentRecord = 8709,       // "No current record."
  kRecordNotFound = 8710,        // "Could not find record."
  kObjectNotFound = 8712,        // "Could not find object."
  kNoEntry = 8451,               // no text: converter set-up failure of the writer
  kOutOfMemory = 9473,           // "Insufficient memory for this operation."
  kKeyViolation = 9729,          // "Key violation."
  kFieldRequired = 9732,         // "Field value required."
  kMasterHasDetails = 9734,      // "Cannot delete master record with details."
  kFieldBlank = 9740,            // "Field is blank."
  kOutOfRange = 9985,            // "Number is out of range."
  kInvalidParameter = 9986,      // "Invalid parameter."
  kNoSuchIndex = 9997,           // "Index does not exist."
  kInvalidFieldType = 10000,     // "Invalid field type."
  kNameNotUnique = 10009,        // "Name not unique in this context."
  kIndexNameRequired = 10010,    // "Index name required."
  kInvalidIndexName = 10022,     // "Invalid index/tag name."
  kInvalidBlobHandle = 10030,    // "Invalid BLOB handle in record buffer."
  kIndexInUse = 10035,           // "Index is being used to order table."
  kFieldNameNull = 10038,        // "Field name can't be null, datapacket may be corrupted"
  kReadOnlyField = 10502,        // "Trying to modify read-only field."
  kNotApplicable = 10756,        // "Operation not applicable."
  kNotIndexed = 10757,           // "Data is not indexed."
  kDataReadOnly = 10763,         // "Data is read only."
  kIndexReadOnly = 10767,        // "Index is read only."
  kTypeMismatch = 11871,         // "Type mismatch in expression."
  kConstraintFailed = 11950,     // "Record or field constraint failed."
  kNotSupported = 12289,         // "Capability not supported."
  kDeltaEmpty = 16385,           // "Delta is empty."
  kNothingToUndo = 16386,        // "Nothing to undo."
  kNoMetadata = 16387,           // "Datapacket contains no meta data."
  kNotPartial = 16388,           // "Trying to append data to a non-partial dataset."
  kPacketMismatch = 16389,       // "Mismatch in datapacket."
  kNewerVersionRequired = 16392, // "Newer version required."
  kBlobNotFetched = 16393,       // "Blob has not been fetched."
  kDetailsNotFetched = 16394,    // "Details has not been fetched."
  kNoMasterRecord = 16395,       // "No corresponding master record found."
  kLinkFieldsNotUnique = 16396,  // "Linkfields to detail must be unique."
  kWrongUpdateOrder = 16397,     // "Special case: wrong order of updates for fly-away!"
  kCascadeNotEnabled = 16398,    // "Cascaded updates not enabled."
  kAggregateNotFound = 16399,    // "Aggregate was not found."
  kFieldTypeNotXml = 16400,      // "Fieldtype not supported for XML."
  kDelayedFetchNotXml = 16401,   // "Delayed fetching not supported for XML."
};

// The program's own text of a code; null for a code without one.
const char* BuiltInErrorText(uint32_t code);

// Every code that has a built-in text, in ascending order (for tests and
// for writing language modules).
const uint16_t* BuiltInErrorCodes(int* count);

}  // namespace tabulon::engine
