/* SPDX-License-Identifier: MIT */
/*
 * rirevozove/core.hpp - the table algorithm, written once
 *
 * The hash, the bucket index, the key rules and the chain operations, as
 * header-only C++20. The library compiles them behind its C calls; the C++
 * layer (rirevozove.hpp) compiles them inline into the caller, with the key
 * length a compile-time constant. Both work on the very same tables and
 * give the very same answers.
 *
 * Everything here reaches a table only through what rirevozove.h declares:
 * the header fields, the bucket heads that follow it, and the entries with
 * their keys. A lookup also needs the reciprocal of the bucket count, which
 * the caller of these functions computes once (reciprocal_of()) and keeps.
 *
 * Links between entries are read and written as atomics, so that lookups
 * and walks may run beside one thread that inserts and removes: see
 * read_link() and publish_link().
 */
#ifndef RIREVOZOVE_CORE_HPP
#define RIREVOZOVE_CORE_HPP

#if !defined(__cplusplus) || __cplusplus < 202002L
#error "rirevozove/core.hpp needs C++20"
#endif

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../rirevozove.h"

namespace rirevozove::core {

inline constexpr unsigned state_free = ZELVARKE_STATE_FREE;
inline constexpr unsigned state_linked = ZELVARKE_STATE_LINKED;
inline constexpr int max_key_words = ZELVARKE_MAX_KEY_WORDS;

static_assert(std::endian::native == std::endian::little,
	      "the state and key length nibbles are read as one byte");

/*
 * Readers load links with address-dependency ordering, as RCU lists do:
 * everything a lookup reads of an entry (its key, key length, next link and
 * data offset) is reached through the pointer just loaded, and both 32-bit
 * ARM and x86-64 order such dependent loads after the load of the pointer.
 * So a plain (relaxed) load suffices and costs no barrier. The C++ model
 * has no usable name for this (consume is promoted to acquire, which costs
 * a barrier per link on ARM), and ThreadSanitizer cannot see dependencies:
 * under it the loads are acquire, which orders the same reads.
 */
#if defined(__SANITIZE_THREAD__)
#define RIREVOZOVE_CORE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define RIREVOZOVE_CORE_TSAN 1
#endif
#endif
#ifdef RIREVOZOVE_CORE_TSAN
inline constexpr std::memory_order reader_order = std::memory_order_acquire;
#else
inline constexpr std::memory_order reader_order = std::memory_order_relaxed;
#endif

/**
 * read_link() - load a bucket head or an entry's next link
 * @link: the link
 *
 * Return: the entry it points at, or null.
 */
inline zelvarke_entry *read_link(zelvarke_entry *const &link) noexcept
{
	return std::atomic_ref<zelvarke_entry *>(const_cast<zelvarke_entry *&>(link))
		.load(reader_order);
}

/**
 * publish_link() - store a bucket head or an entry's next link
 * @link:  the link
 * @value: the entry it is to point at, or null
 *
 * A release store: an entry whose header and key were written before it is
 * linked is seen whole by every reader that reaches it through @link.
 */
inline void publish_link(zelvarke_entry *&link, zelvarke_entry *value) noexcept
{
	std::atomic_ref<zelvarke_entry *>(link).store(value, std::memory_order_release);
}

/* The byte that holds the state (low nibble) and key length (high nibble). */
inline std::atomic_ref<unsigned char> state_byte(const zelvarke_entry *entry) noexcept
{
	auto *bytes = reinterpret_cast<unsigned char *>(const_cast<zelvarke_entry *>(entry));
	return std::atomic_ref<unsigned char>(bytes[offsetof(zelvarke_entry, tag) + 1]);
}

/** key_words_of() - the length of an entry's own key, 0 to 15 */
inline unsigned key_words_of(const zelvarke_entry *entry) noexcept
{
	return state_byte(entry).load(std::memory_order_relaxed) >> 4;
}

/** state_of() - an entry's state nibble */
inline unsigned state_of(const zelvarke_entry *entry) noexcept
{
	return state_byte(entry).load(std::memory_order_relaxed) & 0xFu;
}

/** set_state() - write an entry's state nibble, keeping its key length */
inline void set_state(zelvarke_entry *entry, unsigned state) noexcept
{
	auto byte = state_byte(entry);
	unsigned char old = byte.load(std::memory_order_relaxed);
	byte.store(static_cast<unsigned char>((old & 0xF0u) | (state & 0xFu)),
		   std::memory_order_relaxed);
}

/** key_of() - the key words that the caller placed behind an entry */
inline const std::uint32_t *key_of(const zelvarke_entry *entry) noexcept
{
	return reinterpret_cast<const std::uint32_t *>(entry + 1);
}

/** data_of() - an entry's address plus its signed 16-bit data offset */
inline void *data_of(const zelvarke_entry *entry) noexcept
{
	auto address = reinterpret_cast<std::uintptr_t>(entry) +
		       static_cast<std::uintptr_t>(static_cast<std::intptr_t>(entry->data_offset));
	return reinterpret_cast<void *>(address);
}

/** buckets_of() - the bucket heads that follow a table header */
inline zelvarke_entry **buckets_of(const zelvarke_table *table) noexcept
{
	return reinterpret_cast<zelvarke_entry **>(const_cast<zelvarke_table *>(table) + 1);
}

/*
 * The bucket index without a division. reciprocal_of(d) is ceil(2^64 / d);
 * with it fast_mod() is exact for every 32-bit dividend and every divisor
 * from 1 to 2^32 - 1 (Lemire, Kaser and Kurz, "Faster remainder by direct
 * computation", 2019). The divisor 1 wraps to 0, which gives remainder 0 as
 * it should. Computing the reciprocal divides, once per table.
 */
inline std::uint64_t reciprocal_of(std::uint32_t divisor) noexcept
{
	return UINT64_MAX / divisor + 1;
}

/* dividend % divisor from the reciprocal: the high 32 bits of the 96-bit
 * product of the fraction (reciprocal * dividend mod 2^64) and the divisor,
 * in two 32x32->64 multiplications where there is no 64x64->128 one. */
inline std::uint32_t fast_mod_narrow(std::uint32_t dividend, std::uint64_t reciprocal,
				     std::uint32_t divisor) noexcept
{
	std::uint64_t fraction = reciprocal * dividend;
	// The low half's carry is all that reaches the top word.
	std::uint64_t low = static_cast<std::uint32_t>(fraction) *
			    static_cast<std::uint64_t>(divisor);
	std::uint64_t high = (fraction >> 32) * divisor + (low >> 32);
	return static_cast<std::uint32_t>(high >> 32);
}

#if defined(__SIZEOF_INT128__)
inline std::uint32_t fast_mod_wide(std::uint32_t dividend, std::uint64_t reciprocal,
				   std::uint32_t divisor) noexcept
{
	__extension__ typedef unsigned __int128 uint128;
	std::uint64_t fraction = reciprocal * dividend;
	return static_cast<std::uint32_t>((static_cast<uint128>(fraction) * divisor) >> 64);
}
#endif

inline std::uint32_t fast_mod(std::uint32_t dividend, std::uint64_t reciprocal,
			      std::uint32_t divisor) noexcept
{
#if defined(__SIZEOF_INT128__)
	return fast_mod_wide(dividend, reciprocal, divisor);
#else
	return fast_mod_narrow(dividend, reciprocal, divisor);
#endif
}

/**
 * struct table_view - what the chain operations need of a table
 * @table:        the table, for its entry count
 * @heads:        its bucket heads
 * @reciprocal:   reciprocal_of(@bucket_count)
 * @bucket_count: its bucket count, at least 1
 * @key_words:    the key words its hash reads (0 or less: none)
 *
 * Built from the table's public fields and the reciprocal; the library
 * keeps the reciprocal in its table block, the C++ layer in its handle.
 */
struct table_view {
	zelvarke_table *table;
	zelvarke_entry **heads;
	std::uint64_t reciprocal;
	std::uint32_t bucket_count;
	std::int32_t key_words;
};

/** view_of() - a view of @table with the reciprocal kept for it */
inline table_view view_of(zelvarke_table *table, std::uint64_t reciprocal) noexcept
{
	return {table, buckets_of(table), reciprocal,
		static_cast<std::uint32_t>(table->bucket_count), table->key_words};
}

/**
 * struct xor_hash - the exclusive-or of the key words
 *
 * The tables' own hash. words<W>() reads W words known at compile time,
 * words() a run-time count (at least 1).
 */
struct xor_hash {
	template <int W> std::uint32_t words(const std::uint32_t *key) const noexcept
	{
		std::uint32_t hash = key[0];
		for (int i = 1; i < W; ++i)
			hash ^= key[i];
		return hash;
	}
	std::uint32_t words(int n, const std::uint32_t *key) const noexcept
	{
		std::uint32_t hash = 0;
		for (int i = 0; i < n; ++i)
			hash ^= key[i];
		return hash;
	}
};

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

/*
 * Key-length policies. any_key_length follows the table's and each entry's
 * key length at run time; key_length<W> is the same rule for a table of W
 * words, unrolled, and falls back to the general comparison only for an
 * entry whose own length differs.
 */
struct any_key_length {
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

template <int W> struct key_length {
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

/** find_in_chain() - the first entry from @entry on whose key equals @key */
template <typename Keys>
inline zelvarke_entry *find_in_chain(zelvarke_entry *entry, const std::uint32_t *key) noexcept
{
	while (entry && !Keys::equal(entry, key))
		entry = read_link(entry->next);
	return entry;
}

/**
 * find() - the entry whose key equals @key, or null
 * @context: receives the key's bucket index when not null
 */
template <typename Keys, typename Hash>
inline zelvarke_entry *find(const table_view &view, const Hash &hash,
			    const std::uint32_t *key, int *context) noexcept
{
	const std::uint32_t index = Keys::index(view, hash, key);
	if (context)
		*context = static_cast<int>(index);
	return find_in_chain<Keys>(read_link(view.heads[index]), key);
}

/* The writer alone changes the count; readers may look at it. */
inline void add_to_count(zelvarke_table *table, int delta) noexcept
{
	std::atomic_ref<std::int32_t> count(table->entry_count);
	count.store(count.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

/**
 * insert() - link @entry at the front of its chain
 *
 * Return: false, changing nothing, when the chain holds @entry itself or
 * an entry with an equal key.
 */
template <typename Keys, typename Hash>
inline bool insert(const table_view &view, const Hash &hash, zelvarke_entry *entry) noexcept
{
	const std::uint32_t *key = key_of(entry);
	zelvarke_entry *&head = view.heads[Keys::index(view, hash, key)];
	zelvarke_entry *first = read_link(head);
	for (zelvarke_entry *c = first; c; c = read_link(c->next)) {
		if (c == entry || Keys::equal(c, key))
			return false;
	}
	// The entry is not reachable yet: its own link needs no ordering,
	// the release store of the head publishes it with everything before.
	std::atomic_ref<zelvarke_entry *>(entry->next).store(first, std::memory_order_relaxed);
	set_state(entry, state_linked);
	publish_link(head, entry);
	add_to_count(view.table, 1);
	return true;
}

/* Unlinks the entry that *link points at. The entry keeps its own next
 * link, so a reader or an iteration standing on it can still step on. */
inline void unlink_at(const table_view &view, zelvarke_entry *&link, zelvarke_entry *entry) noexcept
{
	publish_link(link, read_link(entry->next));
	set_state(entry, state_free);
	add_to_count(view.table, -1);
}

/** remove_by_key() - unlink the first entry whose key equals @key */
template <typename Keys, typename Hash>
inline bool remove_by_key(const table_view &view, const Hash &hash,
			  const std::uint32_t *key) noexcept
{
	zelvarke_entry **link = &view.heads[Keys::index(view, hash, key)];
	for (zelvarke_entry *c = read_link(*link); c; link = &c->next, c = read_link(*link)) {
		if (Keys::equal(c, key)) {
			unlink_at(view, *link, c);
			return true;
		}
	}
	return false;
}

/** remove_entry() - unlink @entry itself, found by address in its key's chain */
template <typename Keys, typename Hash>
inline bool remove_entry(const table_view &view, const Hash &hash, zelvarke_entry *entry) noexcept
{
	zelvarke_entry **link = &view.heads[Keys::index(view, hash, key_of(entry))];
	for (zelvarke_entry *c = read_link(*link); c; link = &c->next, c = read_link(*link)) {
		if (c == entry) {
			unlink_at(view, *link, c);
			return true;
		}
	}
	return false;
}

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
			zelvarke_entry *e = find_in_chain<Keys>(first[k % batch_ring], key(k));
			found(k, e);
			hits += e != nullptr;
		}
	}
	return hits;
}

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

[[gnu::always_inline]] inline void prefetch_beyond(zelvarke_entry *const *heads, std::uint32_t bucket,
						   std::uint32_t count) noexcept
{
	if (bucket + 2 * walk_ahead < count) {
		if (zelvarke_entry *e = read_link(heads[bucket + 2 * walk_ahead]))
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
inline walk_position walk_from(const table_view &view, std::uint32_t bucket) noexcept
{
	for (; bucket < view.bucket_count; ++bucket) {
		if (zelvarke_entry *head = read_link(view.heads[bucket])) {
			if (view.bucket_count >= walk_prefetch_from_buckets)
				prefetch_beyond(view.heads, bucket, view.bucket_count);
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
inline walk_position walk_step(const table_view &view, walk_position at) noexcept
{
	if (zelvarke_entry *next = read_link(at.entry->next))
		return {next, at.bucket};
	return walk_from(view, at.bucket + 1);
}

/**
 * next_entry() - one step of a walk, with the caller's int context
 * @entry:   null to start, then the entry the previous step returned
 * @context: the bucket index of @entry; receives that of the result
 *
 * An entry removed after it was returned may still be passed in: its next
 * link is intact. An entry whose next link is set gives that link whatever
 * @context holds, and leaves it as it is; the context is read only at the
 * end of a chain. There a context outside the table never reads outside
 * it: at or past the last bucket it ends the walk, below 0 it scans from
 * bucket 0.
 *
 * Return: the next entry, or null at the end (@context then unchanged, or
 * 0 when @entry was null).
 */
inline zelvarke_entry *next_entry(const table_view &view, zelvarke_entry *entry, int *context) noexcept
{
	std::int64_t start = 0;
	if (!entry) {
		*context = 0;
	} else {
		if (zelvarke_entry *next = read_link(entry->next))
			return next;
		// Widened so that a context of INT_MAX cannot overflow.
		start = static_cast<std::int64_t>(*context) + 1;
		if (start < 0)
			start = 0;
	}
	if (start >= static_cast<std::int64_t>(view.bucket_count))
		return nullptr;
	const walk_position found = walk_from(view, static_cast<std::uint32_t>(start));
	if (found.entry)
		*context = static_cast<int>(found.bucket);
	return found.entry;
}

/*
 * The bucket of a table that cannot be used (a handle to no table): every
 * lookup in it finds nothing, so a lookup needs no test of its own for it.
 * Nothing ever links into it.
 */
inline constinit zelvarke_entry *const no_bucket[1] = {nullptr};

/** empty_view() - a view of no table, with one bucket that stays empty */
inline table_view empty_view(std::int32_t key_words) noexcept
{
	return {nullptr, const_cast<zelvarke_entry **>(no_bucket), reciprocal_of(1), 1, key_words};
}

} // namespace rirevozove::core

#endif /* RIREVOZOVE_CORE_HPP */
