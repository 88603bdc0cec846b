// The string table of the program itself: the English texts of the result
// codes, keyed by code.
#include "engine/objects/error_text.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace tabulon::engine {
namespace {

// Maps a result code to its fixed English text by binary search over a constant table, and offers
// the codes alone as a second array derived from that table at compile time. Both arrays have
// static storage, so the pointers handed out stay valid for the life of the program and must not
// be freed.
struct Entry {
  uint16_t code;
  const char* text;
};

// Codes must stay in strictly ascending order, because the lookup is a binary search: a misplaced
// entry could become unfindable. Insert new codes at their sorted place, not at the end.
constexpr Entry kTexts[] = {
    {0, "Successful completion."},
    {8705, "At beginning of table."},
    {8706, "At end of table."},
    {8708, "Record/Key deleted."},
    {8709, "No current record."},
    {8710, "Could not find record."},
    {8712, "Could not find object."},
    {9473, "Insufficient memory for this operation."},
    {9729, "Key violation."},
    {9732, "Field value required."},
    {9734, "Cannot delete master record with details."},
    {9740, "Field is blank."},
    {9985, "Number is out of range."},
    {9986, "Invalid parameter."},
    {9997, "Index does not exist."},
    {10000, "Invalid field type."},
    {10009, "Name not unique in this context."},
    {10010, "Index name required."},
    {10022, "Invalid index/tag name."},
    {10030, "Invalid BLOB handle in record buffer."},
    {10035, "Index is being used to order table."},
    {10038, "Field name can't be null, datapacket may be corrupted"},
    {10502, "Trying to modify read-only field."},
    {10756, "Operation not applicable."},
    {10757, "Data is not indexed."},
    {10763, "Data is read only."},
    {10767, "Index is read only."},
    {11871, "Type mismatch in expression."},
    {11950, "Record or field constraint failed."},
    {12289, "Capability not supported."},
    {16385, "Delta is empty."},
    {16386, "Nothing to undo."},
    {16387, "Datapacket contains no meta data."},
    {16388, "Trying to append data to a non-partial dataset."},
    {16389, "Mismatch in datapacket."},
    {16392, "Newer version required."},
    {16393, "Blob has not been fetched."},
    {16394, "Details has not been fetched."},
    {16395, "No corresponding master record found."},
    {16396, "Linkfields to detail must be unique."},
    {16397, "Special case: wrong order of updates for fly-away!"},
    {16398, "Cascaded updates not enabled."},
    {16399, "Aggregate was not found."},
    {16400, "Fieldtype not supported for XML."},
    {16401, "Delayed fetching not supported for XML."},
};
// Adding or removing an entry stops the build until this number is changed too.
static_assert(std::size(kTexts) == 45, "the engine has 45 result codes");

// Copied from kTexts, so the two arrays cannot drift apart and the codes keep the same ascending
// order.
constexpr auto kCodes = [] {
  std::array<uint16_t, std::size(kTexts)> codes{};
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = kTexts[i].code;
  return codes;
}();

}  // namespace

const char* BuiltInErrorText(uint32_t code) {
  const auto* it = std::lower_bound(std::begin(kTexts), std::end(kTexts), code,
                                    [](const Entry& e, uint32_t c) { return e.code < c; });
  // lower_bound gives the first entry not below the code, which need not be a match. For 8707 it
  // lands on 8708, so the comparison yields null; for 20000 it returns the end, which must be
  // ruled out before it is dereferenced.
  return it != std::end(kTexts) && it->code == code ? it->text : nullptr;
}

const uint16_t* BuiltInErrorCodes(int* count) {
  *count = static_cast<int>(kCodes.size());
  return kCodes.data();
}

}  // namespace tabulon::engine
