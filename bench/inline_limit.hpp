// The library's algorithm compiled into the benchmark itself: lookup,
// insert and remove are the very functions of rirevozove/detail/chain.hpp
// that the library runs behind its C calls - the same bucket index (the XOR of the
// key words reduced with the reciprocal of the bucket count, no division),
// the same equality (the entry's own key length checked, then the or of the
// word differences) and the same newest-first chains - called directly on
// the library's own table, with the key length a compile-time constant and
// nothing around them. This is the cost floor of the design.
//
// The same functions behind a call that the compiler may not see through
// (plain_find, plain_insert, plain_remove) are the plain-call bound: what
// the exported calls would cost if reaching them cost nothing more than an
// ordinary call into another file.
#pragma once

#include <cstdint>
#include <cstring>

#include "rirevozove.h"
#include "rirevozove/detail/chain.hpp"
#include "rirevozove/detail/keys.hpp"

namespace bench {

using table_view = rirevozove::detail::table_view;
using rirevozove::detail::xor_hash;
template <int W> using key_length = rirevozove::detail::length_checked_keys<W>;

inline table_view view_of(zelvarke_table *table)
{
	return rirevozove::detail::make_view(
		table,
		rirevozove::detail::reciprocal_of(static_cast<std::uint32_t>(table->bucket_count)));
}

template <int W> std::uint32_t xor_words(const std::uint32_t *key)
{
	return xor_hash{}.words<W>(key);
}

// Two keys of W words compared as the library compares an entry's key of
// its table's length (rirevozove::detail::loaded_key), for tables that keep
// no entry header: or-ing the differences of all words costs one branch
// where a word-by-word loop costs W; on a 64-bit machine two words are
// compared at a time.
template <int W> inline bool same_words(const std::uint32_t *a, const std::uint32_t *b) noexcept
{
	if constexpr (sizeof(void *) == 8 && W % 2 == 0) {
		std::uint64_t difference = 0;
		for (int i = 0; i < W; i += 2) {
			std::uint64_t x, y;
			std::memcpy(&x, a + i, sizeof x);
			std::memcpy(&y, b + i, sizeof y);
			difference |= x ^ y;
		}
		return difference == 0;
	} else {
		std::uint32_t difference = 0;
		for (int i = 0; i < W; ++i)
			difference |= a[i] ^ b[i];
		return difference == 0;
	}
}

template <int W> zelvarke_entry *inline_find(const table_view &t, const std::uint32_t *key)
{
	return rirevozove::detail::find<key_length<W>>(t, xor_hash{}, key, nullptr);
}

// The same lookup on a uniform table, whose entries it compares without
// the check of each one's length: the limit of the lookups on such a table.
template <int W> zelvarke_entry *inline_uniform_find(const table_view &t, const std::uint32_t *key)
{
	return rirevozove::detail::find<rirevozove::detail::length_trusted_keys<W>>(t, xor_hash{},
										    key, nullptr);
}

template <int W> bool inline_insert(const table_view &t, zelvarke_entry *entry)
{
	return rirevozove::detail::insert<key_length<W>>(t, xor_hash{}, entry);
}

template <int W> bool inline_remove(const table_view &t, zelvarke_entry *entry)
{
	return rirevozove::detail::remove_entry<key_length<W>>(t, xor_hash{}, entry);
}

// noipa: the compiler neither inlines these nor specialises them for their
// callers or learns anything from their bodies, as with a function in
// another file. (clang has no noipa; noinline is the nearest.)
#if defined(__clang__)
#define BENCH_PLAIN_CALL [[gnu::noinline]]
#else
#define BENCH_PLAIN_CALL [[gnu::noipa]]
#endif

template <int W>
BENCH_PLAIN_CALL zelvarke_entry *plain_find(const table_view *t, const std::uint32_t *key)
{
	return inline_find<W>(*t, key);
}

template <int W> BENCH_PLAIN_CALL bool plain_insert(const table_view *t, zelvarke_entry *entry)
{
	return inline_insert<W>(*t, entry);
}

template <int W> BENCH_PLAIN_CALL bool plain_remove(const table_view *t, zelvarke_entry *entry)
{
	return inline_remove<W>(*t, entry);
}

} // namespace bench
