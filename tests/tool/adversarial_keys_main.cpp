// Writes one of the adversarial key sets as a key file, one key per line,
// for the tests of rirevozove-stat:
//   adversarial_keys equal-pairs|grid|inode-blocks
//   adversarial_keys one-chain SEED
// one-chain: 32 one-word keys that all fall into bucket 0 of a keyed table
// of 64 buckets with that seed, as whoever learns a seed can choose them.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adversarial_keys.hpp"
#include "rirevozove/detail/halfsiphash.hpp"

namespace {

int one_chain(const char *seed_text)
{
	const std::uint64_t seed = std::strtoull(seed_text, nullptr, 0);
	int found = 0;
	for (std::uint32_t key = 0; found < 32; ++key) {
		if (rirevozove::detail::halfsiphash(seed, &key, 1) % 64 == 0) {
			std::printf("%u\n", static_cast<unsigned>(key));
			++found;
		}
	}
	return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
	if (argc == 3 && std::strcmp(argv[1], "one-chain") == 0)
		return one_chain(argv[2]);
	for (const adversarial::key_set &set : adversarial::all_sets()) {
		if (argc != 2 || set.name != argv[1])
			continue;
		for (std::size_t i = 0; i < set.count(); ++i) {
			const char *separator = "";
			for (int w = 0; w < set.key_words; ++w) {
				std::printf("%s%u", separator,
					    static_cast<unsigned>(set.key(i)[w]));
				separator = " ";
			}
			std::putchar('\n');
		}
		return std::fflush(stdout) == 0 ? 0 : 1;
	}
	std::fputs("usage: adversarial_keys equal-pairs|grid|inode-blocks\n"
		   "       adversarial_keys one-chain SEED\n",
		   stderr);
	return 2;
}
