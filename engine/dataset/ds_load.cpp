// DSBASE: loading packets. The first packet defines the dataset from its
// metadata and fills it; later packets append rows with the kept reader.
// Everything a packet says is checked before it is used; a failed load or
// append leaves the dataset as it was.
#include <algorithm>
#include <cstring>
#include <new>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/field_handlers.h"
#include "engine/dataset/field_layout.h"
#include "engine/packets/packet_array.h"
#include "engine/packets/packet_converter.h"
#include "engine/packets/packet_format.h"
#include "engine/packets/packet_reader.h"
#include "engine/packets/type_word_map.h"
#include "engine/text/bcd.h"
#include "tabulon/engine/result_codes.h"
#include "platform/nls/code_page.h"

namespace tabulon::engine {

struct DSBASE::LoadContext {
  // The memory the rows of one load may take, over all its levels: a
  // multiple of the packet's size and a fixed allowance. Blank rows cost a
  // few bytes of file but a whole slot each, so without this bound a small
  // file could claim any amount of memory; a load needing more fails as
  // one that runs out of memory.
  struct RowBudget {
    uint64_t allowed = 0;
    uint64_t used = 0;
  };
  static constexpr uint64_t kBytesPerPacketByte = 64;
  static constexpr uint64_t kFixedAllowance = uint64_t{256} << 20;

  // Nested datasets read with the metadata, before they are attached.
  struct Child {
    ComPtr<DSBASE> dataset;
    uint32_t column = 0;  // 1-based column number before flattening
  };
  std::vector<Child> children;
  // Row reading state of each nested dataset, in the order of nested_.
  std::vector<std::unique_ptr<LoadContext>> nested;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(4096);
  uint32_t first_new_slot = 1;
  uint32_t rows_read = 0;
  size_t packet_length = 0;
  // Record numbers given by link fields in this load, by slot.
  std::vector<bool> placed;
  bool uses_targets = false;
  RowBudget own_budget;
  RowBudget* budget = &own_budget;  // the top level's, shared by every level

  // Starts a load of rows from a packet of `length` bytes.
  void StartRows(size_t length) {
    packet_length = length;
    own_budget.allowed = kBytesPerPacketByte * length + kFixedAllowance;
  }
  // Counts `slots` more slots of `dataset` against the budget; false when
  // they would pass it.
  bool TakeSlots(const DSBASE* dataset, uint64_t slots) {
    budget->used += slots * dataset->store().slot_bytes();
    return budget->used <= budget->allowed;
  }
  // How many slots of `dataset` the budget has left room for.
  uint64_t SlotsLeft(const DSBASE* dataset) const {
    const uint64_t left = budget->allowed > budget->used ? budget->allowed - budget->used : 0;
    return left / dataset->store().slot_bytes();
  }

  LoadContext* ForNested(size_t entry, const DSBASE* dataset) {
    while (nested.size() <= entry) nested.push_back(nullptr);
    if (!nested[entry]) {
      nested[entry] = std::make_unique<LoadContext>();
      nested[entry]->packet_length = packet_length;
      nested[entry]->budget = budget;
      nested[entry]->first_new_slot = dataset->store().slot_count() + 1;
    }
    return nested[entry].get();
  }
};

namespace {

// What a binary packet's header says about its rows; XML packets have
// metadata and an unknown row count.
struct PacketShape {
  bool binary = false;
  bool metadata = true;
  bool row_offset_valid = false;
  uint32_t rows = 0;
};

PacketShape ShapeOf(SAFEARRAY* packet) {
  PacketShape shape;
  PacketHeader header;
  const uint8_t* data = LockPacketArray(packet);
  if (data != nullptr && header.Load(data, PacketArrayLength(packet))) {
    shape.binary = true;
    shape.metadata = (header.flags & kPacketHasMetadata) != 0;
    shape.row_offset_valid = (header.flags & kPacketRowOffsetValid) != 0;
    shape.rows = header.row_count;
  }
  UnlockPacketArray(packet);
  return shape;
}

constexpr size_t kNameBuffer = 256;

// The nested row count an XML reader gives for rows it has not counted.
constexpr int32_t kUnknownNestedRows = 0x7FFFFFFF;

// Types whose packet value is its slot's bytes (or the first of them):
// these are read straight into the record store.
bool ReadsInPlace(int32_t type) {
  switch (type) {
    case kFldDate:
    case kFldBool:
    case kFldInt16:
    case kFldInt32:
    case kFldFloat:
    case kFldBytes:
    case kFldTime:
    case kFldTimeStamp:
    case kFldUInt16:
    case kFldUInt32:
    case kFldFloatIeee:
    case kFldInt64:
    case kFldUInt64:
    case kFldDateTime:
    case kFldInt8:
    case kFldUInt8:
    case kFldDateTimeOffset:
    case kFldBool8:
    case kFldBool32:
    case kFldAdt:
    case kFldArray: return true;
    default: return false;
  }
}

// Reads parameters until the reader has none left, handing each to `apply`.
template <class Apply>
[[nodiscard]] uint32_t ReadParams(DSEXTRACT* reader, std::vector<uint8_t>& buffer, const Apply& apply) {
  while (true) {
    uint32_t size = 0;
    uint32_t rc = reader->PeekParamSize(&size);
    char name[kNameBuffer];
    uint32_t type = 0;
    if (rc == kAtEnd) {
      uint32_t length = 0;
      rc = reader->NextParam(name, &type, &length, buffer.data());
      return rc == kAtEnd ? static_cast<uint32_t>(kOk) : rc;
    }
    if (rc != kOk) return rc;
    if (static_cast<int32_t>(size) > 0 && size > buffer.size()) buffer.resize(size);
    uint32_t length = static_cast<uint32_t>(buffer.size());
    if ((rc = reader->NextParam(name, &type, &length, buffer.data())) != kOk) return rc;
    const uint32_t value_length = static_cast<int32_t>(length) > 0 ? length : 0;
    // A value the reader could not read (XML text that is no number of its
    // type reads as blank) leaves the parameter out, as a blank value.
    if (!ValueFillsType(type, value_length)) continue;
    if ((rc = apply(name, type, value_length, buffer.data())) != kOk) return rc;
  }
}

}  // namespace

DSResult DSBASE::LoadDataPacket(SAFEARRAY* packet, uint32_t complete) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (packet != nullptr && !IsValidPacketArray(packet)) return kPacketMismatch;
  try {
    if (state_ == State::kUndefined) {
      if (packet == nullptr) return kNotApplicable;
      return LoadFirstPacket(packet, complete);
    }
    if (packet == nullptr) {
      // Only completes the pending load.
      if (complete != 0 && state_ == State::kLoading) {
        state_ = State::kReady;
        reader_current_ = false;
      }
      return kOk;
    }
    return AppendPacket(packet, complete);
  } catch (const std::bad_alloc&) {
    if (state_ == State::kLoading && kept_reader_ == nullptr) ResetAll();
    return kOutOfMemory;
  }
}

uint32_t DSBASE::ReadColumns(DSEXTRACT* reader, LoadContext& load) {
  while (true) {
    PacketColumnDesc column{};
    uint32_t rc = reader->NextColumnDesc(&column);
    if (rc == kAtEnd) return kOk;
    if (rc != kOk) return rc;
    // A name that is empty as the engine keeps it ("", or a NUL first)
    // could never be saved again.
    if (column.szName[0] == '\0') return kFieldNameNull;
    DSFLDDesc desc{};
    if ((rc = PacketToFieldDesc(column, &desc)) != kOk) return rc;
    if (fields_.size() >= 0xFFFF) return kPacketMismatch;
    fields_.push_back(desc);
    const auto number = static_cast<uint32_t>(fields_.size());
    rc = ReadParams(reader, load.buffer, [&](const char* name, uint32_t type, uint32_t length, const uint8_t* value) {
      return ApplyFieldParam(number, name, type, length, value);
    });
    if (rc != kOk) return rc;
    if (desc.iFldType != kFldTable) continue;
    // A nested-dataset column: its dataset's columns and parameters follow.
    ComPtr<DSBASE> child = MakeObject<DSBASE>();
    if (!child) return kOutOfMemory;
    load.children.push_back({child, number});
    child->packet_format_ = packet_format_;
    child->names_utf8_ = names_utf8_;
    child->code_page_ = code_page_;
    child->logging_ = logging_;
    child->state_ = State::kLoading;
    LoadContext child_load;
    child_load.packet_length = load.packet_length;
    if ((rc = child->ReadColumns(reader, child_load)) != kOk) return rc;
    if ((rc = child->FinishMetadata(child_load)) != kOk) return rc;
    if ((rc = child->ReadDatasetParams(reader)) != kOk) return rc;
  }
}

uint32_t DSBASE::ReadDatasetParams(DSEXTRACT* reader) {
  std::vector<uint8_t> buffer(4096);
  return ReadParams(reader, buffer, [&](const char* name, uint32_t type, uint32_t length, const uint8_t* value) {
    const uint32_t rc = ApplyDatasetParam(name, type, length, value);
    // A parameter of the wrong form in a packet means a corrupt packet.
    return rc == kInvalidParameter ? static_cast<uint32_t>(kPacketMismatch) : rc;
  });
}

uint32_t DSBASE::FinishMetadata(LoadContext& load) {
  if (fields_.empty()) return kPacketMismatch;
  std::vector<DSFLDDesc> flat;
  std::vector<uint32_t> numbers;
  if (FlattenFields(fields_.data(), fields_.size(), &flat, &numbers) != kOk) return kPacketMismatch;
  fields_ = std::move(flat);
  laid_out_ = 0;
  if (const uint32_t rc = Layout(); rc != kOk) return rc == kOutOfMemory ? rc : static_cast<uint32_t>(kPacketMismatch);
  std::fill(from_packet_.begin(), from_packet_.end(), true);
  // Field parameters were stored under column numbers.
  std::vector<uint32_t> renumber(numbers.size() + 1, 0);
  for (size_t i = 0; i < numbers.size(); ++i) renumber[i + 1] = numbers[i];
  params_.Renumber(renumber);
  PickAutoIncField();
  for (LoadContext::Child& child : load.children) {
    const uint32_t f = numbers[child.column - 1];
    if (const uint32_t rc = AttachNested(child.dataset.Get(), f); rc != kOk) return rc;
    // Its link field, when appended now, is not part of the packet.
    DSBASE* nested = child.dataset.Get();
    nested->from_packet_.resize(nested->field_count(), false);
  }
  return CreateDefaultOrder();
}

uint32_t DSBASE::LoadFirstPacket(SAFEARRAY* packet, uint32_t complete) {
  const PacketShape shape = ShapeOf(packet);
  kept_reader_ = MakeObject<DSEXTRACT>();
  if (!kept_reader_) return kOutOfMemory;
  DSEXTRACT* reader = kept_reader_.Get();
  reader->SetNamesUtf8(names_utf8_);
  reader->SetCodePage(code_page_);
  state_ = State::kLoading;
  auto fail = [this](uint32_t rc) {
    ResetAll();
    return rc;
  };
  uint32_t rc = reader->OpenPacket(packet);
  if (rc != kOk) return fail(rc);
  if (!shape.metadata) return fail(kNoMetadata);
  packet_format_ = reader->ReadPacketFormat() != 0 ? 5 : 0;
  LoadContext load;
  load.StartRows(PacketArrayLength(packet));
  if ((rc = ReadColumns(reader, load)) != kOk) return fail(rc);
  if ((rc = FinishMetadata(load)) != kOk) return fail(rc);
  if ((rc = ReadDatasetParams(reader)) != kOk) return fail(rc);
  if (delta_ && master_ == nullptr) SetDeltaEverywhere();
  const int64_t rows = shape.binary ? static_cast<int64_t>(shape.rows) : -1;
  if ((rc = ReadRows(reader, load, rows, 0, false)) != kOk) return fail(rc);
  if ((rc = ValidatePlacement(load)) != kOk) return fail(rc);
  if ((rc = ValidateChangeLog()) != kOk) return fail(rc);
  CountLiveRecords();
  if ((rc = RebuildIndexes()) != kOk) return fail(rc);
  if ((rc = CreateChangeLogs()) != kOk) return fail(rc);
  state_ = complete != 0 ? State::kReady : State::kLoading;
  reader_current_ = complete == 0;
  return kOk;
}

uint32_t DSBASE::ValidatePlacement(const LoadContext& load) {
  // Rows that took their record numbers from link fields fill each slot of
  // the load at most once. A slot no row took was a dropped slot when the
  // data was saved (a nested one has no master row to travel under): it
  // is dropped again.
  if (load.uses_targets) {
    const uint32_t filled = store_.slot_count() + 1 - load.first_new_slot;
    // Every row read took a slot of its own (one read before the first
    // placed row would have been overwritten).
    const auto taken = static_cast<uint32_t>(std::count(load.placed.begin(), load.placed.end(), true));
    if (load.placed.size() != filled || taken != load.rows_read) return kPacketMismatch;
    for (size_t at = 0; at < load.placed.size(); ++at)
      if (!load.placed[at]) DropSlot(load.first_new_slot + static_cast<uint32_t>(at));
  }
  for (size_t i = 0; i < load.nested.size() && i < nested_.size(); ++i)
    if (load.nested[i])
      if (const uint32_t rc = nested_[i].dataset->ValidatePlacement(*load.nested[i]); rc != kOk) return rc;
  return kOk;
}

void DSBASE::CountLiveRecords() {
  live_count_ = 0;
  for (uint32_t r = 1; r <= store_.slot_count(); ++r) live_count_ += delta_ || (store_.status(r) & kStatusNotLive) == 0;
  blobs_.SetMark();
  for (NestedEntry& entry : nested_) entry.dataset->CountLiveRecords();
}

uint32_t DSBASE::CreateChangeLogs() {
  if (const uint32_t rc = CreateChangeLog(); rc != kOk) return rc;
  for (NestedEntry& entry : nested_)
    if (const uint32_t rc = entry.dataset->CreateChangeLogs(); rc != kOk) return rc;
  return kOk;
}

void DSBASE::SetDeltaEverywhere() {
  for (NestedEntry& entry : nested_) {
    entry.dataset->delta_ = true;
    entry.dataset->logging_ = false;
    entry.dataset->SetDeltaEverywhere();
  }
}

uint32_t DSBASE::ValidateChangeLog() const {
  if (change_log_) {
    const uint32_t slots = store_.slot_count();
    for (const ChangeEntry& e : change_log_->entries()) {
      if (e.kind == kChangeNone) continue;
      if (e.record == 0 || e.record > slots) return kPacketMismatch;
      if (e.kind == kChangeModify && (e.older == 0 || e.older > slots || e.older == e.record)) return kPacketMismatch;
      if (e.kind == kChangeNested && (e.older == 0 || e.older > nested_.size())) return kPacketMismatch;
      if (e.kind == kChangeOrder && (e.older == 0 || e.older > slots)) return kPacketMismatch;
    }
  }
  for (const NestedEntry& entry : nested_)
    if (const uint32_t rc = entry.dataset->ValidateChangeLog(); rc != kOk) return rc;
  return kOk;
}

uint32_t DSBASE::ReadRows(DSEXTRACT* reader, LoadContext& load, int64_t count, uint32_t master_id, bool append) {
  // An unknown count (-1; nested rows of an XML packet): the rows of the
  // level the reader stands in, until it leaves that level after the last
  // one (the end of the nested element) or the packet ends.
  const size_t level = reader->current_level();
  // Every row takes a byte of the packet at least (its status): a count
  // beyond the packet's size can never be met.
  if (count > 0 && static_cast<uint64_t>(count) > load.packet_length) return kPacketMismatch;
  // Room for the rows the packet can hold at most (every row takes a byte)
  // and the budget allows; more rows grow the store as they come.
  const uint64_t wanted =
      std::min((count < 0 ? 100 : std::min<uint64_t>(static_cast<uint64_t>(count), load.packet_length)) + 25,
               load.SlotsLeft(this) + 1);
  uint64_t slots = std::min<uint64_t>(static_cast<uint64_t>(store_.slot_count()) + wanted, 0x7FFFFFFF);
  // Nested rows come a few at a time: grow by half the capacity at least.
  if (slots > store_.capacity()) slots = std::max<uint64_t>(slots, store_.capacity() + store_.capacity() / 2);
  if (!store_.Reserve(static_cast<uint32_t>(std::min<uint64_t>(slots, 0x7FFFFFFF)))) return kOutOfMemory;
  for (int64_t i = 0; count < 0 || i < count; ++i) {
    if (count < 0 && reader->current_level() != level) return kOk;
    uint8_t status = 0;
    uint32_t length = 1;
    uint32_t kind = 0;
    const uint32_t rc = reader->NextValue(&length, &status, &kind);
    if (rc == kAtEnd) {
      if (count < 0) return kOk;
      return kPacketMismatch;  // fewer rows than announced
    }
    if (rc != kOk) return rc;
    if (const uint32_t rc2 = ReadRow(reader, load, master_id, append, status); rc2 != kOk) return rc2;
  }
  return kOk;
}

uint32_t DSBASE::StoreValue(uint32_t slot, uint32_t f, const uint8_t* value, uint32_t length) {
  const DSFLDDesc& d = field(f);
  uint8_t* out = store_.value(slot, f);
  const auto width = static_cast<uint32_t>(d.iFldLen);
  switch (d.iFldType) {
    case kFldZString: {
      // The text without a terminator, cut to the field's characters.
      uint32_t n = static_cast<uint32_t>(strnlen(reinterpret_cast<const char*>(value), length));
      n = std::min<uint32_t>(n, static_cast<uint32_t>(d.iUnits1));
      if (names_utf8_)
        while (n > 0 && n < length && (value[n] & 0xC0) == 0x80) --n;  // keep whole UTF-8 characters
      std::memset(out, 0, width);
      std::memcpy(out, value, n);
      break;
    }
    case kFldVarBytes:
    case kFldWideString: {
      uint32_t n = std::min<uint32_t>(length, static_cast<uint32_t>(d.iUnits1));
      if (d.iFldType == kFldWideString) {
        if (packet_format_ != 0 && n >= 2 && n == length && value[n - 1] == 0 && value[n - 2] == 0) n -= 2;
        n &= ~1u;
      }
      std::memset(out, 0, width);
      StoreU16(out, static_cast<uint16_t>(n));
      std::memcpy(out + 2, value, n);
      break;
    }
    case kFldBcd:
    case kFldFmtBcd: {
      if (length < 2) return kPacketMismatch;
      if (const uint32_t rc = RescaleBcd(value, out, d.iUnits1, d.iUnits2); rc != kOk) return rc;
      break;
    }
    default:
      if (length >= width) {
        if (width != 0) std::memcpy(out, value, width);
      } else {
        std::memset(out, 0, width);
        std::memcpy(out, value, length);
      }
      break;
  }
  store_.set_null_indicator(slot, f, kNullValue);
  return kOk;
}

uint32_t DSBASE::ReadRow(DSEXTRACT* reader, LoadContext& load, uint32_t master_id, bool append, uint8_t status) {
  if (!load.TakeSlots(this, 1)) return kOutOfMemory;
  uint32_t slot = store_.slot_count() + 1;
  if (slot > store_.capacity()) {
    const uint32_t capacity = store_.capacity();
    const uint32_t step = std::max<uint32_t>(capacity > 1000 ? capacity / 2 : capacity, 25);
    if (!store_.Reserve(capacity + step)) return kOutOfMemory;
  }
  // Slots past the last one are fresh (zero values, blank indicators).
  store_.set_status(slot, status);
  uint32_t target = 0;
  // Unchanged values taken from the older version once the row has its
  // record number.
  uint32_t from_older[16];
  size_t from_older_count = 0;
  std::vector<uint32_t> more_from_older;

  for (uint32_t f = 1; f <= field_count(); ++f) {
    if (!from_packet_[f - 1]) continue;  // appended after definition: blank
    const DSFLDDesc& d = field(f);
    uint32_t kind = kValuePresent;
    if (ReadsInPlace(d.iFldType) && (link_field_ == 0 || f != link_field_)) {
      // Fixed values go straight into their slot.
      uint32_t length = static_cast<uint32_t>(d.iFldLen);
      const uint32_t rc = length == 0 ? reader->NextValue(&length, nullptr, &kind)
                                      : reader->NextValue(&length, store_.value(slot, f), &kind);
      if (rc == kOk && kind == kValuePresent) {
        store_.set_null_indicator(slot, f, kNullValue);
        continue;
      }
      if (rc == kFieldBlank) {
        store_.set_null_indicator(slot, f, kNullBlank);
        continue;
      }
      if (rc == kAtEnd) return kPacketMismatch;
      if (rc != kOk) return rc;
      // Unchanged: as below.
      const bool kept = (status & kStatusModified) != 0 && delta_ && d.iFldType != kFldBytes;
      store_.set_null_indicator(slot, f, packet_format_ != 0 && !kept ? kNullBlank : kNullUnchanged);
      continue;
    }
    if (d.iFldType == kFldZString && d.iUnits1 > 0) {
      // A string that fits goes straight into its slot (which is fresh and
      // so already ends in zeros); a longer one is cut below.
      uint32_t length = static_cast<uint32_t>(d.iUnits1);
      const uint32_t rc = reader->NextValue(&length, store_.value(slot, f), &kind);
      if (rc == kOk && kind == kValuePresent) {
        store_.set_null_indicator(slot, f, kNullValue);
        continue;
      }
      if (rc != kInvalidParameter) {
        if (rc == kFieldBlank) {
          store_.set_null_indicator(slot, f, kNullBlank);
          continue;
        }
        if (rc == kAtEnd) return kPacketMismatch;
        if (rc != kOk) return rc;
        store_.set_null_indicator(slot, f, packet_format_ != 0 ? kNullBlank : kNullUnchanged);
        continue;
      }
    }
    uint32_t length = static_cast<uint32_t>(load.buffer.size());
    uint32_t rc = reader->NextValue(&length, load.buffer.data(), &kind);
    if (rc == kInvalidParameter && static_cast<int32_t>(length) > 0 && length > load.buffer.size()) {
      load.buffer.resize(length);
      length = static_cast<uint32_t>(load.buffer.size());
      rc = reader->NextValue(&length, load.buffer.data(), &kind);
    }
    if (rc == kAtEnd) return kPacketMismatch;  // the packet ended inside a row
    if (rc == kFieldBlank && kind == kValueBlank) {
      store_.set_null_indicator(slot, f, kNullBlank);
      if (packet_format_ != 0 && d.iFldType == kFldTable && (status & kStatusModified) != 0 && !delta_) {
        if (from_older_count < 16) from_older[from_older_count++] = f;
        else more_from_older.push_back(f);
      }
      continue;
    }
    if (rc != kOk) return rc;
    const uint8_t* value = load.buffer.data();
    if (kind == kValueUnchanged) {
      const bool kept = (status & kStatusModified) != 0 && delta_ && d.iFldType != kFldBytes;
      store_.set_null_indicator(slot, f, packet_format_ != 0 && !kept ? kNullBlank : kNullUnchanged);
      if (!delta_ && (d.iFldType == kFldBlob || d.iFldType == kFldTable)) {
        if (from_older_count < 16) from_older[from_older_count++] = f;
        else more_from_older.push_back(f);
      }
      continue;
    }
    if (link_field_ != 0 && f == link_field_) {
      // The link field may carry the record number the row takes.
      if (length >= 4 && change_log_ && !change_log_->empty() && !append) std::memcpy(&target, value, 4);
      std::memcpy(store_.value(slot, f), &master_id, 4);
      store_.set_null_indicator(slot, f, master_id != 0 ? kNullValue : kNullBlank);
      continue;
    }
    switch (d.iFldType) {
      case kFldBlob: {
        int32_t id = static_cast<int32_t>(length);
        if (id >= 0) {
          uint32_t n = length;
          if (packet_format_ != 0 && d.iFldSubType == kSubTypeText && n >= 1 && value[n - 1] == 0) n -= 1;
          if (packet_format_ != 0 && d.iFldSubType == kSubTypeWideText && n >= 2 && value[n - 1] == 0 &&
              value[n - 2] == 0)
            n -= 2;
          if ((rc = blobs_.Add(value, n, &id)) != kOk) return rc;
        }
        std::memcpy(store_.value(slot, f), &id, 4);
        store_.set_null_indicator(slot, f, kNullValue);
        break;
      }
      case kFldTable: {
        int32_t rows = 0;
        if (length >= 4) std::memcpy(&rows, value, 4);
        // XML rows announce nested rows without counting them.
        const bool unknown = rows == kUnknownNestedRows && reader->ReadPacketFormat() != 0;
        uint32_t id = next_nested_id_++;
        const auto entry =
            std::find_if(nested_.begin(), nested_.end(), [f](const NestedEntry& e) { return e.field == f; });
        if (rows < 0 || entry == nested_.end()) {
          id |= kNestedNotFetched;
          if (rows > 0) return kPacketMismatch;
        } else {
          const size_t index = static_cast<size_t>(entry - nested_.begin());
          DSBASE* nested = entry->dataset.Get();
          LoadContext* nested_load = load.ForNested(index, nested);
          if ((rc = nested->ReadRows(reader, *nested_load, unknown ? -1 : rows, id, append)) != kOk) return rc;
        }
        std::memcpy(store_.value(slot, f), &id, 4);
        store_.set_null_indicator(slot, f, kNullValue);
        break;
      }
      default:
        if ((rc = StoreValue(slot, f, value, static_cast<int32_t>(length) > 0 ? length : 0)) != kOk) return rc;
        break;
    }
  }
  if (link_field_ != 0 && master_id != 0 && !from_packet_[link_field_ - 1]) {
    std::memcpy(store_.value(slot, link_field_), &master_id, 4);
    store_.set_null_indicator(slot, link_field_, kNullValue);
  }

  uint32_t record = slot;
  if (target != 0) {
    // The row takes the record number its link field gave; each number
    // once, and never beyond what this packet can hold.
    if (target < load.first_new_slot || target - load.first_new_slot >= load.packet_length) return kPacketMismatch;
    const size_t at = target - load.first_new_slot;
    if (load.placed.size() <= at) load.placed.resize(at + 1, false);
    if (load.placed[at]) return kPacketMismatch;
    load.placed[at] = true;
    load.uses_targets = true;
    // Every slot up to the target will be filled by a row of this packet:
    // the budget must hold those not read yet.
    if (at > load.rows_read && at - load.rows_read > load.SlotsLeft(this)) return kOutOfMemory;
    if (target > store_.capacity() && !store_.Reserve(target + 25)) return kOutOfMemory;
    if (target != slot) {
      store_.CopySlot(slot, target);
      store_.ClearSlot(slot);
    }
    record = target;
    store_.set_slot_count(std::max(store_.slot_count(), target));
  } else {
    if (load.uses_targets) return kPacketMismatch;
    store_.set_slot_count(slot);
  }
  ++load.rows_read;
  // Unchanged blob and nested values come from the older version.
  auto take_from_older = [&](uint32_t f) {
    const uint32_t older = change_log_ ? change_log_->OlderVersion(record) : 0;
    if (older == 0 || older >= record) return;
    std::memcpy(store_.value(record, f), store_.value(older, f), 4);
    store_.set_null_indicator(record, f, store_.null_indicator(older, f));
  };
  for (size_t i = 0; i < from_older_count; ++i) take_from_older(from_older[i]);
  for (uint32_t f : more_from_older) take_from_older(f);
  return kOk;
}

void DSBASE::SnapshotSlots(std::vector<uint32_t>* counts) const {
  counts->push_back(store_.slot_count());
  counts->push_back(live_count_);
  counts->push_back(next_nested_id_);
  counts->push_back(blobs_.count());
  for (const NestedEntry& entry : nested_) entry.dataset->SnapshotSlots(counts);
}

void DSBASE::RestoreSlots(const std::vector<uint32_t>& counts, size_t* at) {
  const uint32_t slots = counts[(*at)++];
  for (uint32_t r = slots + 1; r <= store_.slot_count(); ++r) store_.ClearSlot(r);
  store_.set_slot_count(slots);
  live_count_ = counts[(*at)++];
  next_nested_id_ = counts[(*at)++];
  blobs_.Truncate(counts[(*at)++]);
  for (NestedEntry& entry : nested_) entry.dataset->RestoreSlots(counts, at);
}

uint32_t DSBASE::AppendPacket(SAFEARRAY* packet, uint32_t complete) {
  if (kept_reader_ == nullptr) return kNotPartial;
  if (state_ == State::kReady) {
    reader_current_ = true;
    state_ = State::kLoading;
  }
  const PacketShape shape = ShapeOf(packet);
  const bool was_logging = logging_;
  logging_ = false;
  std::vector<uint32_t> before;
  SnapshotSlots(&before);
  uint32_t rc = kept_reader_->OpenAtRows(packet);
  if (rc == kOk && shape.binary && shape.metadata && shape.rows > 0 && !shape.row_offset_valid) rc = kPacketMismatch;
  if (rc == kOk && !(shape.binary && shape.row_offset_valid && shape.rows == 0)) {
    LoadContext load;
    load.StartRows(PacketArrayLength(packet));
    load.first_new_slot = store_.slot_count() + 1;
    rc = ReadRows(kept_reader_.Get(), load, shape.binary ? static_cast<int64_t>(shape.rows) : -1, 0, true);
    if (rc == kOk) rc = ValidatePlacement(load);
  }
  if (rc == kOk) rc = ValidateChangeLog();
  if (rc == kOk) {
    // The new rows become live records: counted and put in every index.
    const uint32_t first = before[0] + 1;
    for (uint32_t r = first; rc == kOk && r <= store_.slot_count(); ++r) {
      if (!delta_ && (store_.status(r) & kStatusNotLive) != 0) continue;
      ++live_count_;
      for (DSIDX* index : indexes_)
        if (index->kind() == IndexKind::kOrdinary && (rc = index->Insert(r)) != kOk) break;
    }
    if (rc == kOk) {
      for (NestedEntry& entry : nested_) {
        entry.dataset->CountLiveRecords();
        if ((rc = entry.dataset->RebuildIndexes()) != kOk) break;
      }
    }
  }
  if (rc != kOk) {
    size_t at = 0;
    RestoreSlots(before, &at);
    DropResult(RebuildIndexes(), "the append failed already; an index that cannot be rebuilt is left empty, not stale");
    kept_reader_->ReleaseArray();
  } else {
    blobs_.SetMark();
  }
  logging_ = was_logging;
  if (complete != 0) {
    state_ = State::kReady;
    reader_current_ = false;
  }
  return rc;
}

}  // namespace tabulon::engine
