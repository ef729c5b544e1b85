// rirevozove-stat's plan and judgement: the bucket counts it plans to
// measure, with a small cap in place of the real one so that its edges are
// cheap to reach; where the exclusive-or collapses; which count it suggests;
// that the library's stats of the keys linked agree with their count; that
// duplicates go whatever the key length, and that a measured table keeps
// no memory.
#include <algorithm>
#include <random>
#include <set>
#include <sys/mman.h>
#include <unistd.h>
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
// fewer is not. The commonest value's keys share a chain at every count.
TEST(StatSpread, TheExclusiveOrCollapsesFromFourKeysAValue)
{
	struct boundary {
		std::vector<std::uint32_t> values;
		bool collapsed;
		std::size_t largest_share;
	};
	const boundary cases[] = {
		{{5, 5, 5, 5, 9, 9, 9, 9}, true, 4},
		{{5, 5, 5, 5, 9, 9, 9}, false, 4},
		{{9, 5, 9, 9, 9, 9, 9, 9}, true, 7},
	};
	for (const boundary &c : cases) {
		const auto reach = stat_tool::measure_xor_reach(pairs_with_xor(c.values));
		EXPECT_EQ(reach.distinct, 2u);
		EXPECT_EQ(reach.collapsed, c.collapsed) << c.values.size() << " keys";
		EXPECT_EQ(reach.largest_share, c.largest_share) << c.values.size() << " keys";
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
	// clang-format off
	const expectation cases[] = {
		{"random", random_keys, candidates(1000), 1009,
		 suggestion_reason::bucket_per_key, 0},
		{"multiples of 101", one_word_keys(multiples), candidates(100), 128,
		 suggestion_reason::spread_needs_more, 101},
		{"three keys a value", pairs_with_xor(thirds), candidates(300), 307,
		 suggestion_reason::shortest_walk, 0},
		{"no count with a bucket per key", random_keys, {512, 997}, 997,
		 suggestion_reason::most_buckets, 0},
	};
	// clang-format on
	for (const expectation &c : cases) {
		const stat_tool::suggestion s = suggest(c.set, c.counts);
		EXPECT_EQ(s.buckets, c.buckets) << c.keys;
		EXPECT_EQ(s.reason, c.reason) << c.keys;
		EXPECT_EQ(s.poorer, c.poorer) << c.keys;
	}
}

namespace {

using stat_tool::hash_choice;
using stat_tool::linking;
using stat_tool::spread;

key_set random_keys(int key_words, std::size_t count, unsigned seed)
{
	std::mt19937 random(seed);
	key_set keys;
	keys.key_words = key_words;
	for (std::size_t i = 0; i < count * static_cast<std::size_t>(key_words); ++i)
		keys.words.push_back(static_cast<std::uint32_t>(random()));
	stat_tool::remove_duplicates(keys);
	return keys;
}

// One-word keys that fill chains of the given lengths in an exclusive-or
// table of that many buckets: chain b holds b, b + buckets, b + 2 buckets...
key_set chains_of(const std::vector<std::uint32_t> &lengths)
{
	const auto buckets = static_cast<std::uint32_t>(lengths.size());
	key_set keys{1, {}};
	for (std::uint32_t b = 0; b < buckets; ++b)
		for (std::uint32_t k = 0; k < lengths[b]; ++k)
			keys.words.push_back(b + k * buckets);
	return keys;
}

// Compares of linking chains of these lengths: the L-th entry of a chain
// walks the L - 1 before it.
std::uint64_t linking_cost(const std::vector<std::uint32_t> &lengths)
{
	std::uint64_t compares = 0;
	for (std::uint64_t l : lengths)
		compares += l * (l ? l - 1 : 0) / 2;
	return compares;
}

void expect_same_figures(const spread &a, const spread &b, const std::string &what)
{
	EXPECT_EQ(a.empty, b.empty) << what;
	EXPECT_EQ(a.longest, b.longest) << what;
	EXPECT_DOUBLE_EQ(a.mean_hit_walk, b.mean_hit_walk) << what;
	EXPECT_DOUBLE_EQ(a.mean_miss_walk, b.mean_miss_walk) << what;
	EXPECT_EQ(a.chains, b.chains) << what;
}

} // namespace

// Where linking is cheap the figures are the library's own stats of the
// keys linked; they must be what counting the keys per bucket gives.
TEST(StatSpread, TheLibrarysStatsAgreeWithTheCountWhereLinkingIsCheap)
{
	struct table_case {
		const char *keys;
		key_set set;
		int buckets;
		hash_choice hash;
	};
	const key_set one_word = random_keys(1, 1000, 11);
	const key_set three_words = random_keys(3, 1000, 12);
	// 20 + 5 keys in two chains of 32 buckets cost exactly the budget.
	const std::vector<std::uint32_t> at_budget_lengths = [] {
		std::vector<std::uint32_t> l(32);
		l[3] = 20;
		l[17] = 5;
		return l;
	}();
	const key_set at_budget = chains_of(at_budget_lengths);
	ASSERT_EQ(linking_cost(at_budget_lengths), stat_tool::link_budget(at_budget.count()));
	const table_case cases[] = {
		{"1 word, a bucket per key", one_word, 1009, {}},
		{"1 word, 8 keys a bucket", one_word, 128, {}},
		{"1 word, keyed", one_word, 1024, {true, 0x0123456789abcdef}},
		{"3 words", three_words, 997, {}},
		{"3 words, keyed", three_words, 128, {true, 42}},
		{"chains of 20 and 5, at the budget", at_budget, 32, {}},
	};
	for (const table_case &c : cases) {
		spread linked, counted;
		ASSERT_TRUE(stat_tool::measure(c.set, c.buckets, c.hash, linked)) << c.keys;
		ASSERT_TRUE(stat_tool::measure(c.set, c.buckets, c.hash, counted, linking::never))
			<< c.keys;
		EXPECT_TRUE(linked.linked) << c.keys;
		EXPECT_FALSE(counted.linked) << c.keys;
		expect_same_figures(linked, counted, c.keys);
	}
	// The known spread of the fixture at the budget.
	spread s;
	ASSERT_TRUE(stat_tool::measure(at_budget, 32, {}, s));
	EXPECT_EQ(s.link_compares, linking_cost(at_budget_lengths));
	EXPECT_EQ(s.empty, 30u);
	EXPECT_EQ(s.longest, 20u);
	EXPECT_DOUBLE_EQ(s.mean_hit_walk, (20.0 * 21 / 2 + 5.0 * 6 / 2) / 25);
	EXPECT_DOUBLE_EQ(s.mean_miss_walk, 25.0 / 32);
}

// One compare past the budget, the figures are counted: the same figures,
// marked as counted.
TEST(StatSpread, PastTheBudgetTheKeysAreCountedNotLinked)
{
	std::vector<std::uint32_t> lengths(16);
	lengths[0] = 18;
	lengths[9] = 1;
	const key_set keys = chains_of(lengths);
	ASSERT_EQ(linking_cost(lengths), stat_tool::link_budget(keys.count()) + 1);
	spread s;
	ASSERT_TRUE(stat_tool::measure(keys, 16, {}, s));
	EXPECT_FALSE(s.linked);
	EXPECT_EQ(s.link_compares, linking_cost(lengths));
	EXPECT_EQ(s.empty, 14u);
	EXPECT_EQ(s.longest, 18u);
	EXPECT_DOUBLE_EQ(s.mean_hit_walk, (18.0 * 19 / 2 + 1) / 19);
	EXPECT_DOUBLE_EQ(s.mean_miss_walk, 19.0 / 16);
}

// The records linked for the stats are the tool's and go when measure()
// returns: the table it made (the newest in the registry) is empty again.
TEST(StatSpread, TheTableIsEmptiedBeforeTheRecordsGo)
{
	const key_set keys = random_keys(2, 100, 13);
	spread s;
	ASSERT_TRUE(stat_tool::measure(keys, 101, {}, s));
	ASSERT_TRUE(s.linked);
	zelvarke_table *table = zelvark_first_table;
	ASSERT_NE(table, nullptr);
	ASSERT_EQ(table->bucket_count, 101);
	EXPECT_EQ(table->entry_count, 0);
	for (int b = 0; b < table->bucket_count; ++b)
		EXPECT_EQ(ZELVARKE_TABLE_BUCKETS(table)[b], nullptr) << b;
}

// Keys of every length: the repeats of earlier keys go, and what is left
// is each distinct key once, in ascending order.
TEST(StatKeys, DuplicatesGoWhateverTheKeyLength)
{
	std::mt19937 random(17);
	for (int width = 1; width <= ZELVARKE_MAX_KEY_WORDS; ++width) {
		// 60 keys of small words, so that some are equal, and 20 copies
		// of keys among them.
		std::vector<std::vector<std::uint32_t>> keys(
			60, std::vector<std::uint32_t>(static_cast<std::size_t>(width)));
		for (auto &key : keys)
			for (std::uint32_t &w : key)
				w = static_cast<std::uint32_t>(random() % 3);
		for (int copy = 0; copy < 20; ++copy)
			keys.push_back(keys[random() % keys.size()]);
		std::shuffle(keys.begin(), keys.end(), random);

		key_set set{width, {}};
		for (const auto &key : keys)
			set.words.insert(set.words.end(), key.begin(), key.end());
		const std::set<std::vector<std::uint32_t>> distinct(keys.begin(), keys.end());
		std::vector<std::uint32_t> expected;
		for (const auto &key : distinct)
			expected.insert(expected.end(), key.begin(), key.end());

		EXPECT_EQ(stat_tool::remove_duplicates(set), keys.size() - distinct.size())
			<< width << " words";
		EXPECT_EQ(set.key_words, width);
		EXPECT_EQ(set.words, expected) << width << " words";
	}
}

namespace {

// Whether this system drops the pages madvise(MADV_DONTNEED) is given:
// emulators may take the advice and do nothing.
bool dropped_pages_leave_memory()
{
	const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
	void *p = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (p == MAP_FAILED)
		return false;
	static_cast<volatile char *>(p)[0] = 1;
	unsigned char resident = 1;
	const bool dropped = madvise(p, page, MADV_DONTNEED) == 0 &&
			     mincore(p, page, &resident) == 0 && (resident & 1) == 0;
	munmap(p, page);
	return dropped;
}

} // namespace

// Tables live until the process exits, so a measured table must hold no
// memory, or a run holds every table it measured: linked or counted, no
// page wholly of its bucket heads is left in memory, and the table is as
// empty as it was made.
TEST(StatSpread, AMeasuredTableKeepsNoMemory)
{
	if (!dropped_pages_leave_memory())
		GTEST_SKIP() << "madvise(MADV_DONTNEED) leaves pages in memory here";
	const key_set keys = random_keys(2, 100000, 19);
	const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
	constexpr int buckets = 1 << 20;
	for (linking link : {linking::within_budget, linking::never}) {
		spread s;
		ASSERT_TRUE(stat_tool::measure(keys, buckets, {}, s, link));
		EXPECT_EQ(s.linked, link == linking::within_budget);
		zelvarke_table *table = zelvark_first_table;
		ASSERT_EQ(table->bucket_count, buckets);
		const auto heads = reinterpret_cast<std::uintptr_t>(ZELVARKE_TABLE_BUCKETS(table));
		const std::uintptr_t first = (heads + page - 1) / page * page;
		const std::uintptr_t end =
			(heads + sizeof(zelvarke_entry *) * buckets) / page * page;
		std::vector<unsigned char> resident((end - first) / page);
		ASSERT_EQ(mincore(reinterpret_cast<void *>(first), end - first, resident.data()),
			  0);
		EXPECT_EQ(std::count_if(resident.begin(), resident.end(),
					[](unsigned char r) { return r & 1; }),
			  0);
		// Read only now, as reading maps the pages again.
		EXPECT_EQ(table->entry_count, 0);
		EXPECT_EQ(std::count(ZELVARKE_TABLE_BUCKETS(table),
				     ZELVARKE_TABLE_BUCKETS(table) + buckets, nullptr),
			  buckets);
		EXPECT_TRUE(zelvarke_check_table(table));
	}
}
