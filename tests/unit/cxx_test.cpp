// The typed C++ layer, used as a C++ caller uses it, next to the C calls on
// the same table.
#include <array>
#include <cstring>
#include <random>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "rirevozove.hpp"
#include "checked_build.hpp"
#include "scribble.hpp"

namespace {

struct connection {
	int id = 0;
	rirevozove::hook<2> by_flow;
	rirevozove::hook<1> by_id;
};

using flow_table = rirevozove::table<connection, &connection::by_flow>;
using id_table = rirevozove::table<connection, &connection::by_id>;
using flow_key = std::array<std::uint32_t, 2>;

// Without the hook checks the hook is what it always was, down to its
// trivial destructor.
static_assert(std::is_trivially_destructible_v<rirevozove::hook<2>> == !RIREVOZOVE_CHECK_HOOKS);

// A key of the wrong length, or of run-time length, is not a key at all.
// (Laid out by hand: clang-format 14 gives a requires-expression's
// braces lines of their own.)
// clang-format off
template <typename Table, typename Key>
concept takes_key = requires(Table t, Key k) {
	t.find(k);
	t.contains(k);
	t.erase(k);
};
// clang-format on
static_assert(takes_key<flow_table, flow_key>);
static_assert(!takes_key<flow_table, std::array<std::uint32_t, 3>>);
static_assert(!takes_key<flow_table, std::array<std::uint32_t, 1>>);
static_assert(!takes_key<flow_table, std::span<const std::uint32_t>>);
static_assert(takes_key<id_table, std::array<std::uint32_t, 1>>);
static_assert(takes_key<flow_table, std::span<const std::uint32_t, 2>>);
static_assert(takes_key<flow_table, const std::uint32_t (&)[2]>);
static_assert(!takes_key<flow_table, const std::uint32_t (&)[3]>);
static_assert(!takes_key<flow_table, const std::uint32_t *>);
static_assert(!takes_key<id_table, std::uint32_t>);

// A braced list is a key when it has exactly the table's length: find,
// contains and erase each take one of N words, and none takes another.
// clang-format off
template <typename Table, std::uint32_t... Words>
concept finds_list = requires(Table t) { t.find({Words...}); };
template <typename Table, std::uint32_t... Words>
concept contains_list = requires(Table t) { t.contains({Words...}); };
template <typename Table, std::uint32_t... Words>
concept erases_list = requires(Table t) { t.erase({Words...}); };
template <typename Table, std::uint32_t... Words>
concept takes_list = finds_list<Table, Words...> && contains_list<Table, Words...> &&
		     erases_list<Table, Words...>;
template <typename Table, std::uint32_t... Words>
concept takes_any_list = finds_list<Table, Words...> || contains_list<Table, Words...> ||
			 erases_list<Table, Words...>;
// clang-format on
static_assert(takes_list<flow_table, 1, 2>);
static_assert(!takes_any_list<flow_table, 1>);
static_assert(!takes_any_list<flow_table, 1, 2, 3>);
static_assert(takes_list<id_table, 7>);
static_assert(!takes_any_list<id_table>);

// Every record a range-for visits, stopping one step past the table's
// count so that a walk that does not end fails instead of running on.
template <typename Table> std::vector<connection *> visit(const Table &table)
{
	std::vector<connection *> seen;
	for (connection &c : table) {
		seen.push_back(&c);
		if (seen.size() > table.size())
			break;
	}
	return seen;
}

// A C record of one key word, laid out as a connection's record would be
// found through its entry: a one-word entry whose data is the record.
struct record_of_one {
	zelvarke_entry entry;
	std::uint32_t key[2]; // one word of key, then what the table's hash reads
};

std::uintptr_t address_of(const void *p)
{
	return reinterpret_cast<std::uintptr_t>(p);
}

// The address of the flow hook's entry that the layer found, by address
// alone: the layer hands out where a connection would start, which for an
// entry of a C record is no connection.
std::uintptr_t entry_address(const connection *found)
{
	static const connection probe;
	return address_of(found) + (address_of(&probe.by_flow.entry) - address_of(&probe));
}

struct Cxx : ::testing::Test {
	std::vector<connection> records = std::vector<connection>(200);
	flow_table flows = flow_table::create(61);
	id_table ids = id_table::create(64);

	void SetUp() override
	{
		ASSERT_TRUE(flows.valid());
		ASSERT_TRUE(ids.valid());
		for (std::size_t i = 0; i < records.size(); ++i) {
			records[i].id = static_cast<int>(i);
			records[i].by_flow.key = {static_cast<std::uint32_t>(i % 17),
						  static_cast<std::uint32_t>(i / 17)};
			records[i].by_id.key = {static_cast<std::uint32_t>(i)};
		}
	}
	void TearDown() override
	{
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
	std::vector<connection *> by_cxx = visit(flows), by_c;
	int context = 0;
	for (zelvarke_entry *e = zelvarke_get_another_entry(flows.c_table(), nullptr, &context);
	     e && by_c.size() <= records.size();
	     e = zelvarke_get_another_entry(flows.c_table(), e, &context))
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
	EXPECT_TRUE(flows.erase(records[20]));
	EXPECT_FALSE(flows.erase(records[20]));
	EXPECT_EQ(flows.size(), records.size() - 2);

	// Erase every odd id as the loop stands on it; the rest is all seen.
	std::set<int> seen;
	std::size_t steps = 0;
	for (connection &c : flows) {
		ASSERT_LE(++steps, records.size());
		seen.insert(c.id);
		if (c.id % 2) {
			EXPECT_TRUE(flows.erase(c));
		}
	}
	EXPECT_EQ(seen.size(), records.size() - 2);
	for (connection *c : visit(flows))
		EXPECT_EQ(c->id % 2, 0);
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
	EXPECT_EQ(by_flow, ids.find(std::array<std::uint32_t, 1>{2 * 17 + 5}));

	// A linked hook is refused, here and by the other table of its type.
	id_table other = id_table::create(8);
	EXPECT_FALSE(ids.insert(*by_flow));
	EXPECT_FALSE(other.insert(*by_flow));
	EXPECT_TRUE(other.empty());

	ASSERT_TRUE(ids.erase(*by_flow));
	EXPECT_TRUE(other.insert(*by_flow));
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

TEST(CxxRefusals, ATableTheCCallRefusesIsAnEmptyHandle)
{
	flow_table none = flow_table::create(0);
	connection c;
	EXPECT_FALSE(none.valid());
	EXPECT_FALSE(none.insert(c));
	EXPECT_EQ(none.find(flow_key{1, 2}), nullptr);
	EXPECT_EQ(none.size(), 0u);
	EXPECT_FALSE(none.check());
	EXPECT_TRUE(none.begin() == none.end());
	EXPECT_FALSE(c.by_flow.linked());
}

namespace {

// A handle in static storage, constant-initialised: constinit fails to
// compile unless the default constructor is a constant expression.
constinit flow_table static_flows;

// Every call on an empty handle refuses or finds nothing, and changes
// neither the record nor any table.
void expect_refuses_everything(flow_table &none)
{
	connection c;
	c.by_flow.key = {1, 2};
	EXPECT_FALSE(none.valid());
	EXPECT_FALSE(none.is_keyed());
	EXPECT_EQ(none.c_table(), nullptr);
	EXPECT_FALSE(none.insert(c));
	EXPECT_EQ(none.insert_or_find(c),
		  std::make_pair(static_cast<connection *>(nullptr), false));
	const auto replaced = none.replace(c);
	EXPECT_FALSE(replaced.linked);
	EXPECT_EQ(replaced.replaced, nullptr);
	EXPECT_FALSE(c.by_flow.linked());
	EXPECT_EQ(none.find({1, 2}), nullptr);
	EXPECT_FALSE(none.contains({1, 2}));
	const std::array<flow_key, 2> keys{{{1, 2}, {3, 4}}};
	std::array<connection *, 2> out{&c, &c};
	EXPECT_EQ(none.find_batch(keys, out), 0u);
	EXPECT_EQ(out[0], nullptr);
	EXPECT_EQ(out[1], nullptr);
	EXPECT_FALSE(none.erase({1, 2}));
	EXPECT_FALSE(none.erase(c));
	EXPECT_EQ(none.size(), 0u);
	EXPECT_TRUE(none.empty());
	EXPECT_FALSE(none.check());
	EXPECT_TRUE(none.begin() == none.end());
	const zelvarke_stats stats = none.stats();
	EXPECT_EQ(stats.entries, 0);
	EXPECT_EQ(stats.bucket_count, 0);
}

} // namespace

TEST(CxxStaticStorage, ADefaultHandleIsEmptyUntilATableIsAssigned)
{
	static_assert(std::is_nothrow_default_constructible_v<flow_table>);
	static flow_table index;
	for (flow_table *handle : {&static_flows, &index}) {
		expect_refuses_everything(*handle);

		*handle = flow_table::create(7);
		ASSERT_TRUE(handle->valid());
		connection c;
		c.by_flow.key = {1, 2};
		EXPECT_TRUE(handle->insert(c));
		EXPECT_EQ(handle->find({1, 2}), &c);
		EXPECT_EQ(visit(*handle), std::vector<connection *>{&c});
		EXPECT_TRUE(handle->erase(c));

		// Assigning an empty handle empties it again.
		*handle = flow_table{};
		expect_refuses_everything(*handle);
	}
}

// Copies and moves copy the key, never the link.
TEST_F(Cxx, ACopiedOrMovedRecordHasAFreeHookAndItsKey)
{
	ASSERT_TRUE(flows.insert(records[4]));
	connection copy = records[4];
	EXPECT_FALSE(copy.by_flow.linked());
	EXPECT_EQ(copy.by_flow.key, records[4].by_flow.key);
	EXPECT_EQ(copy.by_flow.entry.next, nullptr);
	connection moved = std::move(copy);
	EXPECT_FALSE(moved.by_flow.linked());
	EXPECT_EQ(moved.by_flow.key, records[4].by_flow.key);

	// The copy is its own record: refused while its twin holds the key,
	// accepted once the twin is gone, and found as itself.
	EXPECT_FALSE(flows.insert(copy));
	ASSERT_TRUE(flows.erase(records[4]));
	ASSERT_TRUE(flows.insert(copy));
	EXPECT_EQ(flows.find(copy.by_flow.key), &copy);
	EXPECT_TRUE(flows.erase(copy));

	// Assigning from a linked record takes its key, not its link.
	connection target = records[5];
	ASSERT_TRUE(flows.insert(records[6]));
	target = records[6];
	EXPECT_FALSE(target.by_flow.linked());
	EXPECT_EQ(target.by_flow.key, records[6].by_flow.key);
	EXPECT_TRUE(flows.erase(records[6]));
	EXPECT_TRUE(flows.check());
}

#if !RIREVOZOVE_CHECK_HOOKS
// Without the hook checks, assigning to a linked record takes the key and
// leaves the link alone (with them it aborts: hook_check_test).
TEST_F(Cxx, AssigningToALinkedRecordKeepsItsLink)
{
	connection target = records[5];
	ASSERT_TRUE(flows.insert(records[6]));
	records[6] = target;
	EXPECT_TRUE(records[6].by_flow.linked());
	EXPECT_EQ(records[6].by_flow.key, records[5].by_flow.key);
	records[6].by_flow.key = {static_cast<std::uint32_t>(6 % 17), 0};
	EXPECT_TRUE(flows.erase(records[6]));
	EXPECT_TRUE(flows.check());
}
#endif

// Every spelling of a key reaches the same record, word for word.
TEST_F(Cxx, AKeyIsABracedListAnArrayOrASpan)
{
	connection &r = records[40]; // keys {40 % 17, 40 / 17} and {40}
	ASSERT_TRUE(flows.insert(r));
	ASSERT_TRUE(ids.insert(r));
	const flow_key as_array{6, 2};
	const std::uint32_t as_c_array[2] = {6, 2};
	const std::vector<std::uint32_t> words{9, 6, 2, 9};
	const std::span<const std::uint32_t, 2> as_span(words.data() + 1, 2);

	EXPECT_EQ(flows.find({6u, 2u}), &r);
	EXPECT_EQ(flows.find({6, 2}), &r);
	EXPECT_EQ(flows.find(as_array), &r);
	EXPECT_EQ(flows.find(as_c_array), &r);
	EXPECT_EQ(flows.find(as_span), &r);
	EXPECT_EQ(ids.find({40u}), &r);
	EXPECT_EQ(ids.find({41u}), nullptr);
	// The same words the other way round: the same bucket, another key.
	EXPECT_EQ(flows.find({2u, 6u}), nullptr);
	EXPECT_TRUE(flows.contains({6u, 2u}));
	EXPECT_TRUE(flows.contains(as_c_array));
	EXPECT_FALSE(flows.contains({2u, 6u}));

	EXPECT_FALSE(flows.erase({2u, 6u}));
	EXPECT_TRUE(flows.erase({6u, 2u}));
	EXPECT_FALSE(flows.contains(as_span));
	ASSERT_TRUE(flows.insert(r));
	EXPECT_TRUE(flows.erase(as_c_array));
	EXPECT_TRUE(flows.empty());
}

// A vector that grows copies its records; the table keeps the originals'
// places only as long as they are there, and the copies start free.
TEST(CxxHooks, AGrowingVectorOfRecordsLeavesNoStaleChain)
{
	flow_table table = flow_table::create(17);
	std::vector<connection> grown(4);
	for (std::size_t i = 0; i < grown.size(); ++i)
		grown[i].by_flow.key = {static_cast<std::uint32_t>(i), 1};
	for (connection &c : grown)
		ASSERT_TRUE(table.insert(c));
	for (connection &c : grown)
		ASSERT_TRUE(table.erase(c));
	grown.resize(400);
	for (std::size_t i = 0; i < grown.size(); ++i) {
		EXPECT_FALSE(grown[i].by_flow.linked()) << i;
		grown[i].by_flow.key = {static_cast<std::uint32_t>(i), 1};
		ASSERT_TRUE(table.insert(grown[i])) << i;
	}
	EXPECT_EQ(table.size(), grown.size());
	EXPECT_TRUE(table.check());
	for (connection &c : grown)
		EXPECT_TRUE(table.erase(c));
}

TEST(CxxHooks, AHandleOfAnotherKeyLengthIsEmpty)
{
	zelvarke_table *three = zelvarke_init_table(8, 3);
	flow_table wrong{three};
	EXPECT_FALSE(wrong.valid());
	EXPECT_EQ(wrong.find(flow_key{1, 2}), nullptr);
	connection c;
	EXPECT_FALSE(wrong.insert(c));
	EXPECT_EQ(three->entry_count, 0);

	flow_table right{zelvarke_init_table(8, 2)};
	EXPECT_TRUE(right.valid());
	EXPECT_FALSE(flow_table{nullptr}.valid());
}

// The entry reaches its record through a signed 16-bit offset.
struct far_record {
	rirevozove::hook<1> near_hook;
	char filler[32767 - sizeof(rirevozove::hook<1>)];
	rirevozove::hook<1> edge_hook; // 32767 bytes from the start
	char more[8];
	rirevozove::hook<1> far_hook; // beyond the offset's reach
};

TEST(CxxHooks, AHookBeyondTheOffsetsReachIsRefused)
{
	static_assert(offsetof(far_record, edge_hook) <= 32768);
	static_assert(offsetof(far_record, far_hook) > 32768);
	auto *r = new far_record{};
	auto edge = rirevozove::table<far_record, &far_record::edge_hook>::create(8);
	auto far = rirevozove::table<far_record, &far_record::far_hook>::create(8);
	r->edge_hook.key = {1};
	r->far_hook.key = {1};
	ASSERT_TRUE(edge.insert(*r));
	EXPECT_EQ(edge.find(std::array<std::uint32_t, 1>{1}), r);
	EXPECT_FALSE(far.insert(*r));
	EXPECT_FALSE(r->far_hook.linked());
	EXPECT_TRUE(far.empty());
	EXPECT_TRUE(edge.erase(*r));
	delete r;
}

// A hook whose entry the C call re-initialised with another key length is
// refused by every call that links, changing nothing: linked, the table's
// record of key lengths would say that all its entries have N words, the
// check would fail and C lookups of N words would find the shorter entry.
struct wide {
	int id = 0;
	rirevozove::hook<4> by_key;
};
using wide_table = rirevozove::table<wide, &wide::by_key>;

// On a uniform table (create()) and on one the older C call made.
class CxxOtherLength : public ::testing::TestWithParam<bool> {};

TEST_P(CxxOtherLength, AHookWhoseEntryHasAnotherKeyLengthIsRefused)
{
	const bool uniform = GetParam();
	wide_table table = uniform ? wide_table::create(8) : wide_table{zelvarke_init_table(8, 4)};
	ASSERT_TRUE(table.valid());
	ASSERT_EQ(table.is_uniform(), uniform);
	const std::array<std::uint32_t, 4> key{7, 1, 2, 3};
	for (int other : {1, 0, 3, 5, 15}) {
		wide w;
		w.by_key.key = key;
		zelvarke_init_entry(&w.by_key.entry, &w, 0, other);
		wide right; // the same key, four words
		right.by_key.key = key;
		for (bool key_there : {false, true}) {
			EXPECT_FALSE(table.insert(w)) << other << " words";
			EXPECT_EQ(table.insert_or_find(w), std::make_pair<wide *>(nullptr, false))
				<< other << " words";
			const wide_table::replace_result replaced = table.replace(w);
			EXPECT_FALSE(replaced.linked) << other << " words";
			EXPECT_EQ(replaced.replaced, nullptr) << other << " words";
			EXPECT_FALSE(w.by_key.linked()) << other << " words";
			EXPECT_EQ(table.size(), key_there ? 1u : 0u) << other << " words";
			EXPECT_TRUE(table.check()) << other << " words";
			EXPECT_EQ(zelvarke_find(table.c_table(), key.data()),
				  key_there ? &right.by_key.entry : nullptr)
				<< other << " words";
			if (!key_there) {
				// The four-word entry of that key is no duplicate.
				zelvarke_set_offset(&right.by_key.entry, &right);
				ASSERT_EQ(zelvarke_insert(table.c_table(), &right.by_key.entry), 1)
					<< other << " words";
			}
		}
		EXPECT_EQ(table.find(key), &right);
		EXPECT_TRUE(table.erase(right));
	}
}

INSTANTIATE_TEST_SUITE_P(Tables, CxxOtherLength, ::testing::Bool(),
			 [](const auto &p) { return p.param ? "uniform" : "created_as_before"; });

namespace {

// How a handle came to be, and what it is then.
struct handle_kind {
	const char *name;
	flow_table (*make)();
	bool uniform;
	bool keyed;
};

constexpr std::uint64_t handle_seed = 0x9e3779b97f4a7c15ull;

const handle_kind handle_kinds[] = {
	{"create", [] { return flow_table::create(13); }, true, false},
	{"create_keyed", [] { return flow_table::create_keyed(13, handle_seed); }, true, true},
	{"existing", [] { return flow_table{zelvarke_init_table(13, 2)}; }, false, false},
	{"existing_keyed",
	 [] { return flow_table{zelvarke_init_table_keyed(13, 2, "k", 0, handle_seed)}; }, false,
	 true},
	{"existing_uniform",
	 [] {
		 return flow_table{
			 zelvarke_create_table(13, 2, "u", 0, ZELVARKE_TABLE_UNIFORM, handle_seed)};
	 },
	 true, false},
	{"existing_uniform_keyed",
	 [] {
		 return flow_table{zelvarke_create_table(
			 13, 2, "uk", 0, ZELVARKE_TABLE_UNIFORM | ZELVARKE_TABLE_KEYED,
			 handle_seed)};
	 },
	 true, true},
};

class CxxHandles : public ::testing::TestWithParam<handle_kind> {};

} // namespace

// Each handle knows what its table is, answers every call as the C calls
// do on the same table, and a second handle made from its C table knows
// the same.
TEST_P(CxxHandles, KnowWhatTheirTableIsAndAnswerAsTheCCalls)
{
	const handle_kind kind = GetParam();
	flow_table t = kind.make();
	ASSERT_TRUE(t.valid());
	EXPECT_EQ(t.is_uniform(), kind.uniform);
	EXPECT_EQ(t.is_keyed(), kind.keyed);
	EXPECT_EQ(zelvarke_table_flags(t.c_table()),
		  (kind.uniform ? ZELVARKE_TABLE_UNIFORM : 0u) |
			  (kind.keyed ? ZELVARKE_TABLE_KEYED : 0u));
	const flow_table again{t.c_table()};
	EXPECT_EQ(again.is_uniform(), kind.uniform);
	EXPECT_EQ(again.is_keyed(), kind.keyed);

	std::vector<connection> records(60);
	for (std::size_t i = 0; i < records.size(); ++i)
		records[i].by_flow.key = {static_cast<std::uint32_t>(i % 7),
					  static_cast<std::uint32_t>(i / 7)};
	for (std::size_t i = 0; i < records.size(); ++i) {
		if (i % 3 == 0)
			ASSERT_TRUE(t.insert(records[i]));
		else if (i % 3 == 1)
			ASSERT_EQ(t.insert_or_find(records[i]), std::make_pair(&records[i], true));
		else
			ASSERT_TRUE(t.replace(records[i]).linked);
	}
	for (std::uint32_t a = 0; a < 9; ++a)
		for (std::uint32_t b = 0; b < 10; ++b) {
			const flow_key key{a, b};
			zelvarke_entry *e = zelvarke_find(t.c_table(), key.data());
			EXPECT_EQ(again.find(key),
				  e ? static_cast<connection *>(zelvarke_get_data(e)) : nullptr);
			EXPECT_EQ(t.find(key), again.find(key));
		}
	connection twin;
	twin.by_flow.key = records[5].by_flow.key;
	EXPECT_EQ(t.replace(twin).replaced, &records[5]);
	EXPECT_EQ(again.find(records[5].by_flow.key), &twin);
	EXPECT_TRUE(t.erase(twin));
	EXPECT_FALSE(t.erase(records[5].by_flow.key));
	EXPECT_EQ(visit(t).size(), records.size() - 1);
	EXPECT_TRUE(t.check());

	// A C entry of one word, keyed {3}, the table's hash reading {3, 77}:
	// the uniform table refuses it; the other links it, and each handle
	// finds it by its one word, as the C call does.
	if (!checked_build) {
		record_of_one one;
		one.key[0] = 3;
		one.key[1] = 77;
		zelvarke_init_entry(&one.entry, &one, 0, 1);
		const flow_key starts_with_3{3, 77};
		if (kind.uniform) {
			EXPECT_EQ(zelvarke_insert(t.c_table(), &one.entry), 0);
			EXPECT_EQ(t.find(starts_with_3), nullptr);
		} else {
			ASSERT_EQ(zelvarke_insert(t.c_table(), &one.entry), 1);
			EXPECT_EQ(zelvarke_find(t.c_table(), starts_with_3.data()), &one.entry);
			EXPECT_EQ(entry_address(t.find(starts_with_3)), address_of(&one.entry));
			EXPECT_EQ(entry_address(again.find(starts_with_3)), address_of(&one.entry));
			if (!kind.keyed) {
				// {3, 14} lies in the same bucket (3 ^ 14 and
				// 3 ^ 77 are 0 modulo 13) and differs from
				// {3, 77} only behind the entry's one word.
				const flow_key behind{3, 14};
				EXPECT_EQ(zelvarke_find(t.c_table(), behind.data()), &one.entry);
				EXPECT_EQ(entry_address(t.find(behind)), address_of(&one.entry));
				EXPECT_EQ(entry_address(again.find(behind)),
					  address_of(&one.entry));
			}
			EXPECT_TRUE(t.check());
			EXPECT_EQ(zelvarke_remove_entry(t.c_table(), &one.entry), 1);
		}
	}
	for (connection &c : records)
		t.erase(c);
	EXPECT_TRUE(t.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, CxxHandles, ::testing::ValuesIn(handle_kinds),
			 [](const auto &p) { return std::string(p.param.name); });

// erase(record) goes by identity: an unlinked twin with the same key is
// refused and the linked one stays.
TEST_F(Cxx, EraseOfAnUnlinkedTwinIsRefused)
{
	ASSERT_TRUE(flows.insert(records[8]));
	connection twin = records[8];
	EXPECT_FALSE(flows.erase(twin));
	EXPECT_EQ(flows.find(records[8].by_flow.key), &records[8]);
	EXPECT_EQ(flows.size(), 1u);
}

// Slot for slot, across the batch's pipeline and ring sizes, and never past
// a short out.
TEST_F(Cxx, FindBatchFillsExactlyTheSlotsItHas)
{
	for (std::size_t i = 0; i < records.size(); i += 2)
		ASSERT_TRUE(flows.insert(records[i]));
	std::vector<flow_key> keys;
	for (std::size_t i = 0; i < 150; ++i)
		keys.push_back(records[(i * 7) % records.size()].by_flow.key);
	connection sentinel;
	for (std::size_t keys_n : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 64u, 65u, 150u}) {
		for (std::size_t out_n : {keys_n - 1, keys_n, keys_n + 3}) {
			std::vector<connection *> out(out_n + 8, &sentinel);
			std::span<connection *> given(out.data(), out_n);
			const std::size_t n = std::min(keys_n, out_n);
			std::size_t found = flows.find_batch(
				std::span<const flow_key>(keys.data(), keys_n), given);
			std::size_t expected = 0;
			for (std::size_t i = 0; i < n; ++i) {
				ASSERT_EQ(out[i], flows.find(keys[i]))
					<< keys_n << "/" << out_n << " slot " << i;
				expected += out[i] != nullptr;
			}
			for (std::size_t i = n; i < out.size(); ++i)
				ASSERT_EQ(out[i], &sentinel)
					<< keys_n << "/" << out_n << " slot " << i;
			EXPECT_EQ(found, expected);
		}
	}
}

// The documented expiry idiom: erase and free the record the loop stands
// on. Each record is scribbled over before it is freed, so that an
// iterator that stepped from a freed record would go astray here too; run
// under AddressSanitizer or valgrind, any read of it is reported.
TEST(CxxIteration, ErasingAndFreeingTheCurrentRecordIsSafe)
{
	const auto poison_and_free = [](connection &c) {
		scribble_over(c);
		delete &c;
	};
	flow_table table = flow_table::create(5);
	std::set<int> kept;
	for (int i = 0; i < 60; ++i) {
		auto *c = new connection;
		c->id = i;
		c->by_flow.key = {static_cast<std::uint32_t>(i), 7};
		ASSERT_TRUE(table.insert(*c));
	}
	std::size_t visited = 0;
	for (connection &each : table) {
		ASSERT_LE(++visited, 60u);
		if (each.id % 3 != 0) {
			ASSERT_TRUE(table.erase(each));
			poison_and_free(each);
		} else {
			kept.insert(each.id);
		}
	}
	EXPECT_EQ(visited, 60u);
	EXPECT_EQ(table.size(), kept.size());
	EXPECT_TRUE(table.check());
	std::size_t left = 0;
	for (connection &each : table) {
		ASSERT_LE(++left, kept.size());
		EXPECT_EQ(kept.count(each.id), 1u);
		table.erase(each);
		poison_and_free(each);
	}
	EXPECT_TRUE(table.empty());
}

// The inline layer reads the state and key length as one byte: the state
// in its low nibble, the key length in its high one, the fourth byte of the
// entry, as the C header's bit-fields lay them out.
TEST(CxxLayout, StateAndKeyLengthShareTheEntrysFourthByte)
{
	zelvarke_entry entry{};
	entry.state = ZELVARKE_STATE_LINKED;
	entry.key_words = 0xA;
	EXPECT_EQ(reinterpret_cast<const unsigned char *>(&entry)[3], 0xA9);
	EXPECT_EQ(rirevozove::detail::state_of(&entry), 9u);
	EXPECT_EQ(rirevozove::detail::key_words_of(&entry), 0xAu);
	rirevozove::detail::set_state(&entry, ZELVARKE_STATE_FREE);
	EXPECT_EQ(entry.state, unsigned{ZELVARKE_STATE_FREE});
	EXPECT_EQ(entry.key_words, 0xAu);
}

// insert_or_find() answers as std::unordered_set::insert() does, in one
// walk; a hook it cannot link gives no record unless the key is here.
TEST_F(Cxx, InsertOrFindGivesTheRecordWithTheKeyAndWhetherItWasLinked)
{
	EXPECT_EQ(flows.insert_or_find(records[0]), std::make_pair(&records[0], true));
	EXPECT_EQ(zelvarke_get_data(zelvarke_find(flows.c_table(), records[0].by_flow.key.data())),
		  &records[0]);
	connection twin = records[0];
	EXPECT_EQ(flows.insert_or_find(twin), std::make_pair(&records[0], false));
	EXPECT_FALSE(twin.by_flow.linked());
	EXPECT_EQ(flows.insert_or_find(records[0]), std::make_pair(&records[0], false));
	EXPECT_EQ(flows.size(), 1u);

	flow_table other = flow_table::create(8);
	ASSERT_TRUE(other.insert(records[1]));
	EXPECT_EQ(flows.insert_or_find(records[1]), std::make_pair<connection *>(nullptr, false));
	EXPECT_EQ(flows.size(), 1u);
	connection twin_of_1 = records[1];
	ASSERT_TRUE(flows.insert(twin_of_1));
	EXPECT_EQ(flows.insert_or_find(records[1]), std::make_pair(&twin_of_1, false));
	EXPECT_TRUE(flows.erase(twin_of_1));
	EXPECT_TRUE(other.erase(records[1]));

	flow_table none = flow_table::create(0);
	EXPECT_EQ(none.insert_or_find(records[2]), std::make_pair<connection *>(nullptr, false));
	EXPECT_FALSE(records[2].by_flow.linked());
	EXPECT_TRUE(flows.check());
}

// {true, nullptr} is an insert; a refusal is {false, nullptr}.
TEST_F(Cxx, ReplaceTellsItsRefusalsFromAnInsert)
{
	auto inserted = flows.replace(records[0]);
	EXPECT_TRUE(inserted.linked);
	EXPECT_EQ(inserted.replaced, nullptr);
	EXPECT_EQ(flows.size(), 1u);

	connection copy = records[0];
	copy.id = 1000;
	auto swapped = flows.replace(copy);
	EXPECT_TRUE(swapped.linked);
	EXPECT_EQ(swapped.replaced, &records[0]);
	EXPECT_FALSE(records[0].by_flow.linked());
	EXPECT_TRUE(copy.by_flow.linked());
	EXPECT_EQ(flows.find(copy.by_flow.key), &copy);
	EXPECT_EQ(flows.size(), 1u);

	auto again = flows.replace(copy);
	EXPECT_FALSE(again.linked);
	EXPECT_EQ(again.replaced, nullptr);
	EXPECT_EQ(flows.find(copy.by_flow.key), &copy);

	flow_table other = flow_table::create(8);
	ASSERT_TRUE(other.insert(records[1]));
	auto elsewhere = flows.replace(records[1]);
	EXPECT_FALSE(elsewhere.linked);
	EXPECT_EQ(elsewhere.replaced, nullptr);
	EXPECT_FALSE(flows.contains(records[1].by_flow.key));
	EXPECT_TRUE(other.erase(records[1]));

	flow_table none = flow_table::create(0);
	auto empty_handle = none.replace(records[2]);
	EXPECT_FALSE(empty_handle.linked);
	EXPECT_FALSE(records[2].by_flow.linked());
	EXPECT_EQ(flows.size(), 1u);
	EXPECT_TRUE(flows.check());
	EXPECT_TRUE(flows.erase(copy));
}

// The records are deleted as the table is emptied; under AddressSanitizer
// or valgrind a read of one after its disposal is reported.
TEST_F(Cxx, StatsAreTheCCallsFigures)
{
	for (connection &c : records)
		ASSERT_TRUE(flows.insert(c));
	zelvarke_stats by_c;
	std::memset(&by_c, 0xFF, sizeof by_c);
	ASSERT_EQ(zelvarke_get_stats(flows.c_table(), &by_c), 1);
	const zelvarke_stats by_cxx = flows.stats();
	EXPECT_EQ(std::memcmp(&by_c, &by_cxx, sizeof by_c), 0);
	EXPECT_EQ(by_cxx.entries, 200);
	EXPECT_EQ(by_cxx.bucket_count, 61);

	const zelvarke_stats none = flow_table::create(0).stats();
	EXPECT_EQ(none.entries, 0);
	EXPECT_EQ(none.bucket_count, 0);
	EXPECT_EQ(none.hit_compares, 0);
}
