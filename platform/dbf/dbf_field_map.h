// The fields of a new dBase table made from a dataset's field defs: the
// stored type, length and decimals of each framework type at a level, and
// names in the table's code page cut to the level's limit and made unique
// with a digit. Pure functions; thread-safe.
#pragma once

#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/db/field_defs.h"
#include "platform/dbf/dbf_table.h"

namespace tabulon::db {

// Code-page bytes of a table (names, string values) as text.
[[nodiscard]] QString DecodeTableText(std::string_view bytes, uint32_t code_page);

// Raises EDatabaseError naming the field for a type the level cannot hold
// (ADT, array, nested dataset, reference; binary values at level 3).
[[nodiscard]] std::vector<dbf::DbfNewField> DbfFieldsOf(const TFieldDefs& defs, int level, uint32_t code_page);

}  // namespace tabulon::db
