// DSBASE: lifecycle, definition and record layout, field descriptors, null
// indicators, blobs, error texts and the dataset properties.
#include "engine/dataset/ds_base.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/dataset/field_handlers.h"
#include "engine/dataset/field_layout.h"
#include "engine/objects/error_text.h"
#include "engine/packets/packet_reader.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "platform/nls/code_page.h"
#include "platform/nls/collation.h"

namespace tabulon::engine {

// Builds and takes down a dataset's definition and answers questions about it. A definition runs
// from the caller's descriptors through splitting off nested datasets, flattening and Layout to
// the default order and the change log, and ResetAll undoes it all. fields_, laid_out_,
// record_size_ and the record store must agree, so descriptor changes go through Layout, which
// swaps them in only once the store has accepted the new columns. The interface methods that touch
// members take the recursive lock_, while helpers such as DefineFrom and Layout take none and rely
// on their caller. Some calls go on into the nested datasets, which are full DSBASE objects with a
// lock of their own.
std::atomic<int32_t> DSBASE::live_objects_{0};

namespace {

// Name of an added link field when the options give none or an empty one.
constexpr char kLinkFieldName[] = "LINK_FIELD";

}  // namespace

DSBASE::DSBASE() { ++live_objects_; }

// ResetAll must run while the members still live: it detaches the nested datasets and deletes or
// orphans the indexes, which are held here as raw pointers.
DSBASE::~DSBASE() {
  ResetAll();
  --live_objects_;
}

// A snapshot of the current settings: options handed out earlier do not follow a later change of
// the code page or of the UTF-8 switch.
KeyHandlerOptions DSBASE::key_options() const {
  KeyHandlerOptions options;
  options.lcid = lcid_;
  options.code_page = code_page_;
  options.utf8_texts = names_utf8_;
  return options;
}

// A nested dataset can outlive its master when a caller holds a reference from GetNestedDataset,
// so its back pointer is cleared before the master's reference goes.
void DSBASE::ReleaseNested() {
  for (NestedEntry& entry : nested_) entry.dataset->master_ = nullptr;
  nested_.clear();
}

// Returns the dataset to the undefined state but keeps what was set on it, such as the locale,
// code page, packet format, flags and read-only switch. next_index_id_ is kept too, so an index of
// the next definition does not take the id an orphan still carries.
void DSBASE::ResetAll() {
  ReleaseNested();
  // An index a cursor still uses outlives the definition as an empty
  // orphan; the cursor's last release deletes it. A hidden index holds
  // only its cursor's use.
  for (DSIDX* index : indexes_) {
    // The order of the test matters: a hidden index is never asked to drop a use, since the one it
    // has belongs to its cursor. For the others the dataset's own use is dropped: a count of 2
    // falls to 1 and the index is orphaned, a count of 1 falls to 0 and it is deleted.
    if (index->hidden() || !index->DropUse()) {
      index->Orphan();
    } else {
      delete index;
    }
  }
  // The list and the two shortcuts below point at indexes that may just have been deleted, so they
  // are cleared together.
  indexes_.clear();
  default_order_ = nullptr;
  change_index_ = nullptr;
  change_log_.reset();
  constraints_.reset();
  constraint_message_.clear();
  params_.Clear();
  kept_reader_.Reset();
  reader_current_ = false;
  fields_.clear();
  from_packet_.clear();
  laid_out_ = 0;
  record_size_ = 0;
  store_ = RecordStore();
  blobs_.Clear();
  live_count_ = 0;
  dropped_count_ = 0;
  autoinc_field_ = 0;
  next_autoinc_ = 1;
  link_field_ = 0;
  next_nested_id_ = 1;
  name_.clear();
  row_request_cache_.Reset();
  state_ = State::kUndefined;
  default_order_from_param_ = false;
}

// Recomputes offsets and record size after fields_ has changed. laid_out_ tells how many leading
// fields the store already has columns for: with 5 laid out and one appended, only the sixth is
// new. A caller that replaces all the fields sets it to 0 first, and one that cuts the list lowers
// it to the new length.
uint32_t DSBASE::Layout() {
  // Nothing changes until the store has its new columns: a failure leaves
  // descriptors and store as they were.
  std::vector<DSFLDDesc> laid;
  std::vector<uint32_t> widths;
  uint32_t size = 0;
  try {
    laid = fields_;
    if (const uint32_t rc = ComputeRecordLayout(laid, laid_out_, LayoutOptions{packet_format_ != 0}, &size); rc != kOk)
      return rc;
    widths.resize(laid.size());
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  // ComputeRecordLayout works on the copy, so the widths are read from there and not from fields_,
  // which still holds the old state.
  for (size_t i = 0; i < laid.size(); ++i) widths[i] = static_cast<uint32_t>(laid[i].iFldLen);
  if (!store_.SetLayout(widths, laid_out_)) return kOutOfMemory;
  fields_ = std::move(laid);
  laid_out_ = fields_.size();
  // Fields added since the last layout count as not coming from a packet; the marks of the earlier
  // ones stay.
  from_packet_.resize(fields_.size(), false);
  record_size_ = size;
  return kOk;
}

// Takes the first auto-increment field that is 4 bytes long; others are passed over. 0 means the
// dataset has none.
void DSBASE::PickAutoIncField() {
  autoinc_field_ = 0;
  for (uint32_t f = 1; f <= field_count(); ++f) {
    if (field(f).iFldSubType == kSubTypeAutoInc && field(f).iFldLen == 4) {
      autoinc_field_ = f;
      return;
    }
  }
}

// A parent id of 0 marks a top-level field; the members of ADTs and arrays name their parent and
// are not counted.
uint32_t DSBASE::TopLevelFieldCount() const {
  uint32_t n = 0;
  for (const DSFLDDesc& f : fields_) n += f.iFieldIDParent == 0;
  return n;
}

// Does nothing when the order exists. The descriptor starts without key fields, and LinkFieldFirst
// adjusts it for the link field before the build.
uint32_t DSBASE::CreateDefaultOrder() {
  if (default_order_ != nullptr) return kOk;
  DSIDXDesc desc{};
  std::strcpy(desc.szName, kDefaultOrderName);
  auto index = std::make_unique<DSIDX>(this, IndexKind::kOrdinary, next_index_id_++);
  if (const uint32_t rc = LinkFieldFirst(&desc); rc != kOk) return rc;
  if (const uint32_t rc = index->Build(&desc); rc != kOk) return rc;
  // The plain pointer is taken before the move, since RegisterIndex takes over the unique_ptr.
  // default_order_ is set only after the registration succeeded, so it never names an index that
  // is not listed.
  DSIDX* raw = index.get();
  if (const uint32_t rc = RegisterIndex(std::move(index)); rc != kOk) return rc;
  default_order_ = raw;
  return kOk;
}

// A delta dataset gets no change log. Log and change index are each made only when missing, so the
// call can be repeated; the index is then rebuilt from the log either way.
uint32_t DSBASE::CreateChangeLog() {
  if (delta_) return kOk;
  try {
    if (!change_log_) change_log_ = std::make_unique<ChangeLog>();
    if (change_index_ == nullptr) {
      auto index = std::make_unique<DSIDXCHG>(this, next_index_id_++);
      // The filter may have been assigned before the index existed; change_filter_ keeps it until
      // here, ahead of the build that applies it.
      index->set_filter(change_filter_);
      DSIDXCHG* raw = index.get();
      if (const uint32_t rc = RegisterIndex(std::move(index)); rc != kOk) return rc;
      change_index_ = raw;
    }
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return change_index_->Build(nullptr);
}

// Makes sure there is a link field, by adopting a field that already has the attribute or by
// appending a hidden one, and records its number in link_field_. With reorder_indexes the existing
// indexes are rebuilt to start with it.
uint32_t DSBASE::AddLinkField(const LinkFieldOptions& options) {
  for (uint32_t f = 1; f <= field_count(); ++f) {
    const DSFLDDesc& d = field(f);
    if ((d.iFldAttr & kAttrLinkField) != 0) {
      // The link field holds a master row's id: 4-byte integers only.
      if ((d.iFldType != kFldInt32 && d.iFldType != kFldUInt32) || d.iFldLen != 4) return kPacketMismatch;
      link_field_ = f;
      // One that came with the columns (a saved change log keeps it) leads
      // the indexes as an added one does.
      return options.reorder_indexes ? LinkFieldLeadsIndexes() : static_cast<uint32_t>(kOk);
    }
  }
  DSFLDDesc link{};
  const char* link_name = options.name != nullptr && options.name[0] != '\0' ? options.name : kLinkFieldName;
  // The descriptor was zeroed, so copying one byte less than the buffer holds leaves a longer name
  // cut but terminated.
  std::strncpy(link.szName, link_name, sizeof link.szName - 1);
  link.iFldType = kFldUInt32;
  link.iFldLen = 4;
  link.iFldAttr = kAttrHidden | kAttrLinkField;
  const uint32_t kept_autoinc = autoinc_field_;
  fields_.push_back(link);
  // A failed Layout leaves fields_ as it found it, so taking off the one appended descriptor
  // restores the old definition.
  if (const uint32_t rc = Layout(); rc != kOk) {
    fields_.pop_back();
    return rc;
  }
  link_field_ = field_count();
  autoinc_field_ = kept_autoinc;
  // The compiled constraints were made against the shorter field list, so they are made again
  // after the change.
  RecompileConstraints();
  return options.reorder_indexes ? LinkFieldLeadsIndexes() : static_cast<uint32_t>(kOk);
}

// Goes over the ordinary indexes, leaving out those made for a detail link. An error ends the
// pass, and the indexes handled before it keep their new order.
uint32_t DSBASE::LinkFieldLeadsIndexes() {
  // Every index is ordered by the link field first, so the rows of one
  // master row stand together.
  for (DSIDX* index : indexes_) {
    if (index->kind() != IndexKind::kOrdinary || index->link_index()) continue;
    // Works on a copy, because Build is given the changed descriptor while the index still holds
    // the old one.
    DSIDXDesc desc = index->desc();
    // Without this test a second call would put the link field in front once more.
    if (desc.iFields > 0 && static_cast<uint32_t>(desc.iKeyFields[0]) == link_field_) continue;
    if (const uint32_t rc = LinkFieldFirst(&desc); rc != kOk) return rc;
    if (const uint32_t rc = index->Build(&desc); rc != kOk) return rc;
  }
  return kOk;
}

// Makes `nested` the detail of one table field here. The nested dataset must already be defined,
// since its link field is appended to its own fields. The entry takes a reference of its own,
// while master_ is a plain pointer that ReleaseNested clears.
uint32_t DSBASE::AttachNested(DSBASE* nested, uint32_t field_number) {
  if (const uint32_t rc = nested->AddLinkField(); rc != kOk) return rc;
  try {
    NestedEntry entry;
    entry.dataset = ComPtr<DSBASE>(nested);
    entry.field = field_number;
    entry.reference = fields_[field_number - 1].iFldSubType == kSubTypeReference;
    nested_.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  nested->master_ = this;
  // 1-based: the first nested dataset gets 1.
  nested->master_entry_ = static_cast<uint32_t>(nested_.size());
  flags_ |= kFlagMaster;
  nested->flags_ |= kFlagDetail;
  // The table field's iUnits1 tells how many top-level fields the nested dataset has. It is
  // counted after AddLinkField, so the link field is included.
  fields_[field_number - 1].iUnits1 = static_cast<int32_t>(nested->TopLevelFieldCount());
  return kOk;
}

// Builds the whole definition, calling itself for nested datasets. It does not clean up after a
// failure: DefineDataset does so with ResetAll, and a failed child goes with its last reference.
uint32_t DSBASE::DefineFrom(const DSFLDDesc* fields, uint32_t count, const char* name) {
  name_ = name != nullptr ? name : "";
  // Split off the descriptors of nested datasets: a nested-dataset field
  // with iUnits2 is followed by that many descriptors of its dataset.
  std::vector<DSFLDDesc> own;
  std::vector<ComPtr<DSBASE>> children;  // the master takes its own references
  try {
    for (uint32_t i = 0; i < count;) {
      // Example: for A, T, X, Y, B with T a table of iUnits2 = 2, T stands at i = 1 and X and Y go
      // to the child. i then moves by 3 to B, and `own` ends up as A, T, B.
      DSFLDDesc d = fields[i];
      if (d.iFldType == kFldTable && d.iUnits2 > 0) {
        const uint32_t n = static_cast<uint32_t>(d.iUnits2);
        // `count - i - 1` descriptors are left after this one, so a table that claims more is
        // refused before the child could read past the array. In the example 2 is compared with 5
        // - 1 - 1 = 3.
        if (n > count - i - 1) return kInvalidParameter;
        ComPtr<DSBASE> child = MakeObject<DSBASE>();
        if (!child) return kOutOfMemory;
        // These settings must be in place before the child is defined, because its Layout already
        // uses the packet format.
        child->packet_format_ = packet_format_;
        child->names_utf8_ = names_utf8_;
        child->code_page_ = code_page_;
        if (const uint32_t rc = child->DefineFrom(fields + i + 1, n, nullptr); rc != kOk) return rc;
        children.push_back(child);
        child->state_ = State::kReady;
        // The descriptors were used up by the child, so the count must not stay in the master's
        // own field list.
        d.iUnits2 = 0;
        own.push_back(d);
        i += 1 + n;
      } else {
        own.push_back(d);
        ++i;
      }
    }
    std::vector<DSFLDDesc> flat;
    uint32_t rc = FlattenFields(own.data(), own.size(), &flat);
    if (rc == kOk) {
      fields_ = std::move(flat);
      // The field list is entirely new, so the store has to lay out every column.
      laid_out_ = 0;
      rc = Layout();
    }
    PickAutoIncField();
    size_t next_child = 0;
    for (uint32_t f = 1; rc == kOk && f <= field_count() && next_child < children.size(); ++f)
      if (field(f).iFldType == kFldTable) rc = AttachNested(children[next_child++].Get(), f);
    // The order and the change log come after the fields are laid out, since building an index
    // needs the final descriptors.
    if (rc == kOk) rc = CreateDefaultOrder();
    if (rc == kOk) rc = CreateChangeLog();
    if (rc != kOk) return rc;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  state_ = State::kReady;
  return kOk;
}

// Works only on an undefined dataset. A failure resets everything, so no half-built definition
// remains and the caller can try again.
DSResult DSBASE::DefineDataset(uint32_t field_count, DSFLDDesc* fields, const char* name) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // Defining twice would silently keep the first definition.
  if (state_ != State::kUndefined) return kNotApplicable;
  if (field_count > 0 && fields == nullptr) return kInvalidParameter;
  ResetAll();
  const uint32_t rc = DefineFrom(fields, field_count, name);
  if (rc != kOk) ResetAll();
  return rc;
}

// Adds one field to a defined dataset, or, with a null descriptor, removes the calculated fields
// at its end.
DSResult DSBASE::AppendFieldDesc(DSFLDDesc* desc) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (state_ == State::kUndefined) return kInvalidParameter;
  if (desc == nullptr) {
    // Removes the trailing run of appended calculated fields.
    size_t keep = fields_.size();
    while (keep > 0 && fields_[keep - 1].bCalculated != 0 && (fields_[keep - 1].iFldAttr & kAttrLinkField) == 0) --keep;
    if (keep == fields_.size()) return kInvalidParameter;
    // Layout works on fields_ itself, so the list must be cut first; the copy and the old count
    // put both back if the layout fails.
    const std::vector<DSFLDDesc> before = fields_;
    const size_t laid_before = laid_out_;
    fields_.resize(keep);
    laid_out_ = std::min(laid_out_, keep);
    if (const uint32_t rc = Layout(); rc != kOk) {
      fields_ = before;
      laid_out_ = laid_before;
      return rc;
    }
    PickAutoIncField();
    // Field numbers are 1-based, so in the example constraints go for fields 4 and 5. This comes
    // before the recompile, which would otherwise meet constraints on fields that are gone.
    for (size_t f = keep + 1; f <= before.size(); ++f) RemoveFieldConstraints(static_cast<uint32_t>(f));
    RecompileConstraints();
    return kOk;
  }
  // A single descriptor is appended without flattening, so the types that need member descriptors
  // after them are refused.
  if (desc->szName[0] == '\0' || desc->iFldType == kFldAdt || desc->iFldType == kFldArray) return kInvalidParameter;
  for (const DSFLDDesc& f : fields_) {
    // Only top-level names have to differ; a member of an ADT or array may share the new field's
    // name.
    if (f.iFieldIDParent != 0) continue;
    const std::u16string a = nls::AnsiToUtf16(f.szName, nls::SystemAnsiCodePage());
    const std::u16string b = nls::AnsiToUtf16(desc->szName, nls::SystemAnsiCodePage());
    // The names are compared under the dataset's locale and not byte by byte, so what counts as
    // equal depends on lcid_.
    if (nls::CompareStringUtf16(lcid_, nls::kSortStringSort, a, b) != 0) continue;
    // Appending the same calculated field again succeeds and changes nothing, which lets a caller
    // repeat the call. Any other clash is an error.
    if (f.bCalculated != 0 && desc->bCalculated != 0 && f.iFldType == desc->iFldType) return kOk;
    return kNameNotUnique;
  }
  DSFLDDesc added = *desc;
  // The caller's name may fill the whole buffer, so its end is forced before the name is used as a
  // string.
  added.szName[sizeof added.szName - 1] = '\0';
  // Any nonzero mark is stored as 2; the removal above tests only for nonzero.
  if (added.bCalculated != 0) added.bCalculated = 2;
  try {
    fields_.push_back(added);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  if (const uint32_t rc = Layout(); rc != kOk) {
    fields_.pop_back();
    return rc;
  }
  PickAutoIncField();
  RecompileConstraints();
  return kOk;
}

DSResult DSBASE::ReadDatasetProps(DSProps* props) {
  if (props == nullptr) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::memset(props, 0, sizeof *props);
  // The buffer was zeroed, so a name that is too long is cut and still terminated.
  std::strncpy(props->szName, name_.c_str(), sizeof props->szName - 1);
  props->iFields = unflattened_ ? TopLevelFieldCount() : field_count();
  props->iRecBufSize = record_size_;
  props->iBookMarkSize = 20;
  props->bReadOnly = read_only_ ? 1 : 0;
  uint32_t visible = 0;
  // Filters and hidden indexes are left out; the default order and the change view count.
  for (const DSIDX* index : indexes_) visible += index->kind() != IndexKind::kFilter && !index->hidden();
  props->iIndexes = visible;
  props->iOptParams = static_cast<uint32_t>(params_.items().size());
  props->bDelta = delta_ ? 1 : 0;
  props->iLCID = lcid_;
  return kOk;
}

// Copies the descriptors with their current number of optional parameters filled in. No size is
// passed, so `out` must have room for what is written, at most field_count() descriptors.
DSResult DSBASE::ReadFieldDescs(DSFLDDesc* out) {
  if (out == nullptr) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  size_t n = 0;
  for (size_t i = 0; i < fields_.size(); ++i) {
    DSFLDDesc f = fields_[i];
    f.iOptParameters = static_cast<int32_t>(params_.Count(static_cast<uint32_t>(i + 1)));
    out[n++] = f;
    // Unflattened, an array is listed once: with its first element only.
    if (unflattened_ && f.iFldType == kFldArray && f.iUnits1 > 0) {
      // iUnits1 is the number of elements and iUnits2 that of all descriptors below the array.
      // With 3 and 6 each element has 2, so an array at i = 4 is followed by copies of entries 5
      // and 6. i then moves on by 6, and the loop's own step leads to 11, the first entry after
      // the array.
      const size_t per_element = static_cast<size_t>(f.iUnits2 / f.iUnits1);
      for (size_t e = 0; e < per_element; ++e) {
        DSFLDDesc child = fields_[i + 1 + e];
        // Parameters go by 1-based field number: the child at index i + 1 + e is field i + 2 + e.
        child.iOptParameters = static_cast<int32_t>(params_.Count(static_cast<uint32_t>(i + 2 + e)));
        out[n++] = child;
      }
      i += static_cast<size_t>(f.iUnits2);
    }
  }
  return kOk;
}

// Sets the null indicator of a field in the given record buffer or, when `record` is null, in the
// stored record `record_no`. With a buffer the record number is not looked at.
DSResult DSBASE::MarkFieldBlank(uint8_t* record, uint32_t record_no, uint32_t field_number, uint32_t value) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (field_number == 0 || field_number > field_count()) return kInvalidParameter;
  const DSFLDDesc& f = field(field_number);
  // Blanking an ADT blanks its descendants too.
  const uint32_t last = (value == kNullBlank && f.iFldType == kFldAdt && f.iFldLen == 0)
                            ? field_number + static_cast<uint32_t>(std::max(0, f.iUnits2))
                            : field_number;
  if (record != nullptr) {
    for (uint32_t k = field_number; k <= std::min(last, field_count()); ++k)
      record[field(k).iNullOffsInRec] = static_cast<uint8_t>(value);
    return kOk;
  }
  if (record_no == 0 || record_no > store_.slot_count()) return kOutOfRange;
  for (uint32_t k = field_number; k <= std::min(last, field_count()); ++k)
    store_.set_null_indicator(record_no, k, static_cast<uint8_t>(value));
  return kOk;
}

// Gives the message of the last failed constraint if one is waiting, else the general text for the
// code.
DSResult DSBASE::LookupErrorText(uint32_t code, char* text) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (code == kConstraintFailed && text != nullptr && !constraint_message_.empty()) {
    // The failed constraint's own message, handed out once: code-page text
    // of the dataset, given in the form of the other texts (UTF-8 with
    // property 26, else the system ANSI code page), cut at a character.
    const uint32_t from = code_page_ != 0 ? code_page_ : nls::SystemAnsiCodePage();
    const std::u16string wide = nls::AnsiToUtf16(constraint_message_, from);
    const uint32_t to = errors_utf8_ ? nls::kCodePageUtf8 : nls::SystemAnsiCodePage();
    const std::string out = errors_utf8_ ? nls::Utf16ToUtf8(wide) : nls::Utf16ToAnsi(wide, to);
    const size_t n = nls::CutAtCharacter(out, static_cast<size_t>(kErrorTextBufferSize - 1), to);
    // Cleared even when nothing fits or converts; the call then falls through to the general text.
    constraint_message_.clear();
    if (n != 0) {
      std::memcpy(text, out.data(), n);
      text[n] = '\0';
      return kOk;
    }
  }
  return errors_utf8_ ? LookupErrorTextUtf8(code, text) : LookupErrorTextAnsi(code, text);
}

DSResult DSBASE::CompareFieldValues(uint32_t field_type, const void* a, const void* b, uint32_t units1,
                                    uint32_t units2) {
  // The namespace is needed: inside the class the bare name would find this method again and
  // recurse without end. No lock is taken, since no member is used.
  return static_cast<DSResult>(engine::CompareFieldValues(field_type, a, b, units1, units2));
}

// Slots 23 to 25 have no operation and refuse; slot 26 accepts and ignores.
DSResult DSBASE::Reserved23() { return kNotApplicable; }
DSResult DSBASE::Reserved24() { return kNotApplicable; }
DSResult DSBASE::Reserved25() { return kNotApplicable; }
DSResult DSBASE::Reserved26(void*, void*, void*, void*) { return kOk; }

// Removes the records, blobs and logged changes but keeps the fields, indexes and nested datasets.
// next_autoinc_ is left as it is.
DSResult DSBASE::ResetData() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // The slots are cleared while the count still covers them; afterwards nothing would reach them.
  for (uint32_t r = 1; r <= store_.slot_count(); ++r) store_.ClearSlot(r);
  store_.set_slot_count(0);
  live_count_ = 0;
  dropped_count_ = 0;
  blobs_.Clear();
  if (change_log_) change_log_->Clear();
  // Every index and nested dataset is emptied; the first failure is
  // reported.
  uint32_t result = kOk;
  // The store and the log are empty by now, so building each index from its stored descriptor
  // leaves it empty. The loop goes on after an error so that no index keeps numbers of records
  // that are gone.
  for (DSIDX* index : indexes_)
    if (const uint32_t rc = index->Build(nullptr); rc != kOk && result == kOk) result = rc;
  for (NestedEntry& entry : nested_)
    if (const uint32_t rc = entry.dataset->ResetData(); rc != kOk && result == kOk) result = rc;
  return result;
}

DSResult DSBASE::FreeBlobs(uint32_t blob_id) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // Id 0 is no blob: it asks for the release of all blobs above the store's mark.
  if (blob_id == 0) {
    blobs_.ReleaseAboveMark();
  } else {
    blobs_.Release(static_cast<int32_t>(blob_id));
  }
  return kOk;
}

// Field number 0 asks for the first nested dataset. The caller receives a reference of its own and
// has to release it.
DSResult DSBASE::GetNestedDataset(uint32_t field_number, IDSBase** nested) {
  if (nested == nullptr) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  *nested = nullptr;
  for (const NestedEntry& entry : nested_) {
    if (field_number == 0 || entry.field == field_number) {
      *nested = ComPtr<IDSBase>(entry.dataset).Detach();
      return kOk;
    }
  }
  return kNotApplicable;
}

// Walks from the field up to its top-level parent, then writes the names in reverse. For CITY
// inside ADDR the chain is CITY, ADDR and the path "ADDR.CITY".
uint32_t DSBASE::FieldPath(uint32_t field_number, std::string* path) const {
  if (field_number == 0 || field_number > field_count()) return kInvalidParameter;
  std::vector<uint32_t> chain;
  for (uint32_t f = field_number; f != 0; f = field(f).iFieldIDParent) chain.push_back(f);
  path->clear();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // Array levels are skipped: their element copies carry the index.
    if (field(*it).iFldType == kFldArray && it + 1 != chain.rend()) continue;
    if (!path->empty()) *path += ".";
    *path += field(*it).szName;
  }
  return kOk;
}

// Writes a 4-byte number for all properties but the field path, which is a string. The field path
// and the parent field also read `value` first: it must hold the field number on entry.
DSResult DSBASE::QueryProperty(uint32_t property, void* value, uint32_t value_size) {
  if (value == nullptr || value_size < 4) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  uint32_t out = 0;
  switch (property) {
    case kPropLogChanges: out = logging_; break;
    case kPropReadOnly: out = read_only_; break;
    // In a delta every stored record is a pending change, so the slots are counted; otherwise the
    // net changes are worked out, which may run out of memory.
    case kPropPendingChanges: try { out = delta_ ? store_.slot_count() : NetChangeCount(false);
      } catch (const std::bad_alloc&) {
        return kOutOfMemory;
      }
      break;
    case kPropConstraintsOff: out = constraints_off_; break;
    case kPropPartialLoad: out = state_ == State::kLoading; break;
    case kPropRecordCount: out = live_count_; break;
    // Also 1 for a dataset that has no auto-increment field at all.
    case kPropAutoIncOff: out = autoinc_field_ == 0; break;
    case kPropDeltaMode: out = delta_; break;
    case kPropRowsOnly: out = rows_only_; break;
    case kPropBlobLimit: out = blob_limit_; break;
    case kPropSavepoint: out = CurrentSavepoint(); break;
    case kPropUnflattened: out = unflattened_; break;
    case kPropFlags: out = flags_; break;
    case kPropFieldPath: {
      uint32_t field_number = 0;
      std::memcpy(&field_number, value, 4);
      std::string path;
      if (const uint32_t rc = FieldPath(field_number, &path); rc != kOk) return rc;
      // The terminator needs room too: a path of 9 characters takes 10 bytes. A buffer that is too
      // small is left unchanged.
      if (path.size() + 1 > value_size) return kInvalidParameter;
      std::memcpy(value, path.c_str(), path.size() + 1);
      return kOk;
    }
    case kPropParentField: {
      uint32_t field_number = 0;
      std::memcpy(&field_number, value, 4);
      if (field_number == 0 || field_number > field_count()) return kInvalidParameter;
      out = field(field_number).iFieldIDParent;
      break;
    }
    case kPropChangeFilter: out = change_filter_; break;
    // Gives the id of the first unique index in list order, or kNoSuchIndex when there is none.
    case kPropUniqueIndex: {
      const auto it = std::find_if(indexes_.begin(), indexes_.end(), [](const DSIDX* i) {
        return i->kind() == IndexKind::kOrdinary && !i->hidden() && i->unique();
      });
      if (it == indexes_.end()) return kNoSuchIndex;
      out = (*it)->id();
      break;
    }
    case kPropUpdateMode: out = update_mode_; break;
    case kPropPacketFormat: out = packet_format_; break;
    case kPropDeletesDisabled: out = deletes_disabled_; break;
    case kPropInsertsDisabled: out = inserts_disabled_; break;
    case kPropEditsDisabled: out = edits_disabled_; break;
    case kPropKeepTrailingBlanks: out = keep_trailing_blanks_; break;
    case kPropChangeCounter: {
      out = change_counter_;
      // The dataset's own counter wins when it is not 0; else the first nonzero one among the
      // nested datasets is taken, each of which looks into its own in turn. With 0 here and 0 and
      // 7 below, the answer is 7.
      for (size_t i = 0; out == 0 && i < nested_.size(); ++i) {
        uint32_t nested_counter = 0;
        if (const uint32_t rc = nested_[i].dataset->QueryProperty(kPropChangeCounter, &nested_counter, 4); rc != kOk)
          return rc;
        out = nested_counter;
      }
      break;
    }
    case kPropNamesUtf8: out = names_utf8_; break;
    case kPropErrorsUtf8: out = errors_utf8_; break;
    case kPropCodePage: out = code_page_; break;
    case kPropHasChanges: try { out = delta_ ? store_.slot_count() > 0 : NetChangeCount(true) > 0;
      } catch (const std::bad_alloc&) {
        return kOutOfMemory;
      }
      break;
    default: return kInvalidParameter;
  }
  std::memcpy(value, &out, 4);
  return kOk;
}

// Sets the property here first and then, for those marked to_nested, in every nested dataset. If a
// nested one fails, the value set here stays.
DSResult DSBASE::AssignProperty(uint32_t property, uint32_t value) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  bool to_nested = false;
  switch (property) {
    case kPropLogChanges:
      logging_ = value != 0;
      to_nested = true;
      break;
    case kPropReadOnly: read_only_ = value != 0; break;
    case kPropConstraintsOff: constraints_off_ = value != 0; break;
    case kPropPartialLoad: {
      // Loading can go on only from a reader kept from an earlier packet. The value itself is not
      // used.
      if (state_ != State::kReady || kept_reader_ == nullptr) return kNotApplicable;
      if (kept_reader_->ReadPacketFormat() != 0) {
        // A kept XML reader goes with the descriptors: the next packet
        // defines the dataset anew.
        ResetAll();
        // Returns at once, since ResetAll has released the kept reader and put the state back to
        // undefined.
        return kOk;
      }
      reader_current_ = true;
      state_ = State::kLoading;
      break;
    }
    case kPropAutoIncOff:
      // Assigning 0 is accepted without effect; it does not bring back a field that was switched
      // off.
      if (value == 0) break;
      if (autoinc_field_ == 0) return kNotApplicable;
      autoinc_field_ = 0;
      break;
    case kPropRowsOnly: rows_only_ = value != 0; break;
    case kPropBlobLimit: blob_limit_ = value; break;
    case kPropUnflattened: unflattened_ = value != 0; break;
    // Flags are only added: assigning a value without a bit does not clear that bit.
    case kPropFlags: flags_ |= value; break;
    case kPropChangeFilter:
      // The filter keeps the low 8 bits and is remembered even without a change index, for
      // CreateChangeLog to use. An existing index is rebuilt at once so that it lists what the new
      // filter shows.
      change_filter_ = static_cast<uint8_t>(value);
      if (change_index_ != nullptr) {
        change_index_->set_filter(change_filter_);
        if (const uint32_t rc = change_index_->Build(nullptr); rc != kOk) return rc;
      }
      break;
    case kPropUpdateMode: update_mode_ = value; break;
    case kPropPacketFormat:
      packet_format_ = value;
      to_nested = true;
      break;
    case kPropDeletesDisabled:
      deletes_disabled_ = value != 0;
      to_nested = true;
      break;
    case kPropInsertsDisabled:
      inserts_disabled_ = value != 0;
      to_nested = true;
      break;
    case kPropEditsDisabled:
      edits_disabled_ = value != 0;
      to_nested = true;
      break;
    case kPropKeepTrailingBlanks:
      keep_trailing_blanks_ = value;
      to_nested = true;
      break;
    case kPropChangeCounter:
      change_counter_ = value;
      to_nested = true;
      break;
    case kPropNamesUtf8: names_utf8_ = value != 0; break;
    case kPropErrorsUtf8: errors_utf8_ = value != 0; break;
    case kPropCodePage: code_page_ = value; break;
    default: return kInvalidParameter;
  }
  if (to_nested)
    for (NestedEntry& entry : nested_)
      if (const uint32_t rc = entry.dataset->AssignProperty(property, value); rc != kOk) return rc;
  return kOk;
}

}  // namespace tabulon::engine
