// The inline lookups of rirevozove/inline.h: which tables a handle looks
// up inline, what it holds, the answers where it makes the exported calls,
// and the checks made unless NDEBUG is defined. (The answers of every
// lookup against the exported calls, on every shape of table, are the
// differential fuzz target's.)
#undef NDEBUG // the checks, compiled into this file whatever the build type

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "checked_build.hpp"
#include "record.hpp"
#include "rirevozove.h"
#include "rirevozove/detail/hash.hpp"
#include "rirevozove/inline.h"

namespace {

constexpr std::uint64_t some_seed = 0x13198a2e03707344ull;

// A table holding three records of its own key length, 4 or more words,
// two of them in one bucket of 5: {1, 2, 3, 4, 0...} and {1, 2, 3, 9, 0...}
// differ in their fourth word by a multiple of 5, and {7, 0...} has a
// bucket of its own.
struct filled {
	zelvarke_table *table;
	std::vector<record> records;

	explicit filled(zelvarke_table *t) : table(t)
	{
		records.reserve(3);
		const auto words = static_cast<std::size_t>(table->key_words);
		for (std::vector<std::uint32_t> key : {std::vector<std::uint32_t>{1, 2, 3, 4},
						       std::vector<std::uint32_t>{1, 2, 3, 9},
						       std::vector<std::uint32_t>{7, 0, 0, 0}}) {
			key.resize(words);
			records.emplace_back(key, static_cast<int>(records.size()));
			EXPECT_EQ(zelvarke_insert(table, &records.back().entry), 1);
		}
	}
	~filled()
	{
		for (record &r : records)
			zelvarke_remove_entry(table, &r.entry);
	}
	filled(const filled &) = delete;
	filled &operator=(const filled &) = delete;
};

// Every key the tests ask for: the three records' and two absent ones, with
// room for the longest key behind their four words.
const std::vector<std::vector<std::uint32_t>> asked = [] {
	std::vector<std::vector<std::uint32_t>> keys = {
		{1, 2, 3, 4}, {1, 2, 3, 9}, {7, 0, 0, 0}, {1, 2, 3, 14}, {0, 0, 0, 0}};
	for (auto &key : keys)
		key.resize(ZELVARKE_MAX_KEY_WORDS);
	return keys;
}();

// Each lookup through the handle answers each key as the exported calls do.
void expect_answers_of_the_calls(const zelvarke_lookup &lookup, zelvarke_table *table)
{
	for (const auto &key : asked) {
		int expected_context = -1, context = -2;
		zelvarke_entry *expected =
			zelvarke_find_context(table, key.data(), &expected_context);
		EXPECT_EQ(zelvarke_lookup_find(&lookup, key.data(), 4), expected) << key[3];
		EXPECT_EQ(zelvarke_lookup_find_context(&lookup, key.data(), 4, &context), expected);
		EXPECT_EQ(context, expected_context);
		EXPECT_EQ(zelvarke_lookup_contains(&lookup, key.data(), 4), expected ? 1 : 0);
	}
}

} // namespace

TEST(InlineLookup, AnExclusiveOrTableOfTheHandlesLengthIsLookedUpInline)
{
	zelvarke_table *table = zelvarke_init_table(5, 4);
	filled f(table);
	zelvarke_lookup lookup;
	ASSERT_EQ(zelvarke_init_lookup(&lookup, table, 4), 1);
	EXPECT_EQ(lookup.reciprocal, rirevozove::detail::reciprocal_of(5));
	EXPECT_EQ(lookup.heads, ZELVARKE_TABLE_BUCKETS(table));
	EXPECT_EQ(lookup.bucket_count, 5u);
	EXPECT_EQ(lookup.flags, 0u);
	EXPECT_EQ(lookup.table, table);
	EXPECT_EQ(lookup.key_words, 4);
	expect_answers_of_the_calls(lookup, table);
	EXPECT_EQ(zelvarke_lookup_find(&lookup, f.records[1].key, 4), &f.records[1].entry);

	// One bucket: the reciprocal of 1 is 0, every key in bucket 0.
	zelvarke_table *one = zelvarke_init_table(1, 4);
	filled g(one);
	ASSERT_EQ(zelvarke_init_lookup(&lookup, one, 4), 1);
	EXPECT_EQ(lookup.reciprocal, 0u);
	expect_answers_of_the_calls(lookup, one);
}

// The handles whose lookups make the exported calls, and give their
// answers: their heads lead to no bucket of the table.
TEST(InlineLookup, OtherTablesAreLookedUpThroughTheCalls)
{
	struct refused {
		const char *what;
		zelvarke_table *table;
		int key_words;
	};
	std::vector<refused> cases = {
		{"keyed", zelvarke_init_table_keyed(5, 4, "keyed", 0, some_seed), 4},
		{"another key length", zelvarke_init_table(5, 5), 4},
		{"no key words", zelvarke_init_table(5, 0), 0},
		{"sixteen key words", zelvarke_init_table(5, 15), 16},
	};
	// (The checked build stops the creation of a table of fewer than 0.)
	if (!checked_build)
		cases.push_back({"negative key words", zelvarke_init_table(5, -2), -2});
	for (const refused &c : cases) {
		SCOPED_TRACE(c.what);
		ASSERT_NE(c.table, nullptr);
		zelvarke_lookup lookup;
		EXPECT_EQ(zelvarke_init_lookup(&lookup, c.table, c.key_words), 0);
		EXPECT_NE(lookup.heads, ZELVARKE_TABLE_BUCKETS(c.table));
		EXPECT_EQ(lookup.table, c.table);
		EXPECT_EQ(lookup.key_words, c.key_words);
	}
	// Filled, as the exported calls answer them (a table of 5 words reads
	// 5 words of each key).
	for (const refused &c : {cases[0], cases[1]}) {
		SCOPED_TRACE(c.what);
		filled f(c.table);
		zelvarke_lookup lookup;
		zelvarke_init_lookup(&lookup, c.table, 4);
		expect_answers_of_the_calls(lookup, c.table);
	}
}

TEST(InlineLookup, ANullTableFindsNothingAndLeavesTheContext)
{
	zelvarke_lookup lookup;
	EXPECT_EQ(zelvarke_init_lookup(&lookup, nullptr, 2), 0);
	const std::uint32_t key[2] = {1, 2};
	int context = 41;
	EXPECT_EQ(zelvarke_lookup_find(&lookup, key, 2), nullptr);
	EXPECT_EQ(zelvarke_lookup_find_context(&lookup, key, 2, &context), nullptr);
	EXPECT_EQ(context, 41);
	EXPECT_EQ(zelvarke_lookup_contains(&lookup, key, 2), 0);
	EXPECT_EQ(zelvarke_init_lookup(nullptr, zelvarke_init_table(3, 2), 2), 0);
}

// Unless NDEBUG is defined, a lookup stops the program on what it would
// otherwise trust.
TEST(InlineLookupDeathTest, ALookupOfAnotherLengthThanItsHandlesStops)
{
	zelvarke_table *table = zelvarke_init_table(5, 4);
	zelvarke_lookup lookup;
	ASSERT_EQ(zelvarke_init_lookup(&lookup, table, 4), 1);
	const std::uint32_t key[4] = {1, 2, 3, 4};
	EXPECT_DEATH(zelvarke_lookup_find(&lookup, key, 3),
		     "rirevozove: inline lookup of another key length than its handle's");
	EXPECT_DEATH(zelvarke_lookup_contains(&lookup, key, 2), "another key length");
	// A handle that makes the calls is held to its length too.
	zelvarke_lookup through_calls;
	ASSERT_EQ(zelvarke_init_lookup(&through_calls, table, 3), 0);
	EXPECT_DEATH(zelvarke_lookup_find(&through_calls, key, 4), "another key length");
}

TEST(InlineLookupDeathTest, ANullHandleOrKeyStops)
{
	zelvarke_lookup lookup;
	zelvarke_init_lookup(&lookup, zelvarke_init_table(5, 4), 4);
	const std::uint32_t key[4] = {1, 2, 3, 4};
	int context = 0;
	EXPECT_DEATH(zelvarke_lookup_find(nullptr, key, 4),
		     "rirevozove: inline lookup given a NULL handle or key");
	EXPECT_DEATH(zelvarke_lookup_find_context(&lookup, nullptr, 4, &context),
		     "NULL handle or key");
}
