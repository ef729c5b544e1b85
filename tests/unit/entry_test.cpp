/*
 * Checks the intrusive entry header that sits in front of a record's key: how it is initialised,
 * how it packs its fields, how it finds its data and how its key is compared. The header holds a
 * signed 16-bit distance to the data instead of a pointer, so what it returns depends on the
 * entry's own address. Its state alone decides whether it counts as linked; inserting and removing
 * change that state, and the table argument plays no part. The parameterised suite at the end
 * feeds key pairs to the comparison, which takes its length from the entry.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "checked_build.hpp"
#include "record.hpp"

TEST(Entry, InitPreparesAFreeUnlinkedHeaderAndLeavesTheKey)
{
	record r;
	r.key[0] = 0xAAAA;
	// Filling the header with ones first means the checks pass only if initialisation really
	// writes these fields. The key lies outside the filled range.
	std::memset(&r.entry, 0xFF, sizeof r.entry);
	zelvarke_init_entry(&r.entry, &r, 7, 3);

	EXPECT_EQ(zelvarke_get_data(&r.entry), &r);
	EXPECT_EQ(zelvarke_entry_in_table(nullptr, &r.entry), 0);
	EXPECT_EQ(r.entry.state, unsigned{ZELVARKE_STATE_FREE});
	EXPECT_EQ(r.entry.key_words, 3u);
	EXPECT_EQ(r.entry.tag, 7);
	EXPECT_EQ(r.entry.next, nullptr);
	EXPECT_EQ(r.key[0], 0xAAAAu);
}

TEST(Entry, StateAndKeyLengthShareTheFourthByte)
{
	record r;
	zelvarke_init_entry(&r.entry, &r, 0, 3);
	unsigned char bytes[4];
	std::memcpy(bytes, &r.entry, sizeof bytes);
	// Three key words give the high nibble 3, and the free state is 5.
	EXPECT_EQ(bytes[3], 0x35) << "key length high nibble, state low";
	EXPECT_EQ(reinterpret_cast<unsigned char *>(ZELVARKE_ENTRY_KEY(&r.entry)),
		  reinterpret_cast<unsigned char *>(&r.entry) + sizeof(zelvarke_entry));
	EXPECT_EQ(ZELVARKE_ENTRY_KEY(&r.entry), r.key);
}

TEST(Entry, InitKeepsOnlyTheLowBitsOfTagAndLength)
{
	SKIP_IN_CHECKED_BUILD();
	record r;
	// The tag keeps eight bits, 0x1A5 & 0xFF = 0xA5, and the length four, 17 & 15 = 1. The lost
	// length bit must not spill into the state beside it.
	zelvarke_init_entry(&r.entry, &r, 0x1A5, 17);
	EXPECT_EQ(r.entry.tag, 0xA5);
	EXPECT_EQ(r.entry.key_words, 1u);
	EXPECT_EQ(r.entry.state, unsigned{ZELVARKE_STATE_FREE});
}

TEST(Entry, DataOffsetReachesBothEndsOfItsRange)
{
	// The entry sits 32768 bytes in, so both the lowest offset, -32768, and one byte past the
	// highest, +32768, stay inside the array.
	alignas(zelvarke_entry) static unsigned char area[3 * 32768];
	auto *entry = reinterpret_cast<zelvarke_entry *>(area + 32768);
	unsigned char *after = area + 32768 + 32767;
	unsigned char *before = area;

	zelvarke_init_entry(entry, after, 0, 0);
	EXPECT_EQ(entry->data_offset, 32767);
	EXPECT_EQ(zelvarke_get_data(entry), after);
	EXPECT_EQ(ZELVARKE_ENTRY_DATA(entry), after);
	zelvarke_set_offset(entry, before);
	EXPECT_EQ(entry->data_offset, -32768);
	EXPECT_EQ(zelvarke_get_data(entry), before);
	EXPECT_EQ(ZELVARKE_ENTRY_DATA(entry), before);
	// Distance zero is a valid offset, not a mark for missing data.
	zelvarke_set_offset(entry, entry);
	EXPECT_EQ(zelvarke_get_data(entry), entry);
	EXPECT_EQ(ZELVARKE_ENTRY_DATA(entry), entry);
	// One byte too far keeps the low 16 bits of the distance.
	zelvarke_set_offset(entry, after + 1);
	// A distance of 32768 is 0x8000, which reads as -32768 in a signed 16-bit field.
	EXPECT_EQ(entry->data_offset, -32768);
}

TEST(Entry, NullEntriesAreIgnored)
{
	zelvarke_init_entry(nullptr, nullptr, 1, 1);
	zelvarke_set_offset(nullptr, nullptr);
	EXPECT_EQ(zelvarke_get_data(nullptr), nullptr);
	EXPECT_EQ(zelvarke_entry_in_table(nullptr, nullptr), 0);
	std::uint32_t key[1] = {1};
	// With a null argument the result is 0, the same as for equal keys, so callers can't tell the
	// two apart.
	EXPECT_EQ(zelvark_key_cmp(nullptr, key), 0);
	record r{{1}};
	EXPECT_EQ(zelvark_key_cmp(&r.entry, nullptr), 0);
}

TEST(Entry, InTableAsksTheStateNotTheTable)
{
	record r{{1}};
	test_table table{4, 1};
	zelvarke_table *other = zelvarke_init_table(4, 1);
	ASSERT_EQ(zelvarke_insert(table, &r.entry), 1);
	EXPECT_EQ(r.entry.state, unsigned{ZELVARKE_STATE_LINKED});
	EXPECT_EQ(zelvarke_entry_in_table(table, &r.entry), 1);
	EXPECT_EQ(zelvarke_entry_in_table(other, &r.entry), 1);
	EXPECT_EQ(zelvarke_entry_in_table(nullptr, &r.entry), 1);
	ASSERT_EQ(zelvarke_remove_entry(table, &r.entry), 1);
	EXPECT_EQ(zelvarke_entry_in_table(table, &r.entry), 0);
}

// Only the free state means "not in a table": a zeroed entry, never
// initialised, and every other code count as linked.
TEST(Entry, InTableIsFalseForTheFreeStateAlone)
{
	record zeroed;
	std::memset(static_cast<void *>(&zeroed.entry), 0, sizeof zeroed.entry);
	EXPECT_EQ(zelvarke_entry_in_table(nullptr, &zeroed.entry), 1);
	for (unsigned state = 0; state < 16; ++state) {
		record r{{1}};
		r.entry.state = state & 0xFu;
		EXPECT_EQ(zelvarke_entry_in_table(nullptr, &r.entry),
			  state == ZELVARKE_STATE_FREE ? 0 : 1)
			<< "state " << state;
	}
}

struct compare_case {
	std::vector<std::uint32_t> entry_key;
	std::vector<std::uint32_t> key;
	int expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// compare_case.
void PrintTo(const compare_case &c, std::ostream *os)
{
	*os << "entry key " << name_part(c.entry_key) << ", key " << name_part(c.key)
	    << ", expected " << c.expected;
}

class KeyCompare : public ::testing::TestWithParam<compare_case> {};

TEST_P(KeyCompare, OrdersByUnsignedWordsOverTheEntrysLength)
{
	const compare_case &c = GetParam();
	record r;
	// The length reaches the comparison only through the header; the size of c.key is never
	// passed.
	zelvarke_init_entry(&r.entry, &r, 0, static_cast<int>(c.entry_key.size()));
	std::copy(c.entry_key.begin(), c.entry_key.end(), r.key);
	EXPECT_EQ(zelvark_key_cmp(&r.entry, c.key.data()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
	Cases, KeyCompare,
	::testing::Values(compare_case{{1, 2}, {1, 3}, -1}, compare_case{{1, 2}, {1, 1}, 1},
			  compare_case{{1, 2}, {1, 2}, 0}, compare_case{{0xFFFFFFFF}, {1}, 1},
			  compare_case{{1}, {0xFFFFFFFF}, -1},
			  compare_case{{2, 0}, {1, 0xFFFFFFFF}, 1},
			  // An empty key equals every key.
			  compare_case{{}, {0xDEAD}, 0},
			  // Only the entry's own words are read.
			  compare_case{{7}, {7, 99, 99}, 0},
			  compare_case{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
				       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16},
				       -1}),
	[](const auto &param_info) {
		// Test names must be unique within the suite, so a repeated key pair would clash.
		return name_part(param_info.param.entry_key) + "_vs_" +
		       name_part(param_info.param.key);
	});
