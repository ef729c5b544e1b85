#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "checked_build.hpp"
#include "record.hpp"

namespace {

// Four entries over eight buckets, two of them sharing bucket 1, in a
// uniform table.
struct Check : ::testing::Test {
	record r1{{1}}, r9{{9}}, r4{{4}}, spare{{6}};
	test_table table{zelvarke_create_table(8, 1, "check", 0, ZELVARKE_TABLE_UNIFORM, 0)};

	void SetUp() override
	{
		for (record *r : {&r1, &r9, &r4})
			ASSERT_EQ(zelvarke_insert(table, &r->entry), 1);
	}

	struct snapshot {
		std::vector<unsigned char> table, r1, r9, r4, spare;
		bool operator==(const snapshot &) const = default;
	};
	snapshot take() const
	{
		return {image(table), image_of(r1), image_of(r9), image_of(r4), image_of(spare)};
	}
};

} // namespace

TEST(CheckShapes, EmptyTablesPassAndNullOrBucketlessOnesFail)
{
	test_table empty{5, 2};
	EXPECT_EQ(zelvarke_check_table(empty), 1);
	EXPECT_EQ(zelvarke_check_table(nullptr), 0);

	test_table bucketless{1, 1};
	bucketless->bucket_count = 0;
	EXPECT_EQ(zelvarke_check_table(bucketless), 0);
	bucketless->bucket_count = -3;
	EXPECT_EQ(zelvarke_check_table(bucketless), 0);
	EXPECT_EQ(zelvarke_check_tables(), 0);
	bucketless->bucket_count = 1;
	EXPECT_EQ(zelvarke_check_tables(), 1);
}

TEST_F(Check, ASoundTablePassesAndIsLeftAsItWas)
{
	auto before = take();
	EXPECT_EQ(zelvarke_check_table(table), 1);
	EXPECT_EQ(zelvarke_check_tables(), 1);
	EXPECT_TRUE(take() == before);
}

// Each case corrupts the table the way a faulty caller could and returns
// the repair, so that the table can be emptied afterwards.
struct corruption {
	std::string name;
	std::function<std::function<void()>(Check &)> apply;
	bool checked_build_aborts = false; // the corrupting call aborts there
};

void PrintTo(const corruption &c, std::ostream *os)
{
	*os << c.name;
}

class CheckCorrupt : public Check, public ::testing::WithParamInterface<corruption> {};

TEST_P(CheckCorrupt, IsReportedWithoutChangingAByte)
{
	if (checked_build && GetParam().checked_build_aborts)
		GTEST_SKIP() << "the checked build aborts on the corrupting call";
	std::function<void()> repair = GetParam().apply(*this);
	auto before = take();
	EXPECT_EQ(zelvarke_check_table(table), 0);
	EXPECT_EQ(zelvarke_check_tables(), 0);
	EXPECT_TRUE(take() == before);
	repair();
	EXPECT_EQ(zelvarke_check_table(table), 1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
	Cases, CheckCorrupt,
	::testing::Values(
		corruption{"KeyChangedWhileLinked",
			   [](Check &c) -> std::function<void()> {
				   c.r4.key[0] = 5;
				   return [&c] { c.r4.key[0] = 4; };
			   }},
		corruption{"StateOverwritten",
			   [](Check &c) -> std::function<void()> {
				   c.r1.entry.state = ZELVARKE_STATE_FREE;
				   return [&c] {
					   c.r1.entry.state = ZELVARKE_STATE_LINKED;
				   };
			   }},
		corruption{"KeyLengthChangedWhileLinked",
			   [](Check &c) -> std::function<void()> {
				   // Still in its bucket, still equal to itself:
				   // only the uniform table's length is not
				   // its own now.
				   c.r4.entry.key_words = 2;
				   return [&c] { c.r4.entry.key_words = 1; };
			   }},
		corruption{"CountTooHigh",
			   [](Check &c) -> std::function<void()> {
				   c.table->entry_count = 4;
				   return [&c] { c.table->entry_count = 3; };
			   }},
		corruption{"CountTooLow",
			   [](Check &c) -> std::function<void()> {
				   c.table->entry_count = 2;
				   return [&c] { c.table->entry_count = 3; };
			   }},
		corruption{"CountNegative",
			   [](Check &c) -> std::function<void()> {
				   c.table->entry_count = -1;
				   return [&c] { c.table->entry_count = 3; };
			   }},
		corruption{"ChainLoopsBackToItsHead",
			   [](Check &c) -> std::function<void()> {
				   c.r1.entry.next = &c.r9.entry;
				   return [&c] { c.r1.entry.next = nullptr; };
			   }},
		corruption{"ChainLoopsOntoItself",
			   [](Check &c) -> std::function<void()> {
				   c.r4.entry.next = &c.r4.entry;
				   return [&c] { c.r4.entry.next = nullptr; };
			   }},
		corruption{"ChainLoopsWithACountToMatch",
			   [](Check &c) -> std::function<void()> {
				   c.r4.entry.next = &c.r4.entry;
				   c.table->entry_count = 1000000;
				   return [&c] {
					   c.r4.entry.next = nullptr;
					   c.table->entry_count = 3;
				   };
			   }},
		corruption{"EntryLinkedIntoASecondTable",
			   [](Check &c) -> std::function<void()> {
				   // Bucket 4 of the first table now runs
				   // into the second table's chain.
				   static test_table second{8, 1};
				   c.spare.set({12});
				   EXPECT_EQ(zelvarke_insert(second, &c.spare.entry), 1);
				   EXPECT_EQ(zelvarke_insert(second, &c.r4.entry), 1);
				   return [&c] {
					   EXPECT_EQ(zelvarke_remove_entry(second, &c.r4.entry), 1);
					   EXPECT_EQ(zelvarke_remove_entry(second, &c.spare.entry),
						     1);
					   c.r4.entry.next = nullptr;
					   c.r4.entry.state = ZELVARKE_STATE_LINKED;
				   };
			   },
			   true}),
	[](const auto &p) { return p.param.name; });
// clang-format on

// A table created as before may hold entries of any length, whatever it
// held; the check holds every entry of a uniform table to its length.
TEST(CheckShapes, OnlyAUniformTableHoldsEveryEntryToItsLength)
{
	SKIP_IN_CHECKED_BUILD(); // entries of other key lengths
	record full{{4, 1}}, shorter{{5}};
	test_table mixed{8, 2};
	ASSERT_EQ(zelvarke_insert(mixed, &full.entry), 1);
	EXPECT_EQ(zelvarke_check_table(mixed), 1);
	ASSERT_EQ(zelvarke_insert(mixed, &shorter.entry), 1);
	full.entry.key_words = 1;
	EXPECT_EQ(zelvarke_check_table(mixed), 1) << "any length, in a table created as before";
	full.entry.key_words = 2;
	ASSERT_EQ(zelvarke_remove_entry(mixed, &full.entry), 1);
	ASSERT_EQ(zelvarke_remove_entry(mixed, &shorter.entry), 1);

	test_table uniform{zelvarke_create_table(8, 2, "uniform", 0, ZELVARKE_TABLE_UNIFORM, 0)};
	ASSERT_EQ(zelvarke_insert(uniform, &full.entry), 1);
	EXPECT_EQ(zelvarke_check_table(uniform), 1);
	full.entry.key_words = 1;
	EXPECT_EQ(zelvarke_check_table(uniform), 0) << "another length in a uniform table";
	full.entry.key_words = 2;
}
