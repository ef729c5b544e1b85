// --suggest: which bucket counts to try, and which one to suggest. A bucket
// head costs a pointer, and a table spread as random keys spread walks
// 1 + (n - 1) / 2m entries a hit, so each doubling of the buckets beyond one
// per key doubles their memory to save a quarter of a compare or less. The
// aim is therefore one bucket per key, and more only where these keys
// spread worse than random keys there.
#include <algorithm>

#include "stat.hpp"

namespace stat_tool {
namespace {

// Keys spread as random keys do when a hit walks at most this much more
// than random keys would at that count.
constexpr double spread_tolerance = 1.10;

} // namespace

bool is_prime(std::uint64_t n)
{
	if (n < 2)
		return false;
	for (std::uint64_t d = 2; d * d <= n; ++d)
		if (n % d == 0)
			return false;
	return true;
}

std::vector<std::uint64_t> suggested_bucket_counts(std::size_t key_count)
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

	std::vector<std::uint64_t> counts{power, power * 2, below, above, above_twice};
	std::sort(counts.begin(), counts.end());
	counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
	return counts;
}

double random_hit_walk(std::size_t key_count, int buckets)
{
	return 1 + (static_cast<double>(key_count) - 1) / (2.0 * buckets);
}

suggestion pick_suggestion(const std::vector<measurement> &measured, std::size_t key_count,
			   bool keyed)
{
	auto walk = [keyed](const measurement &m) {
		return keyed ? m.keyed_spread.mean_hit_walk : m.xor_spread.mean_hit_walk;
	};
	// measured runs in ascending order of buckets, so the first found of
	// each kind has the fewest, and a strict < keeps the fewest on a tie.
	const measurement *well = nullptr, *poorer = nullptr, *per_key_shortest = nullptr,
			  *shortest = nullptr;
	for (const measurement &m : measured) {
		if (!shortest || walk(m) < walk(*shortest))
			shortest = &m;
		if (static_cast<std::size_t>(m.buckets) < key_count)
			continue;
		if (!per_key_shortest || walk(m) < walk(*per_key_shortest))
			per_key_shortest = &m;
		if (well)
			continue;
		if (walk(m) <= spread_tolerance * random_hit_walk(key_count, m.buckets))
			well = &m;
		else if (!poorer)
			poorer = &m;
	}

	suggestion s;
	if (!shortest)
		return s;
	s.shortest = shortest->buckets;
	if (well) {
		s.buckets = well->buckets;
		s.reason = poorer ? suggestion_reason::spread_needs_more
				  : suggestion_reason::bucket_per_key;
		s.poorer = poorer ? poorer->buckets : 0;
	} else if (per_key_shortest) {
		// No count spreads these keys well, so none is worth much more
		// memory than another: the fewest nearly as good as the best.
		const auto near =
			std::find_if(measured.begin(), measured.end(), [&](const measurement &m) {
				return static_cast<std::size_t>(m.buckets) >= key_count &&
				       walk(m) <= spread_tolerance * walk(*per_key_shortest);
			});
		s.buckets = near->buckets;
		s.reason = suggestion_reason::shortest_walk;
	} else {
		s.buckets = measured.back().buckets;
		s.reason = suggestion_reason::most_buckets;
	}
	return s;
}

} // namespace stat_tool
