/*
 * Lookups that never wait, with liburcu: packet threads look flows up
 * inside read-side sections, with no lock, while one control thread adds
 * new flows, expires old ones and updates the permanent ones. An expired
 * flow is unlinked at once but freed only after a grace period, when no
 * reader can still be holding it. A permanent flow is updated by copy and
 * replace: the control thread copies the record, changes the copy and puts
 * it in the old one's place with zelvarke_replace(), so that a reader finds
 * the old record or the new one, never neither; the old one is freed after
 * a grace period, as an expired one is.
 *
 * The rules: one thread changes the table (insert, replace and both
 * removals); any number look it up or walk it, each inside rcu_read_lock()
 * and rcu_read_unlock(), and use what they found only inside that section;
 * a removed or replaced record is freed, reused or given a new key only
 * after a grace period (call_rcu() or synchronize_rcu()).
 *
 * Build: cc rcu_flows.c -lrirevozove -lurcu -lurcu-common -lpthread
 */
#define _POSIX_C_SOURCE 200809L /* clock_gettime(), which urcu.h uses */

#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <urcu.h>

#include "rirevozove.h"

struct flow {
	struct rcu_head rcu; /* for call_rcu() */
	unsigned service;
	unsigned long version; /* how often the record was updated */
	zelvarke_entry entry;
	uint32_t key[2]; /* source and destination address, behind the entry */
};

enum { readers = 4, lookups = 50000, permanent = 16, batch = 8 };

static zelvarke_table *flows;
static int finished;       /* readers done with their lookups */
static long lost[readers]; /* each reader's count of wrong answers */

static struct flow *new_flow(uint32_t source, uint32_t destination, unsigned service)
{
	struct flow *f = calloc(1, sizeof *f);

	if (!f)
		abort();
	zelvarke_init_entry(&f->entry, f, 0, 2);
	f->key[0] = source;
	f->key[1] = destination;
	f->service = service;
	return f;
}

static void free_flow(struct rcu_head *head)
{
	/* rcu is the first member, so the head is the flow. */
	free((struct flow *)head);
}

/*
 * The control thread's update of a permanent flow: copy the record, change
 * the copy, link it in the old one's place, and free the old one once no
 * reader can be holding it. The old record stays readable, and readers
 * standing on it step on through its own next link, until then. Returns 1
 * when the old record was the one replaced.
 */
static int update_flow(uint32_t source, uint32_t destination)
{
	uint32_t key[2] = {source, destination};
	zelvarke_entry *e = zelvarke_find(flows, key), *replaced = NULL;
	struct flow *old, *copy;

	if (!e)
		return 0;
	old = zelvarke_get_data(e);
	copy = malloc(sizeof *copy);
	if (!copy)
		abort();
	*copy = *old;
	zelvarke_init_entry(&copy->entry, copy, 0, 2); /* a free entry, key kept */
	copy->version++;
	if (!zelvarke_replace(flows, &copy->entry, &replaced) || replaced != &old->entry) {
		free(copy);
		return 0;
	}
	call_rcu(&old->rcu, free_flow);
	return 1;
}

/* A packet thread: looks up a permanent flow, then a passing one. */
static void *packets(void *arg)
{
	int id = (int)(intptr_t)arg;
	uint32_t i, key[2];

	rcu_register_thread();
	for (i = 0; i < lookups; i++) {
		zelvarke_entry *e;

		rcu_read_lock();
		key[0] = 0x0a000000u | i % permanent;
		key[1] = 0x0a000001u;
		e = zelvarke_find(flows, key);
		if (e) {
			/* Maybe a record already replaced by its update: it
			 * stays readable until rcu_read_unlock(). */
			struct flow *f = zelvarke_get_data(e);
			if (f->key[0] != key[0] || f->service != 80)
				lost[id]++;
		} else {
			lost[id]++; /* an update must never hide the flow */
		}
		key[0] = 0xc0a80000u | i % 4096;
		e = zelvarke_find(flows, key);
		if (e) {
			/* The flow may be unlinked by now, but it stays
			 * readable until rcu_read_unlock(). */
			struct flow *f = zelvarke_get_data(e);
			if (f->key[0] != key[0] || f->service != 443)
				lost[id]++;
		}
		rcu_read_unlock();
	}
	rcu_unregister_thread();
	uatomic_inc(&finished);
	return NULL;
}

int main(void)
{
	pthread_t threads[readers];
	struct flow *passing[batch] = {0};
	zelvarke_entry *e;
	long missed = 0, updates = 0, failed_updates = 0;
	uint32_t round;
	int context, i;

	flows = zelvarke_init_table(251, 2);
	if (!flows)
		return 1;
	rcu_register_thread(); /* call_rcu() is called from here */
	for (i = 0; i < permanent; i++)
		zelvarke_insert(flows,
				&new_flow(0x0a000000u | (uint32_t)i, 0x0a000001u, 80)->entry);

	for (i = 0; i < readers; i++)
		pthread_create(&threads[i], NULL, packets, (void *)(intptr_t)i);

	/* The control thread, while the readers run: each round updates a
	 * permanent flow, adds a flow and expires the one added eight rounds
	 * before, which call_rcu() frees once every reader that might hold it
	 * has left its read-side section. */
	for (round = 0; uatomic_read(&finished) < readers; round++) {
		struct flow **slot = &passing[round % batch];

		if (update_flow(0x0a000000u | round % permanent, 0x0a000001u))
			updates++;
		else
			failed_updates++;

		if (round % 1024 == 1023) {
			/* Now and then all at once: unlink the batch, wait
			 * for one grace period, free them. */
			for (i = 0; i < batch; i++)
				zelvarke_remove_entry(flows, &passing[i]->entry);
			synchronize_rcu();
			for (i = 0; i < batch; i++) {
				free(passing[i]);
				passing[i] = NULL;
			}
		} else if (*slot) {
			zelvarke_remove_entry(flows, &(*slot)->entry);
			call_rcu(&(*slot)->rcu, free_flow);
		}
		*slot = new_flow(0xc0a80000u | round % 4096, 0x0a000001u, 443);
		zelvarke_insert(flows, &(*slot)->entry);
	}

	for (i = 0; i < readers; i++) {
		pthread_join(threads[i], NULL);
		missed += lost[i];
	}

	/* No reader is left: the rest can go at once. The walk takes the
	 * next entry before it frees the current one. */
	e = zelvarke_get_another_entry(flows, NULL, &context);
	while (e) {
		zelvarke_entry *next = zelvarke_get_another_entry(flows, e, &context);

		zelvarke_remove_entry(flows, e);
		free(zelvarke_get_data(e));
		e = next;
	}
	rcu_barrier(); /* every call_rcu() callback has run */
	rcu_unregister_thread();

	if (failed_updates)
		fprintf(stderr, "%ld updates found no flow to replace\n", failed_updates);
	printf("%d readers, %d lookups each, beside inserts, expiries and %ld updates: %s\n",
	       readers, 2 * lookups, updates, missed == 0 ? "every answer right" : "wrong answers");
	return missed == 0 && failed_updates == 0 && flows->entry_count == 0 ? 0 : 1;
}
