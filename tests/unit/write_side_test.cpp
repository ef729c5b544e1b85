// The write side: find-or-insert, replace and the stats, on one
// chain of three entries whose keys collide, for each key-length policy
// (one word, four words, and a length the general loop serves), on
// exclusive-or and keyed tables.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "checked_build.hpp"
#include "record.hpp"

namespace {

constexpr std::uint64_t some_seed = 0x452821e638d01377ull;
constexpr int bucket_count = 8;

// The i-th candidate key of a length: distinct for every i.
std::vector<std::uint32_t> candidate_key(int key_words, std::uint32_t i)
{
	std::vector<std::uint32_t> key(static_cast<std::size_t>(key_words));
	for (int w = 0; w < key_words; ++w)
		key[static_cast<std::size_t>(w)] =
			i * 0x9E3779B1u + static_cast<std::uint32_t>(w) * 1000u;
	return key;
}

// The first count candidate keys that share the bucket of candidate 0.
std::vector<std::vector<std::uint32_t>> colliding_keys(zelvarke_table *table, int count)
{
	std::vector<std::vector<std::uint32_t>> keys;
	const int bucket = zelvarke_keys_to_index(table, candidate_key(table->key_words, 0).data());
	for (std::uint32_t i = 0; static_cast<int>(keys.size()) < count; ++i) {
		std::vector<std::uint32_t> key = candidate_key(table->key_words, i);
		if (zelvarke_keys_to_index(table, key.data()) == bucket)
			keys.push_back(key);
	}
	return keys;
}

zelvarke_table *make_table(int key_words, bool keyed, int buckets = bucket_count)
{
	return keyed ? zelvarke_init_table_keyed(buckets, key_words, "write side", 0, some_seed)
		     : zelvarke_init_table(buckets, key_words);
}

zelvarke_stats stats_of(zelvarke_table *table)
{
	zelvarke_stats stats;
	std::memset(&stats, 0xFF, sizeof stats); // so that the call must zero the reserved words
	EXPECT_EQ(zelvarke_get_stats(table, &stats), 1);
	return stats;
}

void expect_reserved_zero(const zelvarke_stats &stats)
{
	for (std::int32_t word : stats.reserved)
		EXPECT_EQ(word, 0);
}

// The figures the stats must give, from where each key hashes to rather
// than from the chains: entries, empty buckets, longest chain and hit
// compares (a chain of n entries costs 1 + 2 + ... + n).
zelvarke_stats spread_of_keys(zelvarke_table *table,
			      const std::vector<std::vector<std::uint32_t>> &keys)
{
	std::vector<int> lengths(static_cast<std::size_t>(table->bucket_count));
	for (const auto &key : keys)
		++lengths[static_cast<std::size_t>(zelvarke_keys_to_index(table, key.data()))];
	zelvarke_stats expected{};
	expected.bucket_count = table->bucket_count;
	for (int n : lengths) {
		expected.entries += n;
		expected.empty_buckets += n == 0;
		expected.longest_chain = std::max(expected.longest_chain, n);
		expected.hit_compares += std::int64_t{n} * (n + 1) / 2;
	}
	return expected;
}

void expect_stats(const zelvarke_stats &got, const zelvarke_stats &expected)
{
	EXPECT_EQ(got.entries, expected.entries);
	EXPECT_EQ(got.empty_buckets, expected.empty_buckets);
	EXPECT_EQ(got.longest_chain, expected.longest_chain);
	EXPECT_EQ(got.bucket_count, expected.bucket_count);
	EXPECT_EQ(got.hit_compares, expected.hit_compares);
	expect_reserved_zero(got);
}

// Where in the chain the entry a call acts on lies.
enum class place { head, middle, tail };

struct table_shape {
	int key_words;
	bool keyed;
};

std::string shape_name(const table_shape &s)
{
	return std::to_string(s.key_words) + "words" + (s.keyed ? "_keyed" : "");
}

// One chain, newest first: c, b, a. twin has the key of the entry the
// test acts on; fresh and spare have keys of the chain's bucket that no
// entry has.
class OneChain {
protected:
	record a, b, c, twin, fresh, spare;
	test_table table;
	int bucket = -1;

	explicit OneChain(table_shape shape) : table(make_table(shape.key_words, shape.keyed)) {}

	void build()
	{
		ASSERT_NE(static_cast<zelvarke_table *>(table), nullptr);
		std::vector<std::vector<std::uint32_t>> keys = colliding_keys(table, 5);
		a.set(keys[0], 1);
		b.set(keys[1], 2);
		c.set(keys[2], 3);
		fresh.set(keys[3], 4);
		spare.set(keys[4], 5);
		bucket = zelvarke_keys_to_index(table, a.key);
		for (record *r : {&a, &b, &c})
			ASSERT_EQ(zelvarke_insert(table, &r->entry), 1);
		ASSERT_EQ(chain(), (std::vector<zelvarke_entry *>{&c.entry, &b.entry, &a.entry}));
	}

	// The chain of the bucket, at most walk_limit() entries of it.
	std::vector<zelvarke_entry *> chain() const
	{
		std::vector<zelvarke_entry *> entries;
		for (zelvarke_entry *e = heads(table)[bucket];
		     e && entries.size() < walk_limit(table); e = e->next)
			entries.push_back(e);
		return entries;
	}

	struct snapshot {
		std::vector<unsigned char> table, a, b, c, twin, fresh, spare;
		bool operator==(const snapshot &) const = default;
	};
	snapshot take() const
	{
		return {image(table),   image_of(a),     image_of(b),    image_of(c),
			image_of(twin), image_of(fresh), image_of(spare)};
	}
};

class WriteSide : public OneChain, public ::testing::TestWithParam<table_shape> {
protected:
	WriteSide() : OneChain(GetParam()) {}
	void SetUp() override { build(); }
};

class WriteSideAt : public OneChain,
		    public ::testing::TestWithParam<std::tuple<table_shape, place>> {
protected:
	WriteSideAt() : OneChain(std::get<0>(GetParam())) {}

	void SetUp() override
	{
		build();
		switch (std::get<1>(GetParam())) {
		case place::head:
			target = &c, before = nullptr, after = &b;
			break;
		case place::middle:
			target = &b, before = &c, after = &a;
			break;
		case place::tail:
			target = &a, before = &b, after = nullptr;
			break;
		}
		twin.set(std::vector<std::uint32_t>(target->key, target->key + table->key_words),
			 9);
		twin.entry.next = &spare.entry; // a stale link from earlier use
	}

	// The link that points at the target: its predecessor's, or the head.
	zelvarke_entry *link_to_target() const
	{
		return before ? before->entry.next : heads(table)[bucket];
	}
	zelvarke_entry *after_entry() { return after ? &after->entry : nullptr; }

	// The chain with the target's place taken by r.
	std::vector<zelvarke_entry *> chain_with(record &r)
	{
		std::vector<zelvarke_entry *> expected{&c.entry, &b.entry, &a.entry};
		for (zelvarke_entry *&e : expected)
			if (e == &target->entry)
				e = &r.entry;
		return expected;
	}

	record *target = nullptr, *before = nullptr, *after = nullptr;
};

const table_shape shapes[] = {{1, false}, {4, false}, {7, false}, {1, true}, {4, true}, {7, true}};

const char *place_name(place p)
{
	return p == place::head ? "head" : p == place::middle ? "middle" : "tail";
}

} // namespace

TEST_P(WriteSideAt, FindOrInsertReturnsTheLinkedEntryAndChangesNothing)
{
	for (record *probe : {&twin, target}) {
		const snapshot before_call = take();
		EXPECT_EQ(zelvarke_find_or_insert(table, &probe->entry), &target->entry)
			<< "probe " << probe->id;
		EXPECT_TRUE(take() == before_call) << "probe " << probe->id;
	}
	EXPECT_EQ(twin.entry.state, unsigned{ZELVARKE_STATE_FREE});
	EXPECT_EQ(zelvarke_check_table(table), 1);
}

TEST_P(WriteSideAt, ReplaceTakesTheOldEntrysPlaceInTheChain)
{
	zelvarke_entry *replaced = &spare.entry;
	ASSERT_EQ(zelvarke_replace(table, &twin.entry, &replaced), 1);
	EXPECT_EQ(replaced, &target->entry);
	EXPECT_EQ(chain(), chain_with(twin));
	EXPECT_EQ(link_to_target(), &twin.entry);
	EXPECT_EQ(twin.entry.next, after_entry());
	EXPECT_EQ(twin.entry.state, unsigned{ZELVARKE_STATE_LINKED});
	// The old entry keeps its own link, for a reader standing on it.
	EXPECT_EQ(target->entry.next, after_entry());
	EXPECT_EQ(target->entry.state, unsigned{ZELVARKE_STATE_FREE});
	EXPECT_EQ(table->entry_count, 3);
	EXPECT_EQ(zelvarke_find(table, target->key), &twin.entry);
	EXPECT_EQ(zelvarke_check_table(table), 1);

	// And back, without asking for the entry taken out.
	ASSERT_EQ(zelvarke_replace(table, &target->entry, nullptr), 1);
	EXPECT_EQ(chain(), (std::vector<zelvarke_entry *>{&c.entry, &b.entry, &a.entry}));
	EXPECT_EQ(target->entry.state, unsigned{ZELVARKE_STATE_LINKED});
	EXPECT_EQ(twin.entry.state, unsigned{ZELVARKE_STATE_FREE});
	EXPECT_EQ(twin.entry.next, after_entry());
	EXPECT_EQ(table->entry_count, 3);
	EXPECT_EQ(zelvarke_check_table(table), 1);
}

// An entry already in the chain is refused, also when an entry ahead of
// it has an equal key: an entry with an empty key equals every key, so
// the walk meets a match before it meets the entry itself.
TEST_P(WriteSideAt, ReplaceRefusesAnEntryAlreadyInTheChain)
{
	SKIP_IN_CHECKED_BUILD(); // an entry with an empty key ahead of it
	zelvarke_entry *replaced = &spare.entry;
	snapshot before_call = take();
	EXPECT_EQ(zelvarke_replace(table, &target->entry, &replaced), 0);
	EXPECT_TRUE(take() == before_call);
	EXPECT_EQ(replaced, &spare.entry);

	zelvarke_init_entry(&spare.entry, &spare, 0, 0); // hashes by its words, equals every key
	ASSERT_EQ(zelvarke_insert(table, &spare.entry), 1);
	ASSERT_EQ(heads(table)[bucket], &spare.entry);
	before_call = take();
	EXPECT_EQ(zelvarke_replace(table, &target->entry, &replaced), 0);
	EXPECT_TRUE(take() == before_call);
	EXPECT_EQ(replaced, &spare.entry);
	EXPECT_EQ(zelvarke_find_or_insert(table, &target->entry), &spare.entry)
		<< "the first entry that is the entry or has its key";
	EXPECT_TRUE(take() == before_call);
	EXPECT_EQ(zelvarke_check_table(table), 1);
}

// Only a free entry is taken. One linked in another table, with the key
// of an entry of this chain, and one whose state is neither free nor
// linked (its record scribbled over) are refused, and neither table
// changes: the walk, which stops at the equal key, never meets them.
TEST_P(WriteSideAt, ReplaceRefusesAnEntryThatIsNotFree)
{
	SKIP_IN_CHECKED_BUILD(); // which aborts on either
	const table_shape shape = std::get<0>(GetParam());
	test_table elsewhere(make_table(shape.key_words, shape.keyed));
	ASSERT_EQ(zelvarke_insert(elsewhere, &twin.entry), 1);
	const auto elsewhere_before = image(elsewhere);
	zelvarke_entry *replaced = &spare.entry;
	snapshot before_call = take();
	EXPECT_EQ(zelvarke_replace(table, &twin.entry, &replaced), 0);
	EXPECT_TRUE(take() == before_call);
	EXPECT_EQ(image(elsewhere), elsewhere_before);
	EXPECT_EQ(replaced, &spare.entry);
	ASSERT_EQ(zelvarke_remove_entry(elsewhere, &twin.entry), 1);

	twin.entry.state = 0;
	before_call = take();
	EXPECT_EQ(zelvarke_replace(table, &twin.entry, &replaced), 0);
	EXPECT_TRUE(take() == before_call);
	EXPECT_EQ(replaced, &spare.entry);
	EXPECT_EQ(zelvarke_check_table(table), 1);
	twin.entry.state = ZELVARKE_STATE_FREE;
}

TEST_P(WriteSide, FindOrInsertOfAnAbsentKeyLinksTheEntryAtTheFront)
{
	fresh.entry.next = &spare.entry; // a stale link from earlier use
	ASSERT_EQ(zelvarke_find_or_insert(table, &fresh.entry), &fresh.entry);
	EXPECT_EQ(chain(),
		  (std::vector<zelvarke_entry *>{&fresh.entry, &c.entry, &b.entry, &a.entry}));
	EXPECT_EQ(fresh.entry.state, unsigned{ZELVARKE_STATE_LINKED});
	EXPECT_EQ(table->entry_count, 4);
	EXPECT_EQ(zelvarke_find(table, fresh.key), &fresh.entry);
	EXPECT_EQ(zelvarke_check_table(table), 1);
}

TEST_P(WriteSide, ReplaceOfAnAbsentKeyInsertsAtTheFront)
{
	zelvarke_entry *replaced = &spare.entry;
	fresh.entry.next = &spare.entry;
	ASSERT_EQ(zelvarke_replace(table, &fresh.entry, &replaced), 1);
	EXPECT_EQ(replaced, nullptr);
	EXPECT_EQ(chain(),
		  (std::vector<zelvarke_entry *>{&fresh.entry, &c.entry, &b.entry, &a.entry}));
	EXPECT_EQ(fresh.entry.state, unsigned{ZELVARKE_STATE_LINKED});
	EXPECT_EQ(table->entry_count, 4);
	EXPECT_EQ(zelvarke_check_table(table), 1);

	ASSERT_EQ(zelvarke_replace(table, &spare.entry, nullptr), 1);
	EXPECT_EQ(heads(table)[bucket], &spare.entry);
	EXPECT_EQ(spare.entry.next, &fresh.entry);
	EXPECT_EQ(table->entry_count, 5);
	EXPECT_EQ(zelvarke_check_table(table), 1);
}

// Without a dispose the entries are unlinked as a removal leaves them:
// marked free, their own links as they were.
INSTANTIATE_TEST_SUITE_P(Shapes, WriteSide, ::testing::ValuesIn(shapes),
			 [](const auto &p) { return shape_name(p.param); });

INSTANTIATE_TEST_SUITE_P(Shapes, WriteSideAt,
			 ::testing::Combine(::testing::ValuesIn(shapes),
					    ::testing::Values(place::head, place::middle,
							      place::tail)),
			 [](const auto &p) {
				 return shape_name(std::get<0>(p.param)) + "_" +
					place_name(std::get<1>(p.param));
			 });

TEST(WriteSideRefusals, NullArgumentsChangeNothing)
{
	record r({3}), other({11});
	test_table table{8, 1};
	ASSERT_EQ(zelvarke_insert(table, &other.entry), 1);
	const auto table_before = image(table);
	const auto record_before = image_of(r);

	EXPECT_EQ(zelvarke_find_or_insert(nullptr, &r.entry), nullptr);
	EXPECT_EQ(zelvarke_find_or_insert(table, nullptr), nullptr);
	zelvarke_entry *replaced = &other.entry;
	EXPECT_EQ(zelvarke_replace(nullptr, &r.entry, &replaced), 0);
	EXPECT_EQ(zelvarke_replace(table, nullptr, &replaced), 0);
	EXPECT_EQ(zelvarke_replace(table, nullptr, nullptr), 0);
	EXPECT_EQ(replaced, &other.entry);
	zelvarke_stats stats;
	std::memset(&stats, 0x5A, sizeof stats);
	const auto stats_before = image_of(stats);
	EXPECT_EQ(zelvarke_get_stats(nullptr, &stats), 0);
	EXPECT_EQ(zelvarke_get_stats(table, nullptr), 0);
	EXPECT_EQ(image_of(stats), stats_before);

	EXPECT_EQ(image(table), table_before);
	EXPECT_EQ(image_of(r), record_before);
}

// Key k of one word lies in bucket k % 8: chains of 3, 2 and 1 entries.
TEST(Stats, AKnownSpreadAndAnEmptyTable)
{
	std::vector<record> records;
	for (std::uint32_t k : {0u, 8u, 16u, 3u, 11u, 5u})
		records.emplace_back(std::vector<std::uint32_t>{k});
	test_table table{8, 1}; // after the records: emptied before they go
	expect_stats(stats_of(table), zelvarke_stats{0, 8, 0, 8, 0, {}});

	for (record &r : records)
		ASSERT_EQ(zelvarke_insert(table, &r.entry), 1);
	const auto before = image(table);
	expect_stats(stats_of(table), zelvarke_stats{6, 5, 3, 8, (1 + 2 + 3) + (1 + 2) + 1, {}});
	EXPECT_EQ(image(table), before);
}

// Keys (i, i) cancel under the exclusive-or: every one lies in bucket 0,
// and the stats show it; the keyed hash spreads the same keys.
TEST(Stats, ACollapsedExclusiveOrAgainstTheSameKeysKeyed)
{
	constexpr int n = 64;
	std::vector<std::vector<std::uint32_t>> keys;
	for (std::uint32_t i = 0; i < n; ++i)
		keys.push_back({i, i});
	std::vector<record> in_plain(n), in_keyed(n);
	test_table plain(make_table(2, false, n)), keyed(make_table(2, true, n));
	for (int i = 0; i < n; ++i) {
		in_plain[i].set(keys[i]);
		in_keyed[i].set(keys[i]);
		ASSERT_EQ(zelvarke_insert(plain, &in_plain[i].entry), 1);
		ASSERT_EQ(zelvarke_insert(keyed, &in_keyed[i].entry), 1);
	}

	const zelvarke_stats collapsed = stats_of(plain);
	expect_stats(collapsed, zelvarke_stats{n, n - 1, n, n, n * (n + 1) / 2, {}});

	const zelvarke_stats spread = stats_of(keyed);
	expect_stats(spread, spread_of_keys(keyed, keys));
	EXPECT_LE(spread.longest_chain, 8);
	EXPECT_LT(spread.hit_compares, 2 * n) << "a mean walk below two";
}

// The walk takes no more steps than the table counts entries, so a chain
// that loops ends it, even with a count to match.
TEST(Stats, ALoopingChainEndsTheWalk)
{
	record r1({1}), r9({9}), r4({4});
	test_table table{8, 1};
	for (record *r : {&r1, &r9, &r4})
		ASSERT_EQ(zelvarke_insert(table, &r->entry), 1);
	r1.entry.next = &r9.entry; // bucket 1: r9, r1, r9, ...
	zelvarke_stats stats = stats_of(table);
	EXPECT_LE(stats.entries, 3);
	table->entry_count = 1000000;
	stats = stats_of(table);
	EXPECT_LE(stats.entries, 1000000);
	table->entry_count = 3;
	r1.entry.next = nullptr;
	expect_stats(stats_of(table), zelvarke_stats{3, 6, 2, 8, 1 + 2 + 1, {}});
}

// The entries are the ones the walk reaches, whatever the count says:
// with three linked and a count of ten, three.
TEST(Stats, EntriesAreThoseTheChainsHoldNotTheCount)
{
	record r1({1}), r9({9}), r4({4});
	test_table table{8, 1};
	for (record *r : {&r1, &r9, &r4})
		ASSERT_EQ(zelvarke_insert(table, &r->entry), 1);
	table->entry_count = 10;
	const zelvarke_stats stats = stats_of(table);
	table->entry_count = 3;
	expect_stats(stats, zelvarke_stats{3, 6, 2, 8, 1 + 2 + 1, {}});
}
