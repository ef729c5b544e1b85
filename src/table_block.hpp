// The heap block of a table: the library's own words in front of the public
// header, then the bucket heads. Nothing here is exported.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rirevozove.h"
#include "rirevozove/detail/dispatch.hpp"
#include "table_kind.hpp"

namespace rirevozove {

inline constexpr std::size_t cache_line = 64;

// Tables whose block is at least this large get their block on huge pages.
inline constexpr std::size_t huge_page = std::size_t{2} << 20;
inline constexpr std::size_t huge_block_from = 2 * huge_page;

// Callers are handed &header; the words in front of it are the library's
// own. The bucket heads follow the header (not the end of this struct,
// which may be padded). The block is allocated on a cache line, so that
// the library's words and the header are read together.
//
// bucket_reciprocal lets the bucket index be computed with two
// multiplications instead of a division; it stays directly in front of the
// header, where every lookup reads it. Before it, what the dispatcher reads
// (kind_dispatch.hpp, table_kind.hpp): kind, how the table hashes, the
// class of its key length and whether it is uniform, written once when the
// table is made, which every call reads. The keyed hash's seed is read by
// keyed tables alone.
//
// older_block is there for leak checkers alone: it points at the start of
// the block created before this one, and with leak_checker_newest_block
// every block stays reachable through a pointer to its start, as a leak
// checker expects of memory kept for the life of the process (the registry
// only points at the headers inside the blocks).
struct table_block {
	table_block *older_block;
	std::uint64_t seed;
	std::uint8_t kind;
	std::uint64_t bucket_reciprocal;
	zelvarke_table header;

	bool keyed() const { return (kind & kind_keyed) != 0; }
	bool uniform() const { return (kind & kind_uniform) != 0; }
};

static_assert(offsetof(table_block, header) ==
	      offsetof(table_block, bucket_reciprocal) + sizeof(std::uint64_t));
static_assert(offsetof(table_block, header) + sizeof(zelvarke_table) <= cache_line);
// The gdb printers (tools/gdb/rirevozove_printers.py) tell a keyed table
// by this byte and bit, read 16 bytes in front of the header.
static_assert(offsetof(table_block, header) - offsetof(table_block, kind) == 16);
static_assert(kind_keyed == 8);

// The block whose header callers hold.
inline table_block *block_of(const zelvarke_table *table)
{
	auto *bytes = reinterpret_cast<const unsigned char *>(table);
	return reinterpret_cast<table_block *>(const_cast<unsigned char *>(bytes) -
					       offsetof(table_block, header));
}

// Allocates, fills and registers a table of bucket_count (>= 1) buckets
// that hashes as asked, uniform or not, or returns null when the block
// cannot be had.
zelvarke_table *create_table(int bucket_count, int key_words, int user_value,
			     detail::table_hash hash, bool uniform);

} // namespace rirevozove
