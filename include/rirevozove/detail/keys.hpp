/* SPDX-License-Identifier: MIT */
/* Compiled into callers: part of the ABI, see docs/abi.md. */
/*
 * rirevozove/detail/keys.hpp - key policies: where a key's bucket is and
 * which chained entry it equals
 *
 * A table hashes its own key length's words; each chained entry compares
 * its own key length's words. any_length_keys follows both at run time;
 * length_checked_keys<W> is the same rule for a table of W words, unrolled,
 * and falls back to the general comparison only for an entry whose own
 * length differs; length_trusted_keys<W> is the rule for a uniform table
 * of W words, which holds no entry of another length. The dispatchers
 * (dispatch.hpp for the C++ layer, the library's own in src/) pick the policy
 * for a table.
 */
#ifndef RIREVOZOVE_DETAIL_KEYS_HPP
#define RIREVOZOVE_DETAIL_KEYS_HPP

#if !defined(__cplusplus) || __cplusplus < 202002L
#error "rirevozove/detail/keys.hpp needs C++20"
#endif

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "abi.hpp"
#include "entry.hpp"
#include "hash.hpp"
#include "view.hpp"

RIREVOZOVE_DETAIL_BEGIN

/**
 * compare_key() - -1, 0 or 1 as @entry's own key is below, equal to or above
 * @key
 */
inline int compare_key(const zelvarke_entry *entry,
		       const std::uint32_t *key) noexcept
{
	const std::uint32_t *own = key_of(entry);
	const unsigned n = key_words_of(entry);
	for (unsigned i = 0; i < n; ++i) {
		if (own[i] != key[i])
			return own[i] < key[i] ? -1 : 1;
	}
	return 0;
}

/**
 * struct loaded_key - a key of W words as a chain walk compares it
 * @unit: its words, two at a time on a 64-bit machine when W is even,
 *        read once before the walk for a key of one or two words
 * @at:   where it lies, for longer keys and for the comparison with an
 *        entry of another length
 *
 * A walk loads each link atomically, and the compiler does not keep a
 * value read from memory across an atomic load: read through a pointer, the
 * key would be read again for every entry. Copied here first, a key of
 * one or two words stays in registers for the whole walk. A longer one
 * would take registers that a caller's loop needs (on 32-bit ARM it is
 * kept on the stack anyway), and on x86-64 each of its units is compared
 * with one operand from memory at no extra instruction, so it is read
 * where it lies.
 */
template <int W> struct loaded_key {
	static constexpr bool in_pairs = sizeof(void *) == 8 && W % 2 == 0;
	using unit_type =
		std::conditional_t<in_pairs, std::uint64_t, std::uint32_t>;
	static constexpr int units = in_pairs ? W / 2 : W;
	static constexpr bool in_registers = W <= 2;

	unit_type unit[in_registers ? static_cast<std::size_t>(units) : 1u];
	const std::uint32_t *at;

	static loaded_key load(const std::uint32_t *key) noexcept
	{
		loaded_key k;
		if constexpr (in_registers) {
			for (int i = 0; i < units; ++i)
				k.unit[i] = unit_at(key, i);
		} else {
			k.unit[0] = 0;
		}
		k.at = key;
		return k;
	}
	/* Whether the W words at @own equal it. Equality needs no order:
	 * or-ing the differences of all units costs one branch where a
	 * word-by-word loop costs W. */
	bool matches(const std::uint32_t *own) const noexcept
	{
		unit_type difference = 0;
		for (int i = 0; i < units; ++i)
			difference |= unit_at(own, i) ^
				      (in_registers ? unit[i] : unit_at(at, i));
		return difference == 0;
	}

private:
	static unit_type unit_at(const std::uint32_t *words, int i) noexcept
	{
		unit_type u;
		std::memcpy(&u, words + i * (W / units), sizeof u);
		return u;
	}
};

/**
 * struct any_length_keys - the key policy for a key length known at run time
 *
 * Every policy answers: stride() (the distance between keys laid out one
 * after another), index() (a key's bucket), load() (the key as a walk
 * compares it, and words_of() its words), comparable() (whether matches()
 * may compare a chained entry; any other entry is compared by its own
 * length, see chain.hpp) and set_state() (an entry's state, when it is
 * linked or unlinked). This policy compares every entry by its own length.
 */
struct any_length_keys {
	using key_type = const std::uint32_t *;

	static constexpr int stride(const table_view &view) noexcept
	{
		return view.key_words > 0 ? view.key_words : 0;
	}
	template <typename Hash>
	static std::uint32_t index(const table_view &view, const Hash &hash,
				   const std::uint32_t *key) noexcept
	{
		// A table that hashes no words puts every key in bucket 0
		// without reading it.
		if (view.key_words <= 0)
			return 0;
		return fast_mod(hash.words(view.key_words, key),
				view.reciprocal, view.bucket_count);
	}
	static key_type load(const std::uint32_t *key) noexcept { return key; }
	static const std::uint32_t *words_of(key_type key) noexcept
	{
		return key;
	}
	static constexpr bool comparable(const zelvarke_entry *) noexcept
	{
		return true;
	}
	static bool matches(const zelvarke_entry *entry, key_type key) noexcept
	{
		return compare_key(entry, key) == 0;
	}
	static void set_state(zelvarke_entry *entry, unsigned state) noexcept
	{
		detail::set_state(entry, state);
	}
};

/**
 * struct length_checked_keys - the key policy for a table of W key words
 *
 * Each chained entry's length is checked: only a linked entry of the
 * table's length is comparable(); one of another length, or one that is not
 * linked (a reader may stand on a removed entry), falls back to the general
 * comparison, which gives the same answer for an entry of W words. The check is
 * one compare of the entry's state and length byte with the byte of a linked
 * entry of W words.
 */
template <int W> struct length_checked_keys {
	static_assert(W >= 1 && W <= max_key_words);
	using key_type = loaded_key<W>;

	static constexpr int stride(const table_view &) noexcept { return W; }
	template <typename Hash>
	static std::uint32_t index(const table_view &view, const Hash &hash,
				   const std::uint32_t *key) noexcept
	{
		return fast_mod(hash.template words<W>(key), view.reciprocal,
				view.bucket_count);
	}
	static key_type load(const std::uint32_t *key) noexcept
	{
		return key_type::load(key);
	}
	static const std::uint32_t *words_of(const key_type &key) noexcept
	{
		return key.at;
	}
	static bool comparable(const zelvarke_entry *entry) noexcept
	{
		constexpr unsigned char linked_of_length =
			state_and_length(state_linked, W);
		return state_byte(entry).load(std::memory_order_relaxed) ==
		       linked_of_length;
	}
	static bool matches(const zelvarke_entry *entry,
			    const key_type &key) noexcept
	{
		return key.matches(key_of(entry));
	}
	static void set_state(zelvarke_entry *entry, unsigned state) noexcept
	{
		detail::set_state(entry, state);
	}
};

/**
 * struct length_trusted_keys - the key policy for a uniform table of W key
 * words
 *
 * A uniform table (ZELVARKE_TABLE_UNIFORM) refuses every entry of another
 * length from its creation on, so every entry a walk meets has W words and
 * is comparable() without a check, readers' walks included: the property
 * never changes, so there is nothing to race with. A removed entry a
 * reader stands on keeps its W words too, and compares as the comparison
 * by its own length would compare it. The writer writes an entry's state
 * and length byte whole. Never for a table that may hold another length.
 */
template <int W> struct length_trusted_keys : length_checked_keys<W> {
	using key_type = loaded_key<W>;

	static constexpr bool comparable(const zelvarke_entry *) noexcept
	{
		return true;
	}
	static void set_state(zelvarke_entry *entry, unsigned state) noexcept
	{
		set_state_of_length(entry, state, W);
	}
};

RIREVOZOVE_DETAIL_END

#endif /* RIREVOZOVE_DETAIL_KEYS_HPP */
