/* SPDX-License-Identifier: MIT */
/* Compiled into callers: part of the ABI, see docs/abi.md. */
/*
 * rirevozove/detail/dispatch.hpp - the one place where a table's hash and
 * key policy are chosen
 *
 * Every chain operation, in the library and in the C++ layer, runs through
 * dispatch(): it tests the table's hash kind and, where the key length is
 * not known at compile time, its key length, once per call, and then runs
 * the operation compiled for both.
 */
#ifndef RIREVOZOVE_DETAIL_DISPATCH_HPP
#define RIREVOZOVE_DETAIL_DISPATCH_HPP

#if !defined(__cplusplus) || __cplusplus < 202002L
#error "rirevozove/detail/dispatch.hpp needs C++20"
#endif

#include <cstdint>

#include "hash.hpp"
#include "keys.hpp"
#include "view.hpp"

namespace rirevozove::detail::inline abi_v1 {

/**
 * struct table_hash - which hash a table's buckets come from
 * @keyed: HalfSipHash-1-3 under @seed, rather than the exclusive-or
 * @seed:  the keyed hash's seed (0 for the exclusive-or)
 */
struct table_hash {
	bool keyed;
	std::uint64_t seed;
};

/* Runs action(keys, view, hash) with the key policy for the view's key
 * length: fixed at compile time when Words is not 0, else chosen here,
 * the common lengths first (one word: an address, an id; then flow
 * tuples), so that their loops are unrolled. */
template <int Words, typename Hash, typename Action>
[[gnu::always_inline]] inline decltype(auto) with_key_policy(const table_view &view,
							     const Hash &hash, Action &action)
{
	if constexpr (Words != 0) {
		return action(fixed_length_keys<Words>{}, view, hash);
	} else {
		if (view.key_words == 1) [[likely]]
			return action(fixed_length_keys<1>{}, view, hash);
		switch (view.key_words) {
		case 4:
			return action(fixed_length_keys<4>{}, view, hash);
		case 2:
			return action(fixed_length_keys<2>{}, view, hash);
		case 3:
			return action(fixed_length_keys<3>{}, view, hash);
		default:
			return action(any_length_keys{}, view, hash);
		}
	}
}

/* The keyed side, out of line: inlined, its registers would make every
 * operation on an exclusive-or table save and restore some too. It reads
 * the view and the seed itself, so that the exclusive-or side loads
 * neither for it. */
template <int Words, typename Table, typename Action>
[[gnu::noinline]] decltype(auto) with_keyed_hash(Table table, Action action)
{
	return with_key_policy<Words>(table.view(), keyed_hash{table.seed()}, action);
}

/**
 * dispatch() - run a chain operation with the hash and key policy of a table
 * @Words:  the table's key length when known at compile time, else 0
 * @table:  a small handle on the table that answers keyed(), seed() (read
 *          for a keyed table only) and view()
 * @action: called as action(keys, view, hash), keys being the key policy
 *
 * Handles and actions are taken by value, so that the keyed side takes
 * them in registers; actions capture by value for the same reason.
 *
 * Return: what @action returns.
 */
template <int Words = 0, typename Table, typename Action>
[[gnu::always_inline]] inline decltype(auto) dispatch(Table table, Action action)
{
	if (table.keyed()) [[unlikely]]
		return with_keyed_hash<Words>(table, action);
	return with_key_policy<Words>(table.view(), xor_hash{}, action);
}

} // namespace rirevozove::detail::inline abi_v1

#endif /* RIREVOZOVE_DETAIL_DISPATCH_HPP */
