// Field lookup by expression name and by field number.
#include "platform/expr/field_lookup.h"

#include <cstring>

#include "tabulon/engine/type_words.h"
#include "platform/nls/case_map.h"
#include "platform/nls/code_page.h"

namespace tabulon::expr {
namespace {

std::string_view NameOf(const DSFLDDesc& field) { return {field.szName, strnlen(field.szName, sizeof field.szName)}; }

bool SameName(std::string_view a, std::string_view b) {
  const std::u16string x = nls::Utf8ToUtf16(a);
  const std::u16string y = nls::Utf8ToUtf16(b);
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i) {
    if (nls::LowerCaseUnit(x[i]) != nls::LowerCaseUnit(y[i])) return false;
  }
  return true;
}

const DSFLDDesc* FindAmong(std::span<const DSFLDDesc> fields, uint16_t parent, std::string_view name) {
  for (const DSFLDDesc& field : fields) {
    if (field.iFieldIDParent == parent && SameName(NameOf(field), name)) return &field;
  }
  return nullptr;
}

std::optional<FieldMatch> FindIn(std::span<const DSFLDDesc> fields, uint16_t parent, std::string_view name) {
  if (const DSFLDDesc* field = FindAmong(fields, parent, name)) return FieldMatch{field, std::string(NameOf(*field))};
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const DSFLDDesc* adt = FindAmong(fields, parent, name.substr(0, dot));
  // Children name their ADT by its iFieldID; an ADT without one has none.
  if (adt == nullptr || adt->iFldType != engine::kFldAdt || adt->iFieldID == 0) return std::nullopt;
  std::optional<FieldMatch> child = FindIn(fields, adt->iFieldID, name.substr(dot + 1));
  if (child) child->block_name = std::string(NameOf(*adt)) + "." + child->block_name;
  return child;
}

}  // namespace

std::optional<FieldMatch> FindField(std::span<const DSFLDDesc> fields, std::string_view name) {
  return FindIn(fields, 0, name);
}

std::optional<FieldMatch> FindFieldByNumber(std::span<const DSFLDDesc> fields, uint32_t field_number) {
  if (field_number == 0) return std::nullopt;
  const auto by_id = [&](uint32_t id) -> const DSFLDDesc* {
    for (const DSFLDDesc& field : fields) {
      if (field.iFieldID == id) return &field;
    }
    return nullptr;
  };
  const DSFLDDesc* field = by_id(field_number);
  if (field == nullptr) return std::nullopt;
  FieldMatch match{field, std::string(NameOf(*field))};
  // Up through the enclosing ADTs; at most one step per field, so parents
  // that form a loop end in an error.
  const DSFLDDesc* at = field;
  for (size_t steps = 0; at->iFieldIDParent != 0 && steps < fields.size(); ++steps) {
    at = by_id(at->iFieldIDParent);
    // Only ADT children can be named (array elements cannot).
    if (at == nullptr || at->iFldType != engine::kFldAdt) return std::nullopt;
    match.block_name = std::string(NameOf(*at)) + "." + match.block_name;
  }
  if (at->iFieldIDParent != 0) return std::nullopt;
  return match;
}

}  // namespace tabulon::expr
