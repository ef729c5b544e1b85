/* SPDX-License-Identifier: MIT */
/* Compiled into callers: part of the ABI, see docs/abi.md. */
/*
 * rirevozove/detail/halfsiphash.hpp - the keyed hash of keyed tables
 *
 * HalfSipHash-1-3 over a key's 32-bit words, keyed with the caller's
 * 64-bit seed, giving 32 bits.
 *
 * Why this function. A table whose bucket index anyone can predict lets
 * whoever chooses the keys choose the chains: an attacker (or merely a
 * structured key set) piles every key into a few buckets and turns each
 * lookup into a walk of the whole table. What defeats that is a keyed
 * pseudo-random function: without the seed, no key set can be built that
 * collides more than random keys do. SipHash was designed for exactly this
 * job, short inputs into hash tables, and HalfSipHash is its variant on
 * 32-bit words: its state is four 32-bit words and a round is additions,
 * rotations and exclusive-ors on them, one instruction each on 32-bit ARM,
 * the machine this library was built for, where SipHash's 64-bit words
 * would cost two or three; and a key word is one message word, with no
 * byte shuffling. The 1-3 round counts (one round per word, three to
 * finish) are the setting meant for hash tables, where the 32-bit result is
 * only reduced to a bucket and never leaves the process; 2-4 is the
 * conservative one for authenticating messages. A fast hash without a key
 * would spread structured keys, but not keys chosen against it.
 *
 * The message is the little-endian byte string of the words, word i being
 * message word m_i, so the published byte-string vectors of lengths that
 * are multiples of 4 apply unchanged. The seed is the 64-bit key k0 | k1 << 32,
 * again the little-endian reading of the 8 key bytes.
 *
 * Header-only and constexpr, so that the library and the inline lookups of
 * the C++ layer compute the same index from the same seed; hash.hpp makes
 * it a hash policy, keyed_hash.
 */
#ifndef RIREVOZOVE_DETAIL_HALFSIPHASH_HPP
#define RIREVOZOVE_DETAIL_HALFSIPHASH_HPP

#if !defined(__cplusplus) || __cplusplus < 202002L
#error "rirevozove/detail/halfsiphash.hpp needs C++20"
#endif

#include <cstdint>

#include "abi.hpp"

RIREVOZOVE_DETAIL_BEGIN

constexpr std::uint32_t rotate_left(std::uint32_t x, int bits)
{
	return (x << bits) | (x >> (32 - bits));
}

struct halfsiphash_state {
	std::uint32_t v0, v1, v2, v3;

	constexpr explicit halfsiphash_state(std::uint64_t seed)
		: v0(static_cast<std::uint32_t>(seed)),
		  v1(static_cast<std::uint32_t>(seed >> 32)),
		  v2(0x6c796765u ^ static_cast<std::uint32_t>(seed)),
		  v3(0x74656462u ^ static_cast<std::uint32_t>(seed >> 32))
	{
	}

	constexpr void round()
	{
		v0 += v1;
		v1 = rotate_left(v1, 5);
		v1 ^= v0;
		v0 = rotate_left(v0, 16);
		v2 += v3;
		v3 = rotate_left(v3, 8);
		v3 ^= v2;
		v0 += v3;
		v3 = rotate_left(v3, 7);
		v3 ^= v0;
		v2 += v1;
		v1 = rotate_left(v1, 13);
		v1 ^= v2;
		v2 = rotate_left(v2, 16);
	}

	template <int Rounds> constexpr void absorb(std::uint32_t m)
	{
		v3 ^= m;
		for (int r = 0; r < Rounds; ++r)
			round();
		v0 ^= m;
	}

	// The last block carries the message length in bytes in its top byte;
	// a message of whole words has no bytes left over below it.
	template <int CompressionRounds, int FinalRounds>
	constexpr std::uint32_t finish(std::uint32_t word_count)
	{
		absorb<CompressionRounds>((word_count * 4u) << 24);
		v2 ^= 0xffu;
		for (int r = 0; r < FinalRounds; ++r)
			round();
		return v1 ^ v3;
	}
};

// HalfSipHash-c-d with a 32-bit result over word_count words. Only the 1-3
// instance below hashes keys; the round counts are parameters so that the
// round function can be checked against the 2-4 vectors too.
template <int CompressionRounds, int FinalRounds>
constexpr std::uint32_t halfsiphash_rounds(std::uint64_t seed,
					   const std::uint32_t *words,
					   int word_count) noexcept
{
	halfsiphash_state s(seed);
	for (int i = 0; i < word_count; ++i)
		s.absorb<CompressionRounds>(words[i]);
	return s.finish<CompressionRounds, FinalRounds>(
		static_cast<std::uint32_t>(word_count < 0 ? 0 : word_count));
}

// HalfSipHash-1-3 of the first word_count words (a count known only at run
// time; 0 or less hashes the empty message).
constexpr std::uint32_t halfsiphash(std::uint64_t seed,
				    const std::uint32_t *words,
				    int word_count) noexcept
{
	return halfsiphash_rounds<1, 3>(seed, words, word_count);
}

// The same with the count fixed at compile time, so that the loop unrolls
// into straight-line code for the table's key length.
template <int Words>
constexpr std::uint32_t halfsiphash(std::uint64_t seed,
				    const std::uint32_t *words) noexcept
{
	static_assert(Words >= 0);
	halfsiphash_state s(seed);
	for (int i = 0; i < Words; ++i)
		s.absorb<1>(words[i]);
	return s.finish<1, 3>(Words);
}

RIREVOZOVE_DETAIL_END

#endif /* RIREVOZOVE_DETAIL_HALFSIPHASH_HPP */
