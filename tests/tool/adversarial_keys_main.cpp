// Writes one of the adversarial key sets as a key file, one key per line,
// for the tests of rirevozove-stat: adversarial_keys equal-pairs|grid|inode-blocks
#include <cstdio>
#include <cstring>

#include "adversarial_keys.hpp"

int main(int argc, char **argv)
{
	for (const adversarial::key_set &set : adversarial::all_sets()) {
		if (argc != 2 || set.name != argv[1])
			continue;
		for (std::size_t i = 0; i < set.count(); ++i) {
			const char *separator = "";
			for (int w = 0; w < set.key_words; ++w) {
				std::printf("%s%u", separator, static_cast<unsigned>(set.key(i)[w]));
				separator = " ";
			}
			std::putchar('\n');
		}
		return std::fflush(stdout) == 0 ? 0 : 1;
	}
	std::fputs("usage: adversarial_keys equal-pairs|grid|inode-blocks\n", stderr);
	return 2;
}
