// DSBASE: rows of another dataset: whether a loaded packet's fields are
// this dataset's (reconcile and refresh check that before they change
// anything), and copying one of its rows onto a record.
#include <vector>

#include "engine/dataset/ds_base.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
namespace {

// The fields a packet carries: neither the link field of a nested dataset
// nor a field appended after loading.
bool IsDataField(const DSFLDDesc& d) { return (d.iFldAttr & kAttrLinkField) == 0 && d.bCalculated != 2; }

}  // namespace

uint32_t DSBASE::MatchFieldsOf(const DSBASE& other, uint32_t offset, uint32_t nested_offset) const {
  uint32_t theirs = offset + 1;
  auto next_theirs = [&] {
    while (theirs <= other.field_count() && !IsDataField(other.field(theirs))) ++theirs;
  };
  for (uint32_t f = 1; f <= field_count(); ++f) {
    const DSFLDDesc& mine = field(f);
    if (!IsDataField(mine)) continue;
    next_theirs();
    if (theirs > other.field_count()) return kPacketMismatch;
    const DSFLDDesc& d = other.field(theirs);
    if (d.iFldType != mine.iFldType || d.iFldLen != mine.iFldLen) return kPacketMismatch;
    // A nested-dataset field counts its dataset's fields (appended ones
    // too); those are compared one by one below.
    if (mine.iFldType != kFldTable && d.iUnits1 != mine.iUnits1) return kPacketMismatch;
    if (mine.iFldType == kFldTable) {
      const NestedEntry* a = nullptr;
      const NestedEntry* b = nullptr;
      for (const NestedEntry& e : nested_)
        if (e.field == f) a = &e;
      for (const NestedEntry& e : other.nested_)
        if (e.field == theirs) b = &e;
      if ((a == nullptr) != (b == nullptr)) return kPacketMismatch;
      if (a != nullptr)
        if (const uint32_t rc = a->dataset->MatchFieldsOf(*b->dataset, nested_offset, nested_offset); rc != kOk)
          return rc;
    }
    ++theirs;
  }
  next_theirs();
  return theirs > other.field_count() ? static_cast<uint32_t>(kOk) : static_cast<uint32_t>(kPacketMismatch);
}

uint32_t DSBASE::CopyRowFrom(uint32_t, const DSBASE&, uint32_t, const RowCopyOptions&) { return kNotSupported; }

}  // namespace tabulon::engine
