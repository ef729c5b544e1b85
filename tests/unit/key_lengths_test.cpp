// Key lengths in a table. A table created as before links an entry of any
// length and compares each chained entry by the entry's own length. A
// uniform table (ZELVARKE_TABLE_UNIFORM) refuses, by every call that links,
// an entry of any other length, changing nothing, and answers every other
// call as a table created without the flag.
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "checked_build.hpp"
#include "record.hpp"

namespace {

constexpr std::uint64_t some_seed = 0x243f6a8885a308d3ull;

struct table_shape {
	int key_words;
	bool keyed;
};

std::string shape_name(const table_shape &s)
{
	return std::to_string(s.key_words) + "words" + (s.keyed ? "_keyed" : "");
}

void PrintTo(const table_shape &s, std::ostream *out)
{
	*out << shape_name(s);
}

// One bucket: every key lies in it whatever its words, so that a lookup
// compares each key asked with every entry.
zelvarke_table *one_bucket_table(const table_shape &s, bool uniform = false)
{
	if (uniform)
		return zelvarke_create_table(
			1, s.key_words, "lengths", 0,
			ZELVARKE_TABLE_UNIFORM | (s.keyed ? ZELVARKE_TABLE_KEYED : 0u), some_seed);
	return s.keyed ? zelvarke_init_table_keyed(1, s.key_words, "lengths", 0, some_seed)
		       : zelvarke_init_table(1, s.key_words);
}

enum class linking { insert, find_or_insert, replace };

const char *linking_name(linking how)
{
	return how == linking::insert           ? "insert"
	       : how == linking::find_or_insert ? "find_or_insert"
						: "replace";
}

// Links r into a table that holds no entry with its key.
bool link(zelvarke_table *table, record &r, linking how)
{
	switch (how) {
	case linking::insert:
		return zelvarke_insert(table, &r.entry) == 1;
	case linking::find_or_insert:
		return zelvarke_find_or_insert(table, &r.entry) == &r.entry;
	case linking::replace:
		break;
	}
	zelvarke_entry *replaced = &r.entry;
	return zelvarke_replace(table, &r.entry, &replaced) == 1 && replaced == nullptr;
}

// The words 5, 6, 7, ...: an entry's own key, then what its record holds
// behind the key.
std::vector<std::uint32_t> counting_from_5(int n)
{
	std::vector<std::uint32_t> words;
	for (int i = 0; i < n; ++i)
		words.push_back(static_cast<std::uint32_t>(5 + i));
	return words;
}

// A record of @own words 5, 6, ..., with the words behind its key counting
// on, so that a key of any length read from it starts the same way.
record counting_record(int own)
{
	record r;
	r.set(counting_from_5(own));
	for (int w = own; w < ZELVARKE_MAX_KEY_WORDS; ++w)
		r.key[w] = static_cast<std::uint32_t>(5 + w);
	return r;
}

class MixedLengths : public ::testing::TestWithParam<table_shape> {};
class UniformTable : public ::testing::TestWithParam<table_shape> {};

} // namespace

// Every length but the table's, 0 to 15, linked by each call that links
// into a table created as before. The entry then compares by its own
// words: a key that differs from it in its last word is another key, one
// that differs only behind it is its key; the writer answers so too.
TEST_P(MixedLengths, AnEntryOfAnyOtherLengthLinksAndKeepsItsOwnLength)
{
	SKIP_IN_CHECKED_BUILD(); // entries of other key lengths
	const table_shape shape = GetParam();
	for (int own = 0; own <= ZELVARKE_MAX_KEY_WORDS; ++own) {
		if (own == shape.key_words)
			continue;
		for (linking how : {linking::insert, linking::find_or_insert, linking::replace}) {
			SCOPED_TRACE(std::to_string(own) + " words, by " + linking_name(how));
			record r = counting_record(own);
			test_table table(one_bucket_table(shape));
			ASSERT_NE(static_cast<zelvarke_table *>(table), nullptr);
			EXPECT_EQ(zelvarke_table_flags(table),
				  shape.keyed ? ZELVARKE_TABLE_KEYED : 0u);

			ASSERT_TRUE(link(table, r, how));
			EXPECT_EQ(r.entry.key_words, static_cast<unsigned>(own));
			EXPECT_EQ(r.entry.state, unsigned{ZELVARKE_STATE_LINKED});

			std::uint32_t key[ZELVARKE_MAX_KEY_WORDS];
			std::copy(r.key, r.key + ZELVARKE_MAX_KEY_WORDS, key);
			EXPECT_EQ(zelvarke_find(table, key), &r.entry);
			if (own < ZELVARKE_MAX_KEY_WORDS) {
				key[own] = 1000; // behind its key
				EXPECT_EQ(zelvarke_find(table, key), &r.entry);
				key[own] = r.key[own];
			}
			if (own > 0) {
				key[own - 1] = 1000; // its last word
				EXPECT_EQ(zelvarke_find(table, key), nullptr);
				EXPECT_EQ(zelvarke_remove_by_key(table, key), 0);
				key[own - 1] = r.key[own - 1];
			}
			EXPECT_EQ(zelvarke_check_table(table), 1);
			EXPECT_EQ(zelvarke_remove_by_key(table, key), 1);
		}
	}
}

// A one-word table holding the two-word entry {5, 7} (a four-word table
// holding {5, 6, 7, 8, 7}): every lookup compares the entry by its own
// length, so {5, 8} is another key.
TEST_P(MixedLengths, LookupsCompareByEachEntrysLength)
{
	SKIP_IN_CHECKED_BUILD(); // entries of other key lengths
	const table_shape shape = GetParam();
	const int n = shape.key_words;
	record longer;
	std::vector<std::uint32_t> words = counting_from_5(n);
	words.push_back(7);
	longer.set(words);
	test_table table(one_bucket_table(shape));
	ASSERT_NE(static_cast<zelvarke_table *>(table), nullptr);
	ASSERT_EQ(zelvarke_insert(table, &longer.entry), 1);

	// Two keys in a row, as a batch lays them out; the longer entry
	// reads one word of the second with the first.
	std::vector<std::uint32_t> asked = counting_from_5(n);
	asked.push_back(8);
	asked.resize(static_cast<std::size_t>(2 * n + 1));
	std::vector<std::uint32_t> its_key = asked;
	its_key[static_cast<std::size_t>(n)] = 7;

	EXPECT_EQ(zelvarke_find(table, asked.data()), nullptr);
	int context = -1;
	EXPECT_EQ(zelvarke_find_context(table, asked.data(), &context), nullptr);
	EXPECT_EQ(context, 0);
	zelvarke_entry *out[2] = {&longer.entry, &longer.entry};
	EXPECT_EQ(zelvarke_find_batch(table, asked.data(), 2, out), 0);
	EXPECT_EQ(out[0], nullptr);
	EXPECT_EQ(out[1], nullptr);

	EXPECT_EQ(zelvarke_find(table, its_key.data()), &longer.entry);
	EXPECT_EQ(zelvarke_find_context(table, its_key.data(), &context), &longer.entry);
	EXPECT_EQ(zelvarke_find_batch(table, its_key.data(), 2, out), 1);
	EXPECT_EQ(out[0], &longer.entry);
	EXPECT_EQ(out[1], nullptr);
}

// Every length but the table's, 0 to 15, offered by each call that links
// to a uniform table holding one entry of its own length whose key starts
// as the offered one's: each refuses, changing nothing (the entry stays
// free, the chain and the count as they were, *replaced untouched).
TEST_P(UniformTable, RefusesAnEntryOfAnyOtherLengthChangingNothing)
{
	SKIP_IN_CHECKED_BUILD(); // entries of other key lengths
	const table_shape shape = GetParam();
	test_table table(one_bucket_table(shape, true));
	ASSERT_NE(static_cast<zelvarke_table *>(table), nullptr);
	record held = counting_record(shape.key_words);
	ASSERT_EQ(zelvarke_insert(table, &held.entry), 1);
	for (int own = 0; own <= ZELVARKE_MAX_KEY_WORDS; ++own) {
		if (own == shape.key_words)
			continue;
		SCOPED_TRACE(std::to_string(own) + " words");
		record r = counting_record(own);
		r.key[0] = 99; // not the held entry's key, whatever the length
		EXPECT_EQ(zelvarke_insert(table, &r.entry), 0);
		EXPECT_EQ(zelvarke_find_or_insert(table, &r.entry), nullptr);
		zelvarke_entry *replaced = &held.entry;
		EXPECT_EQ(zelvarke_replace(table, &r.entry, &replaced), 0);
		EXPECT_EQ(replaced, &held.entry);
		// The key of the held entry, offered at another length.
		record same = counting_record(own);
		EXPECT_EQ(zelvarke_find_or_insert(table, &same.entry), nullptr);
		EXPECT_EQ(zelvarke_replace(table, &same.entry, nullptr), 0);

		for (const record *offered : {&r, &same}) {
			EXPECT_EQ(offered->entry.state, unsigned{ZELVARKE_STATE_FREE});
			EXPECT_EQ(offered->entry.key_words, static_cast<unsigned>(own));
		}
		EXPECT_EQ(chained_entries(table), std::vector<zelvarke_entry *>{&held.entry});
		EXPECT_EQ(table->entry_count, 1);
		EXPECT_EQ(held.entry.state, unsigned{ZELVARKE_STATE_LINKED});
	}
	EXPECT_EQ(zelvarke_check_table(table), 1);
}

// Entries of the table's own length: every call answers as in a table
// created without the flag, lookups of each kind included.
TEST_P(UniformTable, AnswersEveryCallOnItsOwnLength)
{
	const table_shape shape = GetParam();
	const int n = shape.key_words;
	test_table uniform(one_bucket_table(shape, true));
	ASSERT_NE(static_cast<zelvarke_table *>(uniform), nullptr);
	EXPECT_EQ(zelvarke_table_flags(uniform),
		  ZELVARKE_TABLE_UNIFORM | (shape.keyed ? ZELVARKE_TABLE_KEYED : 0u));
	std::uint64_t seed = 0;
	EXPECT_EQ(zelvarke_table_seed(uniform, &seed), shape.keyed ? 1 : 0);
	EXPECT_EQ(seed, shape.keyed ? some_seed : 0);

	// Keys differing in their last word only, so that every compare
	// reads the whole key; three in one chain.
	record r[3];
	for (int i = 0; i < 3; ++i) {
		std::vector<std::uint32_t> words = counting_from_5(n);
		words[static_cast<std::size_t>(n - 1)] += static_cast<std::uint32_t>(10 * i);
		r[i].set(words, i);
	}
	ASSERT_EQ(zelvarke_insert(uniform, &r[0].entry), 1);
	EXPECT_EQ(zelvarke_find_or_insert(uniform, &r[1].entry), &r[1].entry);
	zelvarke_entry *replaced = &r[0].entry;
	EXPECT_EQ(zelvarke_replace(uniform, &r[2].entry, &replaced), 1);
	EXPECT_EQ(replaced, nullptr);
	EXPECT_EQ(zelvarke_insert(uniform, &r[1].entry), 0) << "already linked";
	record twin(std::vector<std::uint32_t>(r[1].key, r[1].key + n), 9);
	EXPECT_EQ(zelvarke_insert(uniform, &twin.entry), 0) << "its key is in";
	EXPECT_EQ(zelvarke_find_or_insert(uniform, &twin.entry), &r[1].entry);
	EXPECT_EQ(uniform->entry_count, 3);

	for (int i = 0; i < 3; ++i) {
		EXPECT_EQ(zelvarke_find(uniform, r[i].key), &r[i].entry);
		int context = -1;
		EXPECT_EQ(zelvarke_find_context(uniform, r[i].key, &context), &r[i].entry);
		EXPECT_EQ(context, 0);
		EXPECT_EQ(r[i].entry.key_words, static_cast<unsigned>(n));
	}
	std::vector<std::uint32_t> keys;
	for (const record &each : r)
		keys.insert(keys.end(), each.key, each.key + n);
	std::vector<std::uint32_t> absent = counting_from_5(n);
	absent[static_cast<std::size_t>(n - 1)] += 5;
	keys.insert(keys.end(), absent.begin(), absent.end());
	zelvarke_entry *out[4] = {};
	EXPECT_EQ(zelvarke_find_batch(uniform, keys.data(), 4, out), 3);
	EXPECT_EQ((std::vector<zelvarke_entry *>(out, out + 4)),
		  (std::vector<zelvarke_entry *>{&r[0].entry, &r[1].entry, &r[2].entry, nullptr}));
	EXPECT_EQ(zelvarke_find(uniform, absent.data()), nullptr);
	EXPECT_EQ(zelvarke_check_table(uniform), 1);

	// The twin replaces r[1]; r[1] is free again, with its length.
	replaced = nullptr;
	EXPECT_EQ(zelvarke_replace(uniform, &twin.entry, &replaced), 1);
	EXPECT_EQ(replaced, &r[1].entry);
	EXPECT_EQ(r[1].entry.state, unsigned{ZELVARKE_STATE_FREE});
	EXPECT_EQ(r[1].entry.key_words, static_cast<unsigned>(n));
	EXPECT_EQ(zelvarke_find(uniform, r[1].key), &twin.entry);
	EXPECT_EQ(zelvarke_remove_by_key(uniform, r[0].key), 1);
	EXPECT_EQ(zelvarke_remove_by_key(uniform, r[0].key), 0);
	EXPECT_EQ(zelvarke_remove_entry(uniform, &r[2].entry), 1);
	EXPECT_EQ(zelvarke_remove_entry(uniform, &r[2].entry), 0);
	EXPECT_EQ(r[0].entry.state, unsigned{ZELVARKE_STATE_FREE});
	EXPECT_EQ(r[0].entry.key_words, static_cast<unsigned>(n));
	EXPECT_EQ(uniform->entry_count, 1);
	EXPECT_EQ(zelvarke_keys_to_index(uniform, twin.key), 0);
	EXPECT_EQ(zelvarke_check_table(uniform), 1);
}

// The lengths with a policy of their own: one and four words inlined, two
// and three out of line; six, which has none; each hash.
INSTANTIATE_TEST_SUITE_P(Shapes, MixedLengths,
			 ::testing::Values(table_shape{1, false}, table_shape{4, false},
					   table_shape{2, false}, table_shape{3, false},
					   table_shape{6, false}, table_shape{1, true},
					   table_shape{4, true}, table_shape{2, true},
					   table_shape{3, true}),
			 [](const auto &p) { return shape_name(p.param); });
INSTANTIATE_TEST_SUITE_P(Shapes, UniformTable,
			 ::testing::Values(table_shape{1, false}, table_shape{4, false},
					   table_shape{2, false}, table_shape{3, false},
					   table_shape{6, false}, table_shape{15, false},
					   table_shape{1, true}, table_shape{4, true},
					   table_shape{2, true}, table_shape{3, true},
					   table_shape{6, true}),
			 [](const auto &p) { return shape_name(p.param); });

// What zelvarke_create_table() makes of its flags: the tables the older
// calls make, uniform ones, and refusals.
TEST(CreateTable, FlagsMakeTheTablesTheyName)
{
	struct creation {
		int buckets;
		int key_words;
		unsigned flags;
		bool made;
	};
	const creation cases[] = {
		{7, 2, 0, true},
		{7, 2, ZELVARKE_TABLE_KEYED, true},
		{7, 2, ZELVARKE_TABLE_UNIFORM, true},
		{7, 2, ZELVARKE_TABLE_UNIFORM | ZELVARKE_TABLE_KEYED, true},
		{7, 0, ZELVARKE_TABLE_UNIFORM, true},
		{7, 15, ZELVARKE_TABLE_UNIFORM, true},
		{7, 2, 4, false},
		{7, 2, ZELVARKE_TABLE_UNIFORM | 0x80000000u, false},
		{0, 2, ZELVARKE_TABLE_UNIFORM, false},
		{7, 16, ZELVARKE_TABLE_UNIFORM, false},
		{7, 16, 0, false},
	};
	for (const creation &c : cases) {
		SCOPED_TRACE(std::to_string(c.buckets) + " buckets, " +
			     std::to_string(c.key_words) + " words, flags " +
			     std::to_string(c.flags));
		zelvarke_table *const first = zelvark_first_table;
		zelvarke_table *t = zelvarke_create_table(c.buckets, c.key_words, "made", 42,
							  c.flags, some_seed);
		if (!c.made) {
			EXPECT_EQ(t, nullptr);
			EXPECT_EQ(zelvark_first_table, first) << "nothing registered";
			continue;
		}
		ASSERT_NE(t, nullptr);
		EXPECT_EQ(zelvark_first_table, t);
		EXPECT_EQ(t->bucket_count, c.buckets);
		EXPECT_EQ(t->key_words, c.key_words);
		EXPECT_EQ(t->user_value, 42);
		EXPECT_EQ(t->entry_count, 0);
		EXPECT_EQ(zelvarke_table_flags(t), c.flags);
		std::uint64_t seed = 0;
		EXPECT_EQ(zelvarke_table_seed(t, &seed), (c.flags & ZELVARKE_TABLE_KEYED) ? 1 : 0);
		// Hashed as the older calls' tables of the same hash.
		zelvarke_table *like = (c.flags & ZELVARKE_TABLE_KEYED)
					       ? zelvarke_init_table_keyed(c.buckets, c.key_words,
									   "like", 0, some_seed)
					       : zelvarke_init_table(c.buckets, c.key_words);
		for (std::uint32_t k = 0; k < 50; ++k) {
			std::uint32_t key[ZELVARKE_MAX_KEY_WORDS] = {};
			for (int w = 0; w < ZELVARKE_MAX_KEY_WORDS; ++w)
				key[w] = (k + static_cast<std::uint32_t>(w)) * 2654435761u;
			EXPECT_EQ(zelvarke_keys_to_index(t, key),
				  zelvarke_keys_to_index(like, key));
		}
		EXPECT_EQ(zelvarke_check_table(t), 1);
	}
}

// What the older calls made: never uniform; a keyed one says so. A uniform
// table of a negative length would hold nothing: refused.
TEST(CreateTable, OlderTablesAreNotUniform)
{
	EXPECT_EQ(zelvarke_table_flags(nullptr), 0u);
	EXPECT_EQ(zelvarke_table_flags(zelvarke_init_table(3, 1)), 0u);
	EXPECT_EQ(zelvarke_table_flags(zelvarke_init_table_extended(3, 4, "old", 1)), 0u);
	EXPECT_EQ(zelvarke_table_flags(zelvarke_init_table_keyed(3, 4, "old", 1, some_seed)),
		  ZELVARKE_TABLE_KEYED);
	if (!checked_build) {
		EXPECT_EQ(zelvarke_create_table(3, -1, "negative", 0, ZELVARKE_TABLE_UNIFORM, 0),
			  nullptr);
		zelvarke_table *old = zelvarke_create_table(3, -1, "negative", 0, 0, 0);
		ASSERT_NE(old, nullptr);
		EXPECT_EQ(zelvarke_table_flags(old), 0u);
	}
}
