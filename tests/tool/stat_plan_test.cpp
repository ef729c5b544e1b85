// rirevozove-stat's plan and judgement: the bucket counts it plans to
// measure, with a small cap in place of the real one so that its edges are
// cheap to reach; where the exclusive-or collapses; which count it suggests.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "bucket_plan.hpp"
#include "stat.hpp"

using stat_tool::bucket_plan;

namespace {

std::vector<int> counts_of(const bucket_plan &plan)
{
	return {plan.counts().begin(), plan.counts().end()};
}

} // namespace

TEST(StatPlan, CountsAreMeasuredOnceInAscendingOrder)
{
	bucket_plan plan(1000, 1);
	std::string error;
	for (const char *argument : {"8", "8", "3", "5:8", "4"})
		ASSERT_TRUE(plan.add_argument(argument, error)) << argument << ": " << error;
	EXPECT_EQ(counts_of(plan), (std::vector<int>{3, 4, 5, 6, 7, 8}));
	// Repeats cost nothing: 33 buckets are taken, 967 remain.
	EXPECT_TRUE(plan.add_argument("967", error)) << error;
	EXPECT_FALSE(plan.add_argument("1", error));
}

TEST(StatPlan, ErrorsStateTheCap)
{
	struct bad {
		const char *argument;
		const char *message;
	};
	const bad cases[] = {
		{"0", "-b 0: a bucket count is a whole number from 1 to 100"},
		{"101", "-b 101: a bucket count is a whole number from 1 to 100"},
		{"99999999999999999999", "a bucket count is a whole number from 1 to 100"},
		{"5:4", "-b 5:4: a range is LO:HI with 1 <= LO <= HI <= 100"},
		{"1:101", "a range is LO:HI with 1 <= LO <= HI <= 100"},
		{"1:20", "add up to more than 100 buckets"},
	};
	for (const bad &c : cases) {
		bucket_plan plan(100, 1);
		std::string error;
		EXPECT_FALSE(plan.add_argument(c.argument, error)) << c.argument;
		EXPECT_NE(error.find(c.message), std::string::npos) << c.argument << ": " << error;
	}
	bucket_plan keyed(100, 2);
	std::string error;
	EXPECT_FALSE(keyed.add_argument("51", error));
	EXPECT_NE(error.find("from 1 to 50 (100 buckets, halved"), std::string::npos) << error;
	EXPECT_TRUE(keyed.add_argument("50", error)) << error;
}

// --suggest is not the user's request: what does not fit is left out and
// named, with no advice to ask for fewer.
TEST(StatPlan, SuggestionsThatDoNotFitAreLeftOutWithoutBlame)
{
	// 5 keys: 4, 5, 7, 8 and 11 buckets, 35 in all.
	bucket_plan roomy(35, 1);
	EXPECT_EQ(roomy.add_suggested(5), "");
	EXPECT_EQ(counts_of(roomy), (std::vector<int>{4, 5, 7, 8, 11}));

	bucket_plan tight(20, 1);
	const std::string note = tight.add_suggested(5);
	EXPECT_EQ(counts_of(tight), (std::vector<int>{4, 5, 7}));
	EXPECT_NE(note.find("leaves out 8, 11 buckets"), std::string::npos) << note;
	EXPECT_NE(note.find("at most 20 buckets"), std::string::npos) << note;
	EXPECT_EQ(note.find("fewer"), std::string::npos) << note;

	// Not even the smallest candidate fits: the largest prime that does.
	bucket_plan tiny(30, 1);
	std::string error;
	ASSERT_TRUE(tiny.add_argument("27", error)) << error;
	const std::string fallback = tiny.add_suggested(1000);
	EXPECT_EQ(counts_of(tiny), (std::vector<int>{3, 27}));
	EXPECT_NE(fallback.find("measures 3 buckets instead"), std::string::npos) << fallback;
	EXPECT_EQ(fallback.find("fewer"), std::string::npos) << fallback;
}

namespace {

using stat_tool::key_set;
using stat_tool::suggestion_reason;

// Two-word keys (i, i ^ value): one key per value in values.
key_set pairs_with_xor(const std::vector<std::uint32_t> &values)
{
	key_set keys;
	keys.key_words = 2;
	for (std::uint32_t i = 0; i < values.size(); ++i)
		keys.words.insert(keys.words.end(), {i, i ^ values[i]});
	return keys;
}

key_set one_word_keys(const std::vector<std::uint32_t> &values)
{
	return key_set{1, values};
}

// What --suggest makes of keys measured at the given bucket counts, by the
// exclusive-or; the counts ascending, as a run measures them.
stat_tool::suggestion suggest(const key_set &keys, const std::vector<int> &counts)
{
	std::vector<stat_tool::measurement> measured;
	for (int buckets : counts) {
		stat_tool::measurement m;
		m.buckets = buckets;
		EXPECT_TRUE(stat_tool::measure(keys, buckets, {}, m.xor_spread)) << buckets;
		measured.push_back(m);
	}
	return stat_tool::pick_suggestion(measured, keys.count(), false);
}

std::vector<int> candidates(std::size_t key_count)
{
	std::vector<int> counts;
	for (std::uint64_t c : stat_tool::suggested_bucket_counts(key_count))
		counts.push_back(static_cast<int>(c));
	return counts;
}

} // namespace

// Four keys to a value on average is where no bucket count helps; one key
// fewer is not.
TEST(StatSpread, TheExclusiveOrCollapsesFromFourKeysAValue)
{
	struct boundary {
		std::vector<std::uint32_t> values;
		bool collapsed;
	};
	const boundary cases[] = {
		{{5, 5, 5, 5, 9, 9, 9, 9}, true},
		{{5, 5, 5, 5, 9, 9, 9}, false},
	};
	for (const boundary &c : cases) {
		const auto reach = stat_tool::measure_xor_reach(pairs_with_xor(c.values));
		EXPECT_EQ(reach.distinct, 2u);
		EXPECT_EQ(reach.collapsed, c.collapsed) << c.values.size() << " keys";
	}
}

// One bucket per key unless the keys spread badly there: random keys get
// the prime just above their number, not twice as many buckets for a
// quarter of a compare.
TEST(StatSuggest, AimsAtABucketPerKeyUnlessTheSpreadIsPoor)
{
	std::mt19937 random(7);
	std::vector<std::uint32_t> random_values(1000);
	for (std::uint32_t &v : random_values)
		v = static_cast<std::uint32_t>(random());
	key_set random_keys = one_word_keys(random_values);
	ASSERT_EQ(stat_tool::remove_duplicates(random_keys), 0u);

	// 100 multiples of 101 share one chain at 101 buckets and spread
	// perfectly at 128.
	std::vector<std::uint32_t> multiples;
	for (std::uint32_t k = 1; k <= 100; ++k)
		multiples.push_back(101 * k);

	// 300 keys, three to each exclusive-or value: a hit walks 2 entries at
	// every count, where random keys walk 1.5 at most.
	std::vector<std::uint32_t> thirds;
	for (std::uint32_t v = 0; v < 100; ++v)
		thirds.insert(thirds.end(), {v, v, v});

	struct expectation {
		const char *keys;
		key_set set;
		std::vector<int> counts;
		int buckets;
		suggestion_reason reason;
		int poorer;
	};
	const expectation cases[] = {
		{"random", random_keys, candidates(1000), 1009, suggestion_reason::bucket_per_key, 0},
		{"multiples of 101", one_word_keys(multiples), candidates(100), 128,
		 suggestion_reason::spread_needs_more, 101},
		{"three keys a value", pairs_with_xor(thirds), candidates(300), 307,
		 suggestion_reason::shortest_walk, 0},
		{"no count with a bucket per key", random_keys, {512, 997}, 997,
		 suggestion_reason::most_buckets, 0},
	};
	for (const expectation &c : cases) {
		const stat_tool::suggestion s = suggest(c.set, c.counts);
		EXPECT_EQ(s.buckets, c.buckets) << c.keys;
		EXPECT_EQ(s.reason, c.reason) << c.keys;
		EXPECT_EQ(s.poorer, c.poorer) << c.keys;
	}
}
