// Measuring: duplicates and the exclusive-or's reach by sorting, and each
// bucket count on a real table of the library. The keys of each bucket are
// counted first, which costs the same whatever their spread; they are then
// linked into the table for the library's own figures only when that stays
// cheap, so that a key set that piles into one chain costs no more to
// measure than any other.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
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
		reach.largest_share = std::max(reach.largest_share, j - i);
		i = j;
	}
	reach.best_hit_walk = hashes.empty() ? 0 : steps / static_cast<double>(hashes.size());
	reach.collapsed = reach.distinct * 4 <= hashes.size();
	return reach;
}

namespace {

// The keys of each bucket of the table: chain lengths once linked.
std::vector<std::uint32_t> keys_per_bucket(zelvarke_table *table, const key_set &keys,
					   int buckets)
{
	std::vector<std::uint32_t> length(static_cast<std::size_t>(buckets));
	for (std::size_t i = 0; i < keys.count(); ++i)
		++length[static_cast<std::size_t>(zelvarke_keys_to_index(table, keys.key(i)))];
	return length;
}

// What linking costs: the L-th entry of a chain compares the L - 1 linked
// before it. Held at the largest number rather than wrapping.
std::uint64_t link_compares(const std::vector<std::uint32_t> &length)
{
	constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
	std::uint64_t compares = 0;
	for (std::uint64_t l : length) {
		const std::uint64_t chain = l > 1 ? l * (l - 1) / 2 : 0;
		compares = chain > most - compares ? most : compares + chain;
	}
	return compares;
}

// The spread as the counts tell it. Finding the k-th entry of a chain
// compares k entries; an absent key compares the whole chain of the bucket
// it falls into.
spread counted_spread(const std::vector<std::uint32_t> &length, std::size_t key_count)
{
	spread result;
	double hit_steps = 0;
	for (std::uint32_t l : length) {
		if (l >= result.chains.size())
			result.chains.resize(l + 1);
		++result.chains[l];
		hit_steps += static_cast<double>(l) * static_cast<double>(l + 1) / 2;
	}
	const auto entries = static_cast<double>(key_count);
	result.empty = result.chains[0];
	result.longest = result.chains.size() - 1;
	result.mean_hit_walk = entries ? hit_steps / entries : 0;
	result.mean_miss_walk = entries / static_cast<double>(length.size());
	return result;
}

// Records of the tool's own, laid out as a caller of the library lays them
// out: an entry header with the key words directly behind it, one record
// after another, each aligned as an entry. More than memory can address
// are out of memory.
class records {
public:
	explicit records(const key_set &keys)
		: stride_(record_bytes(keys.key_words)), bytes_(checked_bytes(keys.count(), stride_))
	{
		const std::size_t key_bytes =
			sizeof(std::uint32_t) * static_cast<std::size_t>(keys.key_words);
		for (std::size_t i = 0; i < keys.count(); ++i) {
			zelvarke_entry *e = new (&bytes_[i * stride_]) zelvarke_entry{};
			zelvarke_init_entry(e, e, 0, keys.key_words);
			std::memcpy(ZELVARKE_ENTRY_KEY(e), keys.key(i), key_bytes);
		}
	}
	std::size_t count() const { return bytes_.size() / stride_; }
	zelvarke_entry *entry(std::size_t i)
	{
		return std::launder(reinterpret_cast<zelvarke_entry *>(&bytes_[i * stride_]));
	}

private:
	static std::size_t record_bytes(int key_words)
	{
		const std::size_t bytes = sizeof(zelvarke_entry) +
					  sizeof(std::uint32_t) * static_cast<std::size_t>(key_words);
		const std::size_t align = alignof(zelvarke_entry);
		return (bytes + align - 1) / align * align;
	}
	static std::size_t checked_bytes(std::size_t count, std::size_t stride)
	{
		if (count > std::numeric_limits<std::size_t>::max() / stride)
			throw std::bad_alloc();
		return count * stride;
	}

	std::size_t stride_;
	// The allocator's memory is aligned for any entry.
	std::vector<unsigned char> bytes_;
};

// The library's figures of the keys linked into the (empty) table, which
// is emptied again before the records go.
void take_stats(zelvarke_table *table, const key_set &keys, spread &result)
{
	records linked(keys);
	for (std::size_t i = 0; i < linked.count(); ++i)
		zelvarke_insert(table, linked.entry(i));
	zelvarke_stats stats{};
	zelvarke_get_stats(table, &stats);
	// Each removal walks its chain as its insert did: within the budget.
	for (std::size_t i = 0; i < linked.count(); ++i)
		zelvarke_remove_entry(table, linked.entry(i));

	result.empty = static_cast<std::size_t>(stats.empty_buckets);
	result.longest = static_cast<std::size_t>(stats.longest_chain);
	result.mean_hit_walk = stats.entries ? static_cast<double>(stats.hit_compares) /
						       static_cast<double>(stats.entries)
					     : 0;
	result.mean_miss_walk =
		static_cast<double>(stats.entries) / static_cast<double>(stats.bucket_count);
	result.linked = true;
}

} // namespace

std::uint64_t link_budget(std::size_t key_count)
{
	return link_compares_per_key * key_count;
}

bool measure(const key_set &keys, int buckets, const hash_choice &hash, spread &result,
	     linking link)
{
	zelvarke_table *table =
		hash.keyed ? zelvarke_init_table_keyed(buckets, keys.key_words, "rirevozove-stat", 0,
						       hash.seed)
			   : zelvarke_init_table(buckets, keys.key_words);
	if (!table)
		return false;

	const std::vector<std::uint32_t> length = keys_per_bucket(table, keys, buckets);
	result = counted_spread(length, keys.count());
	result.link_compares = link_compares(length);
	// A table counts its entries in 32 bits.
	if (link == linking::within_budget && result.link_compares <= link_budget(keys.count()) &&
	    keys.count() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
		take_stats(table, keys, result);
	return true;
}

std::uint64_t table_bytes(int buckets)
{
	return sizeof(zelvarke_table) +
	       sizeof(zelvarke_entry *) * static_cast<std::uint64_t>(buckets);
}

} // namespace stat_tool
