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

// A table as the dispatcher asks for it (see detail::dispatch()): its
// paths, its seed and its view, each read from the block when asked for.
struct block_handle {
	zelvarke_table *table;

	std::uint8_t path() const { return block_of(table)->path; }
	std::uint8_t write_path() const { return block_of(table)->write_path; }
	void mark_mixed_lengths() const { block_of(table)->write_path = block_of(table)->path; }
	std::uint64_t seed() const { return block_of(table)->seed; }
	detail::table_view view() const { return view_of(table); }
};

// Calls action(keys, view, hash) with the key policy and hash that fit the
// table: for lookups, with_table() (detail::dispatch()); for the writer,
// with_table_write() when the operation links no entry and
// with_table_link() when it may link entry (detail::dispatch_write() and
// detail::dispatch_link()).
template <typename Action>
[[gnu::always_inline]] inline decltype(auto) with_table(zelvarke_table *table, Action action)
{
	return detail::dispatch(block_handle{table}, action);
}

template <typename Action>
[[gnu::always_inline]] inline decltype(auto) with_table_write(zelvarke_table *table, Action action)
{
	return detail::dispatch_write(block_handle{table}, action);
}

template <typename Action>
[[gnu::always_inline]] inline decltype(auto) with_table_link(zelvarke_table *table,
							      const zelvarke_entry *entry,
							      Action action)
{
	return detail::dispatch_link(block_handle{table}, entry, action);
}

// The bucket a key falls into.
inline std::uint32_t bucket_index(zelvarke_table *table, const std::uint32_t *key)
{
	return with_table(table, [=](auto keys, const detail::table_view &view, const auto &hash) {
		return decltype(keys)::index(view, hash, key);
	});
}

} // namespace rirevozove
