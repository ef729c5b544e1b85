// Where a table's heap block comes from. Nothing here is exported.
#pragma once

#include <cstddef>

namespace rirevozove {

// Tables whose block is at least this large get their block on huge pages.
inline constexpr std::size_t huge_page = std::size_t{2} << 20;
inline constexpr std::size_t huge_block_from = 2 * huge_page;

// The heap block of size bytes (a multiple of a cache line) for a table,
// aligned to a cache line, or null when the heap is exhausted. A block of
// huge_block_from bytes or more is aligned to and padded up to whole huge
// pages, and the kernel is asked to back it with them. Free it with free().
void *allocate_table_block(std::size_t size);

} // namespace rirevozove
