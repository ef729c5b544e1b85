#include <random>

#include <gtest/gtest.h>

#include "checked_build.hpp"
#include "guard_page.hpp"
#include "record.hpp"

namespace {

struct batch_shape {
	int buckets;
	int key_words;
};

void PrintTo(const batch_shape &c, std::ostream *os)
{
	*os << c.buckets << " buckets, " << c.key_words << " key words";
}

class FindBatch : public ::testing::TestWithParam<batch_shape> {};

// Random tables of every specialised key length and of the general ones,
// with some entries whose own key length differs from the table's: the
// batch must answer exactly as one find per key does, for present keys,
// absent keys and batch sizes around the size of its groups, in tables
// small and large.
TEST_P(FindBatch, AnswersAsFindDoesKeyForKey)
{
	SKIP_IN_CHECKED_BUILD(); // entries of other key lengths
	const batch_shape shape = GetParam();
	const int stride = std::max(shape.key_words, 0);
	std::mt19937 random(static_cast<unsigned>(shape.buckets * 31 + shape.key_words));
	std::vector<record> records(300);
	test_table table{shape.buckets, shape.key_words};
	ASSERT_NE(table, nullptr);

	for (std::size_t i = 0; i < records.size(); ++i) {
		int own_words = random() % 8 == 0 ? static_cast<int>(random() % 16) : stride;
		std::vector<std::uint32_t> key(static_cast<std::size_t>(own_words));
		for (auto &word : key)
			word = random() % 64; // small words, so that keys collide
		records[i].set(key, static_cast<int>(i));
		zelvarke_insert(table, &records[i].entry);
	}

	for (int count : {1, 15, 16, 17, 33, 200}) {
		// Half the keys are records' own, half random; padded so that a
		// longer entry key never reads past the end.
		std::vector<std::uint32_t> keys(static_cast<std::size_t>(count * stride) +
						ZELVARKE_MAX_KEY_WORDS);
		for (int k = 0; k < count; ++k) {
			const record &r = records[random() % records.size()];
			for (int w = 0; w < stride; ++w)
				keys[static_cast<std::size_t>(k * stride + w)] =
					random() % 2 ? r.key[w] : random() % 64;
		}
		std::vector<zelvarke_entry *> out(static_cast<std::size_t>(count),
						  &records[0].entry);
		int found = zelvarke_find_batch(table, keys.data(), count, out.data());

		int expected_found = 0;
		for (int k = 0; k < count; ++k) {
			zelvarke_entry *single =
				zelvarke_find(table, &keys[static_cast<std::size_t>(k * stride)]);
			EXPECT_EQ(out[static_cast<std::size_t>(k)], single)
				<< "count " << count << ", key " << k;
			expected_found += single != nullptr;
		}
		EXPECT_EQ(found, expected_found) << "count " << count;
	}
	EXPECT_EQ(zelvarke_check_table(table), 1);
}

// The keys end where a page with no access begins, so that a batch that
// reads a word past its last key faults here, not only under a checker.
// Every entry has the table's key length, so that no comparison reads past
// a key either; a table that hashes no words is given no words at all.
TEST_P(FindBatch, ReadsNoWordPastItsLastKey)
{
	const batch_shape shape = GetParam();
	const auto stride = static_cast<std::size_t>(std::max(shape.key_words, 0));
	std::mt19937 random(static_cast<unsigned>(shape.buckets * 17 + shape.key_words));
	std::vector<record> records(100);
	test_table table{shape.buckets, shape.key_words};
	ASSERT_NE(table, nullptr);
	for (std::size_t i = 0; i < records.size(); ++i) {
		std::vector<std::uint32_t> key(stride);
		for (auto &word : key)
			word = random() % 64;
		records[i].set(key, static_cast<int>(i));
		zelvarke_insert(table, &records[i].entry);
	}

	for (int count : {1, 15, 16, 17, 33, 200}) {
		guarded_array<std::uint32_t> keys(static_cast<std::size_t>(count) * stride);
		ASSERT_TRUE(keys.data() != nullptr);
		// Half the keys are records' own, the last always, so that a
		// comparison of all its words reaches the page with no access.
		for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) {
			const bool present =
				k + 1 == static_cast<std::size_t>(count) || random() % 2;
			const record &r = records[random() % records.size()];
			for (std::size_t w = 0; w < stride; ++w)
				keys[k * stride + w] = present ? r.key[w] : random() % 64;
		}
		std::vector<zelvarke_entry *> out(static_cast<std::size_t>(count));
		int found = zelvarke_find_batch(table, keys.data(), count, out.data());

		int expected_found = 0;
		for (std::size_t k = 0; k < out.size(); ++k) {
			zelvarke_entry *single = zelvarke_find(table, keys.data() + k * stride);
			EXPECT_EQ(out[k], single) << "count " << count << ", key " << k;
			expected_found += single != nullptr;
		}
		EXPECT_EQ(found, expected_found) << "count " << count;
		EXPECT_GT(expected_found, 0) << "count " << count;
	}
}

INSTANTIATE_TEST_SUITE_P(Shapes, FindBatch,
			 ::testing::Values(batch_shape{1, 1}, batch_shape{7, 1}, batch_shape{64, 2},
					   batch_shape{61, 3}, batch_shape{97, 4},
					   batch_shape{32, 5}, batch_shape{13, 15},
					   batch_shape{8, 0},
					   // Large enough to be looked up in
					   // stages, and to fetch second entries.
					   batch_shape{1 << 14, 1}, batch_shape{(1 << 14) + 3, 4},
					   batch_shape{1 << 20, 1}, batch_shape{(1 << 20) + 1, 2}),
			 [](const auto &param_info) {
				 return std::to_string(param_info.param.buckets) + "buckets_" +
					std::to_string(param_info.param.key_words) + "words";
			 });

TEST(FindBatchRefusals, NullArgumentsAndEmptyBatchesWriteNothing)
{
	record a{{3}, 1};
	test_table table{8, 1};
	ASSERT_EQ(zelvarke_insert(table, &a.entry), 1);
	std::uint32_t keys[1] = {3};
	zelvarke_entry *out[1] = {nullptr};

	EXPECT_EQ(zelvarke_find_batch(nullptr, keys, 1, out), 0);
	EXPECT_EQ(zelvarke_find_batch(table, nullptr, 1, out), 0);
	EXPECT_EQ(zelvarke_find_batch(table, keys, 1, nullptr), 0);
	EXPECT_EQ(zelvarke_find_batch(table, keys, 0, out), 0);
	EXPECT_EQ(zelvarke_find_batch(table, keys, -5, out), 0);
	EXPECT_EQ(out[0], nullptr);

	EXPECT_EQ(zelvarke_find_batch(table, keys, 1, out), 1);
	EXPECT_EQ(out[0], &a.entry);
}

// A table that hashes no words reads no words between keys: every key of
// the batch starts at keys[0], and the answers are those of a find there.
// The entries' own one-word keys tell which words a wrong stride read.
TEST(FindBatchShapes, ATableThatHashesNoWordsReadsEveryKeyAtTheStart)
{
	SKIP_IN_CHECKED_BUILD(); // one-word entries, and a length below 0
	for (int key_words : {0, -3}) {
		record five{{5}}, six{{6}};
		test_table table{4, key_words};
		ASSERT_EQ(zelvarke_insert(table, &five.entry), 1);
		ASSERT_EQ(zelvarke_insert(table, &six.entry), 1);
		std::vector<std::uint32_t> keys = {5};
		keys.resize(40, 6);
		std::vector<zelvarke_entry *> out(keys.size(), nullptr);
		EXPECT_EQ(zelvarke_find_batch(table, keys.data(), 40, out.data()), 40)
			<< key_words << " key words";
		for (std::size_t k = 0; k < out.size(); ++k)
			ASSERT_EQ(out[k], &five.entry) << key_words << " key words, key " << k;
	}
}

} // namespace
