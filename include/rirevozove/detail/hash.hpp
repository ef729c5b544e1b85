/* SPDX-License-Identifier: MIT */
/* Compiled into callers: part of the ABI, see docs/abi.md. */
/*
 * rirevozove/detail/hash.hpp - a key's bucket: the two hashes and the
 * reduction to a bucket without a division
 *
 * A table hashes its key words with the exclusive-or (xor_hash) or, when
 * keyed, with HalfSipHash-1-3 under its seed (keyed_hash). Both have one
 * shape: words<W>() reads W words known at compile time, words() a count
 * known at run time. fast_mod() then reduces the 32-bit hash to a bucket
 * with the reciprocal of the bucket count.
 */
#ifndef RIREVOZOVE_DETAIL_HASH_HPP
#define RIREVOZOVE_DETAIL_HASH_HPP

#if !defined(__cplusplus) || __cplusplus < 202002L
#error "rirevozove/detail/hash.hpp needs C++20"
#endif

#include <cstdint>

#include "abi.hpp"
#include "halfsiphash.hpp"

RIREVOZOVE_DETAIL_BEGIN

/**
 * struct xor_hash - the exclusive-or of the key words, the tables' own hash
 */
struct xor_hash {
	template <int W>
	std::uint32_t words(const std::uint32_t *key) const noexcept
	{
		std::uint32_t hash = key[0];
		for (int i = 1; i < W; ++i)
			hash ^= key[i];
		return hash;
	}
	std::uint32_t words(int n, const std::uint32_t *key) const noexcept
	{
		std::uint32_t hash = 0;
		for (int i = 0; i < n; ++i)
			hash ^= key[i];
		return hash;
	}
};

/**
 * struct keyed_hash - HalfSipHash-1-3 of the key words, for keyed tables
 * @seed: the table's seed
 */
struct keyed_hash {
	std::uint64_t seed;

	template <int W>
	constexpr std::uint32_t words(const std::uint32_t *key) const noexcept
	{
		return halfsiphash<W>(seed, key);
	}
	constexpr std::uint32_t words(int n,
				      const std::uint32_t *key) const noexcept
	{
		return halfsiphash(seed, key, n);
	}
};

/*
 * The bucket index without a division. reciprocal_of(d) is ceil(2^64 / d);
 * with it fast_mod() is exact for every 32-bit dividend and every divisor
 * from 1 to 2^32 - 1 (Lemire, Kaser and Kurz, "Faster remainder by direct
 * computation", 2019). The divisor 1 wraps to 0, which gives remainder 0 as
 * it should. Computing the reciprocal divides, once per table.
 */
constexpr std::uint64_t reciprocal_of(std::uint32_t divisor) noexcept
{
	return UINT64_MAX / divisor + 1;
}

/* dividend % divisor from the reciprocal: the high 32 bits of the 96-bit
 * product of the fraction (reciprocal * dividend mod 2^64) and the divisor,
 * in two 32x32->64 multiplications where there is no 64x64->128 one. */
inline std::uint32_t fast_mod_narrow(std::uint32_t dividend,
				     std::uint64_t reciprocal,
				     std::uint32_t divisor) noexcept
{
	std::uint64_t fraction = reciprocal * dividend;
	// The low half's carry is all that reaches the top word.
	std::uint64_t low = static_cast<std::uint32_t>(fraction) *
			    static_cast<std::uint64_t>(divisor);
	std::uint64_t high = (fraction >> 32) * divisor + (low >> 32);
	return static_cast<std::uint32_t>(high >> 32);
}

#if defined(__SIZEOF_INT128__)
inline std::uint32_t fast_mod_wide(std::uint32_t dividend,
				   std::uint64_t reciprocal,
				   std::uint32_t divisor) noexcept
{
	__extension__ typedef unsigned __int128 uint128;
	std::uint64_t fraction = reciprocal * dividend;
	return static_cast<std::uint32_t>(
		(static_cast<uint128>(fraction) * divisor) >> 64);
}
#endif

/**
 * fast_mod() - @dividend % @divisor, with @reciprocal = reciprocal_of(@divisor)
 */
inline std::uint32_t fast_mod(std::uint32_t dividend, std::uint64_t reciprocal,
			      std::uint32_t divisor) noexcept
{
#if defined(__SIZEOF_INT128__)
	return fast_mod_wide(dividend, reciprocal, divisor);
#else
	return fast_mod_narrow(dividend, reciprocal, divisor);
#endif
}

RIREVOZOVE_DETAIL_END

#endif /* RIREVOZOVE_DETAIL_HASH_HPP */
