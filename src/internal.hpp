// What the library's source files share: the table's heap block with the
// library's own words in front of the public header, and the dispatch of
// every call onto the algorithm of rirevozove/core.hpp. Nothing here is
// exported.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rirevozove.h"
#include "rirevozove/core.hpp"

namespace rirevozove {

using namespace core;

// The heap block of a table. Callers are handed &header; the words in front
// of it are the library's own. The bucket heads follow the header (not the
// end of this struct, which may be padded). The block is allocated on a
// cache line, so that the library's words and the header are read together.
//
// bucket_reciprocal lets the bucket index be computed with two
// multiplications instead of a division; it stays directly in front of the
// header, where every lookup reads it. Words that lookups do not need go
// before it.
//
// older_block points at the start of the block created before this one:
// with the library's pointer to the newest block, every block stays
// reachable through a pointer to its start, as a leak checker expects of
// memory kept for the life of the process (the registry only points at
// the headers inside the blocks).
inline constexpr std::size_t cache_line = 64;

struct table_block {
	table_block *older_block;
	std::uint64_t bucket_reciprocal;
	zelvarke_table header;
};

inline table_block *block_of(const zelvarke_table *table)
{
	auto *bytes = reinterpret_cast<const unsigned char *>(table);
	return reinterpret_cast<table_block *>(
		const_cast<unsigned char *>(bytes) -
		offsetof(table_block, header));
}

// What the algorithm needs of a table: its public fields and the
// reciprocal kept in front of them.
inline core::table_view view_of(zelvarke_table *table)
{
	return core::view_of(table, block_of(table)->bucket_reciprocal);
}

// The bucket a key falls into.
inline std::uint32_t bucket_index(zelvarke_table *table, const std::uint32_t *key)
{
	return core::any_key_length::index(view_of(table), core::xor_hash{}, key);
}

// Calls action(keys, view, hash) with the key-length policy that fits the
// table, the table's view and its hash. Every chain operation dispatches
// once here and then runs a loop built for its key length; the common
// lengths come first.
template <typename Action>
[[gnu::always_inline]] inline decltype(auto) with_table(zelvarke_table *table, Action action)
{
	const core::table_view view = view_of(table);
	const core::xor_hash hash;
	// One-word keys (an address, an id) first, then flow tuples.
	if (view.key_words == 1) [[likely]]
		return action(core::key_length<1>{}, view, hash);
	switch (view.key_words) {
	case 4:
		return action(core::key_length<4>{}, view, hash);
	case 2:
		return action(core::key_length<2>{}, view, hash);
	case 3:
		return action(core::key_length<3>{}, view, hash);
	default:
		return action(core::any_key_length{}, view, hash);
	}
}

} // namespace rirevozove
