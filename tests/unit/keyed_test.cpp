// Keyed tables: created like the others, hashed with HalfSipHash-1-3 under
// their seed, and every other call works on them unchanged.
#include <climits>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "kind_dispatch.hpp"
#include "record.hpp"
#include "rirevozove/detail/halfsiphash.hpp"

namespace {

// The tests go from creating a keyed table and reading its seed back, through the bucket index, to
// the calls that link, look up, walk and remove entries. The index test checks the library against
// expected_index, a separate computation; later tests then use zelvarke_keys_to_index as the
// reference for contexts and for where an entry belongs. New tables go to the front of one global
// list, so the creation tests compare its head with a value saved beforehand instead of expecting
// an empty list.
constexpr std::uint64_t some_seed = 0x243f6a8885a308d3ull;

// The index a keyed table must give, computed the plain way: the 32-bit
// keyed hash modulo the bucket count, with a real division.
int expected_index(std::uint64_t seed, const std::uint32_t *key, int words, int buckets)
{
	// The bucket count is cast to unsigned so that the division is unsigned: a hash of 0xFFFFFFFF
	// over 7 buckets gives 3, where a signed -1 would give a negative index. The remainder is
	// below the bucket count, so it fits an int.
	return static_cast<int>(rirevozove::detail::halfsiphash(seed, key, words) %
				static_cast<std::uint32_t>(buckets));
}

} // namespace

TEST(Keyed, CreationSetsTheHeaderAndRegistersTheTable)
{
	// Read before the creation, which changes the head: the new table must link to this one.
	zelvarke_table *before = zelvark_first_table;
	zelvarke_table *table = zelvarke_init_table_keyed(8, 2, "flows", -5, some_seed);
	ASSERT_NE(table, nullptr);
	EXPECT_EQ(table->bucket_count, 8);
	EXPECT_EQ(table->key_words, 2);
	EXPECT_EQ(table->user_value, -5);
	EXPECT_EQ(table->entry_count, 0);
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(heads(table)[i], nullptr) << i;
	EXPECT_EQ(zelvark_first_table, table);
	EXPECT_EQ(table->next_table, before);
	EXPECT_EQ(zelvarke_check_table(table), 1);
}

TEST(Keyed, CreationRefusesWhatTheOtherCreationsRefuse)
{
	zelvarke_table *before = zelvark_first_table;
	EXPECT_EQ(zelvarke_init_table_keyed(0, 2, nullptr, 0, some_seed), nullptr);
	EXPECT_EQ(zelvarke_init_table_keyed(-1, 2, nullptr, 0, some_seed), nullptr);
	// One word more than the longest key, 15 words, is refused.
	EXPECT_EQ(zelvarke_init_table_keyed(8, 16, nullptr, 0, some_seed), nullptr);
	// A refused creation must not leave a table on the list.
	EXPECT_EQ(zelvark_first_table, before);
}

TEST(Keyed, SeedIsToldForKeyedTablesOnly)
{
	// 77 marks the variable as untouched, so the all-ones value below can only come from the call.
	std::uint64_t seed = 77;
	// All ones is an ordinary seed, so only the return value can tell a keyed table from another.
	zelvarke_table *keyed = zelvarke_init_table_keyed(4, 1, nullptr, 0, ~std::uint64_t{0});
	EXPECT_EQ(zelvarke_table_seed(keyed, &seed), 1);
	EXPECT_EQ(seed, ~std::uint64_t{0});

	seed = 77;
	EXPECT_EQ(zelvarke_table_seed(zelvarke_init_table(4, 1), &seed), 0);
	EXPECT_EQ(zelvarke_table_seed(nullptr, &seed), 0);
	EXPECT_EQ(zelvarke_table_seed(keyed, nullptr), 0);
	EXPECT_EQ(seed, 77u);
}

// Every key length, through the unrolled lengths and the general one, for
// bucket counts of one, a prime, a power of two and the largest divisor.
TEST(Keyed, IndexIsTheKeyedHashModuloTheBucketCount)
{
	// Tables with shorter keys hash only the first words of this array, which include zero, all
	// ones and the top bit alone.
	const std::uint32_t key[ZELVARKE_MAX_KEY_WORDS] = {
		0, 1, 0xFFFFFFFF, 7, 0x80000000, 12345, 6, 7, 8, 9, 10, 11, 12, 13, 14};
	for (std::uint64_t seed : {std::uint64_t{0}, ~std::uint64_t{0}, some_seed}) {
		for (int words = 1; words <= ZELVARKE_MAX_KEY_WORDS; ++words) {
			for (int buckets : {1, 7, 1024, 65521}) {
				zelvarke_table *table =
					zelvarke_init_table_keyed(buckets, words, nullptr, 0, seed);
				ASSERT_NE(table, nullptr);
				// No bucket has index -1, so the comparison below also shows that the context was
				// written. The table is empty: a miss must still report the bucket it searched.
				int context = -1;
				EXPECT_EQ(zelvarke_keys_to_index(table, key),
					  expected_index(seed, key, words, buckets))
					<< words << " words, " << buckets << " buckets, seed "
					<< seed;
				EXPECT_EQ(zelvarke_find_context(table, key, &context), nullptr);
				EXPECT_EQ(context, zelvarke_keys_to_index(table, key));
			}
		}
	}
}

TEST(Keyed, TableThatHashesNoWordsPutsEveryKeyInBucketZero)
{
	zelvarke_table *table = zelvarke_init_table_keyed(16, 0, nullptr, 0, some_seed);
	// With no words to hash, the content of this key must not matter.
	const std::uint32_t key[1] = {99};
	EXPECT_EQ(zelvarke_keys_to_index(table, key), 0);
	record empty(std::vector<std::uint32_t>{});
	EXPECT_EQ(zelvarke_insert(table, &empty.entry), 1);
	EXPECT_EQ(heads(table)[0], &empty.entry);
	// The table links the entry itself, not a copy, so it is unlinked before the local record goes
	// out of scope.
	EXPECT_EQ(zelvarke_remove_entry(table, &empty.entry), 1);
}

TEST(Keyed, DifferentSeedsGiveDifferentIndices)
{
	zelvarke_table *a = zelvarke_init_table_keyed(1024, 2, nullptr, 0, 1);
	zelvarke_table *b = zelvarke_init_table_keyed(1024, 2, nullptr, 0, 2);
	zelvarke_table *plain = zelvarke_init_table(1024, 2);
	int same_seeds = 0, same_as_xor = 0;
	for (std::uint32_t i = 0; i < 4096; ++i) {
		const std::uint32_t key[2] = {i, 3 * i};
		// Each comparison adds 0 or 1. Seeds and keys are fixed, so the counts are the same on
		// each run and the bound of 20 cannot fail by chance now and then.
		same_seeds += zelvarke_keys_to_index(a, key) == zelvarke_keys_to_index(b, key);
		same_as_xor += zelvarke_keys_to_index(a, key) == zelvarke_keys_to_index(plain, key);
	}
	// By chance about 4 of 4096 agree.
	EXPECT_LT(same_seeds, 20);
	EXPECT_LT(same_as_xor, 20);
}

// Insert, find, both removals, the batch, iteration and the consistency
// walk, all on one keyed table, agreeing with its index.
TEST(Keyed, EveryCallWorksOnAKeyedTable)
{
	// Sized once and never grown: the table holds pointers to the entries, which a reallocation
	// would move.
	std::vector<record> records(40);
	// Declared after the records, so it is destroyed before them. With 40 entries in 13 buckets at
	// least one chain has four or more, so the calls have to walk past other entries.
	test_table table(zelvarke_init_table_keyed(13, 3, nullptr, 0, some_seed));
	for (std::uint32_t i = 0; i < records.size(); ++i) {
		records[i].set({i, i, i}, static_cast<int>(i));
		ASSERT_EQ(zelvarke_insert(table, &records[i].entry), 1) << i;
	}
	// A different entry with the key of records[5]: the insert is refused and the count stays at
	// 40.
	record twin({5, 5, 5});
	EXPECT_EQ(zelvarke_insert(table, &twin.entry), 0);
	EXPECT_EQ(table->entry_count, 40);
	EXPECT_EQ(zelvarke_check_table(table), 1);

	std::vector<std::uint32_t> keys;
	// Keys 40 to 43 have no entry, so the batch has misses too and must count 40 hits out of 44.
	for (std::uint32_t i = 0; i < 44; ++i)
		keys.insert(keys.end(), {i, i, i});
	std::vector<zelvarke_entry *> found(44);
	EXPECT_EQ(zelvarke_find_batch(table, keys.data(), 44, found.data()), 40);
	for (std::uint32_t i = 0; i < 44; ++i) {
		int context = -1;
		zelvarke_entry *e = zelvarke_find_context(table, &keys[3 * i], &context);
		EXPECT_EQ(e, i < 40 ? &records[i].entry : nullptr) << i;
		EXPECT_EQ(found[i], e) << i;
		EXPECT_EQ(context, zelvarke_keys_to_index(table, &keys[3 * i])) << i;
	}

	int visited = 0, context = 0;
	// A null entry starts the walk; after that, the last entry and the context lead to the next
	// one.
	for (zelvarke_entry *e = zelvarke_get_another_entry(table, nullptr, &context); e;
	     e = zelvarke_get_another_entry(table, e, &context)) {
		EXPECT_EQ(context, zelvarke_keys_to_index(table, ZELVARKE_ENTRY_KEY(e)));
		++visited;
	}
	EXPECT_EQ(visited, 40);

	EXPECT_EQ(zelvarke_remove_by_key(table, &keys[3 * 7]), 1);
	EXPECT_EQ(zelvarke_find(table, &keys[3 * 7]), nullptr);
	EXPECT_EQ(zelvarke_remove_entry(table, &records[8].entry), 1);
	// The entry is no longer linked, so a second removal answers 0 and leaves the count alone: 40
	// less two removals is 38.
	EXPECT_EQ(zelvarke_remove_entry(table, &records[8].entry), 0);
	EXPECT_EQ(table->entry_count, 38);
	EXPECT_EQ(zelvarke_check_table(table), 1);
}

// The consistency walk follows the keyed index: an entry placed where the
// exclusive-or would put it is in the wrong bucket.
TEST(Keyed, CheckReportsAnEntryInItsExclusiveOrBucket)
{
	record r({10, 3});
	test_table table(zelvarke_init_table_keyed(64, 2, nullptr, 0, some_seed));
	const int keyed = zelvarke_keys_to_index(table, r.key);
	// 10 ^ 3 is 9, so the exclusive-or bucket is 9.
	const int by_xor = static_cast<int>((r.key[0] ^ r.key[1]) % 64);
	// Were both buckets the same, the move below would change nothing and the check would rightly
	// pass.
	ASSERT_NE(keyed, by_xor) << "pick another key";
	ASSERT_EQ(zelvarke_insert(table, &r.entry), 1);
	// The entry is alone in its chain, so changing two heads moves it whole. The entry count stays
	// right, which leaves the bucket as the only thing wrong.
	heads(table)[keyed] = nullptr;
	heads(table)[by_xor] = &r.entry;
	EXPECT_EQ(zelvarke_check_table(table), 0);
	// Moving the entry back must satisfy the check again, which shows that the bucket alone made
	// it fail.
	heads(table)[by_xor] = nullptr;
	heads(table)[keyed] = &r.entry;
	EXPECT_EQ(zelvarke_check_table(table), 1);
}
