// The hook checks, on here whatever NDEBUG says: a hook destroyed or
// assigned to while linked aborts with the rule it broke, and a hook used
// by the rules never does. Its own program, because hook<N> is defined
// differently with the checks off (the rest of the unit tests).
#define RIREVOZOVE_CHECK_HOOKS 1

#include <type_traits>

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

constexpr const char *destroyed = "rirevozove: hook destroyed while linked: erase the record";
constexpr const char *assigned = "rirevozove: hook assigned to while linked: erase the record";

} // namespace

TEST(HookCheckDeathTest, ALinkedHookDestroyedAborts)
{
	account_table table = account_table::create(7);
	ASSERT_TRUE(table.valid());
	EXPECT_DEATH(
		{
			account a;
			a.by_id.key = {1};
			table.insert(a); // and a goes, still linked
		},
		destroyed);
	// Linked by the C call: the state says linked all the same.
	EXPECT_DEATH(
		{
			auto *a = new account;
			a->by_id.key = {2};
			zelvarke_set_offset(&a->by_id.entry, a);
			zelvarke_insert(table.c_table(), &a->by_id.entry);
			delete a;
		},
		destroyed);
	EXPECT_TRUE(table.empty()); // the deaths were the children's
}

TEST(HookCheckDeathTest, AssigningToALinkedHookAborts)
{
	account_table table = account_table::create(7);
	account other;
	other.by_id.key = {9};
	EXPECT_DEATH(
		{
			account a;
			a.by_id.key = {3};
			table.insert(a);
			a = other;
		},
		assigned);
}

// Every use the rules allow: none of these may abort.
TEST(HookCheck, HooksUsedByTheRulesGoQuietly)
{
	account_table table = account_table::create(7);
	{
		account a;
		a.by_id.key = {4};
		ASSERT_TRUE(table.insert(a));
		account copy = a;  // a copy of a linked record is free
		account target;
		target = a;        // and so is a target assigned from one
		EXPECT_EQ(target.by_id.key, a.by_id.key);
		EXPECT_FALSE(copy.by_id.linked());
		EXPECT_FALSE(target.by_id.linked());
		ASSERT_TRUE(table.erase(a));
		a = copy;          // unlinked, it may take a key again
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
	EXPECT_TRUE(table.empty());
	EXPECT_TRUE(table.check());
}
