// The library's lookup, insert and remove written into the benchmark: the
// same bucket index (the XOR of the key words reduced with the reciprocal
// of the bucket count, no division), the same equality (the entry's own key
// length checked, then the or of the word differences) and the same
// newest-first chains, on the library's own table. With the key length a
// compile-time constant and no call in between, this is the cost floor of
// the design.
//
// The same functions behind a call that the compiler may not see through
// (plain_find, plain_insert, plain_remove) are the plain-call bound: what
// the exported calls would cost if reaching them cost nothing more than an
// ordinary call into another file.
#pragma once

#include <cstdint>

#include "rirevozove.h"

namespace bench {

// What a lookup needs of a table, read once: its bucket heads, their count
// and the reciprocal of the count.
struct table_view {
	zelvarke_entry **heads;
	std::uint32_t bucket_count;
	std::uint64_t reciprocal;
	zelvarke_table *table; // for the entry count that insert and remove keep
};

inline table_view view_of(zelvarke_table *table)
{
	auto count = static_cast<std::uint32_t>(table->bucket_count);
	return {ZELVARKE_TABLE_BUCKETS(table), count, UINT64_MAX / count + 1, table};
}

// hash % divisor from reciprocal = ceil(2^64 / divisor): the high 64 bits of
// (reciprocal * hash mod 2^64) * divisor.
inline std::uint32_t fast_mod(std::uint32_t hash, std::uint64_t reciprocal,
			      std::uint32_t divisor)
{
	__extension__ typedef unsigned __int128 uint128;
	std::uint64_t fraction = reciprocal * hash;
	return static_cast<std::uint32_t>((static_cast<uint128>(fraction) * divisor) >> 64);
}

template <int W> std::uint32_t xor_words(const std::uint32_t *key)
{
	std::uint32_t h = key[0];
	for (int i = 1; i < W; ++i)
		h ^= key[i];
	return h;
}

template <int W>
zelvarke_entry *&bucket_head(const table_view &t, const std::uint32_t *key)
{
	return t.heads[fast_mod(xor_words<W>(key), t.reciprocal, t.bucket_count)];
}

// An entry of another length compares over its own words, in order.
[[gnu::noinline]] inline bool other_length_equal(const zelvarke_entry *e,
						 const std::uint32_t *key)
{
	const std::uint32_t *own = ZELVARKE_ENTRY_KEY(e);
	for (unsigned i = 0; i < e->key_words; ++i)
		if (own[i] != key[i])
			return false;
	return true;
}

template <int W> bool keys_equal(const zelvarke_entry *e, const std::uint32_t *key)
{
	if (e->key_words != W)
		return other_length_equal(e, key);
	const std::uint32_t *own = ZELVARKE_ENTRY_KEY(e);
	std::uint32_t difference = 0;
	for (int i = 0; i < W; ++i)
		difference |= own[i] ^ key[i];
	return difference == 0;
}

template <int W>
zelvarke_entry *inline_find(const table_view &t, const std::uint32_t *key)
{
	zelvarke_entry *e = bucket_head<W>(t, key);
	while (e && !keys_equal<W>(e, key))
		e = e->next;
	return e;
}

template <int W> bool inline_insert(const table_view &t, zelvarke_entry *entry)
{
	const std::uint32_t *key = ZELVARKE_ENTRY_KEY(entry);
	zelvarke_entry *&head = bucket_head<W>(t, key);
	for (zelvarke_entry *c = head; c; c = c->next)
		if (c == entry || keys_equal<W>(c, key))
			return false;
	entry->next = head;
	head = entry;
	entry->state = ZELVARKE_STATE_LINKED;
	++t.table->entry_count;
	return true;
}

template <int W> bool inline_remove(const table_view &t, zelvarke_entry *entry)
{
	for (zelvarke_entry **link = &bucket_head<W>(t, ZELVARKE_ENTRY_KEY(entry)); *link;
	     link = &(*link)->next) {
		if (*link == entry) {
			*link = entry->next;
			entry->state = ZELVARKE_STATE_FREE;
			--t.table->entry_count;
			return true;
		}
	}
	return false;
}

// noipa: the compiler neither inlines these nor specialises them for their
// callers or learns anything from their bodies, as with a function in
// another file. (clang has no noipa; noinline is the nearest.)
#if defined(__clang__)
#define BENCH_PLAIN_CALL [[gnu::noinline]]
#else
#define BENCH_PLAIN_CALL [[gnu::noipa]]
#endif

template <int W>
BENCH_PLAIN_CALL zelvarke_entry *plain_find(const table_view *t, const std::uint32_t *key)
{
	return inline_find<W>(*t, key);
}

template <int W> BENCH_PLAIN_CALL bool plain_insert(const table_view *t, zelvarke_entry *entry)
{
	return inline_insert<W>(*t, entry);
}

template <int W> BENCH_PLAIN_CALL bool plain_remove(const table_view *t, zelvarke_entry *entry)
{
	return inline_remove<W>(*t, entry);
}

} // namespace bench
