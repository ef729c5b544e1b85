// The library's dispatch: every exported chain operation runs the shared
// algorithm through with_table() (lookups), with_table_write() (the writer,
// linking no entry) or with_table_link() (the writer, maybe linking one),
// which choose the table's hash and key policy by its path (table_kind.hpp)
// once per call, and then run the operation compiled for both. The paths of
// the common tables are inlined; every other path runs out of line, so
// that its registers cost the common paths nothing. Nothing here is
// exported.
#pragma once

#include <cstdint>

#include "rirevozove.h"
#include "rirevozove/detail/entry.hpp"
#include "rirevozove/detail/hash.hpp"
#include "rirevozove/detail/keys.hpp"
#include "rirevozove/detail/view.hpp"
#include "table_block.hpp"
#include "table_kind.hpp"
#include "trusted_keys.hpp"

namespace rirevozove {

// What the algorithm needs of a table: its public fields and the
// reciprocal kept in front of them.
inline detail::table_view view_of(zelvarke_table *table)
{
	return detail::make_view(table, block_of(table)->bucket_reciprocal);
}

// A table as the dispatcher asks for it: its paths, its seed and its view,
// each read from the block when asked for.
struct block_handle {
	zelvarke_table *table;

	std::uint8_t path() const { return block_of(table)->path; }
	std::uint8_t write_path() const { return block_of(table)->write_path; }
	void mark_mixed_lengths() const { block_of(table)->write_path = block_of(table)->path; }
	std::uint64_t seed() const { return block_of(table)->seed; }
	detail::table_view view() const { return view_of(table); }
};

/* Runs action(keys, view, hash) with the policy of the path's class, and
 * for a Writer the uniform one where the path says so. Lookups do not
 * compile the uniform policies at all. */
template <bool Writer, typename Hash, typename Action>
[[gnu::always_inline]] inline decltype(auto) with_path_policy(std::uint8_t path,
							      const detail::table_view &view,
							      const Hash &hash, Action &action)
{
	using detail::any_length_keys;
	using detail::fixed_length_keys;
	if constexpr (Writer) {
		if (path & path_uniform) {
			switch (path & path_length_mask) {
			case 0:
				return action(uniform_length_keys<1>{}, view, hash);
			case 1:
				return action(uniform_length_keys<4>{}, view, hash);
			case 2:
				return action(uniform_length_keys<2>{}, view, hash);
			default:
				return action(uniform_length_keys<3>{}, view, hash);
			}
		}
	}
	switch (path & path_length_mask) {
	case 0:
		return action(fixed_length_keys<1>{}, view, hash);
	case 1:
		return action(fixed_length_keys<4>{}, view, hash);
	case 2:
		return action(fixed_length_keys<2>{}, view, hash);
	case 3:
		return action(fixed_length_keys<3>{}, view, hash);
	default:
		return action(any_length_keys{}, view, hash);
	}
}

/* Every path but the inlined ones, out of line: inlined, their registers
 * would make the common paths save and restore some too. The keyed paths
 * lie in a function of their own, which alone reads the seed. Handles and
 * actions are taken by value, so that they come in registers; actions
 * capture by value for the same reason. */
template <bool Writer, typename Table, typename Action>
[[gnu::noinline]] decltype(auto) on_keyed_path(Table table, std::uint8_t path, Action action)
{
	return with_path_policy<Writer>(path, table.view(), detail::keyed_hash{table.seed()}, action);
}

template <bool Writer, typename Table, typename Action>
[[gnu::noinline]] decltype(auto) on_path(Table table, std::uint8_t path, Action action)
{
	if (path & path_keyed)
		return on_keyed_path<Writer>(table, path, action);
	return with_path_policy<Writer>(path, table.view(), detail::xor_hash{}, action);
}

/**
 * with_table() - run a chain operation with the hash and key policy of a table
 * @action: called as action(keys, view, hash), keys being the key policy
 *
 * For lookups, and for any operation that relies on no record of the
 * lengths of the table's entries.
 *
 * Return: what @action returns.
 */
template <typename Action>
[[gnu::always_inline]] inline decltype(auto) with_table(zelvarke_table *t, Action action)
{
	const block_handle table{t};
	const std::uint8_t path = table.path();
	if (path == xor_1_path) [[likely]]
		return action(detail::fixed_length_keys<1>{}, table.view(), detail::xor_hash{});
	if (path == xor_4_path)
		return action(detail::fixed_length_keys<4>{}, table.view(), detail::xor_hash{});
	return on_path<false>(table, path, action);
}

/**
 * with_table_write() - run the writer's operation that links no new entry
 *
 * As with_table(), with the writer's path: where every entry has the
 * table's length, the uniform policy. The writer alone reads and writes
 * that path, so it needs no ordering. The C++ layer's writers never read it
 * (see docs/abi.md).
 */
template <typename Action>
[[gnu::always_inline]] inline decltype(auto) with_table_write(zelvarke_table *t, Action action)
{
	const block_handle table{t};
	const std::uint8_t path = table.write_path();
	if (path == (xor_1_path | path_uniform)) [[likely]]
		return action(uniform_length_keys<1>{}, table.view(), detail::xor_hash{});
	if (path == (xor_4_path | path_uniform))
		return action(uniform_length_keys<4>{}, table.view(), detail::xor_hash{});
	return on_path<true>(table, path, action);
}

/**
 * with_table_link() - run the writer's operation that may link @entry
 *
 * As with_table_write(); when @entry's own key length is not the table's,
 * the table's writer path first records that its entries' lengths differ
 * (mark_mixed_lengths()), before @entry can be linked, and the operation
 * runs with the policy that checks each entry's length, now and from then
 * on.
 */
template <typename Action>
[[gnu::always_inline]] inline decltype(auto) with_table_link(zelvarke_table *t,
							      const zelvarke_entry *entry,
							      Action action)
{
	const block_handle table{t};
	std::uint8_t path = table.write_path();
	const unsigned own_words = detail::key_words_of(entry);
	if (path == (xor_1_path | path_uniform)) [[likely]] {
		if (own_words == 1) [[likely]]
			return action(uniform_length_keys<1>{}, table.view(), detail::xor_hash{});
	} else if (path == (xor_4_path | path_uniform)) {
		if (own_words == 4) [[likely]]
			return action(uniform_length_keys<4>{}, table.view(), detail::xor_hash{});
	}
	if ((path & path_uniform) &&
	    own_words != static_cast<unsigned>(class_words[path & path_length_mask])) {
		table.mark_mixed_lengths();
		path = static_cast<std::uint8_t>(path & ~path_uniform);
	}
	return on_path<true>(table, path, action);
}

// The bucket a key falls into.
inline std::uint32_t bucket_index(zelvarke_table *table, const std::uint32_t *key)
{
	return with_table(table, [=](auto keys, const detail::table_view &view, const auto &hash) {
		return decltype(keys)::index(view, hash, key);
	});
}

} // namespace rirevozove
