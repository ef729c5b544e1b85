#include <climits>
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

#include "table_block.hpp"
#include "checked_build.hpp"
#include "record.hpp"

TEST(Table, CreationSetsTheHeaderAndEmptyBuckets)
{
	zelvarke_table *before = zelvark_first_table;
	zelvarke_table *table = zelvarke_init_table(8, 2);
	ASSERT_NE(table, nullptr);
	EXPECT_EQ(table->bucket_count, 8);
	EXPECT_EQ(table->key_words, 2);
	EXPECT_EQ(table->user_value, 0);
	EXPECT_EQ(table->entry_count, 0);
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(heads(table)[i], nullptr) << i;
	EXPECT_EQ(zelvark_first_table, table);
	EXPECT_EQ(table->next_table, before);
}

TEST(Table, ExtendedCreationStoresTheUserValueAndNotTheName)
{
	zelvarke_table *table = zelvarke_init_table_extended(3, 1, "sessions", -77);
	ASSERT_NE(table, nullptr);
	EXPECT_EQ(table->user_value, -77);
	EXPECT_EQ(table->bucket_count, 3);
	EXPECT_NE(zelvarke_init_table_extended(1, 1, nullptr, 0), nullptr);
}

TEST(Table, TablesCreatedInARowFormTheRegistryNewestFirst)
{
	zelvarke_table *first = zelvarke_init_table(2, 1);
	zelvarke_table *second = zelvarke_init_table(2, 1);
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(zelvark_first_table, second);
	EXPECT_EQ(second->next_table, first);
}

// Each block starts with a link to the start of the block created before
// it, so that a leak checker finds every block reachable from its start.
TEST(Table, EachBlockLinksTheStartOfTheBlockCreatedBeforeIt)
{
	zelvarke_table *first = zelvarke_init_table(5, 1);
	zelvarke_table *second = zelvarke_init_table(7, 2);
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(rirevozove::block_of(second)->older_block, rirevozove::block_of(first));
	EXPECT_EQ(static_cast<void *>(rirevozove::block_of(first)),
		  static_cast<void *>(&rirevozove::block_of(first)->older_block));
}

struct refused_shape {
	int bucket_count;
	int key_words;
};

void PrintTo(const refused_shape &c, std::ostream *os)
{
	*os << c.bucket_count << " buckets, " << c.key_words << " key words";
}

class RefusedShape : public ::testing::TestWithParam<refused_shape> {};

TEST_P(RefusedShape, IsNotAllocatedNorRegistered)
{
	zelvarke_table *head = zelvark_first_table;
	EXPECT_EQ(zelvarke_init_table(GetParam().bucket_count, GetParam().key_words), nullptr);
	EXPECT_EQ(zelvark_first_table, head);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedShape,
			 ::testing::Values(refused_shape{0, 1}, refused_shape{-1, 1},
					   refused_shape{INT_MIN, 1}, refused_shape{8, 16},
					   refused_shape{8, INT_MAX}),
			 [](const auto &param_info) {
				 return name_part(param_info.param.bucket_count) + "buckets_" +
					name_part(param_info.param.key_words) + "words";
			 });

TEST(Table, KeyLengthsUpToFifteenAndBelowOneAreAccepted)
{
	SKIP_IN_CHECKED_BUILD();
	for (int key_words : {15, 1, 0, -1, INT_MIN})
		EXPECT_NE(zelvarke_init_table(4, key_words), nullptr) << key_words;
}

TEST(Table, BucketCountWhoseBlockCannotBeDescribedIsRefused)
{
	// On a 32-bit target INT_MAX heads do not fit in a size_t; on a 64-bit
	// one the heap cannot give that much to a test process, or it can and
	// the table is sound. Either way nothing is allocated short.
	zelvarke_table *head = zelvark_first_table;
	if (sizeof(void *) == 4) {
		// 2^30 heads and more: their bytes alone wrap a 32-bit size, to
		// 0 or a few bytes, so only the overflow check refuses them.
		for (int buckets : {0x40000000, 0x40000001, 0x40000010, INT_MAX - 15, INT_MAX})
			EXPECT_EQ(zelvarke_init_table(buckets, 1), nullptr) << buckets;
		EXPECT_EQ(zelvarke_init_table(INT_MAX / 4 + 1, 1), nullptr);
		EXPECT_EQ(zelvark_first_table, head);
	} else {
		GTEST_SKIP() << "no bucket count overflows a 64-bit size";
	}
}

struct hash_case {
	int bucket_count;
	int key_words;
	std::vector<std::uint32_t> key;
	int expected;
};

void PrintTo(const hash_case &c, std::ostream *os)
{
	*os << c.bucket_count << " buckets, " << c.key_words << " key words, key "
	    << name_part(c.key) << ", expected bucket " << c.expected;
}

class Hash : public ::testing::TestWithParam<hash_case> {};

TEST_P(Hash, IsTheXorOfTheTablesKeyWordsModuloTheBucketCount)
{
	const hash_case &c = GetParam();
	if (checked_build && c.key_words < 0)
		GTEST_SKIP() << "the checked build aborts on a key length below 0";
	zelvarke_table *table = zelvarke_init_table(c.bucket_count, c.key_words);
	ASSERT_NE(table, nullptr);
	EXPECT_EQ(zelvarke_keys_to_index(table, c.key.data()), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
	Cases, Hash,
	::testing::Values(
		hash_case{8, 2, {0x0F, 0x03}, 4},
		hash_case{10, 1, {0xFFFFFFFF}, 5},
		// Only the table's key length is read: the third word is not.
		hash_case{1000, 2, {5, 6, 0x12345}, 3},
		hash_case{7, 15, {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024,
				  2048, 4096, 8192, 16384},
			  32767 % 7},
		hash_case{1, 3, {0xDEADBEEF, 1, 2}, 0},
		hash_case{16, 0, {0xDEADBEEF}, 0},
		hash_case{16, -4, {0xDEADBEEF}, 0}),
	[](const auto &param_info) {
		return name_part(param_info.param.bucket_count) + "buckets_" +
		       name_part(param_info.param.key_words) + "words_key_" +
		       name_part(param_info.param.key);
	});
// clang-format on

TEST(Hash, AgreesWithTheRemainderForRandomKeysAndBucketCounts)
{
	std::mt19937 random(20261222);
	for (int round = 0; round < 40; ++round) {
		int bucket_count = static_cast<int>(random() % 5000) + 1;
		zelvarke_table *table = zelvarke_init_table(bucket_count, 2);
		ASSERT_NE(table, nullptr);
		for (int i = 0; i < 200; ++i) {
			std::uint32_t key[2] = {static_cast<std::uint32_t>(random()),
						static_cast<std::uint32_t>(random())};
			std::uint32_t expected =
				(key[0] ^ key[1]) % static_cast<std::uint32_t>(table->bucket_count);
			ASSERT_EQ(zelvarke_keys_to_index(table, key), static_cast<int>(expected));
		}
	}
}

TEST(Hash, NullArgumentsGiveBucketZero)
{
	zelvarke_table *table = zelvarke_init_table(8, 1);
	std::uint32_t key[1] = {5};
	EXPECT_EQ(zelvarke_keys_to_index(nullptr, key), 0);
	EXPECT_EQ(zelvarke_keys_to_index(table, nullptr), 0);
}

// The bucket index needs the library's word in front of the header: both
// lie in the first cache line of the block, whatever the bucket count.
TEST(Table, TheHeaderSharesTheFirstCacheLineWithTheLibrarysWord)
{
	for (int buckets : {1, 2, 7, 64, 1000}) {
		zelvarke_table *table = zelvarke_init_table(buckets, 1);
		ASSERT_NE(table, nullptr);
		auto block = reinterpret_cast<std::uintptr_t>(rirevozove::block_of(table));
		EXPECT_EQ(block % rirevozove::cache_line, 0u) << buckets << " buckets";
		EXPECT_EQ(zelvarke_check_table(table), 1);
	}
}

// A block of 4 MiB or more lies on whole huge pages, so that the kernel may
// back it with them; the table behaves as any other, up to its last bucket.
TEST(Table, LargeTablesLieOnWholeHugePagesAndWorkToTheirLastBucket)
{
	const int buckets =
		static_cast<int>(rirevozove::huge_block_from / sizeof(zelvarke_entry *));
	zelvarke_table *table = zelvarke_init_table(buckets, 1);
	ASSERT_NE(table, nullptr);
	auto block = reinterpret_cast<std::uintptr_t>(rirevozove::block_of(table));
	EXPECT_EQ(block % rirevozove::huge_page, 0u);
	EXPECT_EQ(heads(table)[buckets - 1], nullptr);

	record first({0}), last({static_cast<std::uint32_t>(buckets - 1)});
	ASSERT_EQ(zelvarke_insert(table, &first.entry), 1);
	ASSERT_EQ(zelvarke_insert(table, &last.entry), 1);
	EXPECT_EQ(heads(table)[0], &first.entry);
	EXPECT_EQ(heads(table)[buckets - 1], &last.entry);
	EXPECT_EQ(zelvarke_find(table, last.key), &last.entry);
	EXPECT_EQ(zelvarke_check_table(table), 1);

	int context;
	EXPECT_EQ(zelvarke_get_another_entry(table, nullptr, &context), &first.entry);
	EXPECT_EQ(zelvarke_get_another_entry(table, &first.entry, &context), &last.entry);
	EXPECT_EQ(context, buckets - 1);
	EXPECT_EQ(zelvarke_get_another_entry(table, &last.entry, &context), nullptr);
	EXPECT_EQ(zelvarke_remove_entry(table, &first.entry), 1);
	EXPECT_EQ(zelvarke_remove_entry(table, &last.entry), 1);
}
