/* SPDX-License-Identifier: MIT */
/*
 * rirevozove/inline.h - lookups compiled into C callers
 *
 * zelvarke_find() and its kin are calls into the library. The lookups here
 * are the same lookups compiled into the caller, for a key length that is
 * a constant of the caller's, so that a lookup makes no call: the caller
 * makes a handle for a table once (zelvarke_init_lookup()), keeps it, and
 * looks keys up through it.
 *
 *	#define FLOW_KEY_WORDS 4
 *	static zelvarke_lookup flow_lookup;
 *
 *	zelvarke_init_lookup(&flow_lookup, flows, FLOW_KEY_WORDS);	(once)
 *	...
 *	e = zelvarke_lookup_find(&flow_lookup, tuple, FLOW_KEY_WORDS);
 *
 * Every answer is the exported call's. Where the inline path does not
 * apply the lookup makes that call: for a keyed table, a table of another
 * key length than the handle's, and, in a table that is not uniform, at a
 * chain entry whose key is not of the table's length or that is being
 * removed. A uniform table's entries (ZELVARKE_TABLE_UNIFORM) all have its
 * length, and are compared without that check.
 *
 * What this code assumes of a table is what rirevozove.h publishes and the
 * C++ layer assumes already (docs/abi.md): an entry's state and key length
 * byte, the exclusive-or hash, the bucket as the remainder by the bucket
 * count (here without a division, from its reciprocal), the bucket heads
 * directly after the table header, and links loaded as the library's
 * readers load them. It reads nothing of the library's own part of a
 * table, and exports nothing.
 *
 * C99 or later, or C++. It needs GCC or clang: C99 has no atomic loads,
 * and their __atomic builtins give the relaxed ones the lookups make.
 *
 * Each kernel-doc comment below is the manual page of its name; what the
 * lookups promise beside a writer is in rirevozove(7), Threads.
 */
#ifndef RIREVOZOVE_INLINE_H
#define RIREVOZOVE_INLINE_H
/* clang-format off */ /* by hand: the declarations are man page synopses */
#if !defined(__GNUC__)
#error "rirevozove/inline.h needs GCC or clang; other compilers call the lookups of rirevozove.h"
#endif

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#ifndef NDEBUG
#include <stdio.h>
#include <stdlib.h>
#endif

#include <rirevozove.h>

#ifdef __cplusplus
extern "C" {
#endif

/**
 * struct zelvarke_lookup - a handle for inline lookups in one table
 * @reciprocal:   the bucket count's reciprocal, which spares each lookup
 *                a division
 * @heads:        the table's bucket heads
 * @bucket_count: the table's bucket count
 * @flags:        ZELVARKE_TABLE_UNIFORM for a uniform table, whose
 *                entries the lookup compares without checking each one's
 *                length; else 0, the path that serves every table (code
 *                built against a header that knows no flag takes it, and
 *                answers alike)
 * @table:        the table, for the exported calls
 * @key_words:    the key length given to zelvarke_init_lookup()
 *
 * Made by zelvarke_init_lookup() and read by the lookups: the caller's
 * own memory, which the library never sees. The handle of a table that
 * has no inline path reaches none of its buckets: its heads and bucket
 * count lead every lookup to the exported call. Copy it freely; it stays
 * valid as long as the table, which is the life of the process.
 */
typedef struct zelvarke_lookup {
	uint64_t reciprocal;
	zelvarke_entry *const *heads;
	uint32_t bucket_count;
	uint32_t flags;
	zelvarke_table *table;
	int32_t key_words;
} zelvarke_lookup;

/*
 * The code behind the documented functions; its names, zelvarke_impl_*
 * and ZELVARKE_IMPL_*, are not for callers.
 *
 * Casts as each language spells them, so that a C++ caller's
 * -Wold-style-cast finds nothing here.
 */
#ifdef __cplusplus
#define ZELVARKE_IMPL_CAST(type, value) (reinterpret_cast<type>(value))
#define ZELVARKE_IMPL_CONVERT(type, value) (static_cast<type>(value))
#else
#define ZELVARKE_IMPL_CAST(type, value) ((type)(value))
#define ZELVARKE_IMPL_CONVERT(type, value) ((type)(value))
#endif

/* Compiled into the caller's code at every optimisation level, so that
 * the key length is the caller's constant and the loops over it are
 * unrolled. */
#define ZELVARKE_IMPL_INLINE static inline __attribute__((always_inline))

/*
 * Links are loaded relaxed, as the library's readers load them: all that
 * a lookup reads of an entry is reached through the pointer just loaded,
 * and both x86-64 and 32-bit ARM order such dependent loads after the
 * load of the pointer, at no barrier. ThreadSanitizer cannot see the
 * dependencies, so under it the loads are acquire loads, which order the
 * same reads.
 */
#if defined(__SANITIZE_THREAD__)
#define ZELVARKE_IMPL_READER_ORDER __ATOMIC_ACQUIRE
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZELVARKE_IMPL_READER_ORDER __ATOMIC_ACQUIRE
#endif
#endif
#ifndef ZELVARKE_IMPL_READER_ORDER
#define ZELVARKE_IMPL_READER_ORDER __ATOMIC_RELAXED
#endif

/* A bucket head or an entry's next link, as a reader loads it. */
ZELVARKE_IMPL_INLINE zelvarke_entry *zelvarke_impl_read_link(zelvarke_entry *const *link)
{
	return __atomic_load_n(link, ZELVARKE_IMPL_READER_ORDER);
}

/* An entry's fourth byte, its state (low nibble) and key length (high),
 * read whole. */
ZELVARKE_IMPL_INLINE unsigned zelvarke_impl_state_byte(const zelvarke_entry *entry)
{
	const unsigned char *bytes = ZELVARKE_IMPL_CAST(const unsigned char *, entry);
	return __atomic_load_n(bytes + offsetof(zelvarke_entry, tag) + 1, __ATOMIC_RELAXED);
}

/* The byte of a linked entry of key_words words. */
#define ZELVARKE_IMPL_LINKED_BYTE(key_words) \
	((ZELVARKE_IMPL_CONVERT(unsigned, key_words) & 0xFu) << 4 | ZELVARKE_STATE_LINKED)

/*
 * Where the handle of a table without an inline path leads: one bucket
 * whose first entry is never linked, so that a lookup makes the exported
 * call there, after the checks it makes of every entry and no other.
 * Read, never written.
 */
static zelvarke_entry zelvarke_impl_no_entry __attribute__((unused));
static zelvarke_entry *const zelvarke_impl_no_heads[1] __attribute__((unused)) = {
	&zelvarke_impl_no_entry};

/*
 * The bucket of a hash without a division: with reciprocal = 2^64 /
 * divisor rounded up, the high 32 bits of the product of the fraction
 * (reciprocal * dividend mod 2^64) and the divisor are the remainder, for
 * every 32-bit dividend and every divisor of 1 to 2^32 - 1 (the divisor
 * 1 has reciprocal 0, and every divisor 1 gives 0). Where there is no
 * 64x64->128 multiplication, two 32x32->64 ones.
 */
ZELVARKE_IMPL_INLINE uint32_t zelvarke_impl_fast_mod(uint32_t dividend, uint64_t reciprocal,
						     uint32_t divisor)
{
	uint64_t fraction = reciprocal * dividend;
#if defined(__SIZEOF_INT128__)
	__extension__ typedef unsigned __int128 zelvarke_impl_uint128;
	return ZELVARKE_IMPL_CONVERT(
		uint32_t, (ZELVARKE_IMPL_CONVERT(zelvarke_impl_uint128, fraction) * divisor) >> 64);
#else
	/* The low half's carry is all that reaches the top word. */
	uint64_t low = ZELVARKE_IMPL_CONVERT(uint64_t, ZELVARKE_IMPL_CONVERT(uint32_t, fraction)) *
		       divisor;
	uint64_t high = (fraction >> 32) * divisor + (low >> 32);
	return ZELVARKE_IMPL_CONVERT(uint32_t, high >> 32);
#endif
}

/*
 * Keys are compared two words at a time on a 64-bit machine when their
 * length is even, a word at a time otherwise, or-ing the differences so
 * that a comparison costs one branch. (Halved and tested by bits: an
 * unoptimised build divides for / and %, even by 2.)
 */
#define ZELVARKE_IMPL_IN_PAIRS(key_words) (__SIZEOF_POINTER__ == 8 && ((key_words) & 1) == 0)

ZELVARKE_IMPL_INLINE uint64_t zelvarke_impl_pair(const uint32_t *words, int i)
{
	uint64_t pair;
	memcpy(&pair, words + 2 * i, sizeof pair);
	return pair;
}

/*
 * A key as a walk compares it. One of one or two words is copied into
 * pair or word before the walk: the compiler keeps no value read from
 * memory across the walk's atomic loads, so read through its pointer the
 * key would be read again at every entry. A longer key is read where it
 * lies (at), as it would take registers the caller's loop needs.
 */
struct zelvarke_impl_key {
	const uint32_t *at;
	uint64_t pair;
	uint32_t word[2];
};

ZELVARKE_IMPL_INLINE struct zelvarke_impl_key zelvarke_impl_load_key(const uint32_t *key,
								    int key_words)
{
	struct zelvarke_impl_key k;
	k.at = key;
	k.pair = 0;
	k.word[0] = 0;
	k.word[1] = 0;
	if (key_words <= 2) {
		if (ZELVARKE_IMPL_IN_PAIRS(key_words)) {
			k.pair = zelvarke_impl_pair(key, 0);
		} else {
			k.word[0] = key[0];
			if (key_words == 2)
				k.word[1] = key[1];
		}
	}
	return k;
}

/* Whether the key_words words at own equal the key. */
ZELVARKE_IMPL_INLINE int zelvarke_impl_matches(const uint32_t *own,
					       const struct zelvarke_impl_key *k, int key_words)
{
	int i;
	if (ZELVARKE_IMPL_IN_PAIRS(key_words)) {
		uint64_t difference = 0;
		for (i = 0; i < key_words >> 1; ++i)
			difference |= zelvarke_impl_pair(own, i) ^
				      (key_words <= 2 ? k->pair : zelvarke_impl_pair(k->at, i));
		return difference == 0;
	} else {
		uint32_t difference = 0;
		for (i = 0; i < key_words; ++i)
			difference |= own[i] ^ (key_words <= 2 ? k->word[i & 1] : k->at[i]);
		return difference == 0;
	}
}

/* The exported call, out of line: the lookup reaches it rarely, and
 * inlined its call would make the caller's loop keep its registers for
 * it. Not declared pure: a writer may link or unlink entries between two
 * lookups, so a caller's loop must call it every time. */
static __attribute__((noinline, cold, unused)) zelvarke_entry *
zelvarke_impl_find_by_call(const zelvarke_lookup *lookup, const uint32_t *key, int *context)
{
	return zelvarke_find_context(lookup->table, key, context);
}

#ifndef NDEBUG
static __attribute__((noinline, cold, noreturn, unused)) void
zelvarke_impl_stop(const char *what)
{
	fflush(ZELVARKE_IMPL_NULL);
	fprintf(stderr, "rirevozove: inline lookup %s\n", what);
	abort();
}
#endif

/*
 * The lookup: the key's bucket from the exclusive-or of its words, then
 * the chain, newest first, up to the first entry whose key equals it. In a
 * uniform table each entry is compared at once. In any other each entry
 * is first checked to be a linked one of the table's length,
 * whose key the unrolled comparison may read; at any other (another
 * length, one being removed that the walk stands on, or the one entry of
 * a handle without an inline path) the lookup is answered by the
 * exported call, which compares each entry by its own length.
 */
ZELVARKE_IMPL_INLINE zelvarke_entry *zelvarke_impl_find(const zelvarke_lookup *lookup,
							const uint32_t *key, int key_words,
							int *context)
{
	struct zelvarke_impl_key k;
	zelvarke_entry *entry;
	uint32_t hash, index;
	int i;

#ifndef NDEBUG
	if (!lookup || !key)
		zelvarke_impl_stop("given a NULL handle or key");
	if (lookup->key_words != key_words)
		zelvarke_impl_stop("of another key length than its handle's");
#endif
	if (key_words < 1 || key_words > ZELVARKE_MAX_KEY_WORDS)
		return zelvarke_impl_find_by_call(lookup, key, context);
	k = zelvarke_impl_load_key(key, key_words);
	hash = key[0];
	for (i = 1; i < key_words; ++i)
		hash ^= key[i];
	index = zelvarke_impl_fast_mod(hash, lookup->reciprocal, lookup->bucket_count);
	entry = zelvarke_impl_read_link(&lookup->heads[index]);
	if (lookup->flags & ZELVARKE_TABLE_UNIFORM) {
		/* Every entry has the table's length, the removed one the walk
		 * may stand on too. */
		while (entry && !zelvarke_impl_matches(ZELVARKE_ENTRY_KEY(entry), &k, key_words))
			entry = zelvarke_impl_read_link(&entry->next);
		if (context)
			*context = ZELVARKE_IMPL_CONVERT(int, index);
		return entry;
	}
	for (; entry; entry = zelvarke_impl_read_link(&entry->next)) {
		if (__builtin_expect(zelvarke_impl_state_byte(entry) !=
					     ZELVARKE_IMPL_LINKED_BYTE(key_words),
				     0))
			return zelvarke_impl_find_by_call(lookup, key, context);
		if (zelvarke_impl_matches(ZELVARKE_ENTRY_KEY(entry), &k, key_words))
			break;
	}
	if (context)
		*context = ZELVARKE_IMPL_CONVERT(int, index);
	return entry;
}

/**
 * zelvarke_init_lookup() - make a handle for inline lookups in a table
 * @lookup:    the caller's handle to fill; NULL is ignored
 * @table:     the table, or NULL
 * @key_words: the key length of every lookup through the handle: a
 *             constant of the caller's, which each lookup gives again
 *
 * Reads the table's header once, computes the bucket count's reciprocal
 * (a division, here and never in a lookup) and asks zelvarke_table_flags()
 * whether the table is keyed or uniform. The lookups through the handle run
 * inline for an exclusive-or table of @key_words words (1 to 15), without
 * the check of each entry's length in a uniform one; for a keyed
 * table, a table of another key length, a NULL table, or a @key_words
 * outside 1 to 15, every lookup makes the exported call instead, and
 * gives its answer.
 *
 * Context: any thread, once per handle, before the handle is shared; the
 * handle may then be read by any number of threads.
 *
 * Return: 1 when the lookups run inline, 0 when they make the exported
 * calls or @lookup is NULL.
 */
ZELVARKE_IMPL_INLINE int zelvarke_init_lookup(zelvarke_lookup *lookup, zelvarke_table *table,
					      int key_words)
{
	unsigned flags;

	if (!lookup)
		return 0;
	lookup->reciprocal = 0;
	lookup->heads = zelvarke_impl_no_heads;
	lookup->bucket_count = 1;
	lookup->flags = 0;
	lookup->table = table;
	lookup->key_words = key_words;
	if (!table || table->bucket_count < 1 || table->key_words != key_words ||
	    key_words < 1 || key_words > ZELVARKE_MAX_KEY_WORDS)
		return 0;
	flags = zelvarke_table_flags(table);
	if (flags & ZELVARKE_TABLE_KEYED)
		return 0;
	lookup->flags = flags & ZELVARKE_TABLE_UNIFORM;
	lookup->bucket_count = ZELVARKE_IMPL_CONVERT(uint32_t, table->bucket_count);
	lookup->reciprocal = UINT64_MAX / lookup->bucket_count + 1;
	lookup->heads = ZELVARKE_TABLE_BUCKETS(table);
	return 1;
}

/**
 * zelvarke_lookup_find() - find an entry by key, inline
 * @lookup:    a handle made by zelvarke_init_lookup(), not NULL
 * @key:       the key, not NULL; @key_words words of it are read
 * @key_words: the handle's key length, the constant it was made with
 *
 * What zelvarke_find() answers, without a call where the inline path
 * applies (zelvarke_init_lookup() says where). Unless NDEBUG is defined,
 * a NULL @lookup or @key, or a @key_words other than the handle's, writes
 * the broken rule to standard error and aborts; with NDEBUG they are not
 * checked (each check would cost every lookup): a lookup of another key
 * length than its handle's may then miss a key that is there.
 *
 * Context: a reader (rirevozove(7), Threads).
 *
 * Return: the entry whose key equals @key, or NULL.
 */
ZELVARKE_IMPL_INLINE zelvarke_entry *zelvarke_lookup_find(const zelvarke_lookup *lookup,
							  const uint32_t *key, int key_words)
{
	return zelvarke_impl_find(lookup, key, key_words, ZELVARKE_IMPL_NULL);
}

/**
 * zelvarke_lookup_find_context() - find an entry by key and keep its
 * bucket, inline
 * @lookup:    a handle made by zelvarke_init_lookup(), not NULL
 * @key:       the key, not NULL; @key_words words of it are read
 * @key_words: the handle's key length, the constant it was made with
 * @context:   receives the key's bucket index, found or not; may be NULL
 *
 * What zelvarke_find_context() answers, without a call where the inline
 * path applies: the entry found and @context continue an iteration
 * through zelvarke_get_another_entry(). The arguments are checked as
 * zelvarke_lookup_find() checks them.
 *
 * Context: a reader (rirevozove(7), Threads).
 *
 * Return: the entry whose key equals @key, or NULL.
 */
ZELVARKE_IMPL_INLINE zelvarke_entry *zelvarke_lookup_find_context(const zelvarke_lookup *lookup,
								  const uint32_t *key,
								  int key_words, int *context)
{
	return zelvarke_impl_find(lookup, key, key_words, context);
}

/**
 * zelvarke_lookup_contains() - tell whether a key is in a table, inline
 * @lookup:    a handle made by zelvarke_init_lookup(), not NULL
 * @key:       the key, not NULL; @key_words words of it are read
 * @key_words: the handle's key length, the constant it was made with
 *
 * The arguments are checked as zelvarke_lookup_find() checks them.
 *
 * Context: a reader (rirevozove(7), Threads).
 *
 * Return: 1 when zelvarke_find() finds an entry with @key, else 0.
 */
ZELVARKE_IMPL_INLINE int zelvarke_lookup_contains(const zelvarke_lookup *lookup,
						  const uint32_t *key, int key_words)
{
	return zelvarke_impl_find(lookup, key, key_words, ZELVARKE_IMPL_NULL) != ZELVARKE_IMPL_NULL;
}

#ifdef __cplusplus
}
#endif
/* clang-format on */
#endif /* RIREVOZOVE_INLINE_H */
