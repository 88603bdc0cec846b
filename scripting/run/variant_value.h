// The program's values (QVariant, as callers hand them to the run-by-name
// command) as script values. Pure; thread-safe.
#pragma once

#include <QVariant>

#include "platform/script/fs_value.h"

namespace tabulon::scripting {

// Invalid: empty; std::nullptr_t: null; Booleans, integers and floats as
// themselves (unsigned integers beyond 64-bit signed as floats); dates and
// times as the framework's day numbers (floats); lists as arrays; anything
// else as its text.
[[nodiscard]] fs::TfsValue FsValueOfVariant(const QVariant& value);

}  // namespace tabulon::scripting
