// Measuring: duplicates and the exclusive-or's reach by sorting, and each
// bucket count on a real table of the library. The keys of each bucket are
// counted first, which costs the same whatever their spread; they are then
// linked into the table for the library's own figures only when that stays
// cheap, so that a key set that piles into one chain costs no more to
// measure than any other.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <sys/mman.h>
#include <unistd.h>

#include "rirevozove.h"
#include "stat.hpp"

namespace stat_tool {

namespace {

// Sorts keys of W words, as values of their own rather than through an
// index, so that the sort moves whole keys through the cache instead of
// reaching into the key array at random for each compare; and drops each
// key equal to the one before it. Returns the number dropped.
template <std::size_t W> std::size_t sort_and_drop_repeats(std::vector<std::uint32_t> &words)
{
	using key = std::array<std::uint32_t, W>;
	static_assert(sizeof(key) == W * sizeof(std::uint32_t), "a key is its words alone");
	std::vector<key> sorted(words.size() / W);
	std::memcpy(sorted.data(), words.data(), sorted.size() * sizeof(key));
	std::sort(sorted.begin(), sorted.end());
	const std::size_t count = sorted.size();
	sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
	words.resize(sorted.size() * W);
	std::memcpy(words.data(), sorted.data(), sorted.size() * sizeof(key));
	return count - sorted.size();
}

// sort_and_drop_repeats() for the key length given at run time: the one
// for 1 + W words, for each W of the sequence.
template <std::size_t... W>
std::size_t sort_and_drop_repeats(int key_words, std::vector<std::uint32_t> &words,
				  std::index_sequence<W...>)
{
	using sorter = std::size_t (*)(std::vector<std::uint32_t> &);
	constexpr sorter by_length[] = {&sort_and_drop_repeats<W + 1>...};
	if (key_words < 1 || key_words > static_cast<int>(sizeof...(W)))
		return 0;
	return by_length[key_words - 1](words);
}

} // namespace

std::size_t remove_duplicates(key_set &keys)
{
	return sort_and_drop_repeats(keys.key_words, keys.words,
				     std::make_index_sequence<ZELVARKE_MAX_KEY_WORDS>());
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

// Calls visit(i, bucket) for each key i and its bucket, in order. The
// buckets of a block of keys are asked of the library first and visited
// after: a visit is a cache miss in a large table, and the visits of a
// block, each independent of the others, are then overlapped by the
// processor, rather than each waiting behind the call that asks for the
// next bucket.
template <typename Visit>
void for_each_bucket(zelvarke_table *table, const key_set &keys, Visit visit)
{
	constexpr std::size_t block = 64;
	std::size_t bucket[block];
	for (std::size_t first = 0; first < keys.count(); first += block) {
		const std::size_t n = std::min(block, keys.count() - first);
		for (std::size_t j = 0; j < n; ++j)
			bucket[j] = static_cast<std::size_t>(
				zelvarke_keys_to_index(table, keys.key(first + j)));
		for (std::size_t j = 0; j < n; ++j)
			visit(first + j, bucket[j]);
	}
}

// The keys of each bucket of the table: chain lengths once linked.
std::vector<std::uint32_t> keys_per_bucket(zelvarke_table *table, const key_set &keys, int buckets)
{
	std::vector<std::uint32_t> length(static_cast<std::size_t>(buckets));
	for_each_bucket(table, keys, [&](std::size_t, std::size_t bucket) { ++length[bucket]; });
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
// it falls into. The histogram is kept for the lengths that occur alone:
// chains as long as a million keys would otherwise cost a word for each
// length up to them, in every table a run keeps.
spread counted_spread(const std::vector<std::uint32_t> &length, std::size_t key_count)
{
	std::vector<std::size_t> buckets_of_length;
	double hit_steps = 0;
	for (std::uint32_t l : length) {
		if (l >= buckets_of_length.size())
			buckets_of_length.resize(l + 1);
		++buckets_of_length[l];
		hit_steps += static_cast<double>(l) * static_cast<double>(l + 1) / 2;
	}
	spread result;
	for (std::size_t l = 0; l < buckets_of_length.size(); ++l)
		if (buckets_of_length[l])
			result.chains.push_back({l, buckets_of_length[l]});
	const auto entries = static_cast<double>(key_count);
	result.empty = buckets_of_length[0];
	result.longest = buckets_of_length.size() - 1;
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
	records(int key_words, std::size_t count)
		: key_words_(key_words), stride_(record_bytes(key_words)),
		  bytes_(checked_bytes(count, stride_))
	{
	}
	std::size_t count() const { return bytes_.size() / stride_; }
	// Makes record i an entry of the given key, not linked.
	void place(std::size_t i, const std::uint32_t *key)
	{
		zelvarke_entry *e = new (&bytes_[i * stride_]) zelvarke_entry{};
		zelvarke_init_entry(e, e, 0, key_words_);
		std::memcpy(ZELVARKE_ENTRY_KEY(e), key,
			    sizeof(std::uint32_t) * static_cast<std::size_t>(key_words_));
	}
	zelvarke_entry *entry(std::size_t i)
	{
		return std::launder(reinterpret_cast<zelvarke_entry *>(&bytes_[i * stride_]));
	}

private:
	static std::size_t record_bytes(int key_words)
	{
		const std::size_t bytes =
			sizeof(zelvarke_entry) +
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

	int key_words_;
	std::size_t stride_;
	// The allocator's memory is aligned for any entry.
	std::vector<unsigned char> bytes_;
};

// The library's figures of the keys linked into the (empty) table, which
// is emptied again before the records go. length holds the keys of each
// bucket (fewer than 2^31 in all). The records are laid out bucket by
// bucket, so that linking, the stats' walk and the removals go through the
// bucket heads and the records in order, rather than to a random bucket
// and a random record for each key: the same chains and figures, without a
// cache miss or two per key and step. Removed newest first, each record is
// the head of its chain.
void take_stats(zelvarke_table *table, const key_set &keys, std::vector<std::uint32_t> length,
		spread &result)
{
	// length becomes the next free record of each bucket.
	std::uint32_t first = 0;
	for (std::uint32_t &next : length)
		first += std::exchange(next, first);
	records linked(keys.key_words, keys.count());
	for_each_bucket(table, keys, [&](std::size_t i, std::size_t bucket) {
		linked.place(length[bucket]++, keys.key(i));
	});
	length = {};
	for (std::size_t i = 0; i < linked.count(); ++i)
		zelvarke_insert(table, linked.entry(i));
	zelvarke_stats stats{};
	zelvarke_get_stats(table, &stats);
	for (std::size_t i = linked.count(); i-- > 0;)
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

// A table lives until the process exits, and a run makes one or two of
// each bucket count it measures, so the bucket heads of every table made so
// far would stay in memory: most of a run's memory. Once a table is
// measured and empty again, its heads are all null, all-zero words, and
// their whole pages are handed back to the kernel: untouched, they read as
// zero again (or, were the memory shared, as they are), so the table stays
// as it was, and a run holds in memory only the table it measures.
void release_bucket_pages(zelvarke_table *table)
{
	const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
	const auto heads = reinterpret_cast<std::uintptr_t>(ZELVARKE_TABLE_BUCKETS(table));
	const std::uintptr_t first = (heads + page - 1) / page * page;
	const std::uintptr_t end =
		(heads + sizeof(zelvarke_entry *) * static_cast<std::size_t>(table->bucket_count)) /
		page * page;
	// Advice: where it is not taken, the pages stay, and so does the table.
	if (first < end)
		madvise(reinterpret_cast<void *>(first), end - first, MADV_DONTNEED);
}

} // namespace

std::uint64_t link_budget(std::size_t key_count)
{
	return link_compares_per_key * key_count;
}

bool measure(const key_set &keys, int buckets, const hash_choice &hash, spread &result,
	     linking link)
{
	zelvarke_table *table = hash.keyed
					? zelvarke_init_table_keyed(buckets, keys.key_words,
								    "rirevozove-stat", 0, hash.seed)
					: zelvarke_init_table(buckets, keys.key_words);
	if (!table)
		return false;

	std::vector<std::uint32_t> length = keys_per_bucket(table, keys, buckets);
	result = counted_spread(length, keys.count());
	result.link_compares = link_compares(length);
	// A table counts its entries in 32 bits.
	if (link == linking::within_budget && result.link_compares <= link_budget(keys.count()) &&
	    keys.count() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
		take_stats(table, keys, std::move(length), result);
	release_bucket_pages(table);
	return true;
}

std::uint64_t table_bytes(int buckets)
{
	return sizeof(zelvarke_table) +
	       sizeof(zelvarke_entry *) * static_cast<std::uint64_t>(buckets);
}

} // namespace stat_tool
