// Measuring a bucket count: the keys are linked into a real table of the
// library, and its chains are walked as the library walks them.
#include <algorithm>
#include <cstring>
#include <memory>

#include "rirevozove.h"
#include "stat.hpp"

namespace stat_tool {

record_block::record_block(const key_set &keys)
	: stride_((sizeof(zelvarke_entry) +
		   sizeof(std::uint32_t) * static_cast<std::size_t>(keys.key_words) +
		   alignof(zelvarke_entry) - 1) /
		  alignof(zelvarke_entry) * alignof(zelvarke_entry)),
	  count_(keys.count()),
	  storage_(new (std::nothrow) unsigned char[stride_ * count_])
{
	if (!storage_)
		return;
	for (std::size_t i = 0; i < count_; ++i) {
		zelvarke_entry *e = entry(i);
		zelvarke_init_entry(e, e, 0, keys.key_words);
		std::memcpy(ZELVARKE_ENTRY_KEY(e), keys.key(i),
			    sizeof(std::uint32_t) * static_cast<std::size_t>(keys.key_words));
	}
}

zelvarke_entry *record_block::entry(std::size_t i)
{
	return reinterpret_cast<zelvarke_entry *>(storage_.get() + i * stride_);
}

namespace {

bool is_prime(std::uint64_t n)
{
	if (n < 2)
		return false;
	for (std::uint64_t d = 2; d * d <= n; ++d)
		if (n % d == 0)
			return false;
	return true;
}

} // namespace

bool measure(record_block &records, int key_words, int buckets, spread &result)
{
	zelvarke_table *table = zelvarke_init_table(buckets, key_words);
	if (!table)
		return false;

	result = spread{};
	result.buckets = buckets;
	for (std::size_t i = 0; i < records.count(); ++i) {
		if (zelvarke_insert(table, records.entry(i)))
			++result.linked;
		else
			++result.duplicates;
	}

	// Finding the k-th entry of a chain compares k entries; an absent key
	// compares the whole chain of the bucket it falls into.
	double hit_steps = 0;
	zelvarke_entry **heads = ZELVARKE_TABLE_BUCKETS(table);
	for (int b = 0; b < buckets; ++b) {
		std::size_t length = 0;
		for (zelvarke_entry *e = heads[b]; e; e = e->next)
			++length;
		if (length >= result.chains.size())
			result.chains.resize(length + 1);
		++result.chains[length];
		hit_steps += static_cast<double>(length) * static_cast<double>(length + 1) / 2;
	}
	result.empty = result.chains[0];
	result.longest = result.chains.size() - 1;
	result.mean_hit_walk = result.linked ? hit_steps / static_cast<double>(result.linked) : 0;
	result.mean_miss_walk = static_cast<double>(result.linked) / buckets;

	// The table outlives the records, and the next table takes them.
	for (std::size_t i = 0; i < records.count(); ++i)
		zelvarke_remove_entry(table, records.entry(i));
	return true;
}

std::vector<int> suggested_bucket_counts(std::size_t key_count)
{
	const std::uint64_t n = std::clamp<std::uint64_t>(key_count, 1, 1u << 30);
	std::uint64_t power = 1;
	while (power * 2 <= n)
		power *= 2;
	std::uint64_t below = n;
	while (below > 2 && !is_prime(below))
		--below;
	std::uint64_t above = n + 1;
	while (!is_prime(above))
		++above;
	std::uint64_t above_twice = 2 * n + 1;
	while (!is_prime(above_twice))
		++above_twice;

	std::vector<int> counts;
	for (std::uint64_t c : {power, power * 2, below, above, above_twice})
		counts.push_back(static_cast<int>(c));
	std::sort(counts.begin(), counts.end());
	counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
	return counts;
}

int pick_suggestion(const std::vector<spread> &spreads)
{
	double best = spreads.front().mean_hit_walk;
	for (const spread &s : spreads)
		best = std::min(best, s.mean_hit_walk);
	int pick = 0;
	for (const spread &s : spreads)
		if (s.mean_hit_walk <= best * 1.05 && (pick == 0 || s.buckets < pick))
			pick = s.buckets;
	return pick;
}

} // namespace stat_tool
