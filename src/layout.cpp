// The record layouts that callers compile against, checked on every target.
#include <cstddef>

#include "internal.hpp"

namespace rirevozove {

// The entry header is one 32-bit word of offset, tag, state and key length,
// followed by the chain link; the key follows the header.
static_assert(offsetof(zelvarke_entry, data_offset) == 0);
static_assert(offsetof(zelvarke_entry, tag) == 2);
static_assert(offsetof(zelvarke_entry, next) == sizeof(void *));
static_assert(sizeof(zelvarke_entry) == 2 * sizeof(void *));
static_assert(alignof(zelvarke_entry) % alignof(std::uint32_t) == 0);

static_assert(offsetof(zelvarke_table, next_table) == 0);
static_assert(offsetof(zelvarke_table, bucket_count) == sizeof(void *));
static_assert(offsetof(zelvarke_table, entry_count) == sizeof(void *) + 12);
static_assert(sizeof(zelvarke_table) == sizeof(void *) + 16);
static_assert(sizeof(zelvarke_table) % alignof(zelvarke_entry *) == 0);

#if defined(__arm__)
static_assert(sizeof(zelvarke_entry) == 8);
static_assert(sizeof(zelvarke_table) == 20);
#elif defined(__x86_64__)
static_assert(sizeof(zelvarke_entry) == 16);
static_assert(sizeof(zelvarke_table) == 24);
#endif

// The library's word sits directly in front of the header, and both fit in
// the first cache line of the line-aligned block.
static_assert(offsetof(table_block, header) ==
	      offsetof(table_block, bucket_reciprocal) + sizeof(std::uint64_t));
static_assert(offsetof(table_block, header) + sizeof(zelvarke_table) <= cache_line);

} // namespace rirevozove
