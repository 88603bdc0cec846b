// Flattening descriptor lists and computing record layouts.
#include "engine/dataset/field_layout.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
namespace {

constexpr int kMaxDepth = 64;
constexpr uint32_t kMaxSlotWidth = 65531;
// A record of more than this many value bytes is refused: every row of a
// packet would otherwise cost that much memory however small the row.
constexpr uint64_t kMaxRecordValueBytes = 1u << 20;

struct SubType {
  const char* name;
  int32_t code;
};
constexpr SubType kSubTypes[] = {
    {"Text", 22},     {"Binary", 23},      {"Formatted", 24},      {"Ole", 25},       {"Graphics", 26},
    {"dBASEOle", 27}, {"TypedBinary", 28}, {"Money", 21},          {"Autoinc", 29},   {"AccessOle", 30},
    {"HMemo", 33},    {"HBinary", 34},     {"ADTNestedTable", 35}, {"FixedChar", 31}, {"Reference", 70},
    {"BFile", 36},    {"ADTDate", 37},     {"Guid", 38},           {"WideText", 32},
};

bool IsComposite(int32_t type) { return type == kFldAdt || type == kFldArray; }

// Appends the subtree of `fields[index]` (renamed to `name` when given) and
// returns the index after it in the input, or 0 with *rc set on failure.
size_t FlattenOne(const DSFLDDesc* fields, size_t count, size_t index, const char* name, int depth,
                  std::vector<DSFLDDesc>* out, std::vector<uint32_t>* numbers, uint32_t* rc) {
  // Field ids are 16-bit: no dataset has more fields than that.
  if (depth > kMaxDepth || out->size() >= 0xFFFF) {
    *rc = kInvalidParameter;
    return 0;
  }
  DSFLDDesc field = fields[index];
  if (name != nullptr) {
    std::memset(field.szName, 0, sizeof field.szName);
    std::strncpy(field.szName, name, sizeof field.szName - 1);
  }
  const size_t at = out->size();
  out->push_back(field);
  if (numbers != nullptr && (*numbers)[index] == 0) (*numbers)[index] = static_cast<uint32_t>(at + 1);
  size_t next = index + 1;
  if (field.iFldType == kFldAdt) {
    if (field.iUnits1 <= 0) {
      *rc = kInvalidFieldType;
      return 0;
    }
    for (int32_t child = 0; child < field.iUnits1; ++child) {
      if (next >= count) {
        *rc = kInvalidParameter;
        return 0;
      }
      next = FlattenOne(fields, count, next, nullptr, depth + 1, out, numbers, rc);
      if (next == 0) return 0;
    }
  } else if (field.iFldType == kFldArray) {
    if (field.iUnits1 <= 0) {
      *rc = kInvalidFieldType;
      return 0;
    }
    if (next >= count) {
      *rc = kInvalidParameter;
      return 0;
    }
    // The array name is cut so that "NAME[i]" fits in 31 characters.
    const std::string base = fields[index].szName;
    size_t after = 0;
    for (int32_t element = 0; element < field.iUnits1; ++element) {
      const std::string suffix = "[" + std::to_string(element) + "]";
      const std::string element_name = base.substr(0, 31 - std::min<size_t>(31, suffix.size())) + suffix;
      after = FlattenOne(fields, count, next, element_name.c_str(), depth + 1, out, numbers, rc);
      if (after == 0) return 0;
    }
    next = after;
  }
  (*out)[at].iUnits2 = IsComposite(field.iFldType) ? static_cast<int32_t>(out->size() - at - 1) : field.iUnits2;
  return next;
}

// The slot width of a field laid out for the first time; may change its
// type (varying bytes into blobs or fixed bytes) and iUnits1.
[[nodiscard]] uint32_t FirstWidth(DSFLDDesc& f, const LayoutOptions& options, uint32_t* width) {
  if ((f.iFldType == kFldZString || f.iFldType == kFldBytes) && f.iUnits1 == 0 && f.iFldLen == 0)
    return kInvalidParameter;
  if (f.iFldType == kFldVarBytes) {
    const int32_t sub = f.iFldSubType;
    const bool binary_sub = (sub >= 23 && sub <= 28) || sub == 33 || sub == 34;
    // XML data names every blob "bin.hex", with no width unless the blob
    // had one: varying bytes without a width were a blob.
    const bool no_width = f.iUnits1 == 0 && f.iFldLen == 0;
    if (sub == kSubTypeText || sub == kSubTypeWideText || (options.xml_data && (binary_sub || no_width))) {
      f.iFldType = kFldBlob;
    } else if (options.xml_data && sub == 0) {
      f.iFldType = kFldBytes;
      if (f.iUnits1 == 0) f.iUnits1 = f.iFldLen > 2 ? f.iFldLen - 2 : f.iFldLen;
    }
  }
  switch (f.iFldType) {
    case kFldZString:
      if (f.iUnits1 == 0) f.iUnits1 = f.iFldLen - 1;
      *width = static_cast<uint32_t>(f.iUnits1) + 1;
      break;
    case kFldBytes:
      if (f.iUnits1 == 0) f.iUnits1 = f.iFldLen;
      *width = static_cast<uint32_t>(f.iUnits1);
      break;
    case kFldDate:
    case kFldBlob:
    case kFldInt32:
    case kFldTime:
    case kFldUInt32:
    case kFldSingle:
    case kFldBool32:
    case kFldTable: *width = 4; break;
    case kFldBool:
    case kFldInt16:
    case kFldUInt16:
    case kFldInt8:
    case kFldUInt8:
    case kFldBool8: *width = 2; break;
    case kFldFloat:
    case kFldTimeStamp:
    case kFldInt64:
    case kFldUInt64: *width = 8; break;
    case kFldFloatIeee: *width = 10; break;
    case kFldBcd:
    case kFldFmtBcd:
      // Without a precision the slot holds the widest value (64 digits).
      if (f.iUnits1 <= 0) f.iUnits1 = 64;
      *width = f.iUnits1 >= 64 ? 34 : static_cast<uint32_t>((f.iUnits1 + 1) / 2 + 2);
      break;
    case kFldVarBytes:
    case kFldWideString: *width = static_cast<uint32_t>(f.iUnits1) + 2; break;
    case kFldAdt: *width = 0; break;
    case kFldDateTime: *width = 16; break;
    case kFldDateTimeOffset: *width = 20; break;
    default: *width = f.iFldLen > 0 ? static_cast<uint32_t>(f.iFldLen) : 0; break;
  }
  if ((f.iFldType == kFldAdt || f.iFldType == kFldArray || f.iFldType == kFldTable) && f.iUnits1 == 0)
    return kInvalidFieldType;
  if (*width == 0 && f.iFldType != kFldAdt && f.iFldType != kFldArray) return kInvalidFieldType;
  if (*width > kMaxSlotWidth) return kInvalidFieldType;
  if (f.iUnits1 == 0 && f.iFldType != kFldBlob) f.iUnits1 = 1;
  return kOk;
}

}  // namespace

uint32_t FlattenFields(const DSFLDDesc* fields, size_t count, std::vector<DSFLDDesc>* out,
                       std::vector<uint32_t>* numbers) {
  out->clear();
  if (numbers != nullptr) numbers->assign(count, 0);
  uint32_t rc = kOk;
  for (size_t i = 0; i < count;) {
    i = FlattenOne(fields, count, i, nullptr, 0, out, numbers, &rc);
    if (i == 0) return rc;
  }
  return kOk;
}

uint32_t ComputeRecordLayout(std::vector<DSFLDDesc>& fields, size_t laid_out, const LayoutOptions& options,
                             uint32_t* record_size) {
  uint32_t offset = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    DSFLDDesc& f = fields[i];
    uint32_t width = static_cast<uint32_t>(f.iFldLen);
    if (i >= laid_out) {
      if (const uint32_t rc = FirstWidth(f, options, &width); rc != kOk) return rc;
      f.iFldLen = static_cast<int32_t>(width);
    }
    f.iFldOffsInRec = static_cast<int32_t>(offset);
    if (static_cast<uint64_t>(offset) + width > kMaxRecordValueBytes) return kInvalidFieldType;
    offset += width;
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    fields[i].iNullOffsInRec = static_cast<int32_t>(offset + i);
    fields[i].iFieldID = static_cast<uint16_t>(i + 1);
    fields[i].iFieldIDParent = 0;
  }
  // Children take the id of their ADT or array; deeper ones are set later
  // by their own parent.
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!IsComposite(fields[i].iFldType)) continue;
    const size_t end = std::min(fields.size(), i + 1 + static_cast<size_t>(std::max(0, fields[i].iUnits2)));
    for (size_t c = i + 1; c < end; ++c) fields[c].iFieldIDParent = static_cast<uint16_t>(i + 1);
  }
  *record_size = offset + static_cast<uint32_t>(fields.size());
  return kOk;
}

int32_t SubTypeByName(const char* name) {
  if (name == nullptr) return kSubTypeUnknown;
  for (const SubType& s : kSubTypes)
    if (strcasecmp(s.name, name) == 0) return s.code;
  return kSubTypeUnknown;
}

const char* SubTypeName(int32_t code) {
  for (const SubType& s : kSubTypes)
    if (s.code == code) return s.name;
  return nullptr;
}

}  // namespace tabulon::engine
