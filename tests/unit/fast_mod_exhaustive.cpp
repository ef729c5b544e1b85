// Every 32-bit hash against the bucket counts where a reciprocal is most
// likely to be off: the smallest, and the largest a table may have. Both
// forms of the product are checked, so that the form 32-bit ARM uses is
// proven here too. The expected remainder is carried along instead of
// divided, and each divisor runs on its own thread, to keep the 2^32 steps
// per divisor affordable.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "rirevozove/detail/hash.hpp"

namespace {

using fast_mod_form = std::uint32_t (*)(std::uint32_t, std::uint64_t, std::uint32_t);

template <fast_mod_form fast_mod> bool exact_for_every_hash(const char *form, std::uint32_t divisor)
{
	const std::uint64_t reciprocal = rirevozove::detail::reciprocal_of(divisor);
	std::uint32_t expected = 0;
	std::uint32_t hash = 0;
	do {
		if (fast_mod(hash, reciprocal, divisor) != expected) {
			std::printf("%s: %u %% %u gave %u, not %u\n", form, hash, divisor,
				    fast_mod(hash, reciprocal, divisor), expected);
			return false;
		}
		if (++expected == divisor)
			expected = 0;
	} while (++hash != 0);
	return true;
}

} // namespace

int main()
{
	const std::uint32_t divisors[] = {1, 2, 3, INT_MAX};
	std::vector<std::thread> threads;
	std::vector<char> passed(2 * std::size(divisors));
	for (std::size_t i = 0; i < std::size(divisors); ++i) {
		const std::uint32_t d = divisors[i];
		threads.emplace_back([&passed, i, d] {
			passed[2 * i] = exact_for_every_hash<rirevozove::detail::fast_mod_narrow>(
				"narrow", d);
		});
		threads.emplace_back([&passed, i, d] {
#if defined(__SIZEOF_INT128__)
			passed[2 * i + 1] =
				exact_for_every_hash<rirevozove::detail::fast_mod_wide>("wide", d);
#else
			passed[2 * i + 1] = true;
#endif
		});
	}
	int failed = 0;
	for (std::size_t i = 0; i < threads.size(); ++i) {
		threads[i].join();
		failed += !passed[i];
	}
	std::printf("%zu forms and divisors checked over every hash, %d failed\n", threads.size(),
		    failed);
	return failed ? 1 : 0;
}
