// A table's live spread: one walk of its chains.
#include "dispatch.hpp"
#include "rirevozove/detail/chain.hpp"

extern "C" {

int zelvarke_get_stats(zelvarke_table *table, zelvarke_stats *stats)
{
	if (!table || !stats)
		return 0;
	const rirevozove::detail::chain_spread spread =
		rirevozove::detail::measure_spread(rirevozove::view_of(table));
	// Each count is bounded by entry_count or bucket_count, both int32.
	*stats = zelvarke_stats{};
	stats->entries = static_cast<std::int32_t>(spread.entries);
	stats->empty_buckets = static_cast<std::int32_t>(spread.empty_buckets);
	stats->longest_chain = static_cast<std::int32_t>(spread.longest_chain);
	stats->bucket_count = table->bucket_count;
	stats->hit_compares = spread.hit_compares;
	return 1;
}

} // extern "C"
