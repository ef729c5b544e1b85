// The typed C++ layer, used as a C++ caller uses it, next to the C calls on
// the same table.
#include <array>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "rirevozove.hpp"

namespace {

struct connection {
	int id = 0;
	rirevozove::hook<2> by_flow;
	rirevozove::hook<1> by_id;
};

using flow_table = rirevozove::table<connection, &connection::by_flow>;
using id_table = rirevozove::table<connection, &connection::by_id>;
using flow_key = std::array<std::uint32_t, 2>;

// A key of the wrong length, or of run-time length, is not a key at all.
template <typename Table, typename Key>
concept takes_key = requires(Table t, Key k) {
	// All three calls must compile for the concept to hold, so a negative assertion below shows
	// that at least one of them is rejected.
	t.find(k);
	t.contains(k);
	t.erase(k);
};
static_assert(takes_key<flow_table, flow_key>);
static_assert(!takes_key<flow_table, std::array<std::uint32_t, 3>>);
static_assert(!takes_key<flow_table, std::array<std::uint32_t, 1>>);
static_assert(!takes_key<flow_table, std::span<const std::uint32_t>>);
static_assert(takes_key<id_table, std::array<std::uint32_t, 1>>);

// records is declared before the tables and so is destroyed after them. The vector is never
// resized, because linked hooks need their records to stay at one address.
struct Cxx : ::testing::Test {
	std::vector<connection> records = std::vector<connection>(200);
	flow_table flows{61};
	id_table ids{64};

	void SetUp() override
	{
		ASSERT_TRUE(flows.valid());
		ASSERT_TRUE(ids.valid());
		for (std::size_t i = 0; i < records.size(); ++i) {
			records[i].id = static_cast<int>(i);
			// Quotient and remainder by 17 make every pair unique: record 39 gets {5, 2}, and the
			// last, 199, gets {12, 11}.
			records[i].by_flow.key = {static_cast<std::uint32_t>(i % 17),
						  static_cast<std::uint32_t>(i / 17)};
			records[i].by_id.key = {static_cast<std::uint32_t>(i)};
		}
	}
	void TearDown() override
	{
		// Runs for every record, linked or not: erasing one that is not in the table just returns
		// false.
		for (connection &c : records) {
			flows.erase(c);
			ids.erase(c);
		}
	}
};

} // namespace

TEST_F(Cxx, GivesTheAnswersOfTheCCallsOnTheSameTable)
{
	for (connection &c : records)
		ASSERT_TRUE(flows.insert(c));
	EXPECT_EQ(flows.size(), records.size());
	EXPECT_EQ(flows.size(), static_cast<std::size_t>(flows.c_table()->entry_count));

	// The fixed seed repeats the same keys on each run. The ranges 0..19 and 0..13 reach past the
	// stored 0..16 and 0..11, so misses are tested as well as hits.
	std::mt19937 random(3);
	for (int i = 0; i < 500; ++i) {
		flow_key key{static_cast<std::uint32_t>(random() % 20),
			     static_cast<std::uint32_t>(random() % 14)};
		zelvarke_entry *e = zelvarke_find(flows.c_table(), key.data());
		connection *found = flows.find(key);
		EXPECT_EQ(found, e ? static_cast<connection *>(zelvarke_get_data(e)) : nullptr);
		EXPECT_EQ(flows.contains(key), e != nullptr);
		if (found) {
			EXPECT_EQ(found->by_flow.key, key);
		}
	}

	// Range-for meets what the C iteration meets, in the same order.
	std::vector<connection *> by_cxx, by_c;
	for (connection &c : flows)
		by_cxx.push_back(&c);
	int context = 0;
	for (zelvarke_entry *e = zelvarke_get_another_entry(flows.c_table(), nullptr, &context);
	     e; e = zelvarke_get_another_entry(flows.c_table(), e, &context))
		by_c.push_back(static_cast<connection *>(zelvarke_get_data(e)));
	EXPECT_EQ(by_cxx, by_c);
	EXPECT_EQ(by_cxx.size(), records.size());
	EXPECT_TRUE(flows.check());
}

TEST_F(Cxx, EraseByKeyAndByRecordAndWhileIterating)
{
	for (connection &c : records)
		ASSERT_TRUE(flows.insert(c));

	EXPECT_TRUE(flows.erase(flow_key{3, 0}));
	EXPECT_FALSE(flows.erase(flow_key{3, 0}));
	EXPECT_FALSE(flows.contains(flow_key{3, 0}));
	// Record 3 went by key above, and record 20, with key {3, 1}, goes here: one odd and one even
	// id, which leaves 99 of each.
	EXPECT_TRUE(flows.erase(records[20]));
	EXPECT_FALSE(flows.erase(records[20]));
	EXPECT_EQ(flows.size(), records.size() - 2);

	// Erase every odd id as the loop stands on it; the rest is all seen.
	std::set<int> seen;
	// The iterator must be able to advance after its current record is unlinked. A skipped record
	// would leave seen short of 198.
	for (connection &c : flows) {
		seen.insert(c.id);
		if (c.id % 2) {
			EXPECT_TRUE(flows.erase(c));
		}
	}
	EXPECT_EQ(seen.size(), records.size() - 2);
	for (connection &c : flows)
		EXPECT_EQ(c.id % 2, 0);
	EXPECT_EQ(flows.size(), (records.size() - 2) / 2);
	EXPECT_TRUE(flows.check());
}

TEST_F(Cxx, ARecordLivesInTwoTablesThroughTwoHooks)
{
	for (connection &c : records) {
		ASSERT_TRUE(flows.insert(c));
		ASSERT_TRUE(ids.insert(c));
	}
	connection *by_flow = flows.find(flow_key{5, 2});
	ASSERT_NE(by_flow, nullptr);
	// The key {5, 2} belongs to id 2 * 17 + 5 = 39, so both tables must return the same object.
	EXPECT_EQ(by_flow, ids.find(std::array<std::uint32_t, 1>{2 * 17 + 5}));

	// A linked hook is refused, here and by the other table of its type.
	id_table other{8};
	EXPECT_FALSE(ids.insert(*by_flow));
	// The linked state lives in the hook, not in the table, so even an empty table refuses it
	// until ids lets it go.
	EXPECT_FALSE(other.insert(*by_flow));
	EXPECT_TRUE(other.empty());

	ASSERT_TRUE(ids.erase(*by_flow));
	EXPECT_TRUE(other.insert(*by_flow));
	// other is local and ends before TearDown, which erases only from flows and ids, so the record
	// has to leave it here.
	EXPECT_TRUE(other.erase(*by_flow));
	EXPECT_TRUE(flows.contains(flow_key{5, 2}));
	EXPECT_TRUE(flows.check());
	EXPECT_TRUE(ids.check());
}

TEST_F(Cxx, FindBatchAnswersAsFind)
{
	for (std::size_t i = 0; i < records.size(); i += 3)
		ASSERT_TRUE(flows.insert(records[i]));
	std::vector<flow_key> keys;
	// 18 * 13 = 234 keys cover every key a record can have, plus some that none has. All 67
	// inserted records are therefore found, and found must equal the table's size.
	for (std::uint32_t a = 0; a < 18; ++a)
		for (std::uint32_t b = 0; b < 13; ++b)
			keys.push_back({a, b});
	std::vector<connection *> out(keys.size());
	int found = flows.find_batch(keys, out);
	int expected = 0;
	for (std::size_t i = 0; i < keys.size(); ++i) {
		EXPECT_EQ(out[i], flows.find(keys[i]));
		expected += out[i] != nullptr;
	}
	EXPECT_EQ(found, expected);
	EXPECT_EQ(static_cast<std::size_t>(found), flows.size());
}

// A bucket count of 0 is refused. The handle then acts as an empty table whose inserts fail,
// except that check() is false, and the refused record's hook stays unlinked.
TEST(CxxRefusals, ATableTheCCallRefusesIsAnEmptyHandle)
{
	flow_table none{0};
	connection c;
	EXPECT_FALSE(none.valid());
	EXPECT_FALSE(none.insert(c));
	EXPECT_EQ(none.find(flow_key{1, 2}), nullptr);
	EXPECT_EQ(none.size(), 0u);
	EXPECT_FALSE(none.check());
	EXPECT_TRUE(none.begin() == none.end());
	EXPECT_FALSE(c.by_flow.linked());
}
