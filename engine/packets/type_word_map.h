// The mappings between engine field types, type words and descriptors,
// used when a dataset is saved to or loaded from a packet. Pure functions.
#pragma once

#include <cstdint>

#include "tabulon/engine/ds_types.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {

// The type word of an engine field type: `slot_width` is iFldLen,
// `child_count` iUnits1. 0 for a type without a packet form.
[[nodiscard]] uint32_t FieldTypeToTypeWord(int32_t field_type, int32_t slot_width, int32_t child_count);

struct FieldTypeAndWidth {
  int32_t field_type;  // engine field type, 0 when the type word has none
  int32_t width;       // the type word's width for fixed values, 0 for varying
};

// The engine field type of a type word; 10000 (invalid field type) for an
// array-flagged type word, 0 otherwise.
[[nodiscard]] uint32_t TypeWordToFieldType(uint32_t type_word, FieldTypeAndWidth* out);

// The field descriptor for a packet column (used when a packet is loaded);
// the result code of TypeWordToFieldType.
[[nodiscard]] uint32_t PacketToFieldDesc(const PacketColumnDesc& column, DSFLDDesc* field);

// The packet column for a field descriptor (used when a dataset is saved).
void FieldDescToColumnDesc(const DSFLDDesc& field, PacketColumnDesc* column);

}  // namespace tabulon::engine
