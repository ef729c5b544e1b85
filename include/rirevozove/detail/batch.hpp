/* SPDX-License-Identifier: MIT */
/* Compiled into callers: part of the ABI, see docs/abi.md. */
/*
 * rirevozove/detail/batch.hpp - many lookups with their cache misses overlapped
 */
#ifndef RIREVOZOVE_DETAIL_BATCH_HPP
#define RIREVOZOVE_DETAIL_BATCH_HPP

#if !defined(__cplusplus) || __cplusplus < 202002L
#error "rirevozove/detail/batch.hpp needs C++20"
#endif

#include <cstddef>
#include <cstdint>

#include "chain.hpp"
#include "entry.hpp"
#include "view.hpp"

namespace rirevozove::detail::inline abi_v1 {

/*
 * Batched lookup. A single lookup waits on two dependent cache misses, the
 * bucket head and the entry it points at. Here the keys pass through three
 * stages a fixed distance apart - fetch the bucket head, read it and fetch
 * its first entry, compare - so that later keys' misses are under way while
 * earlier keys are compared: about 2 * batch_distance misses in flight.
 */
inline constexpr std::int64_t batch_distance = 8;
inline constexpr std::int64_t batch_ring = 32; // slots between the stages
static_assert(batch_ring > 2 * batch_distance);

/**
 * find_batch() - look up @count keys laid out one after another
 * @keys:  each key the table's key length long (Keys::stride())
 * @found: called as found(i, entry or null) for every key, in order
 *
 * Return: the number of keys found.
 */
template <typename Keys, typename Hash, typename Found>
inline std::int64_t find_batch(const table_view &view, const Hash &hash,
			       const std::uint32_t *keys, std::int64_t count, Found &&found) noexcept
{
	const auto stride = static_cast<std::size_t>(Keys::stride(view));
	zelvarke_entry **head[batch_ring];
	zelvarke_entry *first[batch_ring];
	std::int64_t hits = 0;
	auto key = [&](std::int64_t i) { return keys + static_cast<std::size_t>(i) * stride; };

	// Indices are 64-bit so that count + 2 * distance cannot overflow.
	for (std::int64_t i = 0; i < count + 2 * batch_distance; ++i) {
		if (i < count) {
			head[i % batch_ring] = &view.heads[Keys::index(view, hash, key(i))];
			__builtin_prefetch(head[i % batch_ring]);
		}
		const std::int64_t j = i - batch_distance;
		if (j >= 0 && j < count) {
			first[j % batch_ring] = read_link(*head[j % batch_ring]);
			if (first[j % batch_ring])
				__builtin_prefetch(first[j % batch_ring]);
		}
		const std::int64_t k = i - 2 * batch_distance;
		if (k >= 0) {
			zelvarke_entry *e = find_in_chain<Keys>(first[k % batch_ring], Keys::load(key(k)));
			found(k, e);
			hits += e != nullptr;
		}
	}
	return hits;
}

} // namespace rirevozove::detail::inline abi_v1

#endif /* RIREVOZOVE_DETAIL_BATCH_HPP */
