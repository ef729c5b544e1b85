/* SPDX-License-Identifier: MIT */
/* Compiled into callers: part of the ABI, see docs/abi.md. */
/*
 * rirevozove/detail/view.hpp - what the chain operations need of a table
 *
 * Everything here reaches a table only through what rirevozove.h declares:
 * the header fields and the bucket heads that follow it. A lookup also
 * needs the reciprocal of the bucket count, which whoever makes the view
 * computes once (reciprocal_of()) and keeps: the library in its own words
 * in front of the table header, the C++ layer in its handle.
 */
#ifndef RIREVOZOVE_DETAIL_VIEW_HPP
#define RIREVOZOVE_DETAIL_VIEW_HPP

#if !defined(__cplusplus) || __cplusplus < 202002L
#error "rirevozove/detail/view.hpp needs C++20"
#endif

#include <cstddef>
#include <cstdint>

#include <rirevozove.h>

#include "abi.hpp"
#include "hash.hpp"

RIREVOZOVE_DETAIL_BEGIN

/* The table header: the registry link, then four 32-bit words; the bucket
 * heads follow it directly. */
static_assert(offsetof(zelvarke_table, next_table) == 0);
static_assert(offsetof(zelvarke_table, bucket_count) == sizeof(void *));
static_assert(offsetof(zelvarke_table, entry_count) == sizeof(void *) + 12);
static_assert(sizeof(zelvarke_table) == sizeof(void *) + 16);
static_assert(sizeof(zelvarke_table) % alignof(zelvarke_entry *) == 0);
#if defined(__arm__)
static_assert(sizeof(zelvarke_table) == 20);
#elif defined(__x86_64__)
static_assert(sizeof(zelvarke_table) == 24);
#endif

/** buckets_of() - the bucket heads that follow a table header */
inline zelvarke_entry **buckets_of(const zelvarke_table *table) noexcept
{
	return reinterpret_cast<zelvarke_entry **>(
		const_cast<zelvarke_table *>(table) + 1);
}

/**
 * struct table_view - what the chain operations need of a table
 * @table:        the table, for its entry count
 * @heads:        its bucket heads
 * @reciprocal:   reciprocal_of(@bucket_count)
 * @bucket_count: its bucket count, at least 1
 * @key_words:    the key words its hash reads (0 or less: none)
 */
struct table_view {
	zelvarke_table *table;
	zelvarke_entry **heads;
	std::uint64_t reciprocal;
	std::uint32_t bucket_count;
	std::int32_t key_words;
};

/** make_view() - a view of @table, with the reciprocal kept for it */
inline table_view make_view(zelvarke_table *table,
			    std::uint64_t reciprocal) noexcept
{
	return {table, buckets_of(table), reciprocal,
		static_cast<std::uint32_t>(table->bucket_count),
		table->key_words};
}

/*
 * The bucket of a table that cannot be used (a handle to no table): every
 * lookup in it finds nothing, so a lookup needs no test of its own for it.
 * Nothing ever links into it.
 */
inline constinit zelvarke_entry *const no_bucket[1] = {nullptr};

/** empty_view() - a view of no table, with one bucket that stays empty;
 * a constant, so that a handle of no table can be constant-initialised */
constexpr table_view empty_view(std::int32_t key_words) noexcept
{
	return {nullptr, const_cast<zelvarke_entry **>(no_bucket),
		reciprocal_of(1), 1, key_words};
}

RIREVOZOVE_DETAIL_END

#endif /* RIREVOZOVE_DETAIL_VIEW_HPP */
