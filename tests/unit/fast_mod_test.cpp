// The bucket index is computed from a reciprocal instead of a division; it
// must equal the remainder for every hash and every bucket count.
#include <climits>
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

#include "rirevozove/detail/hash.hpp"

using rirevozove::detail::fast_mod;
using rirevozove::detail::reciprocal_of;

TEST(FastMod, EqualsTheRemainderAtTheEdgesOfEveryDivisorsRange)
{
	const std::uint32_t divisors[] = {
		1, 2, 3, 5, 7, 10, 255, 256, 1000, 65535, 65536, 1u << 30, 0x7FFFFFFE, 0x7FFFFFFF};
	const std::uint32_t dividends[] = {0, 1, 2, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
	for (std::uint32_t d : divisors) {
		std::uint64_t m = reciprocal_of(d);
		for (std::uint32_t h : dividends)
			ASSERT_EQ(fast_mod(h, m, d), h % d) << h << " % " << d;
		// Around multiples of the divisor, where a rounding error
		// would show first.
		for (std::uint64_t k = d; k <= UINT32_MAX; k += d) {
			for (std::uint64_t h = k - 1; h <= k + 1 && h <= UINT32_MAX; ++h)
				ASSERT_EQ(fast_mod(static_cast<std::uint32_t>(h), m, d),
					  static_cast<std::uint32_t>(h) % d)
					<< h << " % " << d;
			if (k > 3000000 && d < 1000)
				break;
		}
	}
}

TEST(FastMod, EqualsTheRemainderForRandomPairs)
{
	std::mt19937 random(7);
	for (int i = 0; i < 2000000; ++i) {
		std::uint32_t d = (random() & INT_MAX) >> (random() % 31);
		if (d == 0)
			d = 1;
		std::uint32_t h = random();
		ASSERT_EQ(fast_mod(h, reciprocal_of(d), d), h % d) << h << " % " << d;
	}
}
