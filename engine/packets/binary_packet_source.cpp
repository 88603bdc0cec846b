// BinaryPacketSource: binary packets read in place, every read
// bounds-checked against the reader's held bytes.
#include "engine/packets/binary_packet_source.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/packets/packet_reader.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
namespace {

// The length and place of a field value at `pos`; plain and varying values
// are measured inline.
[[nodiscard]] inline uint32_t MeasureField(const PacketBytes& bytes, size_t pos, const FlatField& field,
                                           PacketValue* value) {
  switch (field.layout) {
    case FLDConv::Layout::kPlain: return MeasurePlainValue(bytes, pos, field.width, value);
    case FLDConv::Layout::kVarying: return MeasureVaryingValue(bytes, pos, field.width, value);
    case FLDConv::Layout::kCustom: break;
  }
  // Only the custom layout gets here; the other two return above without a virtual-style call
  // through the field's converter.
  return field.converter->Measure(bytes, pos, value);
}

}  // namespace

bool BinaryPacketSource::LoadHeader() { return header_.Load(reader_.bytes_.data(), reader_.bytes_.size()); }

void BinaryPacketSource::OpenPacket() {
  reader_.StartLevels(header_.column_count, header_.row_count);
  // Column descriptors are read from the first byte after the header.
  pos_ = header_.header_size;
}

void BinaryPacketSource::OpenAtRows(const PacketHeader& header) {
  header_ = header;
  reader_.RewindRows(header.row_count);
  if ((header.flags & kPacketRowOffsetValid) != 0) {
    pos_ = header.row_offset;
    // With no rows to come, the caller's array is let go at once instead of waiting for a last row
    // that will never be read.
    if (header.row_count == 0) reader_.ReleasePacket();
  } else {
    pos_ = header.header_size;
  }
}

DSResult BinaryPacketSource::NextColumnDesc(PacketColumnDesc* column) {
  const PacketBytes& bytes = reader_.bytes_;
  uint8_t name_length = 0;
  if (!bytes.U8(pos_, &name_length)) return kPacketMismatch;
  if (name_length == 0) return kFieldNameNull;
  const size_t name_pos = pos_ + 1;
  uint32_t type_word = 0;
  uint16_t attributes = 0;
  uint16_t params = 0;
  const size_t after_name = name_pos + name_length;
  // Fixed parts follow the name: four bytes of type, two of attributes, two of parameter count.
  // For "ID" at position 40 the name starts at 41, the type at 43, the attributes at 47 and the
  // count at 49, and the next item begins at 51. These checked reads lie beyond the name, so their
  // success also shows that the name is inside the packet.
  if (!bytes.U32(after_name, &type_word) || !bytes.U16(after_name + 4, &attributes) ||
      !bytes.U16(after_name + 6, &params))
    return kPacketMismatch;
  PacketColumnDesc desc{};
  // A longer name is cut to fit; the zeroed descriptor supplies the closing NUL.
  std::memcpy(desc.szName, bytes.data() + name_pos, std::min<size_t>(name_length, sizeof desc.szName - 1));
  desc.iType = type_word;
  desc.iAttr = attributes;
  // The position moves only after the column is accepted, so a refused column leaves it unchanged.
  if (const uint32_t rc = reader_.AddColumn(LevelColumn{desc, {}, {}}, params); rc != kOk) return rc;
  pos_ = after_name + 8;
  *column = desc;
  return kOk;
}

uint32_t BinaryPacketSource::DatasetParamCount(uint32_t* count) {
  uint16_t stored = 0;
  if (!reader_.bytes_.U16(pos_, &stored)) return kPacketMismatch;
  pos_ += 2;
  *count = stored;
  return kOk;
}

// Measures the parameter at the current position without moving it, which lets PeekParamSize and
// NextParam both start from the same place.
uint32_t BinaryPacketSource::LocateParam(ParamAt* param) {
  const PacketBytes& bytes = reader_.bytes_;
  if (!bytes.U8(pos_, &param->name_length)) return kPacketMismatch;
  param->name_pos = pos_ + 1;
  const size_t type_pos = param->name_pos + param->name_length;
  if (!bytes.U32(type_pos, &param->type_word)) return kPacketMismatch;
  // The converter is kept between calls, so a peek followed by a read, or a run of parameters of
  // one type, builds it once.
  if (!param_converter_ || param_converter_type_ != param->type_word) {
    param_converter_.reset();
    if (const uint32_t rc = MakePacketConverter(param->type_word, nullptr, &param_converter_); rc != kOk) return rc;
    param_converter_type_ = param->type_word;
  }
  if (const uint32_t rc = param_converter_->Measure(bytes, type_pos + 4, &param->value); rc != kOk) return rc;
  // With a three-byte name at position 100, the type is at 104 and the value at 108; a value that
  // consumes 4 bytes ends at 112.
  param->end = type_pos + 4 + param->value.consumed;
  return kOk;
}

DSResult BinaryPacketSource::PeekParamSize(uint32_t* length) {
  ParamAt param;
  if (const uint32_t rc = LocateParam(&param); rc != kOk) return rc;
  *length = static_cast<uint32_t>(param.value.length);
  return kOk;
}

DSResult BinaryPacketSource::NextParam(char* name, uint32_t* type_word, uint32_t* length, void* value) {
  const PacketBytes& bytes = reader_.bytes_;
  ParamAt param;
  if (const uint32_t rc = LocateParam(&param); rc != kOk) return rc;
  // On input *length is the caller's capacity. If it is too small, it receives the needed size and
  // nothing else is written or advanced, so the call can be repeated with a larger buffer.
  if (length != nullptr && param.value.length >= 0 && *length < static_cast<uint32_t>(param.value.length)) {
    *length = static_cast<uint32_t>(param.value.length);
    return kInvalidParameter;
  }
  if (name != nullptr) {
    std::memcpy(name, bytes.data() + param.name_pos, param.name_length);
    name[param.name_length] = '\0';
  }
  if (type_word != nullptr) *type_word = param.type_word;
  if (value != nullptr) CopyPacketValue(bytes, param.value, value);
  if (length != nullptr) *length = static_cast<uint32_t>(param.value.length);
  // Moves on only when both name and value were taken; any other combination acts as a query and
  // leaves the same parameter next.
  if (name != nullptr && value != nullptr) pos_ = param.end;
  return kOk;
}

uint32_t BinaryPacketSource::BeginRows() {
  const uint32_t rc = BuildFieldTables(reader_.levels_, nullptr);
  if (reader_.row_count_ == 0) reader_.ReleasePacket();
  return rc;
}

DSResult BinaryPacketSource::PeekValueSize(uint32_t* length) {
  const PacketBytes& bytes = reader_.bytes_;
  const PacketLevel& level = reader_.levels_[reader_.current_];
  // Index 0 stands for the row's own status byte, so field n of the row is fields[n - 1].
  if (level.value_index == 0) {
    *length = 1;
    return kOk;
  }
  const FlatField& field = level.fields[level.value_index - 1];
  const uint8_t status = bytes.data()[level.row_status_pos + field.status_offset];
  // Blank and unchanged fields store no value bytes, so there is nothing to measure.
  if ((status & (field.blank_mask | field.unchanged_mask)) != 0) {
    *length = 0;
    return kOk;
  }
  PacketValue measured;
  if (const uint32_t rc = MeasureField(bytes, pos_, field, &measured); rc != kOk) return reader_.FailRows(rc);
  *length = static_cast<uint32_t>(measured.length);
  return kOk;
}

DSResult BinaryPacketSource::NextValue(uint32_t* length, void* value, uint32_t* kind) {
  if (value != nullptr && (length == nullptr || *length == 0)) return kInvalidParameter;
  // Asking for the value or its kind consumes the item; a call that passes only length is a query
  // and can be repeated.
  const bool advance = value != nullptr || kind != nullptr;
  const PacketBytes& bytes = reader_.bytes_;
  PacketLevel& level = reader_.levels_[reader_.current_];

  if (level.value_index == 0) {
    // Checks the row status byte and all field status bytes together, before later calls index
    // into them.
    if (!bytes.Has(pos_, 1 + static_cast<size_t>(level.status_bytes))) return reader_.FailRows(kPacketMismatch);
    if (value != nullptr) *static_cast<uint8_t*>(value) = bytes.data()[pos_];
    if (kind != nullptr) *kind = kValuePresent;
    if (length != nullptr) *length = 1;
    if (!advance) return kOk;
    // The row start is remembered because pos_ moves past the values while each field still looks
    // up its status bits from here. With 3 status bytes and a row at 200, the first value is at
    // 204.
    level.row_status_pos = pos_;
    pos_ += 1 + level.status_bytes;
    level.value_index = 1;
    // A level without fields has no later value to end its row, so the row is completed here.
    if (level.fields.empty()) reader_.CompleteRows(*this);
    return kOk;
  }

  const FlatField& field = level.fields[level.value_index - 1];
  const uint8_t status = bytes.data()[level.row_status_pos + field.status_offset];
  DSResult result = kOk;
  int32_t nested_rows = 0;
  // Blank is tested before unchanged and wins if both bits are set. It returns kFieldBlank, yet
  // the field is still consumed when the call advances.
  if ((status & field.blank_mask) != 0) {
    if (kind != nullptr) *kind = kValueBlank;
    if (length != nullptr) *length = 0;
    result = kFieldBlank;
  } else if ((status & field.unchanged_mask) != 0) {
    if (kind != nullptr) *kind = kValueUnchanged;
    if (length != nullptr) *length = 0;
  } else {
    PacketValue measured;
    if (const uint32_t rc = MeasureField(bytes, pos_, field, &measured); rc != kOk) return reader_.FailRows(rc);
    if (length != nullptr && measured.length >= 0 && *length < static_cast<uint32_t>(measured.length)) {
      *length = static_cast<uint32_t>(measured.length);
      return kInvalidParameter;
    }
    if (field.is_nested) {
      // A nested field's data begins with a four-byte row count; memcpy reads it at any alignment.
      std::memcpy(&nested_rows, bytes.data() + measured.data_offset, 4);
      if (nested_rows > 0 && field.nested_level < 0) return reader_.FailRows(kPacketMismatch);
    }
    if (value != nullptr) CopyPacketValue(bytes, measured, value);
    if (kind != nullptr) *kind = kValuePresent;
    if (length != nullptr) *length = static_cast<uint32_t>(measured.length);
    if (!advance) return kOk;
    pos_ += measured.consumed;
  }
  if (!advance) return result;
  // The parent's index moves before nested rows are entered, so that reading resumes at the field
  // after the nested one.
  ++level.value_index;
  if (nested_rows > 0) {
    reader_.EnterNestedRows(static_cast<size_t>(field.nested_level), nested_rows);
    return result;
  }
  // With 4 fields the index runs from 0 to 4, and reaching 5 means that the last field has been
  // consumed.
  if (level.value_index > level.fields.size()) reader_.CompleteRows(*this);
  return result;
}

}  // namespace tabulon::engine
