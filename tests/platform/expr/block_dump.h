// Reads a compiled-expression block back as text, one form per node code,
// so tests state whole trees in a line: eq([A], i32:5), like[ci=1,p=0](...),
// in([A], (i32:1, i32:2)), upper([B]). Decoded from the block layout on its
// own (not through the writer), checking every offset.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tabulon::expr::testing {

// The tree block as text; "<...>" marks what could not be read.
std::string DumpTree(std::span<const uint8_t> tree_block);
// A block of kind 1 or 2: "header(message, field, required) " and the tree.
std::string DumpWithHeader(std::span<const uint8_t> block);

}  // namespace tabulon::expr::testing
