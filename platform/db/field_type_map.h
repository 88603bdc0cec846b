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

// A field of the type's default class (TStringField for ftString, ...);
// nullptr for ftUnknown, which has none.
std::unique_ptr<TField> CreateField(TFieldType type);

}  // namespace tabulon::db
