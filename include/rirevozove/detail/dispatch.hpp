/* SPDX-License-Identifier: MIT */
/* Compiled into callers: part of the ABI, see docs/abi.md. */
/*
 * rirevozove/detail/dispatch.hpp - the one place where a table's hash and
 * key policy are chosen
 *
 * Every chain operation, in the library and in the C++ layer, runs through
 * dispatch() or, for the library's writer, dispatch_write() and
 * dispatch_link(): they choose the table's hash and key policy once per
 * call, and then run the operation compiled for both.
 *
 * The C++ layer knows its tables' key length at compile time and asks only
 * whether the table is keyed. The library asks for a table's path: one
 * byte, made by path_of() when the table is created, that names the hash
 * and the key length's class, so that a call tests that byte alone to reach
 * the code of the common tables (one and four words, exclusive-or), which
 * is inlined; every other path runs out of line, so that its registers cost
 * the common paths nothing. The writer's path also says whether every entry
 * linked into the table has the table's key length (path_uniform): its
 * walks then compare keys without checking each entry's length.
 */
#ifndef RIREVOZOVE_DETAIL_DISPATCH_HPP
#define RIREVOZOVE_DETAIL_DISPATCH_HPP

#if !defined(__cplusplus) || __cplusplus < 202002L
#error "rirevozove/detail/dispatch.hpp needs C++20"
#endif

#include <cstdint>

#include "entry.hpp"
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

/*
 * A path: the key length's class in the low bits (the lengths with a
 * policy of their own, the common ones first, then any other length), the
 * hash above it, and for the writer whether all entries have the table's
 * length.
 */
inline constexpr std::uint8_t path_length_mask = 7;
inline constexpr std::uint8_t path_any_length = 4;
inline constexpr std::uint8_t path_keyed = 8;
inline constexpr std::uint8_t path_uniform = 16;

/* The lengths with a policy of their own, by class. */
inline constexpr int class_words[path_any_length] = {1, 4, 2, 3};

/** path_of() - the path of a table that hashes as @keyed says, @key_words long */
constexpr std::uint8_t path_of(bool keyed, int key_words) noexcept
{
	std::uint8_t length = path_any_length;
	for (std::uint8_t c = 0; c < path_any_length; ++c)
		if (class_words[c] == key_words)
			length = c;
	return static_cast<std::uint8_t>(length | (keyed ? path_keyed : 0));
}

/**
 * empty_write_path() - the writer's path of a table that holds no entry
 *
 * With no entry, every entry has the table's length; a table of any other
 * length has no uniform policy, so it keeps its path.
 */
constexpr std::uint8_t empty_write_path(std::uint8_t path) noexcept
{
	if ((path & path_length_mask) == path_any_length)
		return path;
	return static_cast<std::uint8_t>(path | path_uniform);
}

inline constexpr std::uint8_t xor_1_path = path_of(false, 1);
inline constexpr std::uint8_t xor_4_path = path_of(false, 4);

/* Runs action(keys, view, hash) with the policy of the path's class, and
 * for a Writer the uniform one where the path says so. Lookups do not
 * compile the uniform policies at all. */
template <bool Writer, typename Hash, typename Action>
[[gnu::always_inline]] inline decltype(auto) with_path_policy(std::uint8_t path, const table_view &view,
							      const Hash &hash, Action &action)
{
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
	return with_path_policy<Writer>(path, table.view(), keyed_hash{table.seed()}, action);
}

template <bool Writer, typename Table, typename Action>
[[gnu::noinline]] decltype(auto) on_path(Table table, std::uint8_t path, Action action)
{
	if (path & path_keyed)
		return on_keyed_path<Writer>(table, path, action);
	return with_path_policy<Writer>(path, table.view(), xor_hash{}, action);
}

/* The C++ layer's keyed side, out of line for the same reason. It promises
 * the compiler nothing (not pure): a caller's loop of lookups must see
 * what the writer links meanwhile. */
template <int Words, typename Table, typename Action>
[[gnu::noinline]] decltype(auto) with_keyed_hash(Table table, Action action)
{
	return action(fixed_length_keys<Words>{}, table.view(), keyed_hash{table.seed()});
}

/**
 * dispatch() - run a chain operation with the hash and key policy of a table
 * @Words:  the table's key length when known at compile time, else 0
 * @table:  a small handle on the table: with @Words, one that answers
 *          keyed(), seed() (read for a keyed table only) and view(); without,
 *          one that answers path(), seed() and view()
 * @action: called as action(keys, view, hash), keys being the key policy
 *
 * For lookups, and for any operation that relies on no record of the
 * lengths of the table's entries.
 *
 * Return: what @action returns.
 */
template <int Words = 0, typename Table, typename Action>
[[gnu::always_inline]] inline decltype(auto) dispatch(Table table, Action action)
{
	if constexpr (Words != 0) {
		if (table.keyed()) [[unlikely]]
			return with_keyed_hash<Words>(table, action);
		return action(fixed_length_keys<Words>{}, table.view(), xor_hash{});
	} else {
		const std::uint8_t path = table.path();
		if (path == xor_1_path) [[likely]]
			return action(fixed_length_keys<1>{}, table.view(), xor_hash{});
		if (path == xor_4_path)
			return action(fixed_length_keys<4>{}, table.view(), xor_hash{});
		return on_path<false>(table, path, action);
	}
}

/**
 * dispatch_write() - run the library's writer operation that links no new entry
 *
 * As dispatch(), with the writer's path (write_path()): where every entry
 * has the table's length, the uniform policy. The writer alone reads and
 * writes that path, so it needs no ordering. The C++ layer's writers never
 * read it (see docs/abi.md) and go through dispatch().
 */
template <typename Table, typename Action>
[[gnu::always_inline]] inline decltype(auto) dispatch_write(Table table, Action action)
{
	const std::uint8_t path = table.write_path();
	if (path == (xor_1_path | path_uniform)) [[likely]]
		return action(uniform_length_keys<1>{}, table.view(), xor_hash{});
	if (path == (xor_4_path | path_uniform))
		return action(uniform_length_keys<4>{}, table.view(), xor_hash{});
	return on_path<true>(table, path, action);
}

/**
 * dispatch_link() - run the library's writer operation that may link @entry
 *
 * As dispatch_write(); when @entry's own key length is not the table's,
 * the table's writer path first records that its entries' lengths differ
 * (mark_mixed_lengths()), before @entry can be linked, and the operation
 * runs with the policy that checks each entry's length, now and from then
 * on.
 */
template <typename Table, typename Action>
[[gnu::always_inline]] inline decltype(auto) dispatch_link(Table table, const zelvarke_entry *entry,
							   Action action)
{
	std::uint8_t path = table.write_path();
	const unsigned own_words = key_words_of(entry);
	if (path == (xor_1_path | path_uniform)) [[likely]] {
		if (own_words == 1) [[likely]]
			return action(uniform_length_keys<1>{}, table.view(), xor_hash{});
	} else if (path == (xor_4_path | path_uniform)) {
		if (own_words == 4) [[likely]]
			return action(uniform_length_keys<4>{}, table.view(), xor_hash{});
	}
	if ((path & path_uniform) &&
	    own_words != static_cast<unsigned>(class_words[path & path_length_mask])) {
		table.mark_mixed_lengths();
		path = static_cast<std::uint8_t>(path & ~path_uniform);
	}
	return on_path<true>(table, path, action);
}

} // namespace rirevozove::detail::inline abi_v1

#endif /* RIREVOZOVE_DETAIL_DISPATCH_HPP */
