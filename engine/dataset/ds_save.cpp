// DSBASE: saving the dataset into a packet: column descriptors with their
// field parameters, the dataset parameters, then the rows with nested rows
// inline.
#include <algorithm>
#include <cstring>
#include <new>
#include <tuple>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/field_layout.h"
#include "engine/packets/packet_writer.h"
#include "engine/packets/type_word_map.h"
#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {
namespace {

// In the array parameters built below, the value opens with a uint32_t element count, which the
// caller appends itself before the elements.
constexpr uint32_t kParamU16 = 0x20002;
constexpr uint32_t kParamU16Array = 0x820002;
constexpr uint32_t kParamU32Array = 0x820004;
constexpr uint32_t kParamI16Array = 0x810002;

// Adds the value's raw bytes, as many as T has. A caller whose expression has another type than
// the packet needs must name T, or the parameter gets the wrong width.
template <class T>
void Append(std::vector<uint8_t>* out, T value) {
  const size_t at = out->size();
  out->resize(at + sizeof(T));
  std::memcpy(out->data() + at, &value, sizeof(T));
}

// Puts a parameter; a varying value gets its length prefix in front.
[[nodiscard]] uint32_t PutParam(DSDATAPACKET* writer, uint32_t dataset_flag, const std::string& name,
                                uint32_t type_word, const std::vector<uint8_t>& value) {
  std::unique_ptr<FLDConv> converter;
  std::vector<uint8_t> bytes;
  // The round-trip bit is masked off only to find the converter; the type word written below keeps
  // it. A type without a converter goes out with no prefix.
  if (MakePacketConverter(type_word & ~kTypeRoundTrip, nullptr, &converter) == kOk && converter->varying()) {
    const uint32_t prefix = converter->byte_width();
    // Lowest byte first: with a prefix of 2 bytes, a value of 300 bytes (0x012C) starts 2C 01.
    for (uint32_t i = 0; i < prefix; ++i) bytes.push_back(static_cast<uint8_t>(value.size() >> (8 * i)));
  }
  bytes.insert(bytes.end(), value.begin(), value.end());
  return writer->PutOptParam(dataset_flag, name.c_str(), type_word, static_cast<uint32_t>(bytes.size()),
                             bytes.empty() ? "" : static_cast<const void*>(bytes.data()));
}

}  // namespace

// Decides for both the columns and the row values whether field f goes out. The two passes must
// get the same answer, or the values would no longer line up with the column descriptors.
bool DSBASE::SavesField(uint32_t f) const {
  const DSFLDDesc& d = field(f);
  const bool link = link_field_ != 0 && f == link_field_;
  // The link column is saved only along with a change log that has entries; WriteRowValues then
  // fills it with each row's own record number, the kind of number those entries use.
  if (link) return change_log_ && !change_log_->empty();
  return d.bCalculated != 2;
}

// Runs the column walk with a sink that has neither writer nor collector, so nothing is written.
// Besides the total it leaves saved_columns in each nested entry it visits, which the later passes
// read.
uint32_t DSBASE::CountColumns(uint32_t* count) const {
  ColumnSink sink;
  const uint32_t rc = WriteColumns(sink);
  *count = sink.count;
  return rc;
}

// Puts what the column descriptor is not relied on to carry: first the parameters derived from the
// field descriptor, then the ones stored for the field. Called right after the field's
// PutColumnDesc, and only for fields that SavesField accepts.
uint32_t DSBASE::WriteFieldParams(DSDATAPACKET* writer, uint32_t f) const {
  const DSFLDDesc& d = field(f);
  std::vector<uint8_t> v;
  if (const char* sub = SubTypeName(d.iFldSubType)) {
    // The + 1 keeps the terminating NUL as part of the value.
    v.assign(sub, sub + std::strlen(sub) + 1);
    if (const uint32_t rc = PutParam(writer, 0, "SUBTYPE", 0x490002, v); rc != kOk) return rc;
  }
  // For an array iUnits2 is the number of element fields (WriteFieldTree steps over that many),
  // not a scale, so composite types stay out.
  if (d.iUnits2 != 0 && d.iFldType != kFldAdt && d.iFldType != kFldArray) {
    v.clear();
    Append<uint16_t>(&v, static_cast<uint16_t>(d.iUnits2));
    if (const uint32_t rc = PutParam(writer, 0, "DECIMALS", kParamU16, v); rc != kOk) return rc;
  }
  const int32_t t = d.iFldType;
  // Only for these types is iUnits1 put as a width; for an ADT, for one, it counts the child
  // fields.
  if (d.iUnits1 != 0 && (t == kFldZString || t == kFldVarBytes || t == kFldWideString || t == kFldBlob ||
                         t == kFldFmtBcd || t == kFldBcd)) {
    v.clear();
    Append<uint16_t>(&v, static_cast<uint16_t>(d.iUnits1));
    if (const uint32_t rc = PutParam(writer, 0, "WIDTH", kParamU16, v); rc != kOk) return rc;
  }
  // The value is 1 whatever nonzero bCalculated the field has; fields with 2 do not get here, as
  // SavesField refuses them.
  if (d.bCalculated != 0 && (d.iFldAttr & kAttrLinkField) == 0) {
    v.clear();
    Append<uint16_t>(&v, 1);
    if (const uint32_t rc = PutParam(writer, 0, "CALCULATED", kParamU16, v); rc != kOk) return rc;
  }
  // Field parameters are numbered from 1, so n runs up to and including the count.
  for (uint32_t n = 1, count = params_.Count(f); n <= count; ++n) {
    const StoredParam& p = *params_.Nth(f, n);
    if (const uint32_t rc = PutParam(writer, 0, p.name.c_str(), p.type_word, ParamStore::PacketValue(p)); rc != kOk)
      return rc;
  }
  return kOk;
}

// Handles field f and the fields below it, and sets *next to the first field after them. The sink
// selects the work: with a writer it writes, with a collector it gathers descriptors, with neither
// it counts. An ADT or array that is not saved itself still has its children visited.
uint32_t DSBASE::WriteFieldTree(ColumnSink& sink, uint32_t f, uint32_t* next) const {
  const DSFLDDesc& d = field(f);
  *next = f + 1;
  const bool counting = sink.writer == nullptr && sink.collect == nullptr;
  if (SavesField(f)) {
    ++sink.count;
    if (!counting) {
      PacketColumnDesc column;
      FieldDescToColumnDesc(d, &column);
      // Only the dataset's own link field goes out marked as one: another
      // column that came marked would be taken for it on reload.
      if (link_field_ != 0 && f != link_field_) column.iAttr = static_cast<uint16_t>(column.iAttr & ~kAttrLinkField);
      if (d.iFldType == kFldTable) {
        uint32_t width = 0;
        // The type word of a table column holds its number of nested columns, which must be known
        // before those columns are written. It comes from the counting pass, so CountColumns has
        // to run first; otherwise the width is stale.
        for (const NestedEntry& entry : nested_)
          if (entry.field == f) width = entry.saved_columns;
        column.iType = FieldTypeToTypeWord(kFldTable, d.iFldLen, static_cast<int32_t>(width));
      }
      if (sink.collect != nullptr) {
        sink.collect->push_back(column);
      } else {
        if (const uint32_t rc = sink.writer->PutColumnDesc(&column); rc != kOk) return rc;
        if (const uint32_t rc = WriteFieldParams(sink.writer, f); rc != kOk) return rc;
      }
    }
    if (d.iFldType == kFldTable) {
      for (const NestedEntry& entry : nested_) {
        if (entry.field != f) continue;
        // Same destination, but a count of its own, so that the nested width can be told from the
        // total. Three plain fields and a table field over a two-column dataset give a width of 2
        // and a total of 3 + 1 + 2 = 6.
        ColumnSink nested{sink.writer, sink.collect, 0};
        if (const uint32_t rc = entry.dataset->WriteColumns(nested); rc != kOk) return rc;
        if (counting) entry.saved_columns = nested.count;
        sink.count += nested.count;
        // A nested dataset's parameters follow directly after its columns, before the next column
        // of the outer dataset. A collecting sink has no writer and gets none.
        if (sink.writer != nullptr)
          if (const uint32_t rc = entry.dataset->WriteDatasetParams(sink.writer); rc != kOk) return rc;
      }
    }
  }
  if (d.iFldType == kFldAdt) {
    uint32_t child = f + 1;
    // Each call moves child past a whole subtree, so nested ADTs work too. An ADT at field 3 with
    // iUnits1 = 2 and plain children 4 and 5 ends with *next = 6.
    for (int32_t c = 0; c < d.iUnits1 && child <= field_count(); ++c)
      if (const uint32_t rc = WriteFieldTree(sink, child, &child); rc != kOk) return rc;
    *next = child;
  } else if (d.iFldType == kFldArray) {
    // Only the first element is described; the others are stepped over. An array at field 3 with
    // iUnits2 = 4 writes field 4 and continues at 3 + 1 + 4 = 8.
    uint32_t after_element = f + 1;
    if (f + 1 <= field_count())
      if (const uint32_t rc = WriteFieldTree(sink, f + 1, &after_element); rc != kOk) return rc;
    *next = f + 1 + static_cast<uint32_t>(std::max(0, d.iUnits2));
  }
  return kOk;
}

uint32_t DSBASE::WriteColumns(ColumnSink& sink) const {
  // No increment here: WriteFieldTree advances f itself, past children it has already handled.
  for (uint32_t f = 1; f <= field_count();)
    if (const uint32_t rc = WriteFieldTree(sink, f, &f); rc != kOk) return rc;
  return kOk;
}

// Puts the dataset-level parameters, for the outer dataset and, through WriteFieldTree, for nested
// ones. A delta leaves out order, keys, change log, autoinc value and field links, and carries
// only the stored parameters.
uint32_t DSBASE::WriteDatasetParams(DSDATAPACKET* writer) const {
  std::vector<uint8_t> v;
  if (!delta_ && default_order_ != nullptr && default_order_->defined()) {
    const DSIDXDesc& order = default_order_->desc();
    std::vector<uint16_t> keys;
    for (int32_t k = 0; k < order.iFields; ++k) {
      // A nested dataset's link field is put in front again on loading.
      if (link_field_ != 0 && static_cast<uint32_t>(order.iKeyFields[k]) == link_field_) continue;
      // The two top bits hold the flags, leaving 14 for the field number: field 5, descending and
      // case-insensitive, becomes 0x8000 | 0x4000 | 5 = 0xC005.
      keys.push_back(static_cast<uint16_t>(order.iKeyFields[k] | (order.bDescending[k] ? 0x8000 : 0) |
                                           (order.bCaseInsensitive[k] ? 0x4000 : 0)));
    }
    Append<uint32_t>(&v, static_cast<uint32_t>(keys.size()));
    for (uint16_t key : keys) Append(&v, key);
    if (const uint32_t rc = PutParam(writer, 1, "DEFAULT_ORDER", kParamU16Array, v); rc != kOk) return rc;
    if (order.bUnique != 0) {
      v.clear();
      Append<uint32_t>(&v, static_cast<uint32_t>(keys.size()));
      // The key parameter names the fields alone, so the flags are masked off (0xC005 gives 5).
      // The mask makes the expression an int; without the explicit uint16_t each key would take
      // four bytes.
      for (uint16_t key : keys) Append<uint16_t>(&v, key & 0x3FFF);
      const char* name = order.bUnique == 2 ? "PRIMARY_KEY" : "UNIQUE_KEY";
      if (const uint32_t rc = PutParam(writer, 1, name, kParamU16Array, v); rc != kOk) return rc;
    }
  }
  if (!delta_ && change_log_ && !change_log_->empty()) {
    v.clear();
    // The count is of numbers, not entries: two log entries give 6. Append takes its width from
    // the members' types, so these must stay 32 bits wide to agree with it.
    Append<uint32_t>(&v, static_cast<uint32_t>(change_log_->size() * 3));
    for (const ChangeEntry& e : change_log_->entries()) {
      Append(&v, e.record);
      Append(&v, e.older);
      Append(&v, e.kind);
    }
    if (const uint32_t rc = PutParam(writer, 1, "CHANGE_LOG", kParamU32Array, v); rc != kOk) return rc;
  }
  if (!delta_ && autoinc_field_ != 0) {
    v.clear();
    Append<uint32_t>(&v, next_autoinc_);
    if (const uint32_t rc = PutParam(writer, 1, "AUTOINCVALUE", 0x10004, v); rc != kOk) return rc;
  }
  if (!delta_) {
    for (const NestedEntry& entry : nested_) {
      if (entry.link_count == 0) continue;
      v.clear();
      // One array per linked nested dataset: the table field, then all master fields, then all
      // detail fields in the same order. Two links make 2 * 2 + 1 = 5 elements.
      Append<uint32_t>(&v, 2 * entry.link_count + 1);
      Append<int16_t>(&v, static_cast<int16_t>(entry.field));
      for (uint32_t k = 0; k < entry.link_count; ++k) Append<int16_t>(&v, static_cast<int16_t>(entry.master_fields[k]));
      for (uint32_t k = 0; k < entry.link_count; ++k)
        Append<int16_t>(&v, static_cast<int16_t>(entry.dataset->detail_fields_[k]));
      if (const uint32_t rc = PutParam(writer, 1, "MD_FIELDLINKS", kParamI16Array, v); rc != kOk) return rc;
    }
  }
  bool stored_written = false;
  for (uint32_t n = 1, count = params_.Count(0); n <= count; ++n) {
    const StoredParam& p = *params_.Nth(0, n);
    if (const uint32_t rc = PutParam(writer, 1, p.name.c_str(), p.type_word, ParamStore::PacketValue(p)); rc != kOk)
      return rc;
    stored_written = true;
  }
  // stored_written covers only the loop above, so a top-level dataset that put just a
  // DEFAULT_ORDER still makes this nameless call, as a nested dataset does in every case.
  if (master_ != nullptr || !stored_written) return writer->PutOptParam(1, nullptr, 0, 0, nullptr);
  return kOk;
}

// With entries in the change log no row is skipped, since the entries refer to rows by record
// number. Otherwise dropped rows go, and rows that are not live go too unless changes are being
// logged or this is a delta.
bool DSBASE::SkipsRow(uint8_t status) const {
  if (change_log_ && !change_log_->empty()) return false;
  if ((status & kStatusDropped) != 0) return true;
  return !logging_ && !delta_ && (status & kStatusNotLive) != 0;
}

std::vector<uint32_t> DSBASE::RowsToSave() const {
  std::vector<uint32_t> rows;
  const bool log_empty = !change_log_ || change_log_->empty();
  // With log entries in a full packet the rows must go out in slot order, so that the nth row is
  // record n. An order without entries also falls back to the slots; SkipsRow filters later in
  // either case.
  if ((log_empty || rows_only_) && default_order_ != nullptr && default_order_->count() > 0) {
    rows.reserve(default_order_->count());
    for (uint32_t p = 1; p <= default_order_->count(); ++p) rows.push_back(default_order_->entry(p));
  } else {
    rows.reserve(store_.slot_count());
    for (uint32_t r = 1; r <= store_.slot_count(); ++r) rows.push_back(r);
  }
  return rows;
}

// Finds the records whose link field holds master id `id`, from two parallel lists built on first
// use. The span points into detail_records_, so it lasts only until the lists are rebuilt. An id
// without details, or a dataset without a link field, gives an empty span.
std::span<const uint32_t> DSBASE::DetailRows(uint32_t id) const {
  if (!detail_rows_ready_) {
    // One pass over the slots lists the detail records with their master
    // ids; rows added to earlier masters after later ones need a sort.
    detail_records_.clear();
    detail_ids_.clear();
    if (link_field_ != 0) {
      for (uint32_t r = 1; r <= store_.slot_count(); ++r) {
        if (store_.null_indicator(r, link_field_) != kNullValue) continue;
        uint32_t master_id;
        std::memcpy(&master_id, store_.value(r, link_field_), 4);
        detail_ids_.push_back(master_id);
        detail_records_.push_back(r);
      }
    }
    if (!std::is_sorted(detail_ids_.begin(), detail_ids_.end())) {
      // Sorting pairs keeps both lists in step and leaves each master's records ascending: ids 2,
      // 1, 2 with records 1, 2, 3 become ids 1, 2, 2 with records 2, 1, 3.
      std::vector<std::pair<uint32_t, uint32_t>> pairs(detail_ids_.size());
      for (size_t i = 0; i < pairs.size(); ++i) pairs[i] = {detail_ids_[i], detail_records_[i]};
      std::sort(pairs.begin(), pairs.end());
      for (size_t i = 0; i < pairs.size(); ++i) std::tie(detail_ids_[i], detail_records_[i]) = pairs[i];
    }
    detail_rows_ready_ = true;
  }
  // The position range found among the ids is reused on the records: ids 1, 1, 2 with records 4,
  // 7, 5 give records 4 and 7 for id 1.
  const auto [first, last] = std::equal_range(detail_ids_.begin(), detail_ids_.end(), id);
  return std::span<const uint32_t>(detail_records_)
      .subspan(static_cast<size_t>(first - detail_ids_.begin()), static_cast<size_t>(last - first));
}

// Writes the status byte, then one value for each saved field in field order, including blanks and
// unchanged ones, so that the sequence matches the columns.
uint32_t DSBASE::WriteRowValues(DSDATAPACKET* writer, uint32_t record) const {
  const uint8_t status = store_.status(record);
  const bool log_empty = !change_log_ || change_log_->empty();
  const uint8_t written_status = log_empty && !logging_ && !delta_ ? 0 : status;
  if (const uint32_t rc = writer->PutValue(kValuePresent, 1, &written_status); rc != kOk) return rc;
  const bool modified = (status & kStatusModified) != 0;
  // Nonzero only where there is an earlier version to compare with; blobs and nested tables that
  // still equal it are then sent as unchanged.
  const uint32_t older = modified && !delta_ && change_log_ ? change_log_->OlderVersion(record) : 0;
  const bool xml = writer->ReadPacketFormat() != 0;
  for (uint32_t f = 1; f <= field_count(); ++f) {
    const DSFLDDesc& d = field(f);
    if (!SavesField(f)) continue;
    if (link_field_ != 0 && f == link_field_) {
      // The record's own number goes out here, not the master id stored in the slot.
      if (const uint32_t rc = writer->PutValue(kValuePresent, 4, &record); rc != kOk) return rc;
      continue;
    }
    const uint8_t null = store_.null_indicator(record, f);
    if (null != kNullValue) {
      if (const uint32_t rc = writer->PutValue(null == kNullUnchanged ? kValueUnchanged : kValueBlank, 0, nullptr);
          rc != kOk)
        return rc;
      continue;
    }
    const uint8_t* slot = store_.value(record, f);
    uint32_t rc = kOk;
    switch (d.iFldType) {
      case kFldZString: {
        // Bounded by the slot length, since a string that fills the slot need not have a NUL in
        // it.
        const uint32_t n =
            static_cast<uint32_t>(strnlen(reinterpret_cast<const char*>(slot), static_cast<size_t>(d.iFldLen)));
        // An empty string travels as one NUL byte.
        rc = n == 0 ? writer->PutValue(kValuePresent, 1, "") : writer->PutValue(kValuePresent, n, slot);
        break;
      }
      case kFldVarBytes:
      case kFldWideString: {
        // The stored length prefix is capped at the field's size: a prefix of 900 in a field with
        // iUnits1 = 20 writes 20.
        const uint32_t n = std::min<uint32_t>(LoadU16(slot), static_cast<uint32_t>(d.iUnits1));
        rc = writer->PutValue(kValuePresent, n, slot + 2);
        break;
      }
      case kFldBlob: {
        int32_t id;
        std::memcpy(&id, slot, 4);
        // A negative id marks a blob that was not fetched. The id itself travels in the length
        // argument, with no bytes behind it; a delta says unchanged instead, and XML has no form
        // for it.
        if (id < 0) {
          if (xml) return kDelayedFetchNotXml;
          rc = delta_ ? writer->PutValue(kValueUnchanged, 0, nullptr)
                      : writer->PutValue(kValuePresent, static_cast<uint32_t>(id), "");
          break;
        }
        if (older != 0) {
          int32_t older_id;
          std::memcpy(&older_id, store_.value(older, f), 4);
          if (older_id == id || store_.null_indicator(older, f) == kNullUnchanged) {
            rc = writer->PutValue(kValueUnchanged, 0, nullptr);
            break;
          }
        }
        uint32_t size = 0;
        const uint8_t* bytes = const_cast<BlobHeap&>(blobs_).Data(id, &size);
        rc = writer->PutValue(kValuePresent, size, bytes != nullptr ? static_cast<const void*>(bytes) : "");
        break;
      }
      case kFldTable: {
        uint32_t id;
        std::memcpy(&id, slot, 4);
        const NestedEntry* entry = nullptr;
        for (const NestedEntry& e : nested_)
          if (e.field == f) entry = &e;
        // A deleted row that is neither an older version nor an inserted one; if it has no detail
        // rows to write, its table value goes out as unchanged rather than as a count of 0.
        const bool deleted = (status & kStatusDeleted) != 0 && (status & (kStatusOlderVersion | kStatusInserted)) == 0;
        bool unchanged = delta_ && modified;
        if (!delta_ && modified && older != 0) {
          uint32_t older_id;
          std::memcpy(&older_id, store_.value(older, f), 4);
          unchanged = older_id == id || store_.null_indicator(older, f) == kNullUnchanged;
        }
        // The detail rows, of which WriteRows skips the same ones as the
        // count does.
        std::span<const uint32_t> rows;
        int32_t count = 0;
        if (entry != nullptr && (id & kNestedNotFetched) == 0) {
          rows = entry->dataset->DetailRows(id);
          for (uint32_t r : rows) count += !entry->dataset->SkipsRow(entry->dataset->store_.status(r));
        }
        // Tested before the not-fetched case, so an unfetched table that is unchanged does not
        // make an XML save fail.
        if (unchanged || (deleted && count == 0)) {
          rc = writer->PutValue(kValueUnchanged, 0, nullptr);
          break;
        }
        if ((id & kNestedNotFetched) != 0 || entry == nullptr) {
          if (xml) return kDelayedFetchNotXml;
          // The flag value stands where the row count would be, and no rows follow it.
          rc = writer->PutValue(kValuePresent, 4, &kNestedNotFetched);
          break;
        }
        // The count comes first and exactly that many rows follow inline, before the master's next
        // field; deeper levels recurse through WriteRows.
        if ((rc = writer->PutValue(kValuePresent, 4, &count)) != kOk) return rc;
        rc = entry->dataset->WriteRows(writer, rows);
        break;
      }
      default:
        // A zero-width value (ADT, array) still needs an address.
        rc = writer->PutValue(kValuePresent, static_cast<uint32_t>(d.iFldLen),
                              slot != nullptr ? slot : reinterpret_cast<const uint8_t*>(""));
        break;
    }
    if (rc != kOk) return rc;
  }
  return kOk;
}

uint32_t DSBASE::WriteRows(DSDATAPACKET* writer, std::span<const uint32_t> records) const {
  for (uint32_t record : records) {
    if (SkipsRow(store_.status(record))) continue;
    if (const uint32_t rc = WriteRowValues(writer, record); rc != kOk) return rc;
  }
  return kOk;
}

// Counts the columns, then writes header, columns, parameters and rows in that order under the
// lock. On failure the caller gets a result code and a null *packet.
DSResult DSBASE::SaveToPacket(SAFEARRAY** packet) {
  if (packet == nullptr) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  *packet = nullptr;
  if (fields_.empty()) return kPacketMismatch;
  // Counting notes the nested widths the writing below puts in the
  // nested columns' type words.
  uint32_t columns = 0;
  if (const uint32_t rc = CountColumns(&columns); rc != kOk) return rc;
  // Fields exist but none is saved, for instance when each has bCalculated 2.
  if (columns == 0) return kNotApplicable;
  ComPtr<DSDATAPACKET> writer = MakeObject<DSDATAPACKET>();
  if (!writer) return kOutOfMemory;
  writer->SetNamesUtf8(names_utf8_);
  writer->SetCodePage(code_page_);
  uint32_t rc = kOk;
  // Drops the detail lists at every nesting level: before writing, because rows may have changed
  // since they were built, and afterwards, so that no later call reads lists from this save.
  auto reset_details = [](auto& self, const DSBASE* ds) -> void {
    ds->detail_rows_ready_ = false;
    for (const NestedEntry& e : ds->nested_) self(self, e.dataset.Get());
  };
  reset_details(reset_details, this);
  try {
    if (rows_only_) {
      // A rows-only packet takes all its descriptors in one call, so they are collected first;
      // field and dataset parameters are not written.
      std::vector<PacketColumnDesc> descs;
      ColumnSink sink{nullptr, &descs, 0};
      rc = WriteColumns(sink);
      if (rc == kOk) rc = writer->BeginRowsOnly(3, static_cast<uint32_t>(descs.size()), descs.data());
    } else {
      if (packet_format_ != 0) rc = writer->SetPacketFormat(packet_format_);
      if (rc == kOk) rc = writer->BeginPacket(3, columns);
      ColumnSink sink{writer.Get(), nullptr, 0};
      if (rc == kOk) rc = WriteColumns(sink);
      if (rc == kOk) rc = WriteDatasetParams(writer.Get());
    }
    if (rc == kOk) rc = WriteRows(writer.Get(), RowsToSave());
    if (rc == kOk) rc = writer->FinishPacket(packet);
  } catch (const std::bad_alloc&) {
    rc = kOutOfMemory;
  }
  reset_details(reset_details, this);
  if (rc != kOk) *packet = nullptr;
  return rc;
}

}  // namespace tabulon::engine
