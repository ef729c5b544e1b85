/*
 * The inline lookups compiled as C, one copy for each key length 0 to 15
 * as the constant a caller gives, and one for a length known only at run
 * time.
 */
#include "inline_lookups.h"

/* clang-format off */
#define EACH_LENGTH(CASE)                                                          \
	CASE(0) CASE(1) CASE(2) CASE(3) CASE(4) CASE(5) CASE(6) CASE(7) CASE(8) \
	CASE(9) CASE(10) CASE(11) CASE(12) CASE(13) CASE(14) CASE(15)
/* clang-format on */

zelvarke_entry *inline_find(const zelvarke_lookup *lookup, const uint32_t *key, int key_words)
{
#define FIND(W) \
	case W: \
		return zelvarke_lookup_find(lookup, key, W);
	switch (key_words) {
		EACH_LENGTH(FIND)
	}
	return inline_find_any_length(lookup, key, key_words);
}

zelvarke_entry *inline_find_context(const zelvarke_lookup *lookup, const uint32_t *key,
				    int key_words, int *context)
{
#define FIND_CONTEXT(W) \
	case W:         \
		return zelvarke_lookup_find_context(lookup, key, W, context);
	switch (key_words) {
		EACH_LENGTH(FIND_CONTEXT)
	}
	return zelvarke_lookup_find_context(lookup, key, key_words, context);
}

int inline_contains(const zelvarke_lookup *lookup, const uint32_t *key, int key_words)
{
#define CONTAINS(W) \
	case W:     \
		return zelvarke_lookup_contains(lookup, key, W);
	switch (key_words) {
		EACH_LENGTH(CONTAINS)
	}
	return zelvarke_lookup_contains(lookup, key, key_words);
}

zelvarke_entry *inline_find_any_length(const zelvarke_lookup *lookup, const uint32_t *key,
				       int key_words)
{
	/* Read back, so that the compiler cannot know the length. */
	volatile int words = key_words;
	return zelvarke_lookup_find(lookup, key, words);
}
