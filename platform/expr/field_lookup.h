// Finding a dataset field by the name an expression gives it, as the
// engine's compiler does: the whole name among the top-level fields
// (letter case ignored, names taken as UTF-8), else the part before the
// first '.' as an ADT and the rest among its children the same way.
// Internal to the parser.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tabulon/engine/ds_types.h"

namespace tabulon::expr {

struct FieldMatch {
  const DSFLDDesc* field = nullptr;  // points into the span searched
  std::string block_name;            // the name to write: the descriptors' names joined by '.'
};

[[nodiscard]] std::optional<FieldMatch> FindField(std::span<const DSFLDDesc> fields, std::string_view name);
// The field whose iFieldID is `field_number`, with the dotted name that
// reaches it from the top level.
[[nodiscard]] std::optional<FieldMatch> FindFieldByNumber(std::span<const DSFLDDesc> fields, uint32_t field_number);

}  // namespace tabulon::expr
