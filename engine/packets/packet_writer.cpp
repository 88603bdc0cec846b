// DSDATAPACKET: packets written straight into the final byte array (the
// XML form's own steps are in packet_writer_xml.cpp). Positions are
// offsets into the array, so growing it moves nothing.
#include "engine/packets/packet_writer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/objects/error_text.h"
#include "engine/packets/packet_array.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
namespace {

// Builds one data packet at a time: a header, then the column descriptions with their parameters,
// then the rows, nested rowsets included. BeginPacket or BeginRowsOnly allocates the array and the
// top level, PutColumnDesc and PutOptParam add metadata, PutValue takes row values one by one, and
// FinishPacket trims the array and hands it over. The calls share levels_, where current_ names
// the level being filled, and a set of write positions that each step moves on. Once the first row
// value is in, metadata is refused. RestartRows then allows another array of rows for the same
// columns. Where the XML form is on, most steps branch to their Xml counterparts.
constexpr size_t kInitialCapacity = 32768;
constexpr size_t kSmallGrowth = 32768;
constexpr size_t kLargeGrowthCap = 1024000;
// From this size on the array grows by half its size, so a packet of S
// bytes is copied O(S) times in all.
constexpr size_t kGeometricFrom = 1u << 20;
// The least room asked for before a column is written; a longer name raises the request in
// PutColumnDesc.
constexpr size_t kColumnReserve = 141;
constexpr uint32_t kMaxClass = 36;
// PutColumnDesc refuses a column with this exact name.
constexpr char kRowStateName[] = "RowState";

}  // namespace

// Destroys an array that was begun but not handed out. After FinishPacket array_ is null, so the
// caller's packet is not touched.
DSDATAPACKET::~DSDATAPACKET() {
  FreeArray();
  levels_.clear();  // converters before the XML context they point to
}

void DSDATAPACKET::FreeArray() {
  if (array_ != nullptr) {
    // The lock has to go first, because SafeArrayDestroy refuses an array that is still locked.
    UnlockPacketArray(array_);
    SafeArrayDestroy(array_);
  }
  array_ = nullptr;
  data_ = nullptr;
  capacity_ = 0;
}

// Drops the packet in progress with all its columns and levels. The format settings (xml_, the
// code page, the name encoding) and the growth phase in grow_by_size_ are left as they are.
void DSDATAPACKET::ResetState() {
  FreeArray();
  header_ = PacketHeader{};
  columns_given_ = 0;
  top_params_ = 0;
  top_rows_ = 0;
  all_columns_.clear();
  rows_only_ = false;
  rows_started_ = false;
  levels_.clear();
  current_ = 0;
  column_pos_ = column_param_count_pos_ = ds_param_count_pos_ = ds_param_pos_ = row_pos_ = 0;
  xml_levels_.clear();
  xml_started_ = false;
  last_column_level_ = 0;
}

// Replaces any array still held with a fresh one and puts every write position right after the
// header, or at text_start_ for XML. The callers have already limited column_count to 0xFFFF, so
// the cast to 16 bits loses nothing.
uint32_t DSDATAPACKET::StartArray(uint32_t column_count, uint32_t header_flags) {
  FreeArray();
  uint8_t* data = nullptr;
  SAFEARRAY* array = MakePacketArray(kInitialCapacity, &data);
  if (array == nullptr) return kOutOfMemory;
  array_ = array;
  data_ = data;
  capacity_ = kInitialCapacity;
  header_ = PacketHeader{};
  header_.column_count = static_cast<uint16_t>(column_count);
  header_.flags = header_flags;
  // This first copy of the header holds the count and flags as known now. FinishPacket stores a
  // binary packet's header again, since the row count, row offset and major change in header_
  // alone.
  header_.Store(data_);
  const size_t start = xml_on_ ? text_start_ : kPacketHeaderSize;
  column_pos_ = column_param_count_pos_ = ds_param_count_pos_ = ds_param_pos_ = row_pos_ = start;
  return kOk;
}

// Enlarges the array by at least `deficit` bytes. Below kGeometricFrom, steps of a fixed size and
// steps by the current size take turns: starting with grow_by_size_ true, 32768 becomes 65536,
// then 98304, then 196608. On failure data_ and capacity_ keep their old values.
uint32_t DSDATAPACKET::Grow(size_t deficit) {
  size_t growth;
  if (capacity_ >= kGeometricFrom) {
    growth = capacity_ / 2;
  } else if (grow_by_size_) {
    growth = std::min(capacity_, kLargeGrowthCap);
  } else {
    growth = kSmallGrowth;
  }
  // A single large value can need more than the usual step.
  growth = std::max(growth, deficit);
  const size_t new_capacity = capacity_ + growth;
  // Keeps the size within a positive signed 32-bit number.
  if (new_capacity > 0x7FFFFFFFu) return kOutOfMemory;
  uint8_t* data = ResizePacketArray(array_, static_cast<uint32_t>(new_capacity));
  if (data == nullptr) return kOutOfMemory;
  // The bytes may have moved, so a pointer taken from data_ before this call must not be used
  // after it. That is why the writing methods compute their pointers after Reserve.
  data_ = data;
  capacity_ = new_capacity;
  if (capacity_ < kGeometricFrom) grow_by_size_ = !grow_by_size_;
  return kOk;
}

// Starts a packet with metadata. The reset comes before the checks, so even a refused version or
// count discards the previous packet. column_count is the total over all levels, nested columns
// included.
DSResult DSDATAPACKET::BeginPacket(uint32_t version, uint32_t column_count) {
  try {
    ResetState();
    if (version > kPacketMaxVersion) return kPacketMismatch;
    // The header holds the column count in 16 bits.
    if (column_count > 0xFFFF) return kNotApplicable;
    XmlBegin();
    if (const uint32_t rc = StartArray(column_count, kPacketHasMetadata); rc != kOk) return rc;
    levels_.emplace_back();
    // The top level first expects every column; PutColumnDesc takes the children of each nested
    // column off again.
    levels_[0].expected_columns = column_count;
    levels_[0].xml_row_name = "ROW";
    if (xml_on_) {
      xml_levels_.emplace_back();
      return kOk;
    }
    // The level's dataset-parameter count stands where the next column
    // would; the first column overwrites it.
    WritePlaceholderAfterColumn(kPacketHeaderSize);
    return kOk;
  } catch (const std::bad_alloc&) {
    ResetState();
    return kOutOfMemory;
  }
}

// Starts a packet that holds rows without metadata. With `columns` the layout is learned from them
// through PutColumnDesc, which writes no binary description in this mode. With null the layout of
// the previous packet is reused and `version` is not looked at.
DSResult DSDATAPACKET::BeginRowsOnly(uint32_t version, uint32_t column_count, const PacketColumnDesc* columns) {
  grow_by_size_ = true;
  if (columns == nullptr) {
    // A new array for more rows with the columns and tables already known.
    if (column_count > 0xFFFF) return kNotApplicable;
    if (const uint32_t rc = StartArray(column_count, 0); rc != kOk) return rc;
    rows_only_ = true;
    rows_started_ = false;
    xml_started_ = false;
    top_params_ = 0;
    top_rows_ = 0;
    current_ = 0;
    // Only the row cursors are cleared. Columns and field tables stay, which is what lets PutValue
    // go on without new descriptions.
    for (PacketLevel& level : levels_) {
      level.value_index = 0;
      level.rows_to_come = 0;
      level.has_count_pos = false;
      level.xml_row_content = false;
    }
    return kOk;
  }
  ResetState();
  if (version > kPacketMaxVersion) return kPacketMismatch;
  if (column_count > 0xFFFF) return kNotApplicable;
  XmlBegin();
  if (const uint32_t rc = StartArray(column_count, 0); rc != kOk) return rc;
  try {
    levels_.emplace_back();
    if (xml_on_) xml_levels_.emplace_back();
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  levels_[0].expected_columns = column_count;
  levels_[0].xml_row_name = "ROW";
  rows_only_ = true;
  for (uint32_t i = 0; i < column_count; ++i)
    if (const DSResult rc = PutColumnDesc(&columns[i]); rc != kOk) return rc;
  // No closing call can follow (parameters are refused here): the rows
  // start at the top level, as after RestartRows.
  current_ = 0;
  return kOk;
}

// Writes a zero count at `pos` and lets it serve two purposes: it is the current level's
// dataset-parameter count if no column follows, and the place of the next column if one does. So
// column_pos_ stays on the count, while parameters and rows start two bytes later.
void DSDATAPACKET::WritePlaceholderAfterColumn(size_t pos) {
  StoreU16(data_ + pos, 0);
  column_pos_ = pos;
  ds_param_count_pos_ = pos;
  ds_param_pos_ = pos + 2;
  row_pos_ = pos + 2;
}

// Adds a column to the current level. In a binary packet with metadata it writes the name length,
// name, type, attributes and a zero parameter count, then a new placeholder. A nested column also
// opens a child level, which takes the columns that follow until it is full or closed.
DSResult DSDATAPACKET::PutColumnDesc(const PacketColumnDesc* column) {
  if (column == nullptr) return kInvalidParameter;
  if (levels_.empty() || rows_started_) return kNotApplicable;
  if (columns_given_ > header_.column_count) return kNotApplicable;
  if (std::strncmp(column->szName, kRowStateName, sizeof column->szName) == 0) return kNotApplicable;
  const uint32_t cls = TypeClassOf(column->iType);
  if (cls > kMaxClass) return kNotApplicable;
  // Climbs to the nearest level that still expects a column, passing several full levels if need
  // be. A full top level means there are too many columns.
  while (levels_[current_].columns_given >= levels_[current_].expected_columns) {
    if (current_ == 0) return kNotApplicable;
    // A complete level the caller did not close.
    if (xml_metadata())
      if (const uint32_t rc = XmlFinishLevel(current_); rc != kOk) return rc;
    current_ = static_cast<size_t>(levels_[current_].parent);
  }
  if (cls == kClassNestedDataset && levels_.size() >= kMaxPacketLevels) return kNotApplicable;
  // The children must fit in what the level still expects after the nested column itself. With 5
  // expected and 1 given, 5 - 1 - 1 = 3 children are accepted and 4 are refused.
  if (cls == kClassNestedDataset &&
      TypeWidth(column->iType) > levels_[current_].expected_columns - levels_[current_].columns_given - 1)
    return kNotApplicable;
  std::string xml_name;
  bool xml_name_changed = false;
  try {
    // Done before the column is recorded, so a refused name leaves the level as it was.
    if (xml_on_)
      if (const uint32_t rc = XmlColumnName(*column, &xml_name, &xml_name_changed); rc != kOk) return rc;
    PacketLevel& level = levels_[current_];
    LevelColumn entry;
    entry.desc = *column;
    // The caller's name may fill the whole field without a terminator.
    entry.desc.szName[sizeof entry.desc.szName - 1] = '\0';
    entry.xml_name = xml_name;
    level.columns.push_back(entry);
    ++level.columns_given;
    all_columns_.push_back(entry.desc);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  // Remembered because a nested column moves current_ to its child, while the column itself, and a
  // SUBTYPE given for it, stay in this level.
  last_column_level_ = current_;
  if (xml_on_) {
    if (xml_metadata())
      if (const uint32_t rc = XmlPutColumn(*column, xml_name, xml_name_changed); rc != kOk) return rc;
  } else if (!rows_only_) {
    const size_t name_length = strnlen(column->szName, sizeof column->szName - 1);
    if (const uint32_t rc = Reserve(column_pos_, std::max(kColumnReserve, name_length + 14)); rc != kOk) return rc;
    uint8_t* p = data_ + column_pos_;
    *p++ = static_cast<uint8_t>(name_length);
    std::memcpy(p, column->szName, name_length);
    p += name_length;
    StoreU32(p, column->iType);
    StoreU16(p + 4, column->iAttr);
    StoreU16(p + 6, 0);
    // PutOptParam raises this count for each parameter of the column. For a 5-character name it
    // stands 12 bytes after the column's start, and the placeholder 14 bytes after it.
    column_param_count_pos_ = static_cast<size_t>(p + 6 - data_);
    WritePlaceholderAfterColumn(column_param_count_pos_ + 2);
  }
  if (cls > 11) header_.major = 2;
  if (cls == kClassNestedDataset) {
    const uint32_t children = TypeWidth(column->iType);
    PacketLevel child;
    child.expected_columns = children;
    child.parent = static_cast<int32_t>(current_);
    // Counts from 1, as columns_given already includes the nested column.
    child.position_in_parent = levels_[current_].columns_given;
    // The children were part of this level's expectation. A level expecting 5 with a nested column
    // of 2 children now expects 3, the nested column being one of them.
    levels_[current_].expected_columns -= children;
    try {
      child.xml_row_name = "ROW" + xml_name;
      levels_.push_back(std::move(child));
      if (xml_on_) xml_levels_.emplace_back();
    } catch (const std::bad_alloc&) {
      return kOutOfMemory;
    }
    current_ = levels_.size() - 1;
  }
  ++columns_given_;
  return kOk;
}

// Adds a parameter to the current level (dataset_flag not 0) or to a column, or, with a null
// value, ends the current level and returns to its parent. Not available for rows-only packets or
// after the first row value.
DSResult DSDATAPACKET::PutOptParam(uint32_t dataset_flag, const char* name, uint32_t type_word, uint32_t length,
                                   const void* value) {
  if (levels_.empty() || rows_started_ || rows_only_) return kNotApplicable;
  PacketLevel& level = levels_[current_];
  if (value == nullptr && xml_on_) {
    if (xml_metadata())
      if (const uint32_t rc = XmlFinishLevel(current_); rc != kOk) return rc;
    if (current_ != 0) current_ = static_cast<size_t>(level.parent);
    return kOk;
  }
  if (value == nullptr) {
    // Closes the current level's parameter list.
    if (const uint32_t rc = Reserve(ds_param_pos_, 2); rc != kOk) return rc;
    StoreU16(data_ + ds_param_pos_, 0);
    // The zero just written takes the placeholder's role for the parent: its next column
    // overwrites it, or it stays as the parent's parameter count. At the top level no parent
    // follows, so the position is not moved past it and the rows start over it.
    ds_param_count_pos_ = column_pos_ = ds_param_pos_;
    if (current_ != 0) {
      ds_param_pos_ += 2;
      row_pos_ = ds_param_pos_;
      current_ = static_cast<size_t>(level.parent);
    }
    return kOk;
  }
  // A column parameter belongs to the last column given.
  if (dataset_flag == 0 && columns_given_ == 0) return kNotApplicable;
  std::unique_ptr<FLDConv> converter;
  XmlContext* xml = xml_on_ ? xml_.get() : nullptr;
  if (const uint32_t rc = MakePacketConverter(type_word, xml, &converter); rc != kOk) return rc;
  const auto* bytes = static_cast<const uint8_t*>(value);
  auto value_length = static_cast<int32_t>(length);
  if (IsVarying(type_word)) {
    // The value carries its own length prefix, which the converter writes.
    const uint32_t prefix = TypeWidth(type_word);
    if (length < prefix) return kInvalidParameter;
    // With a prefix width of 2 and a length of 7, the value is the 5 bytes after the prefix. The
    // length comes from the argument, not from the prefix bytes.
    bytes += prefix;
    value_length = static_cast<int32_t>(length - prefix);
  }
  if (dataset_flag == 0 && name != nullptr && std::strcmp(name, "SUBTYPE") == 0 && value_length > 0) {
    // Kept with the column for the XML text rule of bytes.
    std::string& subtype = levels_[last_column_level_].columns.back().subtype;
    subtype.assign(reinterpret_cast<const char*>(bytes), std::min<size_t>(static_cast<size_t>(value_length), 21));
    // Cuts the text at the first zero byte, since the value may include its terminator.
    subtype.resize(strnlen(subtype.c_str(), subtype.size()));
  }
  if (xml != nullptr) return XmlPutParam(dataset_flag, name, type_word, *converter, bytes, value_length);
  if (!IsVarying(type_word) && !IsArrayValue(type_word) && !IsBcdClass(type_word) && length < converter->byte_width()) {
    // A fixed value is read whole: the caller's bytes must hold it (a BCD
    // value is read only as far as its length, an array checks its count).
    return kInvalidParameter;
  }
  // The converter checks the value and reports its size first, so a refused value changes neither
  // the array nor the counts.
  size_t value_size = 0;
  if (const uint32_t rc = converter->PrepareWrite(bytes, value_length, &value_size); rc != kOk) return rc;
  const size_t name_length = name == nullptr ? 0 : std::min<size_t>(std::strlen(name), 0xFF);
  // Dataset parameters go behind the level's count; a column's parameters go where the placeholder
  // stands, which is then written anew behind them.
  const size_t at = dataset_flag != 0 ? ds_param_pos_ : column_pos_;
  const size_t total = 1 + name_length + 4 + value_size;
  // The 2 extra bytes are for the placeholder that follows a column parameter.
  if (const uint32_t rc = Reserve(at, total + 2); rc != kOk) return rc;
  uint8_t* p = data_ + at;
  *p++ = static_cast<uint8_t>(name_length);
  std::memcpy(p, name, name_length);
  p += name_length;
  StoreU32(p, type_word);
  p = converter->Write(p + 4, bytes, value_length);
  const size_t end = static_cast<size_t>(p - data_);
  if (dataset_flag != 0) {
    StoreU16(data_ + ds_param_count_pos_, static_cast<uint16_t>(LoadU16(data_ + ds_param_count_pos_) + 1));
    ++level.dataset_params;
    if (current_ == 0) ++top_params_;
    ds_param_pos_ = row_pos_ = end;
  } else {
    StoreU16(data_ + column_param_count_pos_, static_cast<uint16_t>(LoadU16(data_ + column_param_count_pos_) + 1));
    WritePlaceholderAfterColumn(end);
  }
  return kOk;
}

// Records where the rows begin, if that fits the header's 16 bits. For a later start the flag
// stays clear and the offset is not given.
void DSDATAPACKET::SetRowOffset() {
  if (row_pos_ <= 0xFFFF) {
    header_.row_offset = static_cast<uint16_t>(row_pos_);
    header_.flags |= kPacketRowOffsetValid;
  }
}

// Takes the next value in row order. Index 0 is the row's status byte and index n is field n - 1.
// A nested field with rows moves current_ to the child, so the next calls supply the child's rows
// before the parent's remaining fields.
DSResult DSDATAPACKET::PutValue(uint32_t kind, uint32_t length, const void* value) {
  if (levels_.empty() || array_ == nullptr) return kNotApplicable;
  if (columns_given_ > header_.column_count) return kNotApplicable;
  if (xml_on_) [[unlikely]]
    return XmlPutValue(kind, length, value);
  if (!levels_[current_].tables_built && BuildFieldTables(levels_, nullptr) != kOk) return kNoEntry;
  PacketLevel& level = levels_[current_];
  if (level.value_index == 0) {
    if (kind != kValuePresent || value == nullptr) return kInvalidParameter;
    if (!rows_started_) {
      // The first row of a packet has to begin at the top level.
      if (current_ != 0) return kNoEntry;
      rows_started_ = true;
      SetRowOffset();
    }
    const size_t status_bytes = level.status_bytes;
    if (const uint32_t rc = Reserve(row_pos_, 1 + status_bytes); rc != kOk) return rc;
    uint8_t* p = data_ + row_pos_;
    *p = *static_cast<const uint8_t*>(value);
    // The field status bits start cleared, meaning present; PutFieldValue sets bits for fields
    // that are blank or unchanged.
    for (size_t i = 1; i <= status_bytes; ++i) p[i] = 0;
    // Kept as an offset because the status bytes are changed while later fields are written, when
    // the array may have grown.
    level.row_status_pos = row_pos_;
    row_pos_ += 1 + status_bytes;
    level.value_index = 1;
  } else {
    FlatField& field = level.fields[level.value_index - 1];
    int32_t nested_count = 0;
    if (const uint32_t rc = PutFieldValue(level, field, kind, length, value, &nested_count); rc != kOk) return rc;
    // Moved on before descending, so the parent continues with its next field once the child's
    // rows are done.
    ++level.value_index;
    if (nested_count > 0 || nested_count == -1) {
      PacketLevel& child = levels_[static_cast<size_t>(field.nested_level)];
      child.rows_to_come = nested_count;
      child.value_index = 0;
      current_ = static_cast<size_t>(field.nested_level);
      return kOk;
    }
  }
  // Also reached right after the status byte when a level has no fields.
  if (level.value_index > level.fields.size()) CompleteRows();
  return kOk;
}

// Writes one field at row_pos_ according to its layout. nested_count is set only for a nested
// field that has a value, and tells PutValue whether to descend.
uint32_t DSDATAPACKET::PutFieldValue(PacketLevel& level, FlatField& field, uint32_t kind, uint32_t length,
                                     const void* value, int32_t* nested_count) {
  // A blank or unchanged field takes no bytes in the row, just a bit in the status bytes. A null
  // value counts as blank unless the kind says unchanged.
  if (kind != kValuePresent || value == nullptr) {
    data_[level.row_status_pos + field.status_offset] |=
        kind == kValueUnchanged ? field.unchanged_mask : field.blank_mask;
    return kOk;
  }
  switch (field.layout) {
    case FLDConv::Layout::kPlain: {
      // Fixed values: the byte width, whatever length was given.
      if (const uint32_t rc = Reserve(row_pos_, field.width); rc != kOk) return rc;
      CopyFixed(data_ + row_pos_, value, field.width);
      row_pos_ += field.width;
      return kOk;
    }
    case FLDConv::Layout::kVarying: {
      const auto signed_length = static_cast<int32_t>(length);
      if (const uint32_t rc = CheckVaryingLength(field.width, signed_length); rc != kOk) return rc;
      // A zero or negative length adds no data bytes, so room is reserved for the prefix alone.
      const size_t bytes = signed_length > 0 ? length : 0;
      if (const uint32_t rc = Reserve(row_pos_, field.width + bytes); rc != kOk) return rc;
      row_pos_ = static_cast<size_t>(WriteVaryingValue(data_ + row_pos_, field.width, value, signed_length) - data_);
      return kOk;
    }
    case FLDConv::Layout::kCustom: break;
  }
  if (field.is_nested) {
    std::memcpy(nested_count, value, 4);
    // Checked before the count is written, since rows could not be taken without a child level.
    if ((*nested_count > 0 || *nested_count == -1) && field.nested_level < 0) return kNoEntry;
    if (const uint32_t rc = Reserve(row_pos_, 4); rc != kOk) return rc;
    if (*nested_count == -1) {
      PacketLevel& child = levels_[static_cast<size_t>(field.nested_level)];
      child.has_count_pos = true;
      // A count of -1 means the number of rows is not known yet. CloseNestedRows writes the real
      // number over it here.
      child.count_pos = row_pos_;
    }
    StoreU32(data_ + row_pos_, static_cast<uint32_t>(*nested_count));
    row_pos_ += 4;
    return kOk;
  }
  size_t size = 0;
  const auto signed_length = static_cast<int32_t>(length);
  if (const uint32_t rc = field.converter->PrepareWrite(value, signed_length, &size); rc != kOk) return rc;
  if (const uint32_t rc = Reserve(row_pos_, size); rc != kOk) return rc;
  row_pos_ = static_cast<size_t>(field.converter->Write(data_ + row_pos_, value, signed_length) - data_);
  return kOk;
}

// Ends the row just filled and every parent row that this completes. If a nested field is its
// parent's last, finishing the child's last row finishes the parent's row too, and so on upwards.
// It stops at a level that still expects fields or rows.
void DSDATAPACKET::CompleteRows() {
  while (true) {
    PacketLevel& level = levels_[current_];
    if (level.value_index <= level.fields.size()) return;
    level.value_index = 0;
    if (current_ == 0) {
      ++header_.row_count;
      ++top_rows_;
      return;
    }
    // With a known count of 2 this goes to 1, then 0, and the parent resumes. An open count starts
    // at -1 and moves away from 0, so the level stays current until CloseNestedRows.
    --level.rows_to_come;
    if (level.rows_to_come != 0) return;
    current_ = static_cast<size_t>(level.parent);
  }
}

// Ends nested rows that were begun with a count of -1. It is refused in the middle of a row and
// for a level whose count was given up front.
DSResult DSDATAPACKET::CloseNestedRows() {
  if (levels_.empty() || current_ == 0) return kNotApplicable;
  if (xml_on_) return XmlCloseNestedRows();
  PacketLevel& level = levels_[current_];
  if (level.value_index != 0 || !level.has_count_pos) return kNotApplicable;
  // Each row took one off the initial -1: after 3 rows rows_to_come is -4, and -1 - (-4) = 3. With
  // no rows it gives 0.
  const int64_t written = -1 - level.rows_to_come;
  StoreU32(data_ + level.count_pos, static_cast<uint32_t>(written));
  level.has_count_pos = false;
  level.rows_to_come = 0;
  current_ = static_cast<size_t>(level.parent);
  // The nested field may have been the last of the parent's row; if not, this returns at once.
  CompleteRows();
  return kOk;
}

// The length in use, which is below the array's capacity while writing. If columns are expected
// but none has been given, the placeholder is left out and the size ends at column_pos_.
size_t DSDATAPACKET::PacketSize() const {
  if (xml_on_) return row_pos_;
  // A packet without columns still carries its dataset-parameter count.
  if (rows_started_ || top_params_ > 0 || columns_given_ > 0 ||
      (!rows_only_ && !levels_.empty() && header_.column_count == 0))
    return row_pos_;
  return column_pos_;
}

DSResult DSDATAPACKET::ReadPacketSize(uint32_t* length) {
  if (length == nullptr) return kInvalidParameter;
  *length = static_cast<uint32_t>(PacketSize());
  return kOk;
}

// Completes the header, shrinks the array to the bytes used and passes it to the caller, who must
// destroy it. The columns and levels are kept, so RestartRows can follow.
DSResult DSDATAPACKET::FinishPacket(SAFEARRAY** packet) {
  if (packet == nullptr) return kInvalidParameter;
  if (array_ == nullptr) return kNotApplicable;
  if (xml_on_) {
    if (const uint32_t rc = XmlFinishPacket(); rc != kOk) return rc;
  } else {
    // Without rows SetRowOffset has not run yet; the offset then marks where rows would start.
    if (!rows_started_) SetRowOffset();
    header_.Store(data_);
  }
  const size_t size = PacketSize();
  // A null result alone is not taken as failure: the array's actual length decides.
  if (ResizePacketArray(array_, static_cast<uint32_t>(size), ResizeOptions{.keep_unlocked = true}) == nullptr &&
      PacketArrayLength(array_) != size)
    return kOutOfMemory;
  *packet = array_;
  // Ownership has passed on; clearing the pointers keeps FreeArray from destroying the caller's
  // packet.
  array_ = nullptr;
  data_ = nullptr;
  capacity_ = 0;
  return kOk;
}

// Begins a new rows-only array with the columns already given. An array not yet fetched with
// FinishPacket is destroyed.
DSResult DSDATAPACKET::RestartRows() {
  if (columns_given_ == 0) return kNotApplicable;
  return BeginRowsOnly(0, columns_given_, nullptr);
}

DSResult DSDATAPACKET::CountColumns(uint32_t* count) {
  if (count == nullptr) return kInvalidParameter;
  *count = columns_given_;
  return kOk;
}

// Copies the descriptions of all levels in the order they were given, nested columns right after
// their parent. No buffer size is passed, so the caller must provide enough room.
DSResult DSDATAPACKET::ReadColumnDescs(PacketColumnDesc* columns) {
  if (columns == nullptr) return kInvalidParameter;
  if (!all_columns_.empty()) std::memcpy(columns, all_columns_.data(), all_columns_.size() * sizeof(PacketColumnDesc));
  return kOk;
}

DSResult DSDATAPACKET::LookupErrorText(uint32_t code, char* text) { return LookupErrorTextAnsi(code, text); }

// The XML context is created at the first flags other than 0 and then kept, even when the flags go
// back to 0, because converters may still point to it. xml_on_, which the writing steps test, is
// not changed here.
DSResult DSDATAPACKET::SetPacketFormat(uint32_t flags) {
  if (flags == 0 && !xml_) return kOk;
  try {
    if (!xml_) xml_ = std::make_unique<XmlContext>(flags, names_utf8_, code_page_);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  xml_->set_flags(flags);
  return kOk;
}

uint32_t DSDATAPACKET::ReadPacketFormat() { return xml_ ? xml_->flags() : 0; }

// Stored as well as passed on, so that a context created later by SetPacketFormat starts with the
// same setting. SetCodePage works the same way.
void DSDATAPACKET::SetNamesUtf8(bool utf8) {
  names_utf8_ = utf8;
  if (xml_) xml_->set_names_utf8(utf8);
}

void DSDATAPACKET::SetCodePage(uint32_t code_page) {
  code_page_ = code_page;
  if (xml_) xml_->set_code_page(code_page);
}

}  // namespace tabulon::engine
