// The writer's record of a table's key lengths: while it says that every
// linked entry has the table's length, the writer compares keys without
// checking each entry's length, and writes an entry's length with its
// state. Whichever call links it, an entry of any other length, shorter or
// longer, clears the record for good, before it is linked, and keeps its
// own length. Lookups never read the record: a reader may read it just
// before the insert that clears it, and still compares each entry by the
// entry's own length.
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "checked_build.hpp"
#include "record.hpp"
#include "table_block.hpp"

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
// compares each key asked with the entry.
zelvarke_table *one_bucket_table(const table_shape &s)
{
	return s.keyed ? zelvarke_init_table_keyed(1, s.key_words, "lengths", 0, some_seed)
		       : zelvarke_init_table(1, s.key_words);
}

bool record_says_uniform(zelvarke_table *table)
{
	return (rirevozove::block_of(table)->writer_kind & rirevozove::kind_uniform_lengths) != 0;
}

// Sets the record to "uniform" for as long as it lives: the value a
// reader could read just before the insert that clears it.
class record_forced_uniform {
public:
	explicit record_forced_uniform(zelvarke_table *table) : block_(rirevozove::block_of(table))
	{
		block_->writer_kind |= rirevozove::kind_uniform_lengths;
	}
	~record_forced_uniform() { block_->writer_kind = saved_; }
	record_forced_uniform(const record_forced_uniform &) = delete;
	record_forced_uniform &operator=(const record_forced_uniform &) = delete;

private:
	rirevozove::table_block *block_;
	std::uint8_t saved_ = block_->writer_kind;
};

enum class linking { insert, find_or_insert, replace };

const char *linking_name(linking how)
{
	return how == linking::insert ? "insert" : how == linking::find_or_insert ? "find_or_insert"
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

class LengthRecord : public ::testing::TestWithParam<table_shape> {};

} // namespace

// Every length but the table's, 0 to 15, linked by each call that links,
// into a table whose record says "uniform" (it holds no entry yet). The
// entry then compares by its own words: a key that differs from it in its
// last word is another key, one that differs only behind it is its key;
// the writer answers so too.
TEST_P(LengthRecord, AnEntryOfAnyOtherLengthClearsItAndKeepsItsOwnLength)
{
	SKIP_IN_CHECKED_BUILD(); // entries of other key lengths
	const table_shape shape = GetParam();
	for (int own = 0; own <= ZELVARKE_MAX_KEY_WORDS; ++own) {
		if (own == shape.key_words)
			continue;
		for (linking how : {linking::insert, linking::find_or_insert, linking::replace}) {
			SCOPED_TRACE(std::to_string(own) + " words, by " + linking_name(how));
			record r;
			r.set(counting_from_5(own));
			for (int w = own; w < ZELVARKE_MAX_KEY_WORDS; ++w)
				r.key[w] = static_cast<std::uint32_t>(5 + w);
			test_table table(one_bucket_table(shape));
			ASSERT_NE(static_cast<zelvarke_table *>(table), nullptr);
			ASSERT_TRUE(record_says_uniform(table));

			ASSERT_TRUE(link(table, r, how));
			EXPECT_EQ(r.entry.key_words, static_cast<unsigned>(own));
			EXPECT_EQ(r.entry.state, unsigned{ZELVARKE_STATE_LINKED});
			EXPECT_FALSE(record_says_uniform(table));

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
			EXPECT_FALSE(record_says_uniform(table)) << "cleared for good";
		}
	}
}

// A one-word table holding the two-word entry {5, 7} (a four-word table
// holding {5, 6, 7, 8, 7}), read as a reader could read it: the record
// says "uniform" again. Every lookup still compares the entry by its own
// length, so {5, 8} is another key.
TEST_P(LengthRecord, LookupsCompareByEachEntrysLengthWhateverItSays)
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
	ASSERT_FALSE(record_says_uniform(table));
	const record_forced_uniform forced(table);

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

// The lengths with a uniform policy of their own: one and four words
// inlined, two and three out of line; each hash.
INSTANTIATE_TEST_SUITE_P(Shapes, LengthRecord,
			 ::testing::Values(table_shape{1, false}, table_shape{4, false},
					   table_shape{2, false}, table_shape{3, false},
					   table_shape{1, true}, table_shape{4, true},
					   table_shape{2, true}, table_shape{3, true}),
			 [](const auto &p) { return shape_name(p.param); });
