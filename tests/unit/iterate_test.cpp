#include <climits>
#include <vector>

#include <gtest/gtest.h>

#include "table_block.hpp"
#include "record.hpp"
#include "scribble.hpp"

namespace {

// Eight buckets over one key word: key k lies in bucket k % 8.
struct Iterate : ::testing::Test {
	record r1{{1}}, r9{{9}}, r4{{4}}, r7{{7}};
	test_table table{8, 1};

	void fill()
	{
		for (record *r : {&r1, &r9, &r4, &r7})
			ASSERT_EQ(zelvarke_insert(table, &r->entry), 1);
	}
};

} // namespace

TEST_F(Iterate, AnEmptyTableEndsAtOnceWithContextZero)
{
	int context = 99;
	EXPECT_EQ(zelvarke_get_another_entry(table, nullptr, &context), nullptr);
	EXPECT_EQ(context, 0);
}

TEST_F(Iterate, VisitsBucketsInOrderAndChainsNewestFirst)
{
	fill();
	auto steps = walk(table);
	ASSERT_EQ(steps.size(), 4u);
	EXPECT_EQ(steps[0].entry, &r9.entry);
	EXPECT_EQ(steps[0].context, 1);
	EXPECT_EQ(steps[1].entry, &r1.entry);
	EXPECT_EQ(steps[1].context, 1);
	EXPECT_EQ(steps[2].entry, &r4.entry);
	EXPECT_EQ(steps[2].context, 4);
	EXPECT_EQ(steps[3].entry, &r7.entry);
	EXPECT_EQ(steps[3].context, 7);
}

TEST_F(Iterate, AfterTheLastEntryTheContextKeepsItsBucket)
{
	ASSERT_EQ(zelvarke_insert(table, &r7.entry), 1);
	int context = 0;
	zelvarke_entry *e = zelvarke_get_another_entry(table, nullptr, &context);
	EXPECT_EQ(e, &r7.entry);
	EXPECT_EQ(context, 7);
	EXPECT_EQ(zelvarke_get_another_entry(table, e, &context), nullptr);
	EXPECT_EQ(context, 7);
}

TEST_F(Iterate, ContinuesFromAnEntryFoundByKey)
{
	fill();
	int context = -1;
	std::uint32_t key9[1] = {9};
	zelvarke_entry *found = zelvarke_find_context(table, key9, &context);
	ASSERT_EQ(found, &r9.entry);
	auto steps = walk(table, found, context);
	ASSERT_EQ(steps.size(), 3u);
	EXPECT_EQ(steps[0].entry, &r1.entry);
	EXPECT_EQ(steps[1].entry, &r4.entry);
	EXPECT_EQ(steps[2].entry, &r7.entry);
}

TEST_F(Iterate, RemovingTheCurrentEntryKeepsThePlace)
{
	fill();
	std::vector<zelvarke_entry *> seen;
	const std::size_t limit = walk_limit(table);
	int context = 0;
	bool by_key = false;
	for (zelvarke_entry *e = zelvarke_get_another_entry(table, nullptr, &context);
	     e && seen.size() < limit; e = zelvarke_get_another_entry(table, e, &context)) {
		seen.push_back(e);
		if (by_key) {
			ASSERT_EQ(zelvarke_remove_by_key(table, ZELVARKE_ENTRY_KEY(e)), 1);
		} else {
			ASSERT_EQ(zelvarke_remove_entry(table, e), 1);
		}
		by_key = !by_key;
	}
	std::vector<zelvarke_entry *> expected = {&r9.entry, &r1.entry, &r4.entry, &r7.entry};
	EXPECT_EQ(seen, expected);
	EXPECT_EQ(table->entry_count, 0);
	EXPECT_EQ(zelvarke_check_table(table), 1);
}

TEST_F(Iterate, SeesEntriesInsertedIntoLaterBucketsOnly)
{
	ASSERT_EQ(zelvarke_insert(table, &r4.entry), 1);
	int context = 0;
	zelvarke_entry *e = zelvarke_get_another_entry(table, nullptr, &context);
	ASSERT_EQ(e, &r4.entry);
	ASSERT_EQ(zelvarke_insert(table, &r1.entry), 1); // earlier bucket
	ASSERT_EQ(zelvarke_insert(table, &r7.entry), 1); // later bucket
	e = zelvarke_get_another_entry(table, e, &context);
	EXPECT_EQ(e, &r7.entry);
	EXPECT_EQ(zelvarke_get_another_entry(table, e, &context), nullptr);
}

// The safe walk lets its body unlink the current entry and free its record.
// Each record is scribbled over before it is freed, so that a walk that
// read a freed entry would go astray here too, not only under a checker.
TEST(SafeWalk, TheBodyMayRemoveAndFreeTheCurrentEntry)
{
	test_table table{8, 1};
	// Chains of several entries, a lone one, and the last bucket.
	for (std::uint32_t key : {1u, 9u, 17u, 4u, 7u, 15u, 23u})
		ASSERT_EQ(zelvarke_insert(table, &(new record{{key}})->entry), 1);
	std::vector<zelvarke_entry *> expected = chained_entries(table);
	ASSERT_EQ(expected.size(), 7u);

	std::vector<zelvarke_entry *> seen;
	const std::size_t limit = walk_limit(table);
	zelvarke_entry *e, *next;
	int context;
	bool by_key = false;
	ZELVARKE_FOR_EACH_SAFE(table, e, next, context) {
		if (seen.size() == limit)
			break;
		seen.push_back(e);
		auto *r = static_cast<record *>(ZELVARKE_ENTRY_DATA(e));
		EXPECT_EQ(by_key ? zelvarke_remove_by_key(table, r->key)
				 : zelvarke_remove_entry(table, e),
			  1);
		by_key = !by_key;
		scribble_over(*r);
		delete r;
	}
	EXPECT_EQ(seen, expected);
	EXPECT_EQ(table->entry_count, 0);
	EXPECT_EQ(zelvarke_check_table(table), 1);
}

TEST(SafeWalk, VisitsWhatThePlainWalkVisitsAndEndsOnAnEmptyTable)
{
	test_table empty{4, 1};
	zelvarke_entry *e, *next;
	int context = 7, steps = 0;
	ZELVARKE_FOR_EACH_SAFE(empty, e, next, context)
		++steps;
	EXPECT_EQ(steps, 0);
	EXPECT_EQ(e, nullptr);

	record r3{{3}}, r7{{7}}, r11{{11}};
	test_table table{4, 1};
	for (record *r : {&r3, &r7, &r11})
		ASSERT_EQ(zelvarke_insert(table, &r->entry), 1);
	std::vector<zelvarke_entry *> plain, safe;
	for (const step &s : walk(table))
		plain.push_back(s.entry);
	ZELVARKE_FOR_EACH_SAFE(table, e, next, context) {
		safe.push_back(e);
		if (safe.size() > plain.size())
			break;
		// In the body, context is the bucket the walk goes on from.
		if (next) {
			EXPECT_EQ(context, zelvarke_keys_to_index(table, ZELVARKE_ENTRY_KEY(next)));
		}
	}
	EXPECT_EQ(safe, plain);
	EXPECT_EQ(plain.size(), 3u);
}

TEST(IterateShapes, TheOnlyEntryInTheLastBucketIsFound)
{
	record last{{15}};
	test_table table{16, 1};
	ASSERT_EQ(zelvarke_insert(table, &last.entry), 1);
	auto steps = walk(table);
	ASSERT_EQ(steps.size(), 1u);
	EXPECT_EQ(steps[0].entry, &last.entry);
	EXPECT_EQ(steps[0].context, 15);
}

struct context_case {
	int context;
	bool finds_bucket_two;
};

void PrintTo(const context_case &c, std::ostream *os)
{
	*os << "context " << c.context << (c.finds_bucket_two ? ", finds" : ", misses")
	    << " bucket 2";
}

class IterateContext : public ::testing::TestWithParam<context_case> {};

TEST_P(IterateContext, OutOfRangeNeverReadsOutsideTheTable)
{
	// An entry at the end of its chain, with a context that is not its
	// bucket: the scan resumes after the context, clamped to the table.
	record stray{{100}}, in_two{{2}};
	test_table table{4, 1};
	ASSERT_EQ(zelvarke_insert(table, &in_two.entry), 1);
	int context = GetParam().context;
	zelvarke_entry *e = zelvarke_get_another_entry(table, &stray.entry, &context);
	if (GetParam().finds_bucket_two) {
		EXPECT_EQ(e, &in_two.entry);
		EXPECT_EQ(context, 2);
	} else {
		EXPECT_EQ(e, nullptr);
		EXPECT_EQ(context, GetParam().context);
	}
}

INSTANTIATE_TEST_SUITE_P(
	Cases, IterateContext,
	::testing::Values(context_case{INT_MAX, false}, context_case{3, false},
			  context_case{2, false}, context_case{1, true}, context_case{-1, true},
			  context_case{-1000, true}, context_case{INT_MIN, true}),
	[](const auto &param_info) {
		return std::string("context_").append(name_part(param_info.param.context));
	});

TEST(IterateShapes, NullTableOrContextIsRefused)
{
	record r{{1}};
	test_table table{2, 1};
	ASSERT_EQ(zelvarke_insert(table, &r.entry), 1);
	int context = 5;
	EXPECT_EQ(zelvarke_get_another_entry(nullptr, nullptr, &context), nullptr);
	EXPECT_EQ(context, 5);
	EXPECT_EQ(zelvarke_get_another_entry(table, nullptr, nullptr), nullptr);
}

// A table large enough that the walk fetches ahead: every entry is still
// met once, in bucket order and newest first, and nothing is read past the
// last bucket (the entries crowd the end of the table). Its heads end
// exactly at the end of its block, so that AddressSanitizer reports a read
// past the last one.
TEST(IterateShapes, ALargeTableIsWalkedWholeUpToItsLastBucket)
{
	int buckets = 1 << 15;
	while ((offsetof(rirevozove::table_block, header) + sizeof(zelvarke_table) +
		sizeof(zelvarke_entry *) * static_cast<std::size_t>(buckets)) %
		       rirevozove::cache_line !=
	       0)
		++buckets;
	std::vector<record> records(3000);
	test_table table{buckets, 1};
	ASSERT_NE(table, nullptr);
	const auto count = static_cast<std::uint32_t>(buckets);
	for (std::size_t i = 0; i < records.size(); ++i) {
		// Keys near the end, several per bucket, and a few spread out.
		std::uint32_t key = i % 10 == 0
					    ? static_cast<std::uint32_t>(i * 7)
					    : count - 1 - static_cast<std::uint32_t>(i % 40) +
						      count * static_cast<std::uint32_t>(i / 40);
		records[i].set({key}, static_cast<int>(i));
		ASSERT_EQ(zelvarke_insert(table, &records[i].entry), 1);
	}

	std::vector<zelvarke_entry *> expected = chained_entries(table), walked;
	for (const step &s : walk(table, nullptr, -1)) {
		EXPECT_EQ(zelvarke_keys_to_index(table, ZELVARKE_ENTRY_KEY(s.entry)), s.context);
		walked.push_back(s.entry);
	}
	EXPECT_EQ(walked, expected);
	EXPECT_EQ(walked.size(), records.size());
}
