// DSEXTRACT: reading binary packets in place, every read bounds-checked
// (XML packets: packet_reader_xml.cpp).
#include "engine/packets/packet_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/objects/error_text.h"
#include "engine/packets/packet_array.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
DSEXTRACT::~DSEXTRACT() { ReleasePacket(); }

bool DSEXTRACT::Hold(SAFEARRAY* packet) {
  ReleasePacket();
  if (!IsValidPacketArray(packet)) return false;
  const uint32_t length = PacketArrayLength(packet);
  if (length == 0) return false;
  uint8_t* data = LockPacketArray(packet);
  if (data == nullptr) return false;
  array_ = packet;
  bytes_ = PacketBytes(data, length);
  return true;
}

void DSEXTRACT::ReleasePacket() {
  if (array_ != nullptr) UnlockPacketArray(array_);
  array_ = nullptr;
  bytes_ = PacketBytes();
}

void DSEXTRACT::ResetLevels() {
  levels_.clear();
  row_status_.reset();
  xml_.reset();
  xml_meta_ = XmlMetadata{};
  meta_pos_ = 0;
  xml_params_ = nullptr;
  xml_has_metadata_ = true;
  xml_rows_.clear();
  read_error_ = 0;
  current_ = 0;
  columns_read_ = 0;
  param_count_ = 0;
  next_param_ = 1;
  column_pending_ = false;
  metadata_done_ = false;
}

DSResult DSEXTRACT::OpenPacket(SAFEARRAY* packet) {
  ResetLevels();
  if (!Hold(packet)) return kNotApplicable;
  if (!header_.Load(bytes_.data(), bytes_.size())) return XmlOpenPacket();
  try {
    levels_.emplace_back();
  } catch (const std::bad_alloc&) {
    ReleasePacket();
    return kOutOfMemory;
  }
  levels_[0].expected_columns = header_.column_count;
  row_count_ = header_.row_count;
  row_counter_ = 1;
  pos_ = header_.header_size;
  // Before the first column nothing is pending; a level without columns
  // goes straight to its dataset parameters.
  column_pending_ = true;
  return kOk;
}

DSResult DSEXTRACT::OpenAtRows(SAFEARRAY* packet) {
  if (!Hold(packet)) return kInvalidParameter;
  PacketHeader header;
  if (!header.Load(bytes_.data(), bytes_.size())) return XmlOpenAtRows();
  if (xml_) {
    // Rows of a binary packet cannot be read with the tables of an XML one.
    ReleasePacket();
    return kNotApplicable;
  }
  header_ = header;
  read_error_ = 0;
  row_count_ = header.row_count;
  row_counter_ = 1;
  current_ = 0;
  for (PacketLevel& level : levels_) {
    level.value_index = 0;
    level.rows_to_come = 0;
  }
  if ((header.flags & kPacketRowOffsetValid) != 0) {
    pos_ = header.row_offset;
    if (row_count_ == 0) ReleasePacket();
  } else {
    pos_ = header.header_size;
  }
  return kOk;
}

DSResult DSEXTRACT::NextColumnDesc(PacketColumnDesc* column) {
  if (xml_) return XmlNextColumnDesc(column);
  if (metadata_done_ || array_ == nullptr || (header_.flags & kPacketHasMetadata) == 0) return kAtEnd;
  if (column == nullptr) return kInvalidParameter;
  PacketLevel& level = levels_[current_];
  if (level.columns_given >= level.expected_columns) return kAtEnd;
  if (column_pending_ && next_param_ <= param_count_) return kNotApplicable;

  uint8_t name_length = 0;
  if (!bytes_.U8(pos_, &name_length)) return kPacketMismatch;
  if (name_length == 0) return kFieldNameNull;
  const size_t name_pos = pos_ + 1;
  uint32_t type_word = 0;
  uint16_t attributes = 0;
  uint16_t params = 0;
  const size_t after_name = name_pos + name_length;
  if (!bytes_.U32(after_name, &type_word) || !bytes_.U16(after_name + 4, &attributes) ||
      !bytes_.U16(after_name + 6, &params))
    return kPacketMismatch;
  PacketColumnDesc desc{};
  std::memcpy(desc.szName, bytes_.data() + name_pos, std::min<size_t>(name_length, sizeof desc.szName - 1));
  desc.iType = type_word;
  desc.iAttr = attributes;
  if (const uint32_t rc = AddColumn(LevelColumn{desc, {}, {}}, params); rc != kOk) return rc;
  pos_ = after_name + 8;
  *column = desc;
  return kOk;
}

uint32_t DSEXTRACT::AddColumn(LevelColumn column, uint32_t param_count) {
  const uint32_t type_word = column.desc.iType;
  const bool nested = TypeClassOf(type_word) == kClassNestedDataset;
  const uint32_t children = TypeWidth(type_word);
  {
    PacketLevel& level = levels_[current_];
    if (nested) {
      if (levels_.size() >= kMaxPacketLevels) return kNotApplicable;
      // The child columns are part of this level's announced count.
      if (children > level.expected_columns - level.columns_given - 1) return kPacketMismatch;
    }
    try {
      level.columns.push_back(std::move(column));
      if (nested) levels_.emplace_back();
    } catch (const std::bad_alloc&) {
      return kOutOfMemory;
    }
  }
  PacketLevel& this_level = levels_[current_];
  ++this_level.columns_given;
  ++columns_read_;
  param_count_ = param_count;
  next_param_ = 1;
  column_pending_ = true;
  if (nested) {
    PacketLevel& child = levels_.back();
    child.expected_columns = children;
    child.parent = static_cast<int32_t>(current_);
    child.position_in_parent = this_level.columns_given;
    this_level.expected_columns -= children;
    current_ = levels_.size() - 1;
  }
  return kOk;
}

uint32_t DSEXTRACT::BeginDatasetParams() {
  if (xml_) return XmlBeginDatasetParams();
  PacketLevel& level = levels_[current_];
  if (level.columns_given < level.expected_columns) return kAtEnd;
  uint16_t count = 0;
  if (!bytes_.U16(pos_, &count)) return kPacketMismatch;
  pos_ += 2;
  param_count_ = count;
  next_param_ = 1;
  column_pending_ = false;
  level.dataset_params = count;
  return kAtEnd;
}

uint32_t DSEXTRACT::LocateParam(ParamAt* param) const {
  if (!bytes_.U8(pos_, &param->name_length)) return kPacketMismatch;
  param->name_pos = pos_ + 1;
  const size_t type_pos = param->name_pos + param->name_length;
  if (!bytes_.U32(type_pos, &param->type_word)) return kPacketMismatch;
  std::unique_ptr<FLDConv> converter;
  if (const uint32_t rc = MakePacketConverter(param->type_word, nullptr, &converter); rc != kOk) return rc;
  if (const uint32_t rc = converter->Measure(bytes_, type_pos + 4, &param->value); rc != kOk) return rc;
  param->end = type_pos + 4 + param->value.consumed;
  return kOk;
}

DSResult DSEXTRACT::NextParam(char* name, uint32_t* type_word, uint32_t* length, void* value) {
  if (xml_) return XmlNextParam(name, type_word, length, value);
  if (metadata_done_ || array_ == nullptr || levels_.empty()) return kAtEnd;
  if (next_param_ > param_count_) return AfterLastParam();
  ParamAt param;
  if (const uint32_t rc = LocateParam(&param); rc != kOk) return rc;
  if (length != nullptr && param.value.length >= 0 && *length < static_cast<uint32_t>(param.value.length)) {
    *length = static_cast<uint32_t>(param.value.length);
    return kInvalidParameter;
  }
  if (name != nullptr) {
    std::memcpy(name, bytes_.data() + param.name_pos, param.name_length);
    name[param.name_length] = '\0';
  }
  if (type_word != nullptr) *type_word = param.type_word;
  if (value != nullptr) CopyPacketValue(bytes_, param.value, value);
  if (length != nullptr) *length = static_cast<uint32_t>(param.value.length);
  if (name != nullptr && value != nullptr) {
    pos_ = param.end;
    ++next_param_;
  }
  return kOk;
}

uint32_t DSEXTRACT::AfterLastParam() {
  if (column_pending_) return BeginDatasetParams();
  PacketLevel& level = levels_[current_];
  if (level.columns_given < level.expected_columns) return kAtEnd;
  if (current_ != 0) {
    current_ = static_cast<size_t>(level.parent);
    return BeginDatasetParams();
  }
  if (xml_) return XmlMetadataDone();
  metadata_done_ = true;
  const uint32_t rc = BuildFieldTables(levels_, nullptr);
  if (row_count_ == 0) ReleasePacket();
  return rc == kOk ? static_cast<uint32_t>(kAtEnd) : rc;
}

DSResult DSEXTRACT::PeekParamSize(uint32_t* length) {
  if (length == nullptr) return kInvalidParameter;
  if (xml_) return XmlPeekParamSize(length);
  if (metadata_done_ || array_ == nullptr || next_param_ > param_count_) return kAtEnd;
  ParamAt param;
  if (const uint32_t rc = LocateParam(&param); rc != kOk) return rc;
  *length = static_cast<uint32_t>(param.value.length);
  return kOk;
}

uint32_t DSEXTRACT::FailRows(uint32_t rc) {
  read_error_ = rc;
  ReleasePacket();
  return rc;
}

DSResult DSEXTRACT::PeekValueSize(uint32_t* length) {
  if (length == nullptr) return kInvalidParameter;
  if (!metadata_done_) return kNotApplicable;
  if (array_ == nullptr) return read_error_ != kOk ? read_error_ : static_cast<uint32_t>(kAtEnd);
  if (xml_) {
    const uint32_t rc = XmlPeekValueSize(length);
    return rc == kPacketMismatch ? FailRows(rc) : rc;
  }
  const PacketLevel& level = levels_[current_];
  if (level.value_index == 0) {
    *length = 1;
    return kOk;
  }
  const FlatField& field = level.fields[level.value_index - 1];
  const uint8_t status = bytes_.data()[level.row_status_pos + field.status_offset];
  if ((status & (field.blank_mask | field.unchanged_mask)) != 0) {
    *length = 0;
    return kOk;
  }
  PacketValue measured;
  if (const uint32_t rc = MeasureField(field, &measured); rc != kOk) return FailRows(rc);
  *length = static_cast<uint32_t>(measured.length);
  return kOk;
}

DSResult DSEXTRACT::NextValue(uint32_t* length, void* value, uint32_t* kind) {
  if (!metadata_done_) return kNotApplicable;
  // A packet found corrupt was let go.
  if (array_ == nullptr) return read_error_ != kOk ? read_error_ : static_cast<uint32_t>(kAtEnd);
  if (xml_) [[unlikely]] {
    const uint32_t rc = XmlNextValue(length, value, kind);
    return rc == kPacketMismatch ? FailRows(rc) : rc;
  }
  if (value != nullptr && (length == nullptr || *length == 0)) return kInvalidParameter;
  const bool advance = value != nullptr || kind != nullptr;
  PacketLevel& level = levels_[current_];

  if (level.value_index == 0) {
    if (!bytes_.Has(pos_, 1 + static_cast<size_t>(level.status_bytes))) return FailRows(kPacketMismatch);
    if (value != nullptr) *static_cast<uint8_t*>(value) = bytes_.data()[pos_];
    if (kind != nullptr) *kind = kValuePresent;
    if (length != nullptr) *length = 1;
    if (!advance) return kOk;
    level.row_status_pos = pos_;
    pos_ += 1 + level.status_bytes;
    level.value_index = 1;
    if (level.fields.empty()) CompleteRows();
    return kOk;
  }

  const FlatField& field = level.fields[level.value_index - 1];
  const uint8_t status = bytes_.data()[level.row_status_pos + field.status_offset];
  DSResult result = kOk;
  int32_t nested_rows = 0;
  if ((status & field.blank_mask) != 0) {
    if (kind != nullptr) *kind = kValueBlank;
    if (length != nullptr) *length = 0;
    result = kFieldBlank;
  } else if ((status & field.unchanged_mask) != 0) {
    if (kind != nullptr) *kind = kValueUnchanged;
    if (length != nullptr) *length = 0;
  } else {
    PacketValue measured;
    if (const uint32_t rc = MeasureField(field, &measured); rc != kOk) return FailRows(rc);
    if (length != nullptr && measured.length >= 0 && *length < static_cast<uint32_t>(measured.length)) {
      *length = static_cast<uint32_t>(measured.length);
      return kInvalidParameter;
    }
    if (field.is_nested) {
      std::memcpy(&nested_rows, bytes_.data() + measured.data_offset, 4);
      if (nested_rows > 0 && field.nested_level < 0) return FailRows(kPacketMismatch);
    }
    if (value != nullptr) CopyPacketValue(bytes_, measured, value);
    if (kind != nullptr) *kind = kValuePresent;
    if (length != nullptr) *length = static_cast<uint32_t>(measured.length);
    if (!advance) return kOk;
    pos_ += measured.consumed;
  }
  if (!advance) return result;
  ++level.value_index;
  if (nested_rows > 0) {
    PacketLevel& child = levels_[static_cast<size_t>(field.nested_level)];
    child.rows_to_come = nested_rows;
    child.value_index = 0;
    current_ = static_cast<size_t>(field.nested_level);
    return result;
  }
  if (level.value_index > level.fields.size()) CompleteRows();
  return result;
}

uint32_t DSEXTRACT::MeasureField(const FlatField& field, PacketValue* value) const {
  switch (field.layout) {
    case FLDConv::Layout::kPlain: return MeasurePlainValue(bytes_, pos_, field.width, value);
    case FLDConv::Layout::kVarying: return MeasureVaryingValue(bytes_, pos_, field.width, value);
    case FLDConv::Layout::kCustom: break;
  }
  return field.converter->Measure(bytes_, pos_, value);
}

void DSEXTRACT::CompleteRows() {
  while (true) {
    PacketLevel& level = levels_[current_];
    if (level.value_index <= level.fields.size()) return;
    level.value_index = 0;
    if (current_ == 0) {
      ++row_counter_;
      if (row_counter_ > row_count_) ReleasePacket();
      return;
    }
    if (--level.rows_to_come > 0) return;
    current_ = static_cast<size_t>(level.parent);
  }
}

DSResult DSEXTRACT::LookupErrorText(uint32_t code, char* text) { return LookupErrorTextAnsi(code, text); }

uint32_t DSEXTRACT::ReadPacketFormat() { return xml_ ? xml_->flags() : 0; }

bool DSEXTRACT::has_metadata() const {
  return xml_ ? xml_has_metadata_ : (header_.flags & kPacketHasMetadata) != 0;
}

const FlatField* DSEXTRACT::next_field() const {
  if (!metadata_done_ || array_ == nullptr || current_ >= levels_.size()) return nullptr;
  const PacketLevel& level = levels_[current_];
  if (level.value_index == 0 || level.value_index > level.fields.size()) return nullptr;
  return &level.fields[level.value_index - 1];
}

}  // namespace tabulon::engine
