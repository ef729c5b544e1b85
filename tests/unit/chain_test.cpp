#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "checked_build.hpp"
#include "record.hpp"

namespace {

// A table of 8 buckets over one key word: key k lies in bucket k % 8.
struct Chain : ::testing::Test {
	record a{{3}, 1}, b{{11}, 2}, c{{5}, 3};
	test_table table{8, 1}; // after the records: emptied before they go

	void SetUp() override { ASSERT_NE(table, nullptr); }
};

} // namespace

TEST_F(Chain, InsertIntoAnEmptyBucketMakesTheEntryItsHead)
{
	a.entry.next = &b.entry; // stale link from earlier use
	ASSERT_EQ(zelvarke_insert(table, &a.entry), 1);
	EXPECT_EQ(heads(table)[3], &a.entry);
	EXPECT_EQ(a.entry.next, nullptr);
	EXPECT_EQ(a.entry.state, unsigned{ZELVARKE_STATE_LINKED});
	EXPECT_EQ(a.entry.tag, 0x11);
	EXPECT_EQ(zelvarke_get_data(&a.entry), &a);
	EXPECT_EQ(table->entry_count, 1);
}

TEST_F(Chain, EntriesOfOneBucketAreChainedNewestFirst)
{
	ASSERT_EQ(zelvarke_insert(table, &a.entry), 1);
	ASSERT_EQ(zelvarke_insert(table, &b.entry), 1);
	EXPECT_EQ(heads(table)[3], &b.entry);
	EXPECT_EQ(b.entry.next, &a.entry);
	EXPECT_EQ(a.entry.next, nullptr);
	EXPECT_EQ(table->entry_count, 2);
}

TEST_F(Chain, AnEqualKeyOrTheSameEntryIsRefusedAndChangesNothing)
{
	ASSERT_EQ(zelvarke_insert(table, &a.entry), 1);
	ASSERT_EQ(zelvarke_insert(table, &b.entry), 1);
	record twin{{3}, 9};
	twin.entry.next = &c.entry;
	auto table_before = image(table);
	auto twin_before = image_of(twin);
	auto a_before = image_of(a);

	EXPECT_EQ(zelvarke_insert(table, &twin.entry), 0);
	EXPECT_EQ(zelvarke_insert(table, &a.entry), 0);
	EXPECT_EQ(image(table), table_before);
	EXPECT_EQ(image_of(twin), twin_before);
	EXPECT_EQ(image_of(a), a_before);
}

TEST_F(Chain, NullArgumentsAreRefused)
{
	std::uint32_t key[1] = {3};
	int context = 42;
	EXPECT_EQ(zelvarke_insert(nullptr, &a.entry), 0);
	EXPECT_EQ(zelvarke_insert(table, nullptr), 0);
	EXPECT_EQ(zelvarke_find(nullptr, key), nullptr);
	EXPECT_EQ(zelvarke_find(table, nullptr), nullptr);
	EXPECT_EQ(zelvarke_find_context(nullptr, key, &context), nullptr);
	EXPECT_EQ(zelvarke_find_context(table, nullptr, &context), nullptr);
	EXPECT_EQ(context, 42);
	EXPECT_EQ(zelvarke_remove_by_key(nullptr, key), 0);
	EXPECT_EQ(zelvarke_remove_by_key(table, nullptr), 0);
	EXPECT_EQ(zelvarke_remove_entry(nullptr, &a.entry), 0);
	EXPECT_EQ(zelvarke_remove_entry(table, nullptr), 0);
	EXPECT_EQ(a.entry.state, unsigned{ZELVARKE_STATE_FREE});
	EXPECT_EQ(table->entry_count, 0);
}

TEST_F(Chain, FindReturnsTheEntryWithAnEqualKeyAndItsBucket)
{
	ASSERT_EQ(zelvarke_insert(table, &a.entry), 1);
	ASSERT_EQ(zelvarke_insert(table, &b.entry), 1);
	ASSERT_EQ(zelvarke_insert(table, &c.entry), 1);
	std::uint32_t key3[1] = {3}, key11[1] = {11}, key5[1] = {5};
	int context = -1;
	EXPECT_EQ(zelvarke_find(table, key3), &a.entry);
	EXPECT_EQ(zelvarke_find(table, key11), &b.entry);
	EXPECT_EQ(zelvarke_find_context(table, key5, &context), &c.entry);
	EXPECT_EQ(context, 5);
	EXPECT_EQ(zelvarke_find_context(table, key3, nullptr), &a.entry);
}

TEST_F(Chain, FindOfAnAbsentKeyStillGivesItsBucket)
{
	ASSERT_EQ(zelvarke_insert(table, &a.entry), 1);
	std::uint32_t absent[1] = {19};
	int context = -1;
	EXPECT_EQ(zelvarke_find_context(table, absent, &context), nullptr);
	EXPECT_EQ(context, 3);
	EXPECT_EQ(zelvarke_find(table, absent), nullptr);
}

TEST_F(Chain, RemoveByKeyUnlinksAndUncountsButKeepsTheEntrysLink)
{
	ASSERT_EQ(zelvarke_insert(table, &a.entry), 1);
	ASSERT_EQ(zelvarke_insert(table, &b.entry), 1);
	std::uint32_t key11[1] = {11};
	ASSERT_EQ(zelvarke_remove_by_key(table, key11), 1);
	EXPECT_EQ(b.entry.state, unsigned{ZELVARKE_STATE_FREE});
	EXPECT_EQ(b.entry.next, &a.entry);
	EXPECT_EQ(heads(table)[3], &a.entry);
	EXPECT_EQ(table->entry_count, 1);
	EXPECT_EQ(zelvarke_find(table, key11), nullptr);
	EXPECT_EQ(zelvarke_remove_by_key(table, key11), 0);
	EXPECT_EQ(table->entry_count, 1);
	EXPECT_EQ(zelvarke_check_table(table), 1);
}

TEST_F(Chain, RemoveByKeyOfTheLastInAChainKeepsItsPredecessor)
{
	ASSERT_EQ(zelvarke_insert(table, &a.entry), 1);
	ASSERT_EQ(zelvarke_insert(table, &b.entry), 1);
	std::uint32_t key3[1] = {3}, key7[1] = {7};
	EXPECT_EQ(zelvarke_remove_by_key(table, key7), 0);
	ASSERT_EQ(zelvarke_remove_by_key(table, key3), 1);
	EXPECT_EQ(heads(table)[3], &b.entry);
	EXPECT_EQ(b.entry.next, nullptr);
	EXPECT_EQ(table->entry_count, 1);
}

TEST_F(Chain, RemoveEntryUnlinksThatEntryOnce)
{
	ASSERT_EQ(zelvarke_insert(table, &a.entry), 1);
	ASSERT_EQ(zelvarke_insert(table, &b.entry), 1);
	ASSERT_EQ(zelvarke_remove_entry(table, &a.entry), 1);
	EXPECT_EQ(a.entry.state, unsigned{ZELVARKE_STATE_FREE});
	EXPECT_EQ(b.entry.next, nullptr);
	EXPECT_EQ(table->entry_count, 1);

	auto before = image(table);
	EXPECT_EQ(zelvarke_remove_entry(table, &a.entry), 0);
	EXPECT_EQ(image(table), before);

	ASSERT_EQ(zelvarke_remove_entry(table, &b.entry), 1);
	EXPECT_EQ(heads(table)[3], nullptr);
	EXPECT_EQ(table->entry_count, 0);
	EXPECT_EQ(zelvarke_remove_entry(table, &b.entry), 0);
}

TEST_F(Chain, RemoveEntryOfAnUnlinkedTwinLeavesTheLinkedOneInPlace)
{
	ASSERT_EQ(zelvarke_insert(table, &a.entry), 1);
	record twin{{3}};
	auto before = image(table);
	EXPECT_EQ(zelvarke_remove_entry(table, &twin.entry), 0);
	EXPECT_EQ(image(table), before);
	EXPECT_EQ(a.entry.state, unsigned{ZELVARKE_STATE_LINKED});
	std::uint32_t key3[1] = {3};
	EXPECT_EQ(zelvarke_find(table, key3), &a.entry);
}

TEST_F(Chain, ARemovedEntryCanBeInsertedAgain)
{
	ASSERT_EQ(zelvarke_insert(table, &a.entry), 1);
	ASSERT_EQ(zelvarke_remove_entry(table, &a.entry), 1);
	ASSERT_EQ(zelvarke_insert(table, &a.entry), 1);
	EXPECT_EQ(table->entry_count, 1);
	EXPECT_EQ(zelvarke_check_table(table), 1);
}

TEST(ChainShapes, ATableThatHashesNoWordsHoldsOneEmptyKeyedEntry)
{
	record first{std::vector<std::uint32_t>{}}, second{std::vector<std::uint32_t>{}};
	test_table table{4, 0};
	first.key[0] = 10;
	second.key[0] = 13;
	ASSERT_EQ(zelvarke_insert(table, &first.entry), 1);
	EXPECT_EQ(heads(table)[0], &first.entry);
	EXPECT_EQ(zelvarke_insert(table, &second.entry), 0);
	std::uint32_t any[1] = {12345};
	EXPECT_EQ(zelvarke_find(table, any), &first.entry);
	EXPECT_EQ(zelvarke_remove_by_key(table, any), 1);
	EXPECT_EQ(table->entry_count, 0);
}

TEST(ChainShapes, OneBucketChainsEveryKey)
{
	record r[3] = {record{{1, 2}}, record{{3, 4}}, record{{0xFFFFFFFF, 0}}};
	test_table table{1, 2};
	for (record &x : r)
		ASSERT_EQ(zelvarke_insert(table, &x.entry), 1);
	EXPECT_EQ(heads(table)[0], &r[2].entry);
	for (record &x : r)
		EXPECT_EQ(zelvarke_find(table, x.key), &x.entry);
	EXPECT_EQ(zelvarke_check_table(table), 1);
}

TEST(ChainShapes, TheHashReadsTheTablesLengthAndTheCompareTheEntrys)
{
	SKIP_IN_CHECKED_BUILD();
	// Entries carrying one word in a two-word table: they hash by both
	// words but compare by their first word alone.
	record shorter{{7}};
	test_table table{16, 2};
	shorter.key[1] = 1;
	ASSERT_EQ(zelvarke_insert(table, &shorter.entry), 1);
	std::uint32_t same_bucket[2] = {7, 1}, other_word[2] = {7, 17};
	EXPECT_EQ(zelvarke_find(table, same_bucket), &shorter.entry);
	EXPECT_EQ(zelvarke_find(table, other_word), &shorter.entry)
		<< "7 ^ 17 % 16 is bucket 6 too, and only word 0 is compared";
	std::uint32_t elsewhere[2] = {7, 2};
	EXPECT_EQ(zelvarke_find(table, elsewhere), nullptr);
}

// The writer compares keys without checking each entry's length while
// every entry it linked has the table's length; one entry of another
// length ends that. The shorter entry has one word fewer than the table
// (none in a one-word table) and equals every key that begins with its
// words; behind its own key lies a word that the full-length keys differ
// in, within the same bucket. Each length has a path of its own: one and
// four words are inlined, two are not.
TEST(ChainShapes, AfterAnEntryOfAnotherLengthTheWriterComparesByEachEntrysLength)
{
	SKIP_IN_CHECKED_BUILD(); // entries of other key lengths
	for (int words : {1, 2, 4}) {
		SCOPED_TRACE(std::to_string(words) + " words");
		test_table table{8, words};
		std::vector<std::uint32_t> prefix;
		for (int w = 0; w + 1 < words; ++w)
			prefix.push_back(static_cast<std::uint32_t>(w + 5));
		auto with_last = [&](std::uint32_t last) {
			std::vector<std::uint32_t> key = prefix;
			key.push_back(last);
			return key;
		};
		record shorter{prefix}, full{with_last(9)}, other{with_last(17)};
		shorter.key[words - 1] = 1; // 1, 9 and 17 agree below 8

		ASSERT_EQ(zelvarke_insert(table, &shorter.entry), 1);
		EXPECT_EQ(zelvarke_insert(table, &full.entry), 0);
		EXPECT_EQ(zelvarke_find_or_insert(table, &full.entry), &shorter.entry);
		EXPECT_EQ(zelvarke_remove_by_key(table, full.key), 1);
		EXPECT_EQ(shorter.entry.state, unsigned{ZELVARKE_STATE_FREE});

		// The full entry's words do not all equal the shorter key's.
		ASSERT_EQ(zelvarke_insert(table, &full.entry), 1);
		ASSERT_EQ(zelvarke_insert(table, &shorter.entry), 1);
		zelvarke_entry *replaced = nullptr;
		EXPECT_EQ(zelvarke_replace(table, &other.entry, &replaced), 1);
		EXPECT_EQ(replaced, &shorter.entry);
		EXPECT_EQ(table->entry_count, 2);
		EXPECT_EQ(zelvarke_check_table(table), 1);
	}
}

// An entry with an empty key equals every key. Chained ahead of a keyed
// entry of its bucket, it is the first equal entry of the chain, so it is
// the one every lookup finds and the only one a removal by key takes.
TEST(ChainShapes, EveryLookupActsOnTheFirstEqualEntryOfTheChain)
{
	SKIP_IN_CHECKED_BUILD();
	record keyed{{3}}, empty{std::vector<std::uint32_t>{}};
	test_table table{8, 1};
	empty.key[0] = 11; // hashes to bucket 3, as the keyed entry does
	ASSERT_EQ(zelvarke_insert(table, &keyed.entry), 1);
	ASSERT_EQ(zelvarke_insert(table, &empty.entry), 1);
	ASSERT_EQ(heads(table)[3], &empty.entry);
	ASSERT_EQ(empty.entry.next, &keyed.entry);

	std::uint32_t key3[1] = {3};
	int context = -1;
	EXPECT_EQ(zelvarke_find(table, key3), &empty.entry);
	EXPECT_EQ(zelvarke_find_context(table, key3, &context), &empty.entry);
	EXPECT_EQ(context, 3);
	// Across the batch: the key at the start, in the middle
	// and at the end of a long batch.
	std::vector<std::uint32_t> keys(40, 5);
	keys[0] = keys[17] = keys[39] = 3;
	std::vector<zelvarke_entry *> out(keys.size(), &keyed.entry);
	EXPECT_EQ(zelvarke_find_batch(table, keys.data(), 40, out.data()), 3);
	for (std::size_t k : {0u, 17u, 39u})
		EXPECT_EQ(out[k], &empty.entry) << "key " << k;
	EXPECT_EQ(out[1], nullptr);

	ASSERT_EQ(zelvarke_remove_by_key(table, key3), 1);
	EXPECT_EQ(empty.entry.state, unsigned{ZELVARKE_STATE_FREE});
	EXPECT_EQ(keyed.entry.state, unsigned{ZELVARKE_STATE_LINKED});
	EXPECT_EQ(heads(table)[3], &keyed.entry);
	EXPECT_EQ(table->entry_count, 1);
	EXPECT_EQ(zelvarke_find(table, key3), &keyed.entry);
}

// Two entries that both equal a key: a full one, and one a word shorter
// whose words begin it, chained ahead of it (behind its own key it holds
// 1, where the full one holds 9, so both could be linked). find()
// returns the first; replace() takes that one too, and leaves the other
// linked where it is. Each path: one, four and seven words (a length with
// no policy of its own), each hash.
TEST(ChainShapes, ReplaceTakesTheEqualEntryThatFindReturns)
{
	SKIP_IN_CHECKED_BUILD(); // entries of other key lengths
	for (int words : {1, 2, 4, 7}) {
		for (bool keyed : {false, true}) {
			SCOPED_TRACE(std::to_string(words) + " words" + (keyed ? ", keyed" : ""));
			std::vector<std::uint32_t> prefix;
			for (int w = 0; w + 1 < words; ++w)
				prefix.push_back(static_cast<std::uint32_t>(w + 5));
			std::vector<std::uint32_t> key = prefix;
			key.push_back(9);
			record full{key, 1}, shorter{prefix, 2}, twin{key, 3};
			shorter.key[words - 1] = 1;
			test_table table(
				keyed ? zelvarke_init_table_keyed(1, words, "replace", 0, 7)
				      : zelvarke_init_table(1, words));
			ASSERT_EQ(zelvarke_insert(table, &full.entry), 1);
			ASSERT_EQ(zelvarke_insert(table, &shorter.entry), 1);
			ASSERT_EQ(heads(table)[0], &shorter.entry);
			ASSERT_EQ(shorter.entry.next, &full.entry);
			ASSERT_EQ(zelvarke_find(table, key.data()), &shorter.entry);

			zelvarke_entry *replaced = nullptr;
			ASSERT_EQ(zelvarke_replace(table, &twin.entry, &replaced), 1);
			EXPECT_EQ(replaced, &shorter.entry);
			EXPECT_EQ(shorter.entry.state, unsigned{ZELVARKE_STATE_FREE});
			EXPECT_EQ(heads(table)[0], &twin.entry);
			EXPECT_EQ(twin.entry.next, &full.entry);
			EXPECT_EQ(full.entry.state, unsigned{ZELVARKE_STATE_LINKED});
			EXPECT_EQ(full.entry.next, nullptr);
			EXPECT_EQ(table->entry_count, 2);
			EXPECT_EQ(zelvarke_find(table, key.data()), &twin.entry);
			EXPECT_EQ(zelvarke_check_table(table), 1);
		}
	}
}

// A removal that does not find the entry changes nothing, the entry
// included: not its state, whatever it is, nor its link.
TEST(ChainShapes, AFailedRemoveEntryLeavesTheEntryAsItWas)
{
	record here{{3}}, elsewhere{{3}}, stray{{5}}, zeroed;
	test_table table{8, 1}, other{8, 1};
	ASSERT_EQ(zelvarke_insert(table, &here.entry), 1);
	ASSERT_EQ(zelvarke_insert(other, &elsewhere.entry), 1);
	std::memset(static_cast<void *>(&zeroed.entry), 0, sizeof zeroed.entry);
	stray.entry.next = &here.entry; // a stale link from earlier use

	// The checked build answers the first two too, and aborts on the
	// entry that was never initialised.
	std::vector<record *> refused = {&elsewhere, &stray};
	if (!checked_build)
		refused.push_back(&zeroed);
	for (record *r : refused) {
		auto table_before = image(table);
		auto entry_before = image_of(*r);
		EXPECT_EQ(zelvarke_remove_entry(table, &r->entry), 0);
		EXPECT_EQ(image_of(*r), entry_before) << "record with key " << r->key[0];
		EXPECT_EQ(image(table), table_before);
	}
	EXPECT_EQ(elsewhere.entry.state, unsigned{ZELVARKE_STATE_LINKED});
	EXPECT_EQ(zelvarke_check_tables(), 1);
}
