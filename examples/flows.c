/*
 * A small flow table: each connection record embeds an entry with its
 * 4-word key (addresses, ports, protocol) right behind it. The program
 * links heap-allocated records into a table, finds one by key, walks the
 * table expiring idle flows (removing and freeing them as it goes), checks
 * the table and at the end frees every record it still holds.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rirevozove.h"

#define FLOW_KEY_WORDS 4

struct flow {
	unsigned packets;
	zelvarke_entry entry;
	uint32_t key[FLOW_KEY_WORDS]; /* must directly follow the entry */
};

static void flow_init(struct flow *f, uint32_t src, uint32_t dst,
		      uint16_t sport, uint16_t dport, unsigned packets)
{
	memset(f, 0, sizeof(*f));
	f->packets = packets;
	zelvarke_init_entry(&f->entry, f, 0, FLOW_KEY_WORDS);
	f->key[0] = src;
	f->key[1] = dst;
	f->key[2] = (uint32_t)sport << 16 | dport;
	f->key[3] = 6; /* TCP */
}

static struct flow *flow_of(zelvarke_entry *entry)
{
	return ZELVARKE_ENTRY_DATA(entry);
}

/* Removes and frees every flow for which idle() holds; the safe walk has
 * already fetched the next entry when the body frees the current one. */
static int expire(zelvarke_table *table, int (*idle)(const struct flow *))
{
	zelvarke_entry *e, *next;
	int context, expired = 0;

	ZELVARKE_FOR_EACH_SAFE(table, e, next, context) {
		struct flow *f = flow_of(e);
		if (idle(f) && zelvarke_remove_entry(table, e)) {
			free(f);
			expired++;
		}
	}
	return expired;
}

static int no_packets(const struct flow *f)
{
	return f->packets == 0;
}

static int any_flow(const struct flow *f)
{
	(void)f;
	return 1;
}

int main(void)
{
	zelvarke_table *table = zelvarke_init_table(7, FLOW_KEY_WORDS);
	int i, passed;

	if (!table) {
		fprintf(stderr, "out of memory\n");
		return 1;
	}
	for (i = 0; i < 6; i++) {
		struct flow *f = malloc(sizeof(*f));
		if (!f) {
			fprintf(stderr, "out of memory\n");
			return 1;
		}
		flow_init(f, 0x0a000001u, 0x0a000002u + (uint32_t)i,
			  (uint16_t)(40000 + i), 443, 10u * (unsigned)i);
		if (!zelvarke_insert(table, &f->entry)) {
			fprintf(stderr, "flow %d refused\n", i);
			free(f);
			return 1;
		}
	}
	/* The same key again is refused: keys are unique in a table. */
	{
		struct flow twin;
		flow_init(&twin, 0x0a000001u, 0x0a000002u, 40000, 443, 0);
		printf("duplicate insert: %d\n",
		       zelvarke_insert(table, &twin.entry));
	}

	/* Find by key. */
	{
		uint32_t key[FLOW_KEY_WORDS] = {0x0a000001u, 0x0a000005u,
						(uint32_t)40003 << 16 | 443, 6};
		zelvarke_entry *found = zelvarke_find(table, key);
		printf("found flow with %u packets\n",
		       found ? flow_of(found)->packets : 0u);
	}

	/* Walk every flow, in bucket order. This walk frees nothing, so the
	 * plain one will do. */
	{
		int context;
		zelvarke_entry *e;
		unsigned total = 0;
		for (e = zelvarke_get_another_entry(table, NULL, &context); e;
		     e = zelvarke_get_another_entry(table, e, &context)) {
			struct flow *f = flow_of(e);
			printf("bucket %d: port %u, %u packets\n", context,
			       (unsigned)(f->key[2] >> 16), f->packets);
			total += f->packets;
		}
		printf("%u packets in all\n", total);
	}

	/* Expire the idle flows: each is unlinked, then freed. */
	i = expire(table, no_packets);
	printf("expired %d idle, %d left\n", i, table->entry_count);
	passed = zelvarke_check_tables() && table->entry_count == 5;
	printf("table check: %s\n", passed ? "passed" : "FAILED");

	/* The table lives on; the records are ours to free. */
	printf("freed the remaining %d\n", expire(table, any_flow));
	return passed && table->entry_count == 0 ? 0 : 1;
}
