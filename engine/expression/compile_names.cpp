// Field references: the name is looked up among the top-level fields
// without regard to case; a name matching none is split at its first full
// stop and the rest looked up among the children of the ADT field the
// first part names. The field's slot must hold a value of its type.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/expression/compiler.h"
#include "engine/expression/value_types.h"
#include "engine/text/wide_name.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine::expr {

bool Compiler::FindField(std::string_view name, uint16_t parent, size_t* index) const {
  const auto& fields = schema_.fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].iFieldIDParent != parent) continue;
    const std::string_view field_name(fields[i].szName, strnlen(fields[i].szName, sizeof fields[i].szName));
    if (CompareUtf8Names(name, field_name) == 0) {
      *index = i;
      return true;
    }
  }
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  size_t adt = 0;
  if (!FindField(name.substr(0, dot), parent, &adt) || fields[adt].iFldType != kFldAdt || adt + 1 > 0xFFFF)
    return false;
  return FindField(name.substr(dot + 1), static_cast<uint16_t>(adt + 1), index);
}

uint32_t Compiler::CompileField(uint16_t ref, Operand* out) {
  uint16_t offset = 0;
  std::string_view name;
  if (!reader_.NodeField(ref, 1, &offset) || !reader_.LiteralText(offset, &name)) return kInvalidParameter;
  size_t index = 0;
  if (!FindField(name, 0, &index)) return kInvalidParameter;
  const DSFLDDesc& d = schema_.fields[index];
  if (d.iFldOffsInRec < 0 || d.iNullOffsInRec < 0 || d.iFldLen < 0 ||
      static_cast<uint32_t>(d.iFldLen) < FixedValueSize(d.iFldType) || index + 1 > 0xFFFF)
    return kInvalidParameter;
  Operand f;
  f.loc.base = kBaseRecord;
  f.loc.value = static_cast<uint32_t>(d.iFldOffsInRec);
  f.loc.null = static_cast<uint32_t>(d.iNullOffsInRec);
  f.type = d.iFldType;
  f.width = static_cast<uint32_t>(d.iFldLen);
  f.precision = d.iUnits1;
  f.scale = d.iUnits2;
  f.sub_type = d.iFldSubType;
  f.field_id = static_cast<uint16_t>(index + 1);
  const size_t end = std::max<size_t>(static_cast<size_t>(f.loc.value) + f.width, static_cast<size_t>(f.loc.null) + 1);
  // Aggregates keep a blank record as long as the fields they read reach.
  if (aggregate_ && end > kMaxArenaBytes) return kOutOfMemory;
  NoteRecordExtent(end);
  *out = f;
  return kOk;
}

}  // namespace tabulon::engine::expr
