// Measuring: duplicates and the exclusive-or's reach by sorting, and each
// bucket count by asking a real table of the library for every key's bucket
// and counting the keys per bucket. Nothing is inserted, so a key set that
// piles into one chain costs no more to measure than any other.
#include <algorithm>
#include <numeric>

#include "rirevozove.h"
#include "stat.hpp"

namespace stat_tool {

std::size_t remove_duplicates(key_set &keys)
{
	const std::size_t n = keys.count();
	const auto width = static_cast<std::ptrdiff_t>(keys.key_words);
	std::vector<std::size_t> order(n);
	std::iota(order.begin(), order.end(), std::size_t{0});
	auto less = [&](std::size_t a, std::size_t b) {
		return std::lexicographical_compare(keys.key(a), keys.key(a) + width,
						    keys.key(b), keys.key(b) + width);
	};
	auto equal = [&](std::size_t a, std::size_t b) {
		return std::equal(keys.key(a), keys.key(a) + width, keys.key(b));
	};
	std::sort(order.begin(), order.end(), less);
	order.erase(std::unique(order.begin(), order.end(), equal), order.end());

	std::vector<std::uint32_t> distinct;
	distinct.reserve(order.size() * static_cast<std::size_t>(width));
	for (std::size_t i : order)
		distinct.insert(distinct.end(), keys.key(i), keys.key(i) + width);
	keys.words.swap(distinct);
	return n - order.size();
}

xor_reach measure_xor_reach(const key_set &keys)
{
	std::vector<std::uint32_t> hashes(keys.count());
	for (std::size_t i = 0; i < hashes.size(); ++i) {
		std::uint32_t h = 0;
		for (int w = 0; w < keys.key_words; ++w)
			h ^= keys.key(i)[w];
		hashes[i] = h;
	}
	std::sort(hashes.begin(), hashes.end());

	xor_reach reach;
	double steps = 0;
	for (std::size_t i = 0; i < hashes.size();) {
		std::size_t j = i;
		while (j < hashes.size() && hashes[j] == hashes[i])
			++j;
		const auto share = static_cast<double>(j - i);
		steps += share * (share + 1) / 2;
		++reach.distinct;
		i = j;
	}
	reach.best_hit_walk = hashes.empty() ? 0 : steps / static_cast<double>(hashes.size());
	reach.collapsed = reach.distinct * 4 <= hashes.size();
	return reach;
}

bool measure(const key_set &keys, int buckets, const hash_choice &hash, spread &result)
{
	zelvarke_table *table =
		hash.keyed ? zelvarke_init_table_keyed(buckets, keys.key_words, "rirevozove-stat", 0,
						       hash.seed)
			   : zelvarke_init_table(buckets, keys.key_words);
	if (!table)
		return false;

	std::vector<std::uint32_t> length(static_cast<std::size_t>(buckets));
	for (std::size_t i = 0; i < keys.count(); ++i)
		++length[static_cast<std::size_t>(zelvarke_keys_to_index(table, keys.key(i)))];

	// Finding the k-th entry of a chain compares k entries; an absent key
	// compares the whole chain of the bucket it falls into.
	result = spread{};
	double hit_steps = 0;
	for (std::uint32_t l : length) {
		if (l >= result.chains.size())
			result.chains.resize(l + 1);
		++result.chains[l];
		hit_steps += static_cast<double>(l) * static_cast<double>(l + 1) / 2;
	}
	const auto linked = static_cast<double>(keys.count());
	result.empty = result.chains[0];
	result.longest = result.chains.size() - 1;
	result.mean_hit_walk = linked ? hit_steps / linked : 0;
	result.mean_miss_walk = linked / buckets;
	return true;
}

std::uint64_t table_bytes(int buckets)
{
	return sizeof(zelvarke_table) +
	       sizeof(zelvarke_entry *) * static_cast<std::uint64_t>(buckets);
}

} // namespace stat_tool
