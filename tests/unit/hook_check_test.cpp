// The hook checks, on here whatever NDEBUG says. Assigning to a linked hook
// aborts at once. A linked hook destroyed is noted, and the next call of
// the C++ layer on a table aborts with the rule it broke, so a program
// whose records go only when it exits is never stopped
// (records_until_exit.cpp). Either abort flushes standard output first. A
// hook used by the rules never aborts. Its own program, because hook<N> and
// table<> are other types with the checks off (the rest of the unit tests).
#define RIREVOZOVE_CHECK_HOOKS 1

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "rirevozove.hpp"

namespace {

struct account {
	int id = 0;
	rirevozove::hook<1> by_id;
};

using account_table = rirevozove::table<account, &account::by_id>;

static_assert(!std::is_trivially_destructible_v<rirevozove::hook<1>>,
	      "the checked hook looks at its link when it goes");
static_assert(std::is_same_v<rirevozove::hook<1>, rirevozove::hooks_checked::hook<1>> &&
		      std::is_same_v<account_table,
				     rirevozove::hooks_checked::table<account, &account::by_id>>,
	      "the checked types carry the setting in their names");

constexpr const char *destroyed =
	"still running\n(.|\n)*rirevozove: hook at 0x[0-9a-f]+ destroyed while linked, then a "
	"table was used: erase the record before it goes; a std::vector that grows moves its "
	"records \\(reserve\\(\\) first, or use std::deque\\)\n";
constexpr const char *assigned = "rirevozove: hook at 0x[0-9a-f]+ assigned to while linked: erase "
				 "the record before changing its key\n";
constexpr const char *written = "written before the abort\n";

// A file of this process and test alone, none there yet.
std::string output_file()
{
	const std::string path = ::testing::TempDir() + "hook_check_" + std::to_string(getpid()) +
				 "_" +
				 ::testing::UnitTest::GetInstance()->current_test_info()->name();
	std::remove(path.c_str());
	return path;
}

// In the dying child: standard output to @path, where stdio buffers it,
// one line written to it, then the case.
void with_output_in(const std::string &path, const std::function<void()> &then)
{
	if (!std::freopen(path.c_str(), "w", stdout))
		return;
	std::fputs(written, stdout);
	then();
}

std::string what_the_child_wrote(const std::string &path)
{
	std::ifstream in(path);
	std::stringstream text;
	text << in.rdbuf();
	std::remove(path.c_str());
	return text.str();
}

// The ways a linked hook goes. Each leaves the table pointing at memory
// that is no longer a record.
struct way_to_go {
	const char *name;
	std::function<void(account_table &)> go;
};

const way_to_go ways_to_go[] = {
	{"a stack record out of scope",
	 [](account_table &table) {
		 account a;
		 a.by_id.key = {1};
		 table.insert(a);
	 }},
	{"a record linked by the C call, deleted",
	 [](account_table &table) {
		 auto *a = new account;
		 a->by_id.key = {2};
		 zelvarke_set_offset(&a->by_id.entry, a);
		 zelvarke_insert(table.c_table(), &a->by_id.entry);
		 delete a;
	 }},
	{"records moved by a growing std::vector",
	 [](account_table &table) {
		 std::vector<account> accounts(2);
		 for (std::size_t i = 0; i < accounts.size(); ++i) {
			 accounts[i].by_id.key = {static_cast<std::uint32_t>(10 + i)};
			 table.insert(accounts[i]);
		 }
		 accounts.resize(accounts.capacity() + 1); // the copies are free
	 }},
};

// Every call of the layer that may reach a record through the table.
struct table_use {
	const char *name;
	std::function<void(account_table &)> use;
};

account spare;

const table_use table_uses[] = {
	{"find", [](account_table &t) { t.find({1u}); }},
	{"contains", [](account_table &t) { t.contains({1u}); }},
	{"find_batch",
	 [](account_table &t) {
		 const std::array<std::uint32_t, 1> keys[1] = {{1}};
		 account *out[1];
		 t.find_batch(keys, out);
	 }},
	{"insert", [](account_table &t) { t.insert(spare); }},
	{"insert_or_find", [](account_table &t) { t.insert_or_find(spare); }},
	{"replace", [](account_table &t) { t.replace(spare); }},
	{"erase by key", [](account_table &t) { t.erase({1u}); }},
	{"erase a record", [](account_table &t) { t.erase(spare); }},
	{"the walk",
	 [](account_table &t) {
		 for (account &a : t)
			 a.id = 0;
	 }},
	{"stats", [](account_table &t) { t.stats(); }},
	{"check", [](account_table &t) { t.check(); }},
};

} // namespace

TEST(HookCheckDeathTest, AssigningToALinkedHookAbortsAtOnce)
{
	account_table table = account_table::create(7);
	ASSERT_TRUE(table.valid());
	account other;
	other.by_id.key = {9};
	const std::string path = output_file();
	EXPECT_DEATH(with_output_in(path,
				    [&] {
					    account a;
					    a.by_id.key = {3};
					    table.insert(a);
					    a = other;
				    }),
		     assigned);
	EXPECT_EQ(what_the_child_wrote(path), written);
}

// The destruction alone stops nothing ("still running"); the next use of a
// table does, having flushed what the program wrote.
TEST(HookCheckDeathTest, ALinkedHookDestroyedStopsTheNextUseOfATable)
{
	account_table table = account_table::create(7);
	ASSERT_TRUE(table.valid());
	spare.by_id.key = {5};
	for (const way_to_go &way : ways_to_go) {
		for (const table_use &use : table_uses) {
			const std::string path = output_file();
			EXPECT_DEATH(with_output_in(path,
						    [&] {
							    way.go(table);
							    std::fputs("still running\n", stderr);
							    use.use(table);
						    }),
				     destroyed)
				<< way.name << ", then " << use.name;
			EXPECT_EQ(what_the_child_wrote(path), written)
				<< way.name << ", then " << use.name;
		}
	}
	EXPECT_TRUE(table.empty()); // the deaths were the children's
}

// Every use the rules allow: none of these may abort.
TEST(HookCheck, HooksUsedByTheRulesGoQuietly)
{
	account_table table = account_table::create(7);
	{
		account a;
		a.by_id.key = {4};
		ASSERT_TRUE(table.insert(a));
		account copy = a; // a copy of a linked record is free
		account target;
		target = a; // and so is a target assigned from one
		EXPECT_EQ(target.by_id.key, a.by_id.key);
		EXPECT_FALSE(copy.by_id.linked());
		EXPECT_FALSE(target.by_id.linked());
		ASSERT_TRUE(table.erase(a));
		a = copy; // unlinked, it may take a key again
	}
	{
		account a;
		a.by_id.key = {5};
		ASSERT_TRUE(table.insert(a));
		ASSERT_TRUE(table.erase({5u}));
	}
	{
		account a;
		a.by_id.key = {6};
		zelvarke_set_offset(&a.by_id.entry, &a);
		ASSERT_EQ(zelvarke_insert(table.c_table(), &a.by_id.entry), 1);
		ASSERT_EQ(zelvarke_remove_entry(table.c_table(), &a.by_id.entry), 1);
	}
	{
		std::vector<account> accounts;
		accounts.reserve(3); // reserved first, growing moves nothing
		for (std::uint32_t id = 7; id < 10; ++id) {
			accounts.emplace_back();
			accounts.back().by_id.key = {id};
			ASSERT_TRUE(table.insert(accounts.back()));
		}
		EXPECT_EQ(table.find({8u}), &accounts[1]);
		for (account &a : accounts)
			ASSERT_TRUE(table.erase(a));
	}
	EXPECT_TRUE(table.empty());
	EXPECT_TRUE(table.check()); // and no hook was noted destroyed while linked
}
