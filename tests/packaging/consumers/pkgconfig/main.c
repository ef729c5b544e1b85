/* A C program built with nothing but the flags pkg-config gives. */
#include <stdio.h>

#include <rirevozove.h>

struct user {
	int age;
	zelvarke_entry entry;
	uint32_t id;
};

int main(void)
{
	zelvarke_table *users = zelvarke_init_table(31, 1);
	struct user ada;
	uint32_t key = 1815;

	zelvarke_init_entry(&ada.entry, &ada, 0, 1);
	ada.age = 36;
	ada.id = key;
	if (!users || !zelvarke_insert(users, &ada.entry))
		return 1;
	printf("found: %d\n", zelvarke_find(users, &key) == &ada.entry);
	return zelvarke_find(users, &key) == &ada.entry && zelvarke_check_tables() ? 0 : 1;
}
