// The mapping between the engine's field descriptors and the framework's
// field types, field defs and default field classes. Pure functions;
// thread-safe.
#pragma once

#include <QString>

#include <cstddef>
#include <memory>

#include "tabulon/engine/ds_types.h"
#include "platform/db/db_types.h"
#include "platform/db/field_defs.h"

namespace tabulon::db {

class TField;

// A name from an engine record (field or index name): UTF-8 when the bytes
// are valid UTF-8, else the system ANSI code page; at most `capacity` bytes,
// ending at the first NUL.
QString EngineName(const char* bytes, size_t capacity);

// The framework type of an engine field: by engine type, refined by the
// sub-type (29 "Autoinc", 21 "Money", 31 "FixedChar", 38 "Guid"; blobs: 22
// "Text" memo, 24 "Formatted" memo, 32 "WideText" wide memo, 26
// "Graphics"). ftUnknown for engine types without a framework type.
TFieldType FieldTypeOf(const DSFLDDesc& desc);

// The field def of an engine field. Size: characters of a string (a wide
// string's iUnits1 counts bytes), bytes of a bytes field, the scale of a BCD
// field (Precision its digits), children of an ADT or array.
TFieldDef FieldDefOf(const DSFLDDesc& desc);

// The bytes of a name the engine keeps (UTF-8), and a name cut to them
// without splitting a character.
inline constexpr qsizetype kEngineFieldNameBytes = sizeof(DSFLDDesc::szName) - 1;
[[nodiscard]] QString CutToEngineName(const QString& name);
// Puts `name`, cut so, into the descriptor's name.
void SetEngineName(DSFLDDesc& desc, const QString& name);

// The engine descriptor of a field def (the inverse of FieldDefOf): name in
// UTF-8 cut to the engine's 31 bytes at a character boundary, type and
// sub-type, width; a string without a size gets 20 characters. Layout
// members stay 0 (the engine lays records out). Raises EDatabaseError for
// a type the engine cannot define (ADT, array, reference, nested dataset,
// unknown).
DSFLDDesc EngineDescOf(const TFieldDef& def);

// Whole-number types (small, 32- and 64-bit, unsigned, auto-increment) and
// binary floating-point types (float, currency, extended, single).
[[nodiscard]] bool IsIntegerFieldType(TFieldType type);
[[nodiscard]] bool IsFloatFieldType(TFieldType type);

// A field of the type's default class (TStringField for ftString, ...);
// nullptr for ftUnknown, which has none.
std::unique_ptr<TField> CreateField(TFieldType type);

}  // namespace tabulon::db
