// The library's dispatch: every exported chain operation runs the shared
// algorithm through dispatch_read() (lookups), dispatch_write() (the
// writer, linking no entry) or dispatch_link() (the writer, maybe linking
// one), which choose the table's hash and key policy by its kind
// (table_kind.hpp) once per call, and then run the operation compiled for
// both. The kinds of the common tables are inlined, the uniform ones
// first; every other kind runs out of line, so that its registers cost the
// common kinds nothing. Nothing here is exported.
#pragma once

#include <cstdint>

#include "rirevozove.h"
#include "rirevozove/detail/entry.hpp"
#include "rirevozove/detail/hash.hpp"
#include "rirevozove/detail/keys.hpp"
#include "rirevozove/detail/view.hpp"
#include "table_block.hpp"
#include "table_kind.hpp"

namespace rirevozove {

// What the algorithm needs of a table: its public fields and the
// reciprocal kept in front of them.
inline detail::table_view view_of(zelvarke_table *table)
{
	return detail::make_view(table, block_of(table)->bucket_reciprocal);
}

// A table as the dispatcher asks for it: its kind, its seed and its view,
// each read from the block when asked for.
struct block_handle {
	zelvarke_table *table;

	std::uint8_t kind() const { return block_of(table)->kind; }
	std::uint64_t seed() const { return block_of(table)->seed; }
	detail::table_view view() const { return view_of(table); }
};

/* Runs action(keys, view, hash) with Keys<W> for the length W of the kind's
 * class (class_words), or with the policy of any length for a length with
 * no policy of its own. */
template <template <int> class Keys, typename Hash, typename Action>
[[gnu::always_inline]] inline decltype(auto) with_class_policy(std::uint8_t kind,
							       const detail::table_view &view,
							       const Hash &hash, Action &action)
{
	switch (kind & kind_length_mask) {
	case 0:
		return action(Keys<class_words[0]>{}, view, hash);
	case 1:
		return action(Keys<class_words[1]>{}, view, hash);
	case 2:
		return action(Keys<class_words[2]>{}, view, hash);
	case 3:
		return action(Keys<class_words[3]>{}, view, hash);
	default:
		return action(detail::any_length_keys{}, view, hash);
	}
}

/* Runs action(keys, view, hash) with the policy of the kind's class: the
 * trusted-length one for a uniform table, the checking one for any other.
 * A uniform table of a length with no policy of its own compares every
 * entry by its own length, which is its table's. */
template <typename Hash, typename Action>
[[gnu::always_inline]] inline decltype(auto) with_kind_policy(std::uint8_t kind,
							      const detail::table_view &view,
							      const Hash &hash, Action &action)
{
	if (kind & kind_uniform)
		return with_class_policy<detail::length_trusted_keys>(kind, view, hash, action);
	return with_class_policy<detail::length_checked_keys>(kind, view, hash, action);
}

/* Every kind but the inlined ones, out of line: inlined, their registers
 * would make the common kinds save and restore some too. The keyed kinds
 * lie in a function of their own, which alone reads the seed. Handles and
 * actions are taken by value, so that they come in registers; actions
 * capture by value for the same reason. */
template <typename Table, typename Action>
[[gnu::noinline]] decltype(auto) dispatch_keyed_out_of_line(Table table, std::uint8_t kind,
							    Action action)
{
	return with_kind_policy(kind, table.view(), detail::keyed_hash{table.seed()}, action);
}

template <typename Table, typename Action>
[[gnu::noinline]] decltype(auto) dispatch_out_of_line(Table table, std::uint8_t kind, Action action)
{
	if (kind & kind_keyed)
		return dispatch_keyed_out_of_line(table, kind, action);
	return with_kind_policy(kind, table.view(), detail::xor_hash{}, action);
}

/* The inlined kinds, the uniform ones first, then the rest out of line. */
template <typename Action>
[[gnu::always_inline]] inline decltype(auto) dispatch_kind(block_handle table, std::uint8_t kind,
							   Action &action)
{
	using detail::length_checked_keys;
	using detail::length_trusted_keys;
	if (kind == uniform_xor_1_kind) [[likely]]
		return action(length_trusted_keys<1>{}, table.view(), detail::xor_hash{});
	if (kind == uniform_xor_4_kind)
		return action(length_trusted_keys<4>{}, table.view(), detail::xor_hash{});
	if (kind == xor_1_kind)
		return action(length_checked_keys<1>{}, table.view(), detail::xor_hash{});
	if (kind == xor_4_kind)
		return action(length_checked_keys<4>{}, table.view(), detail::xor_hash{});
	return dispatch_out_of_line(table, kind, action);
}

/**
 * dispatch_read() - run a chain operation with the hash and key policy of a table
 * @action: called as action(keys, view, hash), keys being the key policy
 *
 * For lookups. The kind is written before the table is shared and never
 * changes, so reading it needs no ordering.
 *
 * Return: what @action returns.
 */
template <typename Action>
[[gnu::always_inline]] inline decltype(auto) dispatch_read(zelvarke_table *t, Action action)
{
	const block_handle table{t};
	return dispatch_kind(table, table.kind(), action);
}

/**
 * dispatch_write() - run the writer's operation that links no new entry
 *
 * As dispatch_read(): the writer's policy is the readers'.
 */
template <typename Action>
[[gnu::always_inline]] inline decltype(auto) dispatch_write(zelvarke_table *t, Action action)
{
	const block_handle table{t};
	return dispatch_kind(table, table.kind(), action);
}

/**
 * dispatch_link() - run the writer's operation that may link @entry
 * @refused: what the operation answers for an entry it refuses
 *
 * As dispatch_write(); a uniform table refuses an @entry whose own key
 * length is not the table's, with @refused, before anything is read of
 * its chain.
 */
template <typename Refused, typename Action>
[[gnu::always_inline]] inline decltype(auto) dispatch_link(zelvarke_table *t,
							   const zelvarke_entry *entry,
							   Refused refused, Action action)
{
	using detail::length_trusted_keys;
	const block_handle table{t};
	const std::uint8_t kind = table.kind();
	const unsigned own_words = detail::key_words_of(entry);
	if (kind == uniform_xor_1_kind) [[likely]] {
		if (own_words != 1) [[unlikely]]
			return refused;
		return action(length_trusted_keys<1>{}, table.view(), detail::xor_hash{});
	}
	if (kind == uniform_xor_4_kind) {
		if (own_words != 4) [[unlikely]]
			return refused;
		return action(length_trusted_keys<4>{}, table.view(), detail::xor_hash{});
	}
	if ((kind & kind_uniform) && own_words != static_cast<unsigned>(t->key_words))
		return refused;
	return dispatch_kind(table, kind, action);
}

// The bucket a key falls into.
inline std::uint32_t bucket_index(zelvarke_table *table, const std::uint32_t *key)
{
	return dispatch_read(table,
			     [=](auto keys, const detail::table_view &view, const auto &hash) {
				     return decltype(keys)::index(view, hash, key);
			     });
}

} // namespace rirevozove
