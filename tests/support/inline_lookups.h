/*
 * The inline lookups of rirevozove/inline.h as a C caller compiles them
 * (inline_lookups.c), for the tests to hold against the exported calls:
 * the differential fuzz target, and readers beside a writer.
 */
#ifndef TEST_SUPPORT_INLINE_LOOKUPS_H
#define TEST_SUPPORT_INLINE_LOOKUPS_H

#include <rirevozove/inline.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Each through the lookup compiled for key_words as a constant, 0 to 15
 * (0 has no inline path), or, for any_length, for a key length read at
 * run time. */
zelvarke_entry *inline_find(const zelvarke_lookup *lookup, const uint32_t *key, int key_words);
zelvarke_entry *inline_find_context(const zelvarke_lookup *lookup, const uint32_t *key,
				    int key_words, int *context);
int inline_contains(const zelvarke_lookup *lookup, const uint32_t *key, int key_words);
zelvarke_entry *inline_find_any_length(const zelvarke_lookup *lookup, const uint32_t *key,
				       int key_words);

#ifdef __cplusplus
}
#endif

#endif
