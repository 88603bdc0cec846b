// The framework's horizontal alignment and vertical text layout values, as
// components store them.
#pragma once

#include <cstdint>

namespace tabulon::vcl {

enum class TAlignment : uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
enum class TTextLayout : uint8_t { tlTop = 0, tlCenter = 1, tlBottom = 2 };

}  // namespace tabulon::vcl
