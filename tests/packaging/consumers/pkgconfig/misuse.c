/*
 * A caller's mistake: an entry initialised with a key of 16 words, one more
 * than a key may have. The default library keeps the length's low 4 bits
 * (0), as documented; the checked one stops the program, naming the call.
 * Built with nothing but the flags pkg-config gives.
 */
#include <stdio.h>

#include <rirevozove.h>

struct user {
	zelvarke_entry entry;
	uint32_t id[16];
};

int main(void)
{
	static struct user ada;

	zelvarke_init_entry(&ada.entry, &ada, 0, 16);
	printf("key length kept: %u\n", (unsigned)ada.entry.key_words);
	return ada.entry.key_words == 0 ? 0 : 1;
}
