// Printing the measurements, as text for people and as JSON for scripts.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <string>

#include "stat.hpp"

namespace stat_tool {
namespace {

// Writes a finished report to standard output in one of two forms and measures nothing itself.
// print_text() goes from the key counts through the seed and the warning of a collapse to one
// block per bucket count and then the suggestions; print_json() puts the same measurements into
// one object. Small helpers share the wording of counts, sizes and walks, and a suggestion's
// measurement is looked up by its bucket count. Output errors are not tested here but stay in the
// stream's error flag, for the caller to check at the end.
constexpr std::size_t histogram_rows = 16;
// The fullest row gets a bar of this many marks, and the others are scaled to it.
constexpr std::size_t bar_width = 40;

double percent(std::size_t part, std::size_t whole)
{
	// A whole of 0 gives 0 in place of a division by zero.
	return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0;
}

std::string counted(std::size_t n, const char *thing)
{
	// Only an "s" is added, so the noun must form its plural that way; 0 takes the plural too.
	return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

std::string memory_text(std::uint64_t bytes)
{
	// Each limit is the first size of the next unit: 1023 stays in bytes, 1024 prints as 1.0 KiB
	// and 1572864 as 1.5 MiB.
	char text[32];
	if (bytes < 1024)
		std::snprintf(text, sizeof text, "%" PRIu64 " bytes", bytes);
	else if (bytes < (1u << 20))
		std::snprintf(text, sizeof text, "%.1f KiB", static_cast<double>(bytes) / 1024);
	else if (bytes < (1u << 30))
		std::snprintf(text, sizeof text, "%.1f MiB",
			      static_cast<double>(bytes) / (1u << 20));
	else
		std::snprintf(text, sizeof text, "%.2f GiB",
			      static_cast<double>(bytes) / (1u << 30));
	return text;
}

// The mean miss walk is that of an absent key falling into a bucket chosen
// uniformly; one that falls into the longest chain walks all of it, and
// absent keys shaped like the present ones fall where they do. Both ends
// are shown.
void print_summary(const spread &s, int buckets)
{
	// The longest chain is passed twice, since it is also the worst walk.
	std::printf("%zu empty (%.1f %%), longest chain %zu, mean walk %.2f for a hit, "
		    "%.2f for a miss, %zu at worst\n",
		    s.empty, percent(s.empty, static_cast<std::size_t>(buckets)), s.longest,
		    s.mean_hit_walk, s.mean_miss_walk, s.longest);
}

// A spread whose figures were counted, as linking its keys would cost too
// much, says so and why.
void print_counted_note(const spread &s, const report &r)
{
	if (s.linked)
		return;
	// Duplicates are refused by a table, so the mean is taken over distinct keys. read_keys()
	// refuses an input without keys, which keeps the divisor below above 0.
	const std::size_t keys = r.keys - r.duplicates;
	// Too many keys rules out linking however short the walks are, so it is tested first; the
	// compares per key are quoted only when they were the reason.
	if (keys > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
		std::printf("  (counted without linking: more keys than a table counts)\n");
	else
		std::printf("  (counted without linking: linking would compare %.1f entries a "
			    "key, over %" PRIu64 ")\n",
			    static_cast<double>(s.link_compares) / static_cast<double>(keys),
			    link_compares_per_key);
}

// Chain lengths: empty buckets on a row of their own, then one row per
// length, or per range of lengths when the longest chain would need more
// rows than fit. Rows without a bucket are left out.
void print_histogram(const spread &s)
{
	struct row {
		std::size_t lo, hi, buckets;
	};
	// The chains must be non-empty and sorted by length: back() is taken as the longest, and the
	// iterator below only moves forward.
	const std::size_t longest = s.chains.back().length;
	// Rounded up, so that the ranges never outnumber histogram_rows: a longest chain of 40 gives
	// (40 + 15) / 16 = 3 lengths a row, and one of 1 to 16 gives a row per length.
	const std::size_t width = (longest + histogram_rows - 1) / histogram_rows;
	auto next = s.chains.begin();
	// Takes the entry for empty buckets, if there is one, and steps past it, so that the loop
	// below starts at the first chain with a key.
	std::vector<row> rows{{0, 0, next->length == 0 ? next++->buckets : 0}};
	for (std::size_t lo = 1; lo <= longest; lo += width) {
		// The last range is cut at the longest chain: with 40 at 3 lengths a row, the rows run
		// 1-3, 4-6 and so on up to 37-39, then 40 alone.
		const std::size_t hi = std::min(longest, lo + width - 1);
		std::size_t n = 0;
		for (; next != s.chains.end() && next->length <= hi; ++next)
			n += next->buckets;
		rows.push_back({lo, hi, n});
	}
	std::size_t most = 0;
	for (const row &r : rows)
		most = std::max(most, r.buckets);
	std::printf("  %11s %10s\n", "chain", "buckets");
	for (const row &r : rows) {
		if (r.buckets == 0)
			continue;
		std::string label = r.lo == r.hi
					    ? std::to_string(r.lo)
					    : std::to_string(r.lo) + "-" + std::to_string(r.hi);
		// Rounds up, so that a row with even one bucket shows a mark: 1 beside a fullest row of
		// 1000 gives (40 + 999) / 1000 = 1. The fullest row gets exactly 40. The divisor is not 0
		// here, as rows without buckets were skipped.
		std::size_t bar = (r.buckets * bar_width + most - 1) / most;
		std::printf("  %11s %10zu %s\n", label.c_str(), r.buckets,
			    std::string(bar, '#').c_str());
	}
}

// Why no bucket count helps, and what does. With --keyed the keyed tables
// are already measured below, so the advice points at them rather than
// at the option.
void print_collapse(const report &r)
{
	// The bounds hold for any count because keys with an equal exclusive-or leave the same
	// remainder, and so share a chain, whatever the modulus.
	std::printf("\nThe exclusive-or of the key words takes only %s over these %s, so no\n"
		    "bucket count helps: with any count, a hit walks at least %.2f entries on\n"
		    "average, and a miss into the chain of the commonest value at least %zu.\n",
		    counted(r.reach.distinct, "value").c_str(), counted(r.keys, "key").c_str(),
		    r.reach.best_hit_walk, r.reach.largest_share);
	if (r.hash.keyed)
		std::printf(
			"A keyed table (zelvarke_init_table_keyed()) spreads them as measured\n"
			"below; or mix the words before storing them, so that their exclusive-or\n"
			"differs from key to key.\n");
	else
		std::printf(
			"Use a keyed table (zelvarke_init_table_keyed(); --keyed shows its\n"
			"spread), or mix the words before storing them, so that their exclusive-or\n"
			"differs from key to key.\n");
}

void print_spread_json(const spread &s)
{
	// Writes members without the braces around them, so that the caller can put them beside the
	// bucket count or inside the "keyed" object.
	std::printf("\"empty\": %zu, \"longest_chain\": %zu, \"mean_walk_hit\": %.4f, "
		    "\"mean_walk_miss\": %.4f, \"chain_lengths\": {",
		    s.empty, s.longest, s.mean_hit_walk, s.mean_miss_walk);
	// Length to number of buckets, for the lengths that occur.
	const char *separator = "";
	// Lengths are quoted because JSON member names must be strings. The separator is empty for the
	// first pair only, so no comma leads or trails.
	for (const chain_count &c : s.chains) {
		std::printf("%s\"%zu\": %zu", separator, c.length, c.buckets);
		separator = ", ";
	}
	std::printf("}, \"linked\": %s", s.linked ? "true" : "false");
}

const measurement &measured(const report &r, int buckets)
{
	// The result is dereferenced without a test for the end, so the count must be one that was
	// measured. Suggestions are picked from this same list.
	return *std::find_if(r.measured.begin(), r.measured.end(),
			     [buckets](const measurement &m) { return m.buckets == buckets; });
}

double hit_walk(const measurement &m, bool keyed)
{
	return keyed ? m.keyed_spread.mean_hit_walk : m.xor_spread.mean_hit_walk;
}

double load(const report &r, int buckets)
{
	// Load counts distinct keys: 1500 keys with 500 duplicates over 2000 buckets give 0.50.
	return static_cast<double>(r.keys - r.duplicates) / buckets;
}

// A count's hit walk beside random keys', as the rule compares them.
std::string walks_text(const report &r, int buckets, bool keyed)
{
	char text[80];
	// By the formula in the usage text, 1001 distinct keys in 1000 buckets give random keys a walk
	// of 1 + 1000 / 2000 = 1.50.
	std::snprintf(text, sizeof text, "a hit walks %.2f, random keys %.2f",
		      hit_walk(measured(r, buckets), keyed),
		      random_hit_walk(r.keys - r.duplicates, buckets));
	return text;
}

// The suggested count, why the rule picked it, and what the shortest walk
// measured would cost in memory beside it.
void print_suggestion(const report &r, const char *label, const suggestion &s, bool keyed)
{
	// Needs a suggestion with a bucket count; print_text() tests for 0 first, as the lookup would
	// find no such table.
	const measurement &pick = measured(r, s.buckets);
	std::printf("%s: %s (%s), load %.2f\n", label,
		    counted(static_cast<std::size_t>(s.buckets), "bucket").c_str(),
		    memory_text(pick.table_bytes).c_str(), load(r, s.buckets));
	const std::string walks = walks_text(r, s.buckets, keyed);
	switch (s.reason) {
	case suggestion_reason::bucket_per_key:
		std::printf(
			"  the fewest buckets, at least one per key, at which these keys spread\n"
			"  as random keys would: %s\n",
			walks.c_str());
		break;
	// The one reason that uses the poorer count: its load and walk are printed beside the pick's,
	// to show what the extra buckets gain.
	case suggestion_reason::spread_needs_more:
		std::printf(
			"  at %d buckets (load %.2f), the fewest with at least one per key, these\n"
			"  keys spread worse than random keys: %s;\n"
			"  so more buckets: %d is the fewest at which they spread as random keys\n"
			"  would: %s\n",
			s.poorer, load(r, s.poorer), walks_text(r, s.poorer, keyed).c_str(),
			s.buckets, walks.c_str());
		break;
	case suggestion_reason::shortest_walk:
		std::printf(
			"  no count with at least one bucket per key spreads these keys as random\n"
			"  keys would; this is the fewest buckets among them whose walk is within\n"
			"  10 %% of the shortest: %s\n",
			walks.c_str());
		// Left out for a keyed table, which is already what the advice recommends.
		if (!keyed)
			std::printf("  a keyed table spreads any keys as random keys (--keyed)\n");
		break;
	case suggestion_reason::most_buckets:
		std::printf("  no count measured has a bucket per key, as one run holds only so\n"
			    "  many buckets; this is the most measured: %s\n",
			    walks.c_str());
		break;
	case suggestion_reason::none:
		break;
	}
	const measurement &shortest = measured(r, s.shortest);
	const double saved = hit_walk(pick, keyed) - hit_walk(shortest, keyed);
	// A longer table is mentioned only if the gain is visible: a saving below 0.005 would print as
	// 0.00. Asking for more buckets also keeps the unsigned difference of the two sizes from
	// wrapping, since every bucket head takes memory.
	if (shortest.buckets > pick.buckets && saved >= 0.005)
		std::printf("  %d buckets (%s), the shortest walk measured, would save %.2f\n"
			    "  compares a hit for %s more\n",
			    shortest.buckets, memory_text(shortest.table_bytes).c_str(), saved,
			    memory_text(shortest.table_bytes - pick.table_bytes).c_str());
}

const char *reason_name(const suggestion &s)
{
	switch (s.reason) {
	case suggestion_reason::bucket_per_key:
		return "bucket_per_key";
	case suggestion_reason::spread_needs_more:
		return "spread_needs_more";
	case suggestion_reason::shortest_walk:
		return "shortest_walk";
	case suggestion_reason::most_buckets:
		return "most_buckets";
	case suggestion_reason::none:
		break;
	}
	// Reached for none, so every suggestion has a reason string, even one without a count.
	return "none_helps";
}

void print_suggestion_json(const char *name, const suggestion &s)
{
	// Starts with the comma, so another member must come before it. A count of 0 becomes null, and
	// the reason is written either way.
	if (s.buckets)
		std::printf(",\n  \"%s\": %d,\n  \"%s_reason\": \"%s\"", name, s.buckets, name,
			    reason_name(s));
	else
		std::printf(",\n  \"%s\": null,\n  \"%s_reason\": \"%s\"", name, name,
			    reason_name(s));
}

// What a report says of the keyed tables' seed: one the user gave is never
// printed; one the tool drew only when asked.
void print_seed(const report &r)
{
	// A given seed is tested for first, so it would stay hidden even if show_seed were set as
	// well.
	if (r.seed_given)
		std::printf("keyed tables: the seed given (never printed)\n");
	else if (r.show_seed)
		std::printf("keyed tables: a seed drawn at random, 0x%016" PRIx64 "\n",
			    r.hash.seed);
	else
		std::printf("keyed tables: a seed drawn at random (--show-seed prints it)\n");
}

} // namespace

void print_text(const report &r)
{
	std::printf("%s of %s, %s refused\n", counted(r.keys, "key").c_str(),
		    counted(static_cast<std::size_t>(r.key_words), "word").c_str(),
		    counted(r.duplicates, "duplicate").c_str());
	if (r.hash.keyed)
		print_seed(r);
	if (r.reach.collapsed)
		print_collapse(r);
	for (const measurement &m : r.measured) {
		std::printf("\n%s (%s):",
			    counted(static_cast<std::size_t>(m.buckets), "bucket").c_str(),
			    memory_text(m.table_bytes).c_str());
		// Without keyed tables the summary continues the heading line; with them, each of the two
		// spreads gets a labelled line and a histogram of its own.
		if (!r.hash.keyed) {
			std::printf(" ");
			print_summary(m.xor_spread, m.buckets);
			print_counted_note(m.xor_spread, r);
			print_histogram(m.xor_spread);
			continue;
		}
		std::printf("\n  exclusive-or: ");
		print_summary(m.xor_spread, m.buckets);
		print_counted_note(m.xor_spread, r);
		print_histogram(m.xor_spread);
		std::printf("  keyed:        ");
		print_summary(m.keyed_spread, m.buckets);
		print_counted_note(m.keyed_spread, r);
		print_histogram(m.keyed_spread);
	}
	if (!r.suggest)
		return;
	std::printf("\n");
	// A count of 0 means no suggestion. That is said outright for the exclusive-or tables, while a
	// missing keyed suggestion prints nothing.
	if (r.xor_suggestion.buckets)
		print_suggestion(r, "suggested", r.xor_suggestion, false);
	else
		std::printf("suggested: no bucket count, since none helps this key set\n");
	if (r.keyed_suggestion.buckets)
		print_suggestion(r, "suggested for a keyed table", r.keyed_suggestion, true);
}

void print_json(const report &r)
{
	std::printf("{\n  \"keys\": %zu,\n  \"key_words\": %d,\n  \"duplicates\": %zu,\n"
		    "  \"xor_distinct\": %zu,\n  \"xor_best_walk_hit\": %.4f,\n"
		    "  \"xor_largest_share\": %zu,\n  \"xor_collapsed\": %s,\n",
		    r.keys, r.key_words, r.duplicates, r.reach.distinct, r.reach.best_hit_walk,
		    r.reach.largest_share, r.reach.collapsed ? "true" : "false");
	if (r.hash.keyed)
		std::printf("  \"seed_source\": \"%s\",\n", r.seed_given ? "given" : "drawn");
	// Follows the same rule as print_seed(): a drawn seed appears only on request. It is a quoted
	// string because many JSON readers would round a 64-bit number.
	if (r.hash.keyed && !r.seed_given && r.show_seed)
		std::printf("  \"seed\": \"0x%016" PRIx64 "\",\n", r.hash.seed);
	std::printf("  \"tables\": [");
	for (std::size_t i = 0; i < r.measured.size(); ++i) {
		const measurement &m = r.measured[i];
		// The comma goes before every table but the first, since JSON allows none after the last.
		std::printf("%s\n    {\"buckets\": %d, \"table_bytes\": %" PRIu64 ", ",
			    i ? "," : "", m.buckets, m.table_bytes);
		print_spread_json(m.xor_spread);
		if (r.hash.keyed) {
			std::printf(", \"keyed\": {");
			print_spread_json(m.keyed_spread);
			std::printf("}");
		}
		std::printf("}");
	}
	std::printf("\n  ]");
	if (r.suggest) {
		print_suggestion_json("suggested", r.xor_suggestion);
		if (r.hash.keyed)
			print_suggestion_json("suggested_keyed", r.keyed_suggestion);
	} else {
		// Without --suggest the value is null and no reason follows, so a script can tell this
		// case from a suggestion that came to nothing, which has a reason.
		std::printf(",\n  \"suggested\": null");
		if (r.hash.keyed)
			std::printf(",\n  \"suggested_keyed\": null");
	}
	std::printf("\n}\n");
}

} // namespace stat_tool
