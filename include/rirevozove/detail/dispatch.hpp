/* SPDX-License-Identifier: MIT */
/* Compiled into callers: part of the ABI, see docs/abi.md. */
/*
 * rirevozove/detail/dispatch.hpp - where the C++ layer chooses a table's
 * hash and key policy
 *
 * The C++ layer knows its tables' key length at compile time and asks only
 * whether the table is keyed and whether it is uniform: dispatch() then
 * runs the operation compiled for that hash, length and key policy. The
 * exclusive-or side is inlined, the uniform table first; the keyed side
 * runs out of line, so that its registers cost the common tables nothing.
 * The library chooses by a byte of its own (src/kind_dispatch.hpp).
 */
#ifndef RIREVOZOVE_DETAIL_DISPATCH_HPP
#define RIREVOZOVE_DETAIL_DISPATCH_HPP

#if !defined(__cplusplus) || __cplusplus < 202002L
#error "rirevozove/detail/dispatch.hpp needs C++20"
#endif

#include <cstdint>

#include "abi.hpp"
#include "entry.hpp"
#include "hash.hpp"
#include "keys.hpp"
#include "view.hpp"

RIREVOZOVE_DETAIL_BEGIN

/**
 * struct table_hash - which hash a table's buckets come from
 * @keyed: HalfSipHash-1-3 under @seed, rather than the exclusive-or
 * @seed:  the keyed hash's seed (0 for the exclusive-or)
 */
struct table_hash {
	bool keyed;
	std::uint64_t seed;
};

/*
 * A table's shape as a handle keeps it: shape_keyed for the keyed hash,
 * shape_uniform for a uniform table (ZELVARKE_TABLE_UNIFORM), or'd; one
 * byte, so that the common table is told by one compare.
 */
inline constexpr std::uint8_t shape_keyed = 1;
inline constexpr std::uint8_t shape_uniform = 2;

/**
 * shape_of() - the shape of a table that zelvarke_table_flags() describes as
 * @flags
 */
constexpr std::uint8_t shape_of(unsigned flags) noexcept
{
	return static_cast<std::uint8_t>(
		((flags & ZELVARKE_TABLE_KEYED) ? shape_keyed : 0) |
		((flags & ZELVARKE_TABLE_UNIFORM) ? shape_uniform : 0));
}

/* The keyed side, out of line: inlined, its registers would make the
 * exclusive-or side save and restore some too. The handle and the action
 * are taken by value, so that they come in registers; actions capture by
 * value for the same reason. It promises the compiler nothing (not pure):
 * a caller's loop of lookups must see what the writer links meanwhile. */
template <int Words, typename Table, typename Action>
[[gnu::noinline]] decltype(auto) dispatch_keyed(Table table, Action action)
{
	if (table.shape() & shape_uniform)
		return action(length_trusted_keys<Words>{}, table.view(),
			      keyed_hash{table.seed()});
	return action(length_checked_keys<Words>{}, table.view(),
		      keyed_hash{table.seed()});
}

/**
 * dispatch() - run a chain operation with the hash and key policy of a table
 * @Words:  the table's key length
 * @table:  a small handle on the table, one that answers shape(), seed()
 *          (read for a keyed table only) and view()
 * @action: called as action(keys, view, hash), keys being the key policy:
 *          length_trusted_keys for a uniform table, length_checked_keys for
 *          any other
 *
 * Return: what @action returns.
 */
template <int Words, typename Table, typename Action>
[[gnu::always_inline]] inline decltype(auto) dispatch(Table table,
						      Action action)
{
	static_assert(Words != 0,
		      "dispatch() needs the key length at compile time");
	const std::uint8_t shape = table.shape();
	if (shape == shape_uniform) [[likely]]
		return action(length_trusted_keys<Words>{}, table.view(),
			      xor_hash{});
	if (shape == 0)
		return action(length_checked_keys<Words>{}, table.view(),
			      xor_hash{});
	return dispatch_keyed<Words>(table, action);
}

RIREVOZOVE_DETAIL_END

#endif /* RIREVOZOVE_DETAIL_DISPATCH_HPP */
