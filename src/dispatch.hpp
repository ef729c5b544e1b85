// Every exported chain operation runs the shared algorithm through
// with_table(), which takes the table's hash and reciprocal from its block.
// Nothing here is exported.
#pragma once

#include <cstdint>

#include "rirevozove.h"
#include "rirevozove/detail/dispatch.hpp"
#include "rirevozove/detail/view.hpp"
#include "table_block.hpp"

namespace rirevozove {

// What the algorithm needs of a table: its public fields and the
// reciprocal kept in front of them.
inline detail::table_view view_of(zelvarke_table *table)
{
	return detail::make_view(table, block_of(table)->bucket_reciprocal);
}

// A table as detail::dispatch() asks for it: how it hashes and its view,
// each read from the block when asked for.
struct block_handle {
	zelvarke_table *table;

	bool keyed() const { return block_of(table)->hash.keyed; }
	std::uint64_t seed() const { return block_of(table)->hash.seed; }
	detail::table_view view() const { return view_of(table); }
};

// Calls action(keys, view, hash) with the key policy and hash that fit the
// table (see detail::dispatch()).
template <typename Action>
[[gnu::always_inline]] inline decltype(auto) with_table(zelvarke_table *table, Action action)
{
	return detail::dispatch(block_handle{table}, action);
}

// The bucket a key falls into.
inline std::uint32_t bucket_index(zelvarke_table *table, const std::uint32_t *key)
{
	return with_table(table, [=](auto keys, const detail::table_view &view, const auto &hash) {
		return decltype(keys)::index(view, hash, key);
	});
}

} // namespace rirevozove
