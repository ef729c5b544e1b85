// The keyed hash against the published vectors, and the properties a table
// relies on: the compile-time and run-time forms agree, every seed works,
// and different seeds give unrelated values.
#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "rirevozove/detail/halfsiphash.hpp"

using rirevozove::detail::halfsiphash;
using rirevozove::detail::halfsiphash_rounds;

namespace {

// The published vectors hash the bytes 0, 1, ..., n-1 under the key bytes
// 00 01 .. 07, which are the seed below. Their 32-bit results for the
// lengths that are whole words, 0, 4, .., 60 bytes:
constexpr std::uint64_t vector_seed = 0x0706050403020100ull;

// HalfSipHash-1-3, from the self-test of the Linux kernel's hsiphash in its
// 32-bit build (lib/siphash_kunit.c, BITS_PER_LONG == 32), every fourth one.
constexpr std::array<std::uint32_t, 16> vectors_1_3 = {
	0x5814c896, 0x7e059ea6, 0x577999b1, 0x6b28096c, 0x8b31d501, 0x911bb605,
	0x57150ad7, 0x0a4100d0, 0xbc6dda8d, 0x7c46fb7f, 0x05327eb2, 0x11795ab1,
	0x007783eb, 0xc368dda6, 0x53ecd77e, 0x88b4c4cc,
};

// HalfSipHash-2-4, from the reference implementation's vectors.h
// (vectors_hsip32, read as little-endian words), every fourth one.
constexpr std::array<std::uint32_t, 16> vectors_2_4 = {
	0x5b9f35a9, 0x89466e2a, 0x8f84b8d0, 0x2f87f057, 0x84acb5d9, 0x45104de3,
	0x630c4027, 0x004064b0, 0x1221e7fe, 0xecc65ce7, 0x4018bcb6, 0x48d50577,
	0xe32ce169, 0xd4f3853b, 0x40b9c5a5, 0x736ce7d4,
};

// The bytes 0..59 as 15 little-endian words: word i is the bytes 4i..4i+3.
constexpr std::array<std::uint32_t, 15> vector_message = [] {
	std::array<std::uint32_t, 15> words{};
	for (std::uint32_t i = 0; i < words.size(); ++i)
		words[i] = (4 * i) | (4 * i + 1) << 8 | (4 * i + 2) << 16 | (4 * i + 3) << 24;
	return words;
}();

// The compile-time form for every word count from 0 to 15.
template <int... Counts>
std::array<std::uint32_t, sizeof...(Counts)> fixed_form(std::uint64_t seed,
							const std::uint32_t *words,
							std::integer_sequence<int, Counts...>)
{
	return {halfsiphash<Counts>(seed, words)...};
}

std::array<std::uint32_t, 16> fixed_form(std::uint64_t seed, const std::uint32_t *words)
{
	return fixed_form(seed, words, std::make_integer_sequence<int, 16>{});
}

} // namespace

// Usable in constant expressions, as the inline layer may need.
static_assert(halfsiphash<1>(vector_seed, vector_message.data()) == vectors_1_3[1]);

TEST(HalfSipHash, OneThreeMatchesThePublishedVectors)
{
	const auto fixed = fixed_form(vector_seed, vector_message.data());
	for (int n = 0; n <= 15; ++n) {
		EXPECT_EQ(halfsiphash(vector_seed, vector_message.data(), n), vectors_1_3[n])
			<< n << " words";
		EXPECT_EQ(fixed[n], vectors_1_3[n]) << n << " words, compile-time count";
	}
}

TEST(HalfSipHash, TwoFourMatchesTheReferenceVectors)
{
	for (int n = 0; n <= 15; ++n)
		EXPECT_EQ((halfsiphash_rounds<2, 4>(vector_seed, vector_message.data(), n)),
			  vectors_2_4[n])
			<< n << " words";
}

TEST(HalfSipHash, NegativeCountHashesTheEmptyMessage)
{
	EXPECT_EQ(halfsiphash(vector_seed, nullptr, -3), vectors_1_3[0]);
}

// The extreme seeds are seeds like any other: both forms agree, and
// distinct keys of a structured set get distinct hashes (at 2^32 values,
// 10 000 keys collide with probability about 1 %; these seeds show none).
TEST(HalfSipHash, SeedsZeroAndAllOnesSpreadStructuredKeys)
{
	for (std::uint64_t seed : {std::uint64_t{0}, ~std::uint64_t{0}}) {
		std::set<std::uint32_t> seen;
		for (std::uint32_t i = 0; i < 10000; ++i) {
			const std::uint32_t key[2] = {i, i};
			const std::uint32_t h = halfsiphash<2>(seed, key);
			EXPECT_EQ(h, halfsiphash(seed, key, 2));
			seen.insert(h);
		}
		EXPECT_EQ(seen.size(), 10000u) << "seed " << std::hex << seed;
	}
}

// A table reduces the hash to a bucket; two seeds must place keys
// independently, so about 1/1024 of them share a bucket of 1024 by chance.
TEST(HalfSipHash, DifferentSeedsGiveUnrelatedBuckets)
{
	const std::uint64_t seeds[] = {0, 1, 1ull << 32, ~std::uint64_t{0}, 0x9e3779b97f4a7c15ull};
	for (std::uint64_t a : seeds) {
		for (std::uint64_t b : seeds) {
			if (a == b)
				continue;
			int same = 0;
			for (std::uint32_t i = 0; i < 4096; ++i) {
				const std::uint32_t key[3] = {i, 7, i >> 3};
				same += (halfsiphash<3>(a, key) & 1023) ==
					(halfsiphash<3>(b, key) & 1023);
			}
			EXPECT_LT(same, 20) << std::hex << a << " and " << b;
		}
	}
}
