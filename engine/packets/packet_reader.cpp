// DSEXTRACT: opening a packet with the source of its form, and the steps
// both sources follow: the checks of every call, columns entering their
// level, the parameters of columns and levels, the end of the metadata and
// of rows, and faults found in the rows.
#include "engine/packets/packet_reader.h"

#include <new>
#include <utility>

#include "engine/objects/error_text.h"
#include "engine/packets/binary_packet_source.h"
#include "engine/packets/packet_array.h"
#include "engine/packets/xml_packet_source.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {

// Walks one locked packet as a small state machine, with source_ reading the bytes and the steps
// here deciding what may come next. An open call holds the array and picks the source. Columns and
// their parameters then fill levels_ one level at a time, with current_ naming the level being
// read. The end reported by NextParam drives the metadata forward, so callers must keep calling it
// even where a column or level has no parameters. Once metadata_done_ is set, values can be read
// until array_ becomes null, at the last row or at a fault.
DSEXTRACT::DSEXTRACT() : binary_(std::make_unique<BinaryPacketSource>(*this)), source_(binary_.get()) {}

DSEXTRACT::~DSEXTRACT() { ReleasePacket(); }

// The previous packet is let go first, so a refused array leaves the reader holding nothing.
// array_ is set only after the lock succeeds, which keeps each unlock in ReleasePacket paired with
// one lock.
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

// May be called repeatedly: a null array_ skips the unlock and is also how the other methods
// recognise that no packet is held. Levels and tables are untouched.
void DSEXTRACT::ReleasePacket() {
  if (array_ != nullptr) UnlockPacketArray(array_);
  array_ = nullptr;
  bytes_ = PacketBytes();
}

void DSEXTRACT::ResetLevels() {
  // Levels go before xml_, because the converters in their tables point into the XML source's
  // context.
  levels_.clear();
  // Redirected before xml_ is destroyed, so source_ never points at a dead source.
  source_ = binary_.get();
  xml_.reset();
  read_error_ = 0;
  current_ = 0;
  columns_read_ = 0;
  param_count_ = 0;
  next_param_ = 1;
  column_pending_ = false;
  metadata_done_ = false;
}

// Levels are forgotten before the array is examined, so even a refused packet discards the tables
// of the one before.
DSResult DSEXTRACT::OpenPacket(SAFEARRAY* packet) {
  ResetLevels();
  if (!Hold(packet)) return kNotApplicable;
  if (!binary_->LoadHeader()) return OpenXmlPacket();
  try {
    binary_->OpenPacket();
  } catch (const std::bad_alloc&) {
    ReleasePacket();
    return kOutOfMemory;
  }
  return kOk;
}

DSResult DSEXTRACT::OpenXmlPacket() {
  uint32_t rc = kOk;
  try {
    xml_ = std::make_unique<XmlPacketSource>(*this);
    source_ = xml_.get();
    rc = xml_->OpenPacket();
  } catch (const std::bad_alloc&) {
    rc = kOutOfMemory;
  }
  // A failed open drops the half-made XML source too, and source_ is the binary one again.
  if (rc != kOk) {
    ReleasePacket();
    ResetLevels();
    return rc;
  }
  // A packet of rows only goes straight to its rows.
  return xml_->has_metadata() ? static_cast<uint32_t>(kOk) : FinishMetadata();
}

// Unlike OpenPacket this does not reset the levels, since the rows are read with the tables they
// already hold.
DSResult DSEXTRACT::OpenAtRows(SAFEARRAY* packet) {
  if (!Hold(packet)) return kInvalidParameter;
  PacketHeader header;
  if (!header.Load(bytes_.data(), bytes_.size())) return OpenXmlAtRows();
  // Rows of a binary packet are read with the tables of a binary one read
  // before, never with an XML one's or with none.
  if (xml_ || levels_.empty() || !levels_[0].tables_built) {
    ReleasePacket();
    return kNotApplicable;
  }
  binary_->OpenAtRows(header);
  return kOk;
}

DSResult DSEXTRACT::OpenXmlAtRows() {
  if (!xml_) {
    // Rows of an XML packet cannot be read with the tables of a binary one.
    if (!levels_.empty() && levels_[0].tables_built) {
      ReleasePacket();
      return kNotApplicable;
    }
    try {
      xml_ = std::make_unique<XmlPacketSource>(*this);
    } catch (const std::bad_alloc&) {
      ReleasePacket();
      return kOutOfMemory;
    }
    source_ = xml_.get();
  }
  return xml_->OpenAtRows();
}

// Expects levels_ to be empty, as ResetLevels leaves it, because the counts are put into
// levels_[0].
void DSEXTRACT::StartLevels(uint32_t columns, int64_t rows) {
  levels_.emplace_back();
  levels_[0].expected_columns = columns;
  row_count_ = rows;
  row_counter_ = 1;
  // Before the first column nothing is pending; a level without columns
  // goes straight to its dataset parameters.
  column_pending_ = true;
}

void DSEXTRACT::RewindRows(int64_t rows) {
  for (PacketLevel& level : levels_) {
    // Zero makes a row status the next value of the level.
    level.value_index = 0;
    level.rows_to_come = 0;
  }
  current_ = 0;
  row_count_ = rows;
  row_counter_ = 1;
  read_error_ = 0;
}

DSResult DSEXTRACT::NextColumnDesc(PacketColumnDesc* column) {
  if (metadata_done_ || array_ == nullptr || !source_->has_metadata()) return kAtEnd;
  if (column == nullptr) return kInvalidParameter;
  const PacketLevel& level = levels_[current_];
  if (level.columns_given >= level.expected_columns) return kAtEnd;
  // The parameters of the column before must be read first: with two of them, next_param_ has to
  // reach 3.
  if (column_pending_ && next_param_ <= param_count_) return kNotApplicable;
  return source_->NextColumnDesc(column);
}

// The expected count of a level includes the columns of its nested datasets until those are moved
// to the child. With 5 expected, 1 given and a nested column of 3 children, 3 fits in 5 - 1 - 1;
// the parent then has 2 given and 2 expected, and the child expects 3. The subtraction needs a
// level that still lacks a column, which NextColumnDesc checks.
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
  // Looked up again because adding the child level may have moved the vector's elements.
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

// Returns kAtEnd on success as well: that ends the list just read, and the dataset parameters come
// from the following NextParam calls.
uint32_t DSEXTRACT::BeginDatasetParams() {
  PacketLevel& level = levels_[current_];
  if (level.columns_given < level.expected_columns) return kAtEnd;
  uint32_t count = 0;
  // The count is read before any state changes, so a failure leaves the counters as they were.
  if (const uint32_t rc = source_->DatasetParamCount(&count); rc != kOk) return rc;
  param_count_ = count;
  next_param_ = 1;
  column_pending_ = false;
  level.dataset_params = count;
  return kAtEnd;
}

DSResult DSEXTRACT::PeekParamSize(uint32_t* length) {
  if (length == nullptr) return kInvalidParameter;
  if (metadata_done_ || array_ == nullptr || next_param_ > param_count_) return kAtEnd;
  return source_->PeekParamSize(length);
}

DSResult DSEXTRACT::NextParam(char* name, uint32_t* type_word, uint32_t* length, void* value) {
  if (metadata_done_ || array_ == nullptr || levels_.empty()) return kAtEnd;
  if (next_param_ > param_count_) return AfterLastParam();
  const DSResult rc = source_->NextParam(name, type_word, length, value);
  // Only a read that takes both the name and the value moves on.
  if (rc == kOk && name != nullptr && value != nullptr) ++next_param_;
  return rc;
}

uint32_t DSEXTRACT::AfterLastParam() {
  if (column_pending_) return BeginDatasetParams();
  const PacketLevel& level = levels_[current_];
  // Reached after climbing out of a nested level whose parent still lacks columns; a further call
  // must neither climb again nor end the metadata.
  if (level.columns_given < level.expected_columns) return kAtEnd;
  if (current_ != 0) {
    current_ = static_cast<size_t>(level.parent);
    return BeginDatasetParams();
  }
  const uint32_t rc = FinishMetadata();
  return rc == kOk ? static_cast<uint32_t>(kAtEnd) : rc;
}

uint32_t DSEXTRACT::FinishMetadata() {
  // Set before the rows begin, so NextParam cannot start them a second time even if BeginRows
  // fails.
  metadata_done_ = true;
  return source_->BeginRows();
}

uint32_t DSEXTRACT::FailRows(uint32_t rc) {
  // A fault and a normal end both leave array_ null; this code is what tells them apart.
  read_error_ = rc;
  ReleasePacket();
  return rc;
}

DSResult DSEXTRACT::PeekValueSize(uint32_t* length) {
  if (length == nullptr) return kInvalidParameter;
  if (!metadata_done_) return kNotApplicable;
  // A packet found corrupt was let go.
  if (array_ == nullptr) return read_error_ != kOk ? read_error_ : static_cast<uint32_t>(kAtEnd);
  return source_->PeekValueSize(length);
}

DSResult DSEXTRACT::NextValue(uint32_t* length, void* value, uint32_t* kind) {
  if (!metadata_done_) return kNotApplicable;
  if (array_ == nullptr) return read_error_ != kOk ? read_error_ : static_cast<uint32_t>(kAtEnd);
  return source_->NextValue(length, value, kind);
}

// The parent's value_index is left alone, so CompleteRows can pick up the parent's row when it
// climbs back.
void DSEXTRACT::EnterNestedRows(size_t level, int64_t rows) {
  PacketLevel& child = levels_[level];
  child.rows_to_come = rows;
  child.value_index = 0;
  current_ = level;
}

DSResult DSEXTRACT::LookupErrorText(uint32_t code, char* text) { return LookupErrorTextAnsi(code, text); }

uint32_t DSEXTRACT::ReadPacketFormat() { return source_->format(); }

const FlatField* DSEXTRACT::next_field() const {
  if (!metadata_done_ || array_ == nullptr || current_ >= levels_.size()) return nullptr;
  const PacketLevel& level = levels_[current_];
  // Fields are numbered from 1 here: with 3 fields, index 3 gives fields[2], while 0 (row status)
  // and 4 (row complete) give null.
  if (level.value_index == 0 || level.value_index > level.fields.size()) return nullptr;
  return &level.fields[level.value_index - 1];
}

}  // namespace tabulon::engine
