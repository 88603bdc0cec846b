// DSBASE: optional parameters of the dataset and its fields, and the
// effects of the names the dataset understands.
#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/field_layout.h"
#include "engine/packets/packet_converter.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "platform/nls/locale_info.h"

namespace tabulon::engine {
namespace {

// A null name matches no parameter name, so a nameless parameter falls through every test below
// and is stored under an empty name. Case is ignored.
bool Named(const char* name, const char* wanted) { return name != nullptr && strcasecmp(name, wanted) == 0; }

// An integer parameter value of the type word's width.
int64_t IntValue(uint32_t type_word, uint32_t length, const void* value) {
  // The smaller of the type's width and the given length is read, so a short value is never read
  // past its end. A four-byte type with length 3 gives width 3, which no case below takes, and the
  // result is 0. Length 0 gives 0 without touching the pointer, which may then be null.
  const uint32_t width = std::min<uint32_t>(TypeWidth(type_word), length);
  const auto* p = static_cast<const uint8_t*>(value);
  // Two-byte unsigned values are the ones widened without a sign: 0xFFFF gives 65535 here and -1
  // in the signed case below. Four bytes are read as signed, so callers that want a uint32_t cast
  // the result back, which restores the bits.
  if (TypeClassOf(type_word) == kClassUInt && width == 2) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  switch (width) {
    case 1: return static_cast<int8_t>(p[0]);
    case 2: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case 4: {
      int32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case 8: {
      int64_t v;
      std::memcpy(&v, p, 8);
      return v;
    }
    default: return 0;
  }
}

// The elements of an array parameter (a u32 count, then elements of the
// type's width); false when the value is not a whole array.
bool ArrayElements(uint32_t type_word, uint32_t length, const void* value, std::vector<uint32_t>* out) {
  // The length test also keeps the subtraction of 4 below from wrapping around.
  if (!IsArrayValue(type_word) || length < 4 || value == nullptr) return false;
  const uint32_t width = TypeWidth(type_word);
  if (width != 2 && width != 4) return false;
  uint32_t count;
  std::memcpy(&count, value, 4);
  // The product is taken in 64 bits: with width 4 a count of 0x40000001 would wrap to 4 in 32 bits
  // and pass. Bytes after the last element are tolerated.
  if (static_cast<uint64_t>(count) * width > length - 4) return false;
  const auto* p = static_cast<const uint8_t*>(value) + 4;
  // The output is touched only after every check has passed, so a caller that gets false still has
  // its old elements.
  out->clear();
  for (uint32_t i = 0; i < count; ++i, p += width) {
    if (width == 2) {
      uint16_t v;
      std::memcpy(&v, p, 2);
      out->push_back(v);
    } else {
      uint32_t v;
      std::memcpy(&v, p, 4);
      out->push_back(v);
    }
  }
  return true;
}

std::string TextValue(uint32_t length, const void* value) {
  const auto* p = static_cast<const char*>(value);
  // The text ends at the first NUL or at the given length, whichever comes first, so a value
  // without a terminator is fine.
  return value == nullptr ? std::string() : std::string(p, strnlen(p, length));
}

}  // namespace

// The caller must have checked that the field number lies in 1..field_count(), as WriteOptParam
// does. Names that map to a descriptor member are written there and not kept as parameters; the
// rest goes to the parameter store.
uint32_t DSBASE::ApplyFieldParam(uint32_t field_number, const char* name, uint32_t type_word, uint32_t length,
                                 const void* value) {
  DSFLDDesc& f = fields_[field_number - 1];
  const uint32_t round_trip_mask = (type_word & kTypeRoundTrip) != 0 ? kCopyToDelta | kCopyToPlain : 0;
  if (Named(name, "SUBTYPE")) {
    if (TypeClassOf(type_word) != kClassAnsiString && TypeClassOf(type_word) != kClassUtf16String)
      return kInvalidParameter;
    const std::string sub = TextValue(length, value);
    const int32_t code = SubTypeByName(sub.c_str());
    f.iFldSubType = code;
    // The subtype brings the read-only attribute with it, added to the attributes the field
    // already has.
    if (code == kSubTypeAutoInc) f.iFldAttr |= kAttrReadOnly;
    // A subtype name without a code would be lost in iFldSubType, so the original text is stored
    // and travels with both delta and plain packets.
    if (code == kSubTypeUnknown) params_.Add(kCopyToDelta | kCopyToPlain, field_number, type_word, name, value, length);
    return kOk;
  }
  if (Named(name, "DECIMALS")) {
    f.iUnits2 = static_cast<int32_t>(IntValue(type_word, length, value));
    return kOk;
  }
  // Both names fill the same member: it holds a width or, for an array field, the number of
  // elements that ArrayElementBase divides by.
  if (Named(name, "WIDTH") || Named(name, "ELEMENTS")) {
    f.iUnits1 = static_cast<int32_t>(IntValue(type_word, length, value));
    return kOk;
  }
  if (Named(name, "CALCULATED")) {
    f.bCalculated = static_cast<int32_t>(IntValue(type_word, length, value));
    return kOk;
  }
  // TYPENAME travels with the packets whatever its type word says; other names do so only when the
  // type word carries the round-trip bit.
  const uint32_t mask = Named(name, "TYPENAME") ? kCopyToDelta | kCopyToPlain : round_trip_mask;
  params_.Add(mask, field_number, type_word, name != nullptr ? name : "", value, length);
  return kOk;
}

// Each element packs one key field: the low 14 bits are the field number, 0x4000 ignores case and
// 0x8000 sorts descending. So 0x8003 is field 3 descending, and 0xC002 is field 2 descending with
// case ignored.
uint32_t DSBASE::SetOrderFromParam(const char* name, uint32_t type_word, uint32_t length, const void* value) {
  std::vector<uint32_t> elements;
  if (!ArrayElements(type_word, length, value, &elements)) return kInvalidParameter;
  // This bound keeps the loop below inside the fixed key arrays of the descriptor.
  if (elements.size() > kMaxIndexFields) return kPacketMismatch;
  DSIDXDesc desc{};
  desc.iFields = static_cast<int32_t>(elements.size());
  for (size_t k = 0; k < elements.size(); ++k) {
    const uint32_t number = elements[k] & 0x3FFF;
    if (number == 0 || number > field_count()) return kPacketMismatch;
    desc.iKeyFields[k] = static_cast<int32_t>(number);
    desc.bDescending[k] = (elements[k] & 0x8000) != 0;
    desc.bCaseInsensitive[k] = (elements[k] & 0x4000) != 0;
  }
  const bool primary = Named(name, "PRIMARY_KEY");
  if (Named(name, "DEFAULT_ORDER")) {
    std::strcpy(desc.szName, kDefaultOrderName);
    if (const uint32_t rc = LinkFieldFirst(&desc); rc != kOk) return rc;
    if (default_order_ == nullptr) {
      if (const uint32_t rc = CreateDefaultOrder(); rc != kOk) return rc;
    }
    // Build takes the whole descriptor, so the uniqueness that an earlier key parameter gave the
    // default order is carried over; otherwise the rebuild would lose it.
    desc.bUnique = default_order_->desc().bUnique;
    if (const uint32_t rc = default_order_->Build(&desc); rc != kOk) return rc;
    default_order_from_param_ = true;
    return kOk;
  }
  // UNIQUE_KEY or PRIMARY_KEY: flags travel without the case bit for the
  // unique key; the default order is marked when it has exactly these keys.
  const int32_t unique = primary ? 2 : 1;
  // This runs before the comparison, because the keys compared and built must be the ones
  // LinkFieldFirst leaves in the descriptor.
  if (const uint32_t rc = LinkFieldFirst(&desc); rc != kOk) return rc;
  if (default_order_ != nullptr) {
    const DSIDXDesc& order = default_order_->desc();
    // Field numbers must agree position by position, and so must the case flags, but the
    // directions are not compared. A default order on field 3 descending and field 5 therefore
    // serves a key on fields 3 and 5.
    bool same = order.iFields == desc.iFields;
    for (int32_t k = 0; same && k < desc.iFields; ++k)
      same = order.iKeyFields[k] == desc.iKeyFields[k] &&
             (order.bCaseInsensitive[k] != 0) == (desc.bCaseInsensitive[k] != 0);
    if (same) {
      // The default order now enforces the key itself, so no separate index is built.
      default_order_->set_unique(unique);
      return kOk;
    }
  }
  std::strcpy(desc.szName, primary ? "PRIMARY_KEY" : "UNIQUE_KEY");
  desc.bUnique = unique;
  // An index that already has this name is left as it is. For a primary key the step after this
  // one still runs.
  if (FindIndex(desc.szName) == nullptr) {
    auto index = std::make_unique<DSIDX>(this, IndexKind::kOrdinary, next_index_id_++);
    if (const uint32_t rc = index->Build(&desc); rc != kOk) return rc;
    if (const uint32_t rc = RegisterIndex(std::move(index)); rc != kOk) return rc;
  }
  // An order without keys is left alone, and one already marked unique needs no further fields.
  if (primary && default_order_ != nullptr && default_order_->has_keys() && !default_order_->unique()) {
    // The default order takes the primary key fields it lacks.
    DSIDXDesc order = default_order_->desc();
    // Missing key fields are appended after the existing ones, so the visible sort stays the main
    // one. With a default order on field 2 and a primary key on fields 1 and 2, the order becomes
    // 2, 1.
    for (int32_t k = 0; k < desc.iFields; ++k) {
      // Only the field number decides; a field already present keeps its own direction and case
      // flag.
      const bool present = std::find(order.iKeyFields, order.iKeyFields + order.iFields, desc.iKeyFields[k]) !=
                           order.iKeyFields + order.iFields;
      if (present) continue;
      // With no room left the widened copy is dropped and the default order stays as it was; the
      // key's own index still exists, so this is no error.
      if (order.iFields >= kMaxIndexFields) return kOk;
      order.iKeyFields[order.iFields] = desc.iKeyFields[k];
      order.bDescending[order.iFields] = desc.bDescending[k];
      order.bCaseInsensitive[order.iFields] = desc.bCaseInsensitive[k];
      ++order.iFields;
    }
    // The order now contains every primary key field, so its keys cannot repeat. The value is 1
    // and not 2, since 2 marks an order that is the primary key itself.
    order.bUnique = 1;
    if (const uint32_t rc = default_order_->Build(&order); rc != kOk) return rc;
  }
  return kOk;
}

// The names are tried in turn, and a name that matches nothing is simply stored. Memory failures
// leave as exceptions, which WriteOptParam turns into a result code.
uint32_t DSBASE::ApplyDatasetParam(const char* name, uint32_t type_word, uint32_t length, const void* value) {
  const uint32_t round_trip_mask = (type_word & kTypeRoundTrip) != 0 ? kCopyToDelta | kCopyToPlain : 0;
  // Field number 0 stands for the dataset itself. The mask says which packets the parameter is
  // copied to, and 0 means neither delta nor plain.
  auto store = [&](uint32_t mask) { params_.Add(mask, 0, type_word, name != nullptr ? name : "", value, length); };
  if (Named(name, "UNIQUE_KEY") || Named(name, "PRIMARY_KEY") || Named(name, "DEFAULT_ORDER")) {
    // The parameter is stored only after the order took effect, so a refused key leaves no
    // parameter behind.
    if (const uint32_t rc = SetOrderFromParam(name, type_word, length, value); rc != kOk) return rc;
    store(0);
    return kOk;
  }
  if (Named(name, "CHANGE_LOG")) {
    std::vector<uint32_t> elements;
    if (TypeWidth(type_word) != 4 || !ArrayElements(type_word, length, value, &elements)) return kInvalidParameter;
    // The log travels as triples of record, older version and kind, so six elements are two
    // entries and seven are refused.
    if (elements.size() % 3 != 0) return kPacketMismatch;
    std::vector<ChangeEntry> entries;
    for (size_t i = 0; i < elements.size(); i += 3) {
      // The kind is a byte, apart from the order dependency (256), whose
      // low byte alone would make it an emptied entry.
      const uint32_t word = elements[i + 2];
      const ChangeEntry e{elements[i], elements[i + 1], word == kChangeOrder ? word : word & 0xFF};
      const bool known = e.kind == kChangeNone || e.kind == kChangeDelete || e.kind == kChangeInsert ||
                         e.kind == kChangeModify || e.kind == kChangeNested || e.kind == kChangeOrder;
      if (!known) return kPacketMismatch;
      entries.push_back(e);
    }
    // The entries were all parsed and checked first, so a bad kind leaves the present log alone.
    // The parameter is not stored; the log itself now holds it.
    if (!change_log_) change_log_ = std::make_unique<ChangeLog>();
    change_log_->Replace(std::move(entries));
    return kOk;
  }
  if (Named(name, "DATASET_CONTEXT") || Named(name, "TABLENAME")) {
    store(kCopyToDelta | kCopyToPlain);
    return kOk;
  }
  if (Named(name, "DATASET_DELTA") || Named(name, "DELTA")) {
    // A dataset marked as a delta holds changes instead of making them: logging goes off, and
    // ReconcileErrors returns at once for it.
    delta_ = true;
    logging_ = false;
    store(kCopyToDelta);
    return kOk;
  }
  if (Named(name, "READONLY")) {
    read_only_ = IntValue(type_word, length, value) != 0;
    store(kCopyToDelta);
    return kOk;
  }
  if (Named(name, "LCID")) {
    const auto lcid = static_cast<uint32_t>(IntValue(type_word, length, value));
    // A locale the platform does not know becomes 0 instead of an error, while the parameter is
    // stored with the value that came.
    lcid_ = nls::IsValidLocale(lcid) ? lcid : 0;
    store(kCopyToDelta);
    return kOk;
  }
  // Constraints and defaults: a block that does not compile adds no item
  // and fails nothing. The saved forms (_X) are stored either way, so a
  // file's parameter is saved back as it came even when this dataset
  // cannot enforce it.
  const bool saved_form = Named(name, "BDEDOMAIN_X") || Named(name, "BDERECORD_X") || Named(name, "BDEDEFAULT_X");
  if (saved_form || Named(name, "BDEDOMAIN_CL") || Named(name, "BDERECORD_CL") || Named(name, "BDEDEFAULT_CL")) {
    const bool is_default = Named(name, "BDEDEFAULT_X") || Named(name, "BDEDEFAULT_CL");
    const uint32_t kind = is_default ? expr_block::kKindDefault : expr_block::kKindConstraint;
    DropResult(AddConstraint(static_cast<const uint8_t*>(value), length, kind),
               "a block that does not compile adds no item and fails no parameter");
    if (saved_form) store(0);
    return kOk;
  }
  if (Named(name, "AUTOINCVALUE")) {
    // The next value is set after the field is picked, so the parameter's number is the one that
    // stands.
    PickAutoIncField();
    next_autoinc_ = static_cast<uint32_t>(IntValue(type_word, length, value));
    return kOk;
  }
  // The array holds the nested field, then n master fields, then their n detail fields. With 7, 1,
  // 2, 3, 4 the nested field is 7 and n is 2: master 1 pairs with detail 3, and master 2 with
  // detail 4.
  if (Named(name, "MD_FIELDLINKS")) {
    std::vector<uint32_t> elements;
    if (!ArrayElements(type_word, length, value, &elements)) return kInvalidParameter;
    // A whole list has an odd size. A single element is allowed: it gives n = 0 and so takes the
    // links away.
    if (elements.empty() || elements.size() % 2 == 0 || (elements.size() - 1) / 2 > kMaxIndexFields)
      return kPacketMismatch;
    const uint32_t nested_field = elements[0];
    const size_t n = (elements.size() - 1) / 2;
    for (NestedEntry& entry : nested_) {
      if (entry.field != nested_field) continue;
      for (size_t k = 0; k < n; ++k) {
        const uint32_t master = elements[1 + k], detail = elements[1 + n + k];
        if (master == 0 || master > field_count() || detail == 0 || detail > entry.dataset->field_count())
          return kPacketMismatch;
        entry.master_fields[k] = static_cast<uint16_t>(master);
        entry.dataset->detail_fields_[k] = static_cast<uint16_t>(detail);
      }
      // Both sides keep the same count, written last so that it changes only when every pair was
      // in range.
      entry.link_count = static_cast<uint32_t>(n);
      entry.dataset->detail_field_count_ = static_cast<uint32_t>(n);
      return kOk;
    }
    return kPacketMismatch;
  }
  if (Named(name, "UPDATEMODE")) {
    update_mode_ = static_cast<uint32_t>(IntValue(type_word, length, value));
    store(kCopyToDelta | kCopyToPlain);
    return kOk;
  }
  if (Named(name, "MD_SEMANTICS")) {
    const int64_t v = IntValue(type_word, length, value);
    // Bits are only added: 5 turns on cascading deletes and the no-master flag, while 0 leaves all
    // flags as they were.
    if (v & 1) flags_ |= kFlagCascadeDeletes;
    if (v & 2) flags_ |= kFlagCascadeUpdates;
    if (v & 4) flags_ |= kFlagNoMasterNeeded;
    store(0);
    return kOk;
  }
  // Being present is enough, since the value is not read: DISABLE_EDITS with a value of 0 disables
  // edits too.
  if (Named(name, "DISABLE_DELETES") || Named(name, "DISABLE_INSERTS") || Named(name, "DISABLE_EDITS")) {
    if (Named(name, "DISABLE_DELETES")) deletes_disabled_ = true;
    if (Named(name, "DISABLE_INSERTS")) inserts_disabled_ = true;
    if (Named(name, "DISABLE_EDITS")) edits_disabled_ = true;
    store(0);
    return kOk;
  }
  store(round_trip_mask);
  return kOk;
}

// Public entry for parameters: it takes the lock, checks what both branches rely on, and sends
// field number 0 to the dataset and others to the field. A null value is allowed only with length
// 0.
DSResult DSBASE::WriteOptParam(uint32_t field_number, const char* name, uint32_t type_word, uint32_t length,
                               const void* value) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (field_number > field_count()) return kNotApplicable;
  if (value == nullptr && length != 0) return kInvalidParameter;
  if (!ValueFillsType(type_word, length)) return kInvalidParameter;  // it could not be saved
  try {
    return field_number == 0 ? ApplyDatasetParam(name, type_word, length, value)
                             : ApplyFieldParam(field_number, name, type_word, length, value);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

uint32_t DSBASE::ArrayElementBase(uint32_t field_number) const {
  // A field inside an expanded array stands for the same field of the
  // array's first element.
  for (uint32_t parent = field(field_number).iFieldIDParent; parent != 0; parent = field(parent).iFieldIDParent) {
    const DSFLDDesc& array = field(parent);
    // An array without a positive element count is passed over, which also keeps the division
    // below from dividing by zero.
    if (array.iFldType != kFldArray || array.iUnits1 <= 0) continue;
    const uint32_t per_element = static_cast<uint32_t>(array.iUnits2 / array.iUnits1);
    if (per_element == 0) continue;
    const uint32_t offset = (field_number - parent - 1) % per_element;
    return ArrayElementBase(parent + 1 + offset);
  }
  return field_number;
}

// The index selects the mode. Above 0 it counts through the field's parameters and `name` receives
// the name found; at 0 `name` is the input to search for and must not be null.
DSResult DSBASE::ReadOptParam(uint32_t index, uint32_t field_number, char* name, uint32_t* type_word, uint32_t* length,
                              void** value) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // While listing, a field number past the end reads as no more parameters; in a search by name it
  // is a wrong argument.
  if (field_number > field_count()) return index == 0 ? kInvalidParameter : kObjectNotFound;
  if (field_number != 0) field_number = ArrayElementBase(field_number);
  const StoredParam* p = nullptr;
  if (index > 0) {
    p = params_.Nth(field_number, index);
    // No size is passed for `name`, so the caller's buffer must have room for the stored name and
    // its terminating NUL.
    if (p != nullptr && name != nullptr) std::memcpy(name, p->name.c_str(), p->name.size() + 1);
  } else {
    if (name == nullptr) return kInvalidParameter;
    p = params_.Find(field_number, name, names_utf8_);
  }
  if (p == nullptr) return kObjectNotFound;
  if (type_word != nullptr) *type_word = p->type_word;
  if (length != nullptr) *length = static_cast<uint32_t>(p->value.size());
  // The caller gets a pointer into the stored parameter, not a copy: it must not free it, nor use
  // it after the parameter is removed or replaced.
  if (value != nullptr) *value = const_cast<uint8_t*>(p->value.data());
  return kOk;
}

DSResult DSBASE::RemoveOptParam(uint32_t field_number, const char* name) {
  if (name == nullptr) return kInvalidParameter;
  // Only the stored parameter goes. What it set when it was written, such as read_only_ or a built
  // index, stays in force.
  return params_.Remove(field_number, name, names_utf8_) ? static_cast<DSResult>(kOk)
                                                         : static_cast<DSResult>(kObjectNotFound);
}

}  // namespace tabulon::engine
