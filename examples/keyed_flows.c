/*
 * A flow table whose keys come from the network: the source ports are the
 * sender's to choose, so the table is keyed with a secret seed drawn at
 * start-up, and no choice of ports can pile the flows into one chain. The
 * flows here all come from one address with ports chosen so that their
 * exclusive-or is the same; the keyed table spreads them anyway.
 */
#define _GNU_SOURCE /* getrandom() */
#include <stdio.h>
#include <string.h>
#include <sys/random.h>

#include "rirevozove.h"

#define FLOW_KEY_WORDS 4
#define FLOW_COUNT 1000
#define BUCKETS 1021

struct flow {
	unsigned packets;
	zelvarke_entry entry;
	uint32_t key[FLOW_KEY_WORDS]; /* must directly follow the entry */
};

static struct flow flows[FLOW_COUNT];

int main(void)
{
	uint64_t seed;
	zelvarke_table *by_xor, *keyed;
	int longest_xor = 0, longest_keyed = 0, i, b;

	/* The seed must be secret: from the kernel, never a constant. */
	if (getrandom(&seed, sizeof seed, 0) != (ssize_t)sizeof seed) {
		perror("getrandom");
		return 1;
	}
	keyed = zelvarke_init_table_keyed(BUCKETS, FLOW_KEY_WORDS, "flows", 0, seed);
	by_xor = zelvarke_init_table(BUCKETS, FLOW_KEY_WORDS);
	if (!keyed || !by_xor)
		return 1;

	/* Ports and destination chosen so that every key's words cancel to
	 * the same value: the exclusive-or puts all of them in one bucket. */
	for (i = 0; i < FLOW_COUNT; i++) {
		struct flow *f = &flows[i];
		uint32_t ports = (uint32_t)(1024 + i) << 16 | 443;
		zelvarke_init_entry(&f->entry, f, 0, FLOW_KEY_WORDS);
		f->key[0] = 0xC0A80001;         /* 192.168.0.1 */
		f->key[1] = 0x0A000001 ^ ports; /* cancels the ports */
		f->key[2] = ports;
		f->key[3] = 6; /* TCP */
		if (!zelvarke_insert(keyed, &f->entry))
			return 1;
	}
	for (b = 0; b < BUCKETS; b++) {
		int length = 0;
		zelvarke_entry *e;
		for (e = ZELVARKE_TABLE_BUCKETS(keyed)[b]; e; e = e->next)
			length++;
		if (length > longest_keyed)
			longest_keyed = length;
	}
	/* Where the exclusive-or would put them: one bucket for all. */
	for (i = 0; i < FLOW_COUNT; i++)
		if (zelvarke_keys_to_index(by_xor, flows[i].key) ==
		    zelvarke_keys_to_index(by_xor, flows[0].key))
			longest_xor++;

	printf("%d flows in %d buckets: longest chain %d keyed, %d by exclusive-or\n", FLOW_COUNT,
	       BUCKETS, longest_keyed, longest_xor);
	if (zelvarke_find(keyed, flows[500].key) != &flows[500].entry)
		return 1;
	for (i = 0; i < FLOW_COUNT; i++)
		zelvarke_remove_entry(keyed, &flows[i].entry);
	return zelvarke_check_table(keyed) && longest_keyed < 12 && longest_xor == FLOW_COUNT ? 0
											      : 1;
}
