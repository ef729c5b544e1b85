// What the library's source files share: reaching an entry's key and a
// table's bucket heads, the table's heap block, the hash and the key
// comparison. Nothing here is exported.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rirevozove.h"

namespace rirevozove {

inline constexpr unsigned state_free = ZELVARKE_STATE_FREE;
inline constexpr unsigned state_linked = ZELVARKE_STATE_LINKED;
inline constexpr int max_key_words = ZELVARKE_MAX_KEY_WORDS;

// The caller places the key words directly behind the entry header.
inline const std::uint32_t *key_of(const zelvarke_entry *entry)
{
	return reinterpret_cast<const std::uint32_t *>(entry + 1);
}

// The bucket heads follow the table header in the same block.
inline zelvarke_entry **buckets_of(zelvarke_table *table)
{
	return reinterpret_cast<zelvarke_entry **>(table + 1);
}

inline zelvarke_entry *const *buckets_of(const zelvarke_table *table)
{
	return reinterpret_cast<zelvarke_entry *const *>(table + 1);
}

// The heap block of a table. Callers are handed &header; the word in front
// of it is the library's own and lets the bucket index be computed with two
// multiplications instead of a division. The bucket heads follow the header
// (not the end of this struct, which may be padded). The block is allocated
// on a cache line, so that this word and the header are read together.
inline constexpr std::size_t cache_line = 64;

struct table_block {
	std::uint64_t bucket_reciprocal;
	zelvarke_table header;
};

inline table_block *block_of(const zelvarke_table *table)
{
	auto *bytes = reinterpret_cast<const unsigned char *>(table);
	return reinterpret_cast<table_block *>(
		const_cast<unsigned char *>(bytes) -
		offsetof(table_block, header));
}

// ceil(2^64 / divisor): with it, fast_mod() is exact for every 32-bit
// dividend and every divisor from 1 to 2^32 - 1 (Lemire, Kaser and Kurz,
// "Faster remainder by direct computation", 2019). The divisor 1 wraps to 0,
// which yields remainder 0 as it should.
inline std::uint64_t reciprocal_of(std::uint32_t divisor)
{
	return UINT64_MAX / divisor + 1;
}

// dividend % divisor, from the reciprocal: the high 32 bits of the 96-bit
// product of the fraction (reciprocal * dividend mod 2^64) and the divisor.
// Two forms of the same product: one 64x64->128 multiplication where the
// machine has it, two 32x32->64 ones where it does not (32-bit ARM).
inline std::uint32_t fast_mod_narrow(std::uint32_t dividend,
				     std::uint64_t reciprocal,
				     std::uint32_t divisor)
{
	std::uint64_t fraction = reciprocal * dividend;
	// The low half's carry is all that reaches the top word.
	std::uint64_t low = static_cast<std::uint32_t>(fraction) *
			    static_cast<std::uint64_t>(divisor);
	std::uint64_t high = (fraction >> 32) * divisor + (low >> 32);
	return static_cast<std::uint32_t>(high >> 32);
}

#if defined(__SIZEOF_INT128__)
inline std::uint32_t fast_mod_wide(std::uint32_t dividend,
				   std::uint64_t reciprocal,
				   std::uint32_t divisor)
{
	__extension__ typedef unsigned __int128 uint128;
	std::uint64_t fraction = reciprocal * dividend;
	return static_cast<std::uint32_t>(
		(static_cast<uint128>(fraction) * divisor) >> 64);
}
#endif

inline std::uint32_t fast_mod(std::uint32_t dividend, std::uint64_t reciprocal,
			      std::uint32_t divisor)
{
#if defined(__SIZEOF_INT128__)
	return fast_mod_wide(dividend, reciprocal, divisor);
#else
	return fast_mod_narrow(dividend, reciprocal, divisor);
#endif
}

// Exclusive-or of the first key_words words; 0 for an empty key.
inline std::uint32_t hash_key(int key_words, const std::uint32_t *key)
{
	std::uint32_t hash = 0;
	for (int i = 0; i < key_words; ++i)
		hash ^= key[i];
	return hash;
}

// The bucket a hash falls into: hash modulo the bucket count.
inline std::uint32_t bucket_of_hash(const zelvarke_table *table, std::uint32_t hash)
{
	return fast_mod(hash, block_of(table)->bucket_reciprocal,
			static_cast<std::uint32_t>(table->bucket_count));
}

// The bucket a key falls into. A table that hashes no words puts every key
// into bucket 0 without reading it.
inline std::uint32_t bucket_index(const zelvarke_table *table,
				  const std::uint32_t *key)
{
	if (table->key_words <= 0)
		return 0;
	return bucket_of_hash(table, hash_key(table->key_words, key));
}

// Lexicographic comparison over the entry's own key length, by unsigned
// word, the entry on the left.
inline int compare_key(const zelvarke_entry *entry, const std::uint32_t *key)
{
	const std::uint32_t *own = key_of(entry);
	for (unsigned i = 0; i < entry->key_words; ++i) {
		if (own[i] != key[i])
			return own[i] < key[i] ? -1 : 1;
	}
	return 0;
}

inline bool keys_equal(const zelvarke_entry *entry, const std::uint32_t *key)
{
	return compare_key(entry, key) == 0;
}

// How a lookup hashes and matches keys. any_key_length follows the table's
// and each entry's key_words at run time; key_length<W> is the same rule
// unrolled for a table of W words, the common case, and falls back to the
// general comparison only for an entry whose own length differs.
struct any_key_length {
	static std::uint32_t index(const zelvarke_table *table,
				   const std::uint32_t *key)
	{
		return bucket_index(table, key);
	}
	static bool equal(const zelvarke_entry *entry, const std::uint32_t *key)
	{
		return keys_equal(entry, key);
	}
};

template <int W> struct key_length {
	static_assert(W >= 1 && W <= max_key_words);

	static std::uint32_t index(const zelvarke_table *table,
				   const std::uint32_t *key)
	{
		return bucket_of_hash(table, hash_key(W, key));
	}
	// Equality needs no order: or-ing the differences of all W words
	// costs one branch where a word-by-word loop costs W.
	static bool equal(const zelvarke_entry *entry, const std::uint32_t *key)
	{
		if (entry->key_words != W)
			return keys_equal(entry, key);
		const std::uint32_t *own = key_of(entry);
		std::uint32_t difference = 0;
		for (int i = 0; i < W; ++i)
			difference |= own[i] ^ key[i];
		return difference == 0;
	}
};

// Calls action with the key_length<W> that fits the table, or with
// any_key_length when none does. Every chain operation dispatches once here
// and then runs a loop built for its key length.
template <typename Action>
decltype(auto) with_key_length(const zelvarke_table *table, Action action)
{
	switch (table->key_words) {
	case 1:
		return action(key_length<1>{});
	case 2:
		return action(key_length<2>{});
	case 3:
		return action(key_length<3>{});
	case 4:
		return action(key_length<4>{});
	default:
		return action(any_key_length{});
	}
}

// The first entry of a chain whose key equals key, or null.
template <typename Keys>
inline zelvarke_entry *find_in_chain(zelvarke_entry *entry,
				     const std::uint32_t *key)
{
	while (entry && !Keys::equal(entry, key))
		entry = entry->next;
	return entry;
}

} // namespace rirevozove
