/* A C program built with nothing but the flags pkg-config gives, which
 * looks its key up through the call and inline. */
#include <stdio.h>

#include <rirevozove.h>
#include <rirevozove/inline.h>

struct user {
	int age;
	zelvarke_entry entry;
	uint32_t id;
};

int main(void)
{
	zelvarke_table *users = zelvarke_init_table(31, 1);
	zelvarke_lookup by_id;
	struct user ada;
	uint32_t key = 1815;

	zelvarke_init_entry(&ada.entry, &ada, 0, 1);
	ada.age = 36;
	ada.id = key;
	if (!users || !zelvarke_insert(users, &ada.entry))
		return 1;
	printf("found: %d\n", zelvarke_find(users, &key) == &ada.entry);
	if (!zelvarke_init_lookup(&by_id, users, 1) ||
	    zelvarke_lookup_find(&by_id, &key, 1) != &ada.entry)
		return 1;
	return zelvarke_find(users, &key) == &ada.entry && zelvarke_check_tables() ? 0 : 1;
}
