// Printing the measurements, as text for people and as JSON for scripts.
#include <algorithm>
#include <cstdio>
#include <string>

#include "stat.hpp"

namespace stat_tool {
namespace {

constexpr std::size_t histogram_rows = 16;
constexpr std::size_t bar_width = 40;

double percent(std::size_t part, std::size_t whole)
{
	return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0;
}

// Chain lengths: empty buckets on a row of their own, then one row per
// length, or per range of lengths when the longest chain would need more
// rows than fit. Rows without a bucket are left out.
void print_histogram(const spread &s)
{
	struct row {
		std::size_t lo, hi, buckets;
	};
	const std::size_t longest = s.chains.size() - 1;
	const std::size_t width = (longest + histogram_rows - 1) / histogram_rows;
	std::vector<row> rows{{0, 0, s.chains[0]}};
	for (std::size_t lo = 1; lo <= longest; lo += width) {
		const std::size_t hi = std::min(longest, lo + width - 1);
		std::size_t n = 0;
		for (std::size_t l = lo; l <= hi; ++l)
			n += s.chains[l];
		rows.push_back({lo, hi, n});
	}
	std::size_t most = 0;
	for (const row &r : rows)
		most = std::max(most, r.buckets);
	std::printf("  %11s %10s\n", "chain", "buckets");
	for (const row &r : rows) {
		if (r.buckets == 0)
			continue;
		std::string label = r.lo == r.hi ? std::to_string(r.lo)
						 : std::to_string(r.lo) + "-" + std::to_string(r.hi);
		std::size_t bar = (r.buckets * bar_width + most - 1) / most;
		std::printf("  %11s %10zu %s\n", label.c_str(), r.buckets,
			    std::string(bar, '#').c_str());
	}
}

} // namespace

void print_text(const key_set &keys, const std::vector<spread> &spreads, int suggestion)
{
	std::printf("%zu keys of %d word%s, %zu duplicate%s refused\n", keys.count(),
		    keys.key_words, keys.key_words == 1 ? "" : "s", spreads.front().duplicates,
		    spreads.front().duplicates == 1 ? "" : "s");
	for (const spread &s : spreads) {
		std::printf("\n%d buckets: %zu empty (%.1f %%), longest chain %zu, "
			    "mean walk %.2f for a hit, %.2f for a miss\n",
			    s.buckets, s.empty, percent(s.empty, static_cast<std::size_t>(s.buckets)),
			    s.longest, s.mean_hit_walk, s.mean_miss_walk);
		print_histogram(s);
	}
	if (suggestion)
		std::printf("\nsuggested: %d buckets (the fewest whose mean hit walk is "
			    "within 5 %% of the shortest)\n",
			    suggestion);
}

void print_json(const key_set &keys, const std::vector<spread> &spreads, int suggestion)
{
	std::printf("{\n  \"keys\": %zu,\n  \"key_words\": %d,\n  \"duplicates\": %zu,\n"
		    "  \"tables\": [",
		    keys.count(), keys.key_words, spreads.front().duplicates);
	for (std::size_t i = 0; i < spreads.size(); ++i) {
		const spread &s = spreads[i];
		std::printf("%s\n    {\"buckets\": %d, \"empty\": %zu, \"longest_chain\": %zu, "
			    "\"mean_walk_hit\": %.4f, \"mean_walk_miss\": %.4f, \"chain_lengths\": {",
			    i ? "," : "", s.buckets, s.empty, s.longest, s.mean_hit_walk,
			    s.mean_miss_walk);
		// Length to number of buckets, for the lengths that occur.
		const char *separator = "";
		for (std::size_t l = 0; l < s.chains.size(); ++l) {
			if (s.chains[l]) {
				std::printf("%s\"%zu\": %zu", separator, l, s.chains[l]);
				separator = ", ";
			}
		}
		std::printf("}}");
	}
	std::printf("\n  ],\n  \"suggested\": ");
	if (suggestion)
		std::printf("%d\n}\n", suggestion);
	else
		std::printf("null\n}\n");
}

} // namespace stat_tool
