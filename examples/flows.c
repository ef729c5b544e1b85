/*
 * A small flow table: each connection record embeds an entry with its
 * 4-word key (addresses, ports, protocol) right behind it. The program
 * links records into a table, finds one by key, walks the table, removes a
 * record while walking and checks the table.
 */
#include <stdio.h>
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
	return (struct flow *)zelvarke_get_data(entry);
}

int main(void)
{
	static struct flow flows[6];
	zelvarke_table *table = zelvarke_init_table(7, FLOW_KEY_WORDS);
	int i;

	if (!table) {
		fprintf(stderr, "out of memory\n");
		return 1;
	}
	for (i = 0; i < 6; i++) {
		flow_init(&flows[i], 0x0a000001u, 0x0a000002u + (uint32_t)i,
			  (uint16_t)(40000 + i), 443, 10u * (unsigned)i);
		if (!zelvarke_insert(table, &flows[i].entry)) {
			fprintf(stderr, "flow %d refused\n", i);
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

	/* Walk every flow; drop the idle ones as we go. Removal keeps the
	 * entry's own link, so the walk steps on from it. */
	{
		int context;
		zelvarke_entry *e = zelvarke_get_another_entry(table, NULL,
							       &context);
		unsigned total = 0;
		while (e) {
			struct flow *f = flow_of(e);
			printf("bucket %d: port %u, %u packets\n", context,
			       (unsigned)(f->key[2] >> 16), f->packets);
			total += f->packets;
			if (f->packets == 0)
				zelvarke_remove_entry(table, e);
			e = zelvarke_get_another_entry(table, e, &context);
		}
		printf("%d flows left, %u packets in all\n",
		       table->entry_count, total);
	}

	printf("table check: %s\n",
	       zelvarke_check_tables() ? "passed" : "FAILED");
	return zelvarke_check_tables() && table->entry_count == 5 ? 0 : 1;
}
