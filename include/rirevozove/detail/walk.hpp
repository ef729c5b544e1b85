/* SPDX-License-Identifier: MIT */
/* Compiled into callers: part of the ABI, see docs/abi.md. */
/*
 * rirevozove/detail/walk.hpp - a walk over every entry, bucket by bucket
 */
#ifndef RIREVOZOVE_DETAIL_WALK_HPP
#define RIREVOZOVE_DETAIL_WALK_HPP

#if !defined(__cplusplus) || __cplusplus < 202002L
#error "rirevozove/detail/walk.hpp needs C++20"
#endif

#include <cstdint>

#include "abi.hpp"
#include "entry.hpp"
#include "view.hpp"

RIREVOZOVE_DETAIL_BEGIN

/*
 * A walk touches every entry once, each a likely cache miss that the caller
 * waits on before it asks for the next. So each step onto a new bucket
 * fetches ahead: the head entry of the bucket 2 * walk_ahead further on, and
 * the second entry of the bucket walk_ahead further on, whose head the
 * earlier fetch has brought in by then. A small table stays in the caches,
 * where the extra reads would only cost.
 */
inline constexpr std::uint32_t walk_ahead = 8;
inline constexpr std::uint32_t walk_prefetch_from_buckets = 1 << 14;

[[gnu::always_inline]] inline void prefetch_beyond(zelvarke_entry *const *heads,
						   std::uint32_t bucket,
						   std::uint32_t count) noexcept
{
	if (bucket + 2 * walk_ahead < count) {
		if (zelvarke_entry *e =
			    read_link(heads[bucket + 2 * walk_ahead]))
			__builtin_prefetch(e);
	}
	if (bucket + walk_ahead < count) {
		if (zelvarke_entry *e = read_link(heads[bucket + walk_ahead])) {
			if (zelvarke_entry *second = read_link(e->next))
				__builtin_prefetch(second);
		}
	}
}

/**
 * struct walk_position - where a walk stands: an entry and its bucket
 */
struct walk_position {
	zelvarke_entry *entry;
	std::uint32_t bucket;
};

/**
 * walk_from() - the first entry of the first non-empty bucket from @bucket on
 *
 * Return: that entry and its bucket, or a null entry past the last bucket.
 */
inline walk_position walk_from(const table_view &view,
			       std::uint32_t bucket) noexcept
{
	for (; bucket < view.bucket_count; ++bucket) {
		if (zelvarke_entry *head = read_link(view.heads[bucket])) {
			if (view.bucket_count >= walk_prefetch_from_buckets)
				prefetch_beyond(view.heads, bucket,
						view.bucket_count);
			return {head, bucket};
		}
	}
	return {nullptr, bucket};
}

/**
 * walk_step() - the entry after @at, in its chain or in a later bucket
 *
 * @at.entry may have been removed since it was reached: its next link is
 * intact.
 */
inline walk_position walk_step(const table_view &view,
			       walk_position at) noexcept
{
	if (zelvarke_entry *next = read_link(at.entry->next))
		return {next, at.bucket};
	return walk_from(view, at.bucket + 1);
}

RIREVOZOVE_DETAIL_END

#endif /* RIREVOZOVE_DETAIL_WALK_HPP */
