// Script values and the program's QVariant values: what callers hand to
// scripts (the run-by-name command's variables) and what scripts hand back
// (report variables). Pure; thread-safe.
#pragma once

#include <QVariant>

#include "platform/script/fs_value.h"

namespace tabulon::fs {

// Invalid: empty; std::nullptr_t: null; Booleans, integers and floats as
// themselves (unsigned integers beyond 64-bit signed as floats); dates and
// times as the framework's day numbers (floats); lists as arrays; anything
// else as its text.
[[nodiscard]] TfsValue FsValueOfVariant(const QVariant& value);

// Empty and null: invalid; Booleans, integers, floats and strings as
// themselves; an object as its handle number; an array as a list.
[[nodiscard]] QVariant VariantOfFsValue(const TfsValue& value);

}  // namespace tabulon::fs
