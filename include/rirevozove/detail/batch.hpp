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

#include "abi.hpp"
#include "chain.hpp"
#include "entry.hpp"
#include "view.hpp"

RIREVOZOVE_DETAIL_BEGIN

/*
 * Batched lookup. A single lookup waits on two dependent cache misses, the
 * bucket head and the entry it points at, and a loop of lookups overlaps
 * them only as far as the processor's window of instructions reaches. Here
 * the keys go through in groups: every key's head is fetched, then every
 * head read and its first entry fetched, then, in tables large enough that
 * chains are rarely cached, every first entry read and the entry after it
 * fetched, and only then is every key compared: a group's misses of each
 * kind are all in flight at once. An entry is fetched with the line its
 * key ends on (fetch_entry()).
 *
 * A small table stays in the caches, where there is no miss to overlap
 * and the stages would only cost their own instructions: its keys are
 * looked up one after another. The sizes are bucket counts, which the
 * number of entries, and so the memory of the chains, follows: 2^14
 * buckets are 64 or 128 KiB of heads, 2^20 four or eight MiB.
 */
inline constexpr std::uint32_t batch_stage_from_buckets = 1u << 14;
inline constexpr std::uint32_t batch_second_from_buckets = 1u << 20;
inline constexpr int batch_group = 32;

/*
 * Fetches the lines a comparison with @entry reads: the header's and the
 * line of the key's last byte (of @stride words; with none, a byte of the
 * header). A key that begins on the line after its header (a record whose
 * hot fields end a line) is then on its way with the header, not fetched
 * when the comparison reaches it; where the key ends on the header's line
 * the second fetch finds the line already requested, and costs one
 * instruction. Not under a test of @stride: GCC drops a fetch that a
 * branch guards.
 */
inline void fetch_entry(const zelvarke_entry *entry,
			std::size_t stride) noexcept
{
	__builtin_prefetch(entry);
	__builtin_prefetch(
		reinterpret_cast<const char *>(key_of(entry) + stride) - 1);
}

/* The group stages of find_batch() for the @count (1 to batch_group) keys
 * from @keys, Second: fetching each chain's second entry too. */
template <typename Keys, bool Second, typename Hash, typename Found>
inline std::int64_t find_group(const table_view &view, const Hash &hash,
			       const std::uint32_t *keys, std::size_t stride,
			       int count, std::int64_t first_index,
			       Found &found) noexcept
{
	zelvarke_entry *const *head[batch_group];
	zelvarke_entry *first[batch_group];
	for (int i = 0; i < count; ++i) {
		head[i] = &view.heads[Keys::index(
			view, hash,
			keys + static_cast<std::size_t>(i) * stride)];
		__builtin_prefetch(head[i]);
	}
	for (int i = 0; i < count; ++i) {
		first[i] = read_link(*head[i]);
		if (first[i])
			fetch_entry(first[i], stride);
	}
	if constexpr (Second) {
		for (int i = 0; i < count; ++i) {
			if (first[i]) {
				if (zelvarke_entry *second =
					    read_link(first[i]->next))
					fetch_entry(second, stride);
			}
		}
	}
	std::int64_t hits = 0;
	for (int i = 0; i < count; ++i) {
		zelvarke_entry *e = find_in_chain<Keys>(
			first[i],
			Keys::load(keys +
				   static_cast<std::size_t>(i) * stride));
		found(first_index + i, e);
		hits += e != nullptr;
	}
	return hits;
}

template <typename Keys, bool Second, typename Hash, typename Found>
inline std::int64_t find_in_groups(const table_view &view, const Hash &hash,
				   const std::uint32_t *keys,
				   std::size_t stride, std::int64_t count,
				   Found &found) noexcept
{
	std::int64_t hits = 0;
	for (std::int64_t i = 0; i < count; i += batch_group) {
		const int n = count - i < batch_group
				      ? static_cast<int>(count - i)
				      : batch_group;
		hits += find_group<Keys, Second>(
			view, hash, keys + static_cast<std::size_t>(i) * stride,
			stride, n, i, found);
	}
	return hits;
}

/**
 * find_batch() - look up @count keys laid out one after another
 * @keys:  each key the table's key length long (Keys::stride())
 * @found: called as found(i, entry or null) for every key, in order
 *
 * Return: the number of keys found.
 */
// find_group() reads each first[] slot only below count, where the loop
// before has written it, but GCC, inlining a call with a small constant
// count into a caller's -O2 -Wall build, cannot see it and warns that the
// slot may be uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <typename Keys, typename Hash, typename Found>
inline std::int64_t find_batch(const table_view &view, const Hash &hash,
			       const std::uint32_t *keys, std::int64_t count,
			       Found &&found) noexcept
{
	const auto stride = static_cast<std::size_t>(Keys::stride(view));
	if (view.bucket_count >= batch_second_from_buckets)
		return find_in_groups<Keys, true>(view, hash, keys, stride,
						  count, found);
	if (view.bucket_count >= batch_stage_from_buckets)
		return find_in_groups<Keys, false>(view, hash, keys, stride,
						   count, found);
	std::int64_t hits = 0;
	for (std::int64_t i = 0; i < count; ++i) {
		zelvarke_entry *e = find<Keys>(
			view, hash, keys + static_cast<std::size_t>(i) * stride,
			nullptr);
		found(i, e);
		hits += e != nullptr;
	}
	return hits;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

RIREVOZOVE_DETAIL_END

#endif /* RIREVOZOVE_DETAIL_BATCH_HPP */
