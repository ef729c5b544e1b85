/*
 * A C caller of the inline lookups (rirevozove/inline.h), built at every
 * optimisation level, whose disassembly the contract tests read: its
 * lookups divide nowhere (no_division.cmake) and, on 32-bit ARM, pass no
 * barrier on any path (release_barriers.cmake). One function per lookup
 * and key length, as a caller's constant; making the handle divides, once.
 */
#include <rirevozove/inline.h>

#define LOOKUPS(W)                                                                           \
	zelvarke_entry *inline_find_##W(const zelvarke_lookup *lookup, const uint32_t *key); \
	zelvarke_entry *inline_find_##W(const zelvarke_lookup *lookup, const uint32_t *key)  \
	{                                                                                    \
		return zelvarke_lookup_find(lookup, key, W);                                 \
	}                                                                                    \
	zelvarke_entry *inline_find_context_##W(const zelvarke_lookup *lookup,               \
						const uint32_t *key, int *context);          \
	zelvarke_entry *inline_find_context_##W(const zelvarke_lookup *lookup,               \
						const uint32_t *key, int *context)           \
	{                                                                                    \
		return zelvarke_lookup_find_context(lookup, key, W, context);                \
	}                                                                                    \
	int inline_contains_##W(const zelvarke_lookup *lookup, const uint32_t *key);         \
	int inline_contains_##W(const zelvarke_lookup *lookup, const uint32_t *key)          \
	{                                                                                    \
		return zelvarke_lookup_contains(lookup, key, W);                             \
	}

/* Each way a key is compared: one word, one pair, a word and a pair, two
 * pairs, odd and even lengths read from memory, the longest. */
LOOKUPS(1)
LOOKUPS(2)
LOOKUPS(3)
LOOKUPS(4)
LOOKUPS(5)
LOOKUPS(8)
LOOKUPS(15)

int init_lookup(zelvarke_lookup *lookup, zelvarke_table *table, int key_words);
int init_lookup(zelvarke_lookup *lookup, zelvarke_table *table, int key_words)
{
	return zelvarke_init_lookup(lookup, table, key_words);
}
