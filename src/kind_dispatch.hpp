// The library's dispatch: every exported chain operation runs the shared
// algorithm through dispatch_read() (lookups), dispatch_write() (the writer,
// linking no entry) or dispatch_link() (the writer, maybe linking one),
// which choose the table's hash and key policy by its kind (table_kind.hpp)
// once per call, and then run the operation compiled for both. The kinds of
// the common tables are inlined; every other kind runs out of line, so
// that its registers cost the common kinds nothing. Nothing here is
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

// A table as the dispatcher asks for it: its kinds, its seed and its view,
// each read from the block when asked for.
struct block_handle {
	zelvarke_table *table;

	std::uint8_t kind() const { return block_of(table)->kind; }
	std::uint8_t writer_kind() const { return block_of(table)->writer_kind; }
	void mark_mixed_lengths() const { block_of(table)->writer_kind = block_of(table)->kind; }
	std::uint64_t seed() const { return block_of(table)->seed; }
	detail::table_view view() const { return view_of(table); }
};

/* Runs action(keys, view, hash) with the policy of the kind's class, and
 * for a Writer the trusted-length one where the kind says that every entry
 * has the table's length. Lookups do not compile the trusted policies at
 * all. */
template <bool Writer, typename Hash, typename Action>
[[gnu::always_inline]] inline decltype(auto) with_kind_policy(std::uint8_t kind,
							      const detail::table_view &view,
							      const Hash &hash, Action &action)
{
	using detail::any_length_keys;
	using detail::length_checked_keys;
	if constexpr (Writer) {
		if (kind & kind_uniform_lengths) {
			switch (kind & kind_length_mask) {
			case 0:
				return action(length_trusted_keys<1>{}, view, hash);
			case 1:
				return action(length_trusted_keys<4>{}, view, hash);
			case 2:
				return action(length_trusted_keys<2>{}, view, hash);
			default:
				return action(length_trusted_keys<3>{}, view, hash);
			}
		}
	}
	switch (kind & kind_length_mask) {
	case 0:
		return action(length_checked_keys<1>{}, view, hash);
	case 1:
		return action(length_checked_keys<4>{}, view, hash);
	case 2:
		return action(length_checked_keys<2>{}, view, hash);
	case 3:
		return action(length_checked_keys<3>{}, view, hash);
	default:
		return action(any_length_keys{}, view, hash);
	}
}

/* Every kind but the inlined ones, out of line: inlined, their registers
 * would make the common kinds save and restore some too. The keyed kinds
 * lie in a function of their own, which alone reads the seed. Handles and
 * actions are taken by value, so that they come in registers; actions
 * capture by value for the same reason. */
template <bool Writer, typename Table, typename Action>
[[gnu::noinline]] decltype(auto) dispatch_keyed_out_of_line(Table table, std::uint8_t kind,
							     Action action)
{
	return with_kind_policy<Writer>(kind, table.view(), detail::keyed_hash{table.seed()}, action);
}

template <bool Writer, typename Table, typename Action>
[[gnu::noinline]] decltype(auto) dispatch_out_of_line(Table table, std::uint8_t kind, Action action)
{
	if (kind & kind_keyed)
		return dispatch_keyed_out_of_line<Writer>(table, kind, action);
	return with_kind_policy<Writer>(kind, table.view(), detail::xor_hash{}, action);
}

/**
 * dispatch_read() - run a chain operation with the hash and key policy of a table
 * @action: called as action(keys, view, hash), keys being the key policy
 *
 * For lookups, and for any operation that relies on no record of the
 * lengths of the table's entries.
 *
 * Return: what @action returns.
 */
template <typename Action>
[[gnu::always_inline]] inline decltype(auto) dispatch_read(zelvarke_table *t, Action action)
{
	const block_handle table{t};
	const std::uint8_t kind = table.kind();
	if (kind == xor_1_kind) [[likely]]
		return action(detail::length_checked_keys<1>{}, table.view(), detail::xor_hash{});
	if (kind == xor_4_kind)
		return action(detail::length_checked_keys<4>{}, table.view(), detail::xor_hash{});
	return dispatch_out_of_line<false>(table, kind, action);
}

/**
 * dispatch_write() - run the writer's operation that links no new entry
 *
 * As dispatch_read(), with the writer's kind: where every entry has the
 * table's length, the trusted-length policy. The writer alone reads and writes
 * that kind, so it needs no ordering. The C++ layer's writers never read it
 * (see docs/abi.md).
 */
template <typename Action>
[[gnu::always_inline]] inline decltype(auto) dispatch_write(zelvarke_table *t, Action action)
{
	const block_handle table{t};
	const std::uint8_t kind = table.writer_kind();
	if (kind == (xor_1_kind | kind_uniform_lengths)) [[likely]]
		return action(length_trusted_keys<1>{}, table.view(), detail::xor_hash{});
	if (kind == (xor_4_kind | kind_uniform_lengths))
		return action(length_trusted_keys<4>{}, table.view(), detail::xor_hash{});
	return dispatch_out_of_line<true>(table, kind, action);
}

/**
 * dispatch_link() - run the writer's operation that may link @entry
 *
 * As dispatch_write(); when @entry's own key length is not the table's,
 * the table's writer kind first records that its entries' lengths differ
 * (mark_mixed_lengths()), before @entry can be linked, and the operation
 * runs with the policy that checks each entry's length, now and from then
 * on.
 */
template <typename Action>
[[gnu::always_inline]] inline decltype(auto) dispatch_link(zelvarke_table *t,
							      const zelvarke_entry *entry,
							      Action action)
{
	const block_handle table{t};
	std::uint8_t kind = table.writer_kind();
	const unsigned own_words = detail::key_words_of(entry);
	if (kind == (xor_1_kind | kind_uniform_lengths)) [[likely]] {
		if (own_words == 1) [[likely]]
			return action(length_trusted_keys<1>{}, table.view(), detail::xor_hash{});
	} else if (kind == (xor_4_kind | kind_uniform_lengths)) {
		if (own_words == 4) [[likely]]
			return action(length_trusted_keys<4>{}, table.view(), detail::xor_hash{});
	}
	if ((kind & kind_uniform_lengths) &&
	    own_words != static_cast<unsigned>(class_words[kind & kind_length_mask])) {
		table.mark_mixed_lengths();
		kind = static_cast<std::uint8_t>(kind & ~kind_uniform_lengths);
	}
	return dispatch_out_of_line<true>(table, kind, action);
}

// The bucket a key falls into.
inline std::uint32_t bucket_index(zelvarke_table *table, const std::uint32_t *key)
{
	return dispatch_read(table, [=](auto keys, const detail::table_view &view, const auto &hash) {
		return decltype(keys)::index(view, hash, key);
	});
}

} // namespace rirevozove
