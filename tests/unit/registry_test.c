/*
 * The registry as a fresh process sees it, from C: empty and passing at
 * first, then holding every table created, newest first.
 */
#include <stdio.h>

#include "rirevozove.h"

/* Failed expectations are counted here instead of ending the run, so main can go on to the later
   checks and turn the count into its exit status. */
static int failures;

#define EXPECT(cond)                                                                        \
	do {                                                                                \
		if (!(cond)) {                                                              \
			fprintf(stderr, "%s:%d: expected %s\n", __FILE__, __LINE__, #cond); \
			failures++;                                                         \
		}                                                                           \
	} while (0)

int main(void)
{
	zelvarke_table *tables[3];
	zelvarke_table *t;
	int i;
	int n = 0;

	/* Must come before the first creation, which puts a table in the registry. */
	EXPECT(zelvark_first_table == NULL);
	EXPECT(zelvarke_check_tables() == 1);

	for (i = 0; i < 3; i++)
		tables[i] = zelvarke_init_table(4 + i, 1);
	/* A refused creation must leave the registry alone: tables[2] is still its head below. */
	EXPECT(zelvarke_init_table(0, 1) == NULL);
	EXPECT(zelvark_first_table == tables[2]);
	EXPECT(tables[0]->next_table == NULL);
	for (t = zelvark_first_table; t; t = t->next_table) {
		/* Creation order 0, 1, 2 is walked as 2, 1, 0. */
		EXPECT(t == tables[2 - n]);
		n++;
	}
	EXPECT(n == 3);
	EXPECT(zelvarke_check_tables() == 1);

	printf("%d passed, %d failed\n", failures ? 0 : 1, failures ? 1 : 0);
	return failures ? 1 : 0;
}
