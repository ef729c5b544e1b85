/*
 * One record in two tables at once: each connection is found by its flow
 * (addresses, ports, protocol) and by its id. A record carries one entry per
 * table, each with its own key right behind it, and both entries point back
 * at the record.
 */
#include <stdio.h>
#include <string.h>

#include "rirevozove.h"

struct connection {
	unsigned bytes;
	zelvarke_entry by_flow;
	uint32_t flow[4]; /* must directly follow by_flow */
	zelvarke_entry by_id;
	uint32_t id; /* must directly follow by_id */
};

static void connection_init(struct connection *c, uint32_t id, uint32_t client, uint16_t port)
{
	memset(c, 0, sizeof(*c));
	zelvarke_init_entry(&c->by_flow, c, 0, 4);
	c->flow[0] = client;
	c->flow[1] = 0xC0A80001; /* 192.168.0.1 */
	c->flow[2] = (uint32_t)port << 16 | 443;
	c->flow[3] = 6; /* TCP */
	zelvarke_init_entry(&c->by_id, c, 0, 1);
	c->id = id;
}

int main(void)
{
	static struct connection connections[4];
	/* Prime bucket counts spread structured keys best: see rirevozove-stat. */
	zelvarke_table *flows = zelvarke_init_table_extended(61, 4, "flows", 0);
	zelvarke_table *ids = zelvarke_init_table_extended(31, 1, "ids", 0);
	uint32_t wanted_flow[4] = {0x0A000002, 0xC0A80001, 40001u << 16 | 443, 6};
	uint32_t wanted_id = 103;
	struct connection *c;
	int i;

	if (!flows || !ids)
		return 1;
	for (i = 0; i < 4; i++) {
		connection_init(&connections[i], 100 + (uint32_t)i, 0x0A000001 + (uint32_t)i,
				(uint16_t)(40000 + i));
		if (!zelvarke_insert(flows, &connections[i].by_flow) ||
		    !zelvarke_insert(ids, &connections[i].by_id))
			return 1;
	}

	/* Either key leads to the same record. */
	c = zelvarke_get_data(zelvarke_find(flows, wanted_flow));
	printf("by flow: connection %u\n", c ? c->id : 0);
	c = zelvarke_get_data(zelvarke_find(ids, &wanted_id));
	printf("by id:   connection %u\n", c ? c->id : 0);

	/* Closing a connection unlinks it from both tables before it goes. */
	if (!c || !zelvarke_remove_entry(flows, &c->by_flow) ||
	    !zelvarke_remove_entry(ids, &c->by_id))
		return 1;
	printf("after closing %u: %d flows, %d ids\n", c->id, flows->entry_count, ids->entry_count);

	return zelvarke_check_tables() && flows->entry_count == 3 && ids->entry_count == 3 ? 0 : 1;
}
