// Laying out test fields with the dataset's own layout code and filling
// record buffers.
#include "tests/support/expression/record_rig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/dataset/field_layout.h"
#include "tabulon/engine/result_codes.h"

namespace tabulon::engine::testing {

// Field specs become a laid-out record format, and test values are then written into records by
// the offsets of that layout. The constructor does the layout once. After that the record helpers
// look a field up by name and change only the buffer the caller passes, which must have come from
// this rig's Blank or have the same size. Blobs live in the rig itself, and the schema points at
// them, so the rig must outlive whatever uses its schema.
RecordRig::RecordRig(const std::vector<FieldSpec>& fields, uint32_t lcid, uint32_t code_page) {
  std::vector<DSFLDDesc> given;
  for (const FieldSpec& f : fields) {
    DSFLDDesc d{};
    // Cuts a name that is too long for the descriptor and still terminates it.
    std::snprintf(d.szName, sizeof d.szName, "%s", f.name.c_str());
    d.iFldType = f.type;
    d.iFldSubType = f.sub_type;
    d.iUnits1 = f.units1;
    d.iUnits2 = f.units2;
    given.push_back(d);
  }
  // The layout works on the flattened list, so flattening has to succeed first; the || skips the
  // second call if it fails.
  if (FlattenFields(given.data(), given.size(), &fields_) != kOk ||
      ComputeRecordLayout(fields_, 0, LayoutOptions{}, &record_size_) != kOk) {
    std::fprintf(stderr, "RecordRig: the field layout was refused\n");
    std::abort();
  }
  schema_.fields = fields_;
  schema_.lcid = lcid;
  schema_.code_page = code_page;
  schema_.blobs = &blobs_;
}

// Compares exact names, case included, and returns the first match. An unknown name ends the
// program, so callers never have to test the result.
const DSFLDDesc& RecordRig::field(std::string_view name) const {
  for (const DSFLDDesc& d : fields_)
    if (name == d.szName) return d;
  std::fprintf(stderr, "RecordRig: no field %.*s\n", static_cast<int>(name.size()), name.data());
  std::abort();
}

std::vector<uint8_t> RecordRig::Blank() const {
  std::vector<uint8_t> record(record_size_, 0);
  for (const DSFLDDesc& d : fields_) record[static_cast<size_t>(d.iNullOffsInRec)] = 1;
  return record;
}

void RecordRig::Put(std::vector<uint8_t>& record, std::string_view name, const void* bytes, size_t size) const {
  const DSFLDDesc& d = field(name);
  uint8_t* slot = record.data() + d.iFldOffsInRec;
  // Clears the whole slot first, so that "Hi" stored over "Hello" leaves no "llo" behind.
  std::memset(slot, 0, static_cast<size_t>(d.iFldLen));
  std::memcpy(slot, bytes, std::min(size, static_cast<size_t>(d.iFldLen)));
  record[static_cast<size_t>(d.iNullOffsInRec)] = 0;
}

// Cuts by bytes to one less than the slot: a slot of 21 bytes keeps at most 20. The terminator is
// the zero Put leaves after the text.
void RecordRig::SetText(std::vector<uint8_t>& record, std::string_view name, std::string_view text) const {
  const DSFLDDesc& d = field(name);
  // Always leave the terminator.
  Put(record, name, text.data(), std::min(text.size(), static_cast<size_t>(d.iFldLen) - 1));
}

void RecordRig::SetWide(std::vector<uint8_t>& record, std::string_view name, std::u16string_view text) const {
  std::vector<uint8_t> value(2 + text.size() * 2);
  const auto bytes = static_cast<uint16_t>(text.size() * 2);
  std::memcpy(value.data(), &bytes, 2);
  if (!text.empty()) std::memcpy(value.data() + 2, text.data(), text.size() * 2);
  Put(record, name, value.data(), value.size());
}

// Touches the indicator alone and keeps the value bytes. Call it after Put or the Set helpers,
// which reset the indicator to 0.
void RecordRig::SetIndicator(std::vector<uint8_t>& record, std::string_view name, uint8_t indicator) const {
  record[static_cast<size_t>(field(name).iNullOffsInRec)] = indicator;
}

int32_t RecordRig::AddBlob(std::string bytes) {
  // Blobs are never removed, so size + 1 is always a new id: the first is 1, the second 2, and 0
  // is never given out.
  const auto id = static_cast<int32_t>(blobs_.blobs.size() + 1);
  blobs_.blobs[id] = std::move(bytes);
  return id;
}

const uint8_t* RecordRig::Blobs::BlobData(int32_t id, uint32_t* size) const {
  const auto it = blobs.find(id);
  // An empty blob and an unknown id give the same answer, null with size 0.
  if (it == blobs.end() || it->second.empty()) {
    *size = 0;
    return nullptr;
  }
  *size = static_cast<uint32_t>(it->second.size());
  // The pointer stays good when more blobs are added, since std::map does not move its entries.
  return reinterpret_cast<const uint8_t*>(it->second.data());
}

std::vector<uint8_t> NewGroup(const ExpressionContext& aggregate) {
  uint8_t description[kAggregateDescriptionSize];
  uint16_t size = 0;
  // Only the size is wanted; the description goes into a scratch buffer and is dropped.
  DescribeAggregate(aggregate, description, &size);
  return std::vector<uint8_t>(size, 0);
}

}  // namespace tabulon::engine::testing
