/* SPDX-License-Identifier: MIT */
/* Compiled into callers: part of the ABI, see docs/abi.md. */
/*
 * rirevozove/detail/keys.hpp - key policies: where a key's bucket is and
 * which chained entry it equals
 *
 * A table hashes its own key length's words; each chained entry compares
 * its own key length's words. any_length_keys follows both at run time;
 * fixed_length_keys<W> is the same rule for a table of W words, unrolled,
 * and falls back to the general comparison only for an entry whose own
 * length differs. dispatch.hpp picks the policy for a table.
 */
#ifndef RIREVOZOVE_DETAIL_KEYS_HPP
#define RIREVOZOVE_DETAIL_KEYS_HPP

#if !defined(__cplusplus) || __cplusplus < 202002L
#error "rirevozove/detail/keys.hpp needs C++20"
#endif

#include <cstdint>
#include <cstring>

#include "entry.hpp"
#include "hash.hpp"
#include "view.hpp"

namespace rirevozove::detail::inline abi_v1 {

/** compare_key() - -1, 0 or 1 as @entry's own key is below, equal to or above @key */
inline int compare_key(const zelvarke_entry *entry, const std::uint32_t *key) noexcept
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
 * same_words() - whether two keys of W words are equal
 *
 * Equality needs no order: or-ing the differences of all words costs one
 * branch where a word-by-word loop costs W; on a 64-bit machine two words
 * are compared at a time.
 */
template <int W> inline bool same_words(const std::uint32_t *a, const std::uint32_t *b) noexcept
{
	if constexpr (sizeof(void *) == 8 && W % 2 == 0) {
		std::uint64_t difference = 0;
		for (int i = 0; i < W; i += 2) {
			std::uint64_t x, y;
			std::memcpy(&x, a + i, sizeof x);
			std::memcpy(&y, b + i, sizeof y);
			difference |= x ^ y;
		}
		return difference == 0;
	} else {
		std::uint32_t difference = 0;
		for (int i = 0; i < W; ++i)
			difference |= a[i] ^ b[i];
		return difference == 0;
	}
}

/**
 * struct any_length_keys - the key policy for a key length known at run time
 */
struct any_length_keys {
	/* The distance between keys laid out one after another. */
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
		return fast_mod(hash.words(view.key_words, key), view.reciprocal,
				view.bucket_count);
	}
	static bool equal(const zelvarke_entry *entry, const std::uint32_t *key) noexcept
	{
		return compare_key(entry, key) == 0;
	}
};

/**
 * struct fixed_length_keys - the key policy for a table of W key words
 */
template <int W> struct fixed_length_keys {
	static_assert(W >= 1 && W <= max_key_words);

	static constexpr int stride(const table_view &) noexcept { return W; }
	template <typename Hash>
	static std::uint32_t index(const table_view &view, const Hash &hash,
				   const std::uint32_t *key) noexcept
	{
		return fast_mod(hash.template words<W>(key), view.reciprocal,
				view.bucket_count);
	}
	// An entry of another length falls back to the general comparison.
	static bool equal(const zelvarke_entry *entry, const std::uint32_t *key) noexcept
	{
		if (key_words_of(entry) != static_cast<unsigned>(W))
			return compare_key(entry, key) == 0;
		return same_words<W>(key_of(entry), key);
	}
};

} // namespace rirevozove::detail::inline abi_v1

#endif /* RIREVOZOVE_DETAIL_KEYS_HPP */
