// Field descriptors of a dataset: flattening (array fields expanded into
// one element copy per element, named "NAME[i]") and the record layout
// (slot widths by field type, value and null-indicator offsets, field ids
// and parents). Pure functions on descriptor lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tabulon/engine/ds_types.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {

// Expands the array fields of a depth-first descriptor list (ADT and array
// fields followed by their children). Sets iUnits2 of ADT and array fields
// to their flattened descendant counts. 9986 when a field announces more
// children than follow it, 10000 for an ADT or array without children.
// `numbers`, when given, receives for each input descriptor the 1-based
// number of its first copy in the output.
[[nodiscard]] uint32_t FlattenFields(const DSFLDDesc* fields, size_t count, std::vector<DSFLDDesc>* out,
                                     std::vector<uint32_t>* numbers = nullptr);

struct LayoutOptions {
  // The dataset holds XML data (its packet format is nonzero): varying
  // bytes of binary sub-types or without a width become blobs, the others
  // without sub-type fixed bytes.
  bool xml_data = false;
};

// Computes the layout of every field. Fields before `laid_out` keep the
// slot widths (and types) they were given when first laid out; their
// offsets move. 9986 for a string or bytes field without a width, 10000
// for an unusable width or type, or for a record of more than 1 MiB of
// values. On failure `fields` may be partly changed:
// callers lay out a copy.
[[nodiscard]] uint32_t ComputeRecordLayout(std::vector<DSFLDDesc>& fields, size_t laid_out,
                                           const LayoutOptions& options, uint32_t* record_size);

// Sub-type codes by name ("Text" 22 ...), ignoring case; 255 for an unknown
// name. Name of a code, or null.
int32_t SubTypeByName(const char* name);
const char* SubTypeName(int32_t code);

}  // namespace tabulon::engine
