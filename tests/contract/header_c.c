/* The public headers as a C caller sees them, compiled as C99 and C11 with
 * every warning an error: a record embeds an entry with its key behind it,
 * and lookups run inline through a handle. */
#include "rirevozove.h"
#include "rirevozove/inline.h"

struct flow {
	int id;
	zelvarke_entry entry;
	uint32_t key[4];
};

typedef char key_follows_entry[(sizeof(zelvarke_entry) % sizeof(uint32_t) == 0) ? 1 : -1];

uint32_t header_c_first_key_word(struct flow *f);
zelvarke_entry *header_c_first_head(zelvarke_table *t);

uint32_t header_c_first_key_word(struct flow *f)
{
	return ZELVARKE_ENTRY_KEY(&f->entry)[0];
}

zelvarke_entry *header_c_first_head(zelvarke_table *t)
{
	return ZELVARKE_TABLE_BUCKETS(t)[0];
}

/* The record through the header macro, and the walk that may free. */
struct flow *header_c_record(zelvarke_entry *e);
int header_c_count_after_removing(zelvarke_table *t);

struct flow *header_c_record(zelvarke_entry *e)
{
	return ZELVARKE_ENTRY_DATA(e);
}

int header_c_count_after_removing(zelvarke_table *t)
{
	zelvarke_entry *e, *next;
	int context, seen = 0;

	ZELVARKE_FOR_EACH_SAFE(t, e, next, context) {
		zelvarke_remove_entry(t, e);
		seen++;
	}
	return seen;
}

/* The inline lookups, for a key length of the caller's. */
zelvarke_entry *header_c_inline_find(zelvarke_table *t, const uint32_t *key, int *context);

zelvarke_entry *header_c_inline_find(zelvarke_table *t, const uint32_t *key, int *context)
{
	zelvarke_lookup lookup;

	zelvarke_init_lookup(&lookup, t, 4);
	if (!zelvarke_lookup_contains(&lookup, key, 4))
		return zelvarke_lookup_find(&lookup, key, 4);
	return zelvarke_lookup_find_context(&lookup, key, 4, context);
}
