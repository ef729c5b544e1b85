/*
 * A small flow table: each flow record embeds an entry with its 4-word key
 * (addresses, ports, protocol) right behind it. Packets arrive; the first
 * packet of a flow creates the flow's record with zelvarke_find_or_insert()
 * (one walk of the chain, where a find then an insert would walk it twice)
 * and the later ones are counted in it. Then the program finds a flow by
 * key, through the call and inline (rirevozove/inline.h), walks the table, expires the idle flows
 * (removing and freeing them as it walks), checks the table, and at the end expires every flow the
 * same way, leaving the table empty for whatever comes next.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rirevozove.h"
#include "rirevozove/inline.h"

#define FLOW_KEY_WORDS 4

struct flow {
	unsigned packets;
	unsigned last_seen; /* the tick of the flow's latest packet */
	zelvarke_entry entry;
	uint32_t key[FLOW_KEY_WORDS]; /* must directly follow the entry */
};

struct packet {
	uint32_t src, dst;
	uint16_t sport, dport;
};

static void key_of_packet(const struct packet *p, uint32_t key[FLOW_KEY_WORDS])
{
	key[0] = p->src;
	key[1] = p->dst;
	key[2] = (uint32_t)p->sport << 16 | p->dport;
	key[3] = 6; /* TCP */
}

static struct flow *flow_of(zelvarke_entry *entry)
{
	return ZELVARKE_ENTRY_DATA(entry);
}

/*
 * The flow a packet belongs to, created on the flow's first packet. *spare
 * is a record kept ready for the next new flow: the lookup needs the key in
 * a record, and when the flow exists already the record is kept for the
 * next packet instead of being freed. NULL when out of memory.
 */
static struct flow *flow_of_packet(zelvarke_table *table, const struct packet *p,
				   struct flow **spare)
{
	struct flow *f = *spare ? *spare : malloc(sizeof(*f));
	zelvarke_entry *e;

	if (!f)
		return NULL;
	memset(f, 0, sizeof(*f));
	zelvarke_init_entry(&f->entry, f, 0, FLOW_KEY_WORDS);
	key_of_packet(p, f->key);
	e = zelvarke_find_or_insert(table, &f->entry);
	if (e == &f->entry) {
		*spare = NULL; /* linked: the table holds it now */
		return f;
	}
	*spare = f;
	return flow_of(e);
}

/* Removes and frees every flow for which idle() holds; the safe walk has
 * already fetched the next entry when the body frees the current one. */
static int expire(zelvarke_table *table, int (*idle)(const struct flow *, unsigned), unsigned now)
{
	zelvarke_entry *e, *next;
	int context, expired = 0;

	ZELVARKE_FOR_EACH_SAFE(table, e, next, context) {
		struct flow *f = flow_of(e);
		if (idle(f, now) && zelvarke_remove_entry(table, e)) {
			free(f);
			expired++;
		}
	}
	return expired;
}

/* No packet in the last five ticks. */
static int idle_for_a_while(const struct flow *f, unsigned now)
{
	return now - f->last_seen > 5;
}

/* Every flow, at the end. */
static int any_flow(const struct flow *f, unsigned now)
{
	(void)f;
	(void)now;
	return 1;
}

int main(void)
{
	/* Six flows from one client to port 443 of six servers; flow i
	 * comes from port 40000 + i. The stream names the flow of each
	 * packet. */
	static const int stream[] = {0, 1, 2, 0, 3, 1, 4, 0, 5, 1, 2, 4, 0, 1, 4};
	const unsigned ticks = sizeof(stream) / sizeof(stream[0]);
	zelvarke_table *table = zelvarke_init_table(7, FLOW_KEY_WORDS);
	struct flow *spare = NULL;
	unsigned tick;
	int expired, passed, cleared;

	if (!table) {
		fprintf(stderr, "out of memory\n");
		return 1;
	}
	for (tick = 0; tick < ticks; tick++) {
		const struct packet p = {0x0a000001u, 0x0a000002u + (uint32_t)stream[tick],
					 (uint16_t)(40000 + stream[tick]), 443};
		struct flow *f = flow_of_packet(table, &p, &spare);
		if (!f) {
			fprintf(stderr, "out of memory\n");
			return 1;
		}
		f->packets++;
		f->last_seen = tick;
	}
	free(spare); /* the record kept for a flow that did not come */
	printf("%u packets, %d flows\n", ticks, table->entry_count);

	/* Find by key: through the call, and inline through a handle made
	 * once for the table, which a packet path would keep. */
	{
		const struct packet p = {0x0a000001u, 0x0a000003u, 40001, 443};
		uint32_t key[FLOW_KEY_WORDS];
		zelvarke_lookup by_key;
		zelvarke_entry *found;

		key_of_packet(&p, key);
		found = zelvarke_find(table, key);
		zelvarke_init_lookup(&by_key, table, FLOW_KEY_WORDS);
		if (zelvarke_lookup_find(&by_key, key, FLOW_KEY_WORDS) != found) {
			fprintf(stderr, "the inline lookup found another entry\n");
			return 1;
		}
		printf("found flow with %u packets\n", found ? flow_of(found)->packets : 0u);
	}

	/* Walk every flow, in bucket order. This walk frees nothing, so the
	 * plain one will do. */
	{
		int context;
		zelvarke_entry *e;
		for (e = zelvarke_get_another_entry(table, NULL, &context); e;
		     e = zelvarke_get_another_entry(table, e, &context)) {
			struct flow *f = flow_of(e);
			printf("bucket %d: port %u, %u packets, last at tick %u\n", context,
			       (unsigned)(f->key[2] >> 16), f->packets, f->last_seen);
		}
	}

	/* Expire the idle flows: each is unlinked, then freed. */
	expired = expire(table, idle_for_a_while, ticks);
	printf("expired %d idle, %d left\n", expired, table->entry_count);
	passed = zelvarke_check_tables() && expired == 2 && table->entry_count == 4;
	printf("table check: %s\n", passed ? "passed" : "FAILED");

	/* The table lives on, empty, for whatever comes next; the records are
	 * ours to free, so the last walk removes and frees them all. */
	cleared = expire(table, any_flow, ticks);
	printf("removed and freed the remaining %d\n", cleared);
	return passed && cleared == 4 && table->entry_count == 0 ? 0 : 1;
}
