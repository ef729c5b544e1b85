// The checked build (the checked preset, RIREVOZOVE_CHECKED): a call that
// sees one of its caller's obligations broken ends the process by abort()
// with one line on standard error, "call: obligation", and nothing else.
// What the calls answer with 0 (an entry already in the chain, a duplicate
// key, removing an entry that is not linked) they still answer. Built in
// the checked build only; the default build's answers to the same calls
// are tested beside the other calls.
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "record.hpp"

namespace {

// The whole of standard error: exactly this one line.
std::string only_line(const std::string &call, const std::string &obligation)
{
	std::string pattern = "^";
	for (char c : call + ": " + obligation) {
		if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
			pattern += '\\';
		pattern += c;
	}
	return pattern + "\n$";
}

#define EXPECT_ABORTS(statement, call, obligation) \
	EXPECT_EXIT(statement, ::testing::KilledBySignal(SIGABRT), only_line(call, obligation))

const char *const linked_elsewhere =
	"entry's state says linked but it is not in this table's chain: a copy of a linked record "
	"(initialise a copy's entry with zelvarke_init_entry) or an entry linked in another table";
const char *const other_length = "entry's key length differs from its table's";
const char *const never_initialised =
	"entry was never initialised (its state is neither free nor linked)";

// Every hash and key policy that the calls dispatch to, so that the check
// that an entry is in its own chain looks where the call itself would.
struct table_kind {
	bool keyed;
	int key_words;
	bool uniform = false;
};

void PrintTo(const table_kind &k, std::ostream *os)
{
	*os << (k.keyed ? "keyed, " : "exclusive-or, ") << k.key_words << " key words"
	    << (k.uniform ? ", uniform" : "");
}

zelvarke_table *make_table(const table_kind &kind, int buckets)
{
	if (kind.uniform)
		return zelvarke_create_table(buckets, kind.key_words, "checked", 0,
					     ZELVARKE_TABLE_UNIFORM |
						     (kind.keyed ? ZELVARKE_TABLE_KEYED : 0u),
					     0x0123456789ABCDEFu);
	return kind.keyed ? zelvarke_init_table_keyed(buckets, kind.key_words, "checked", 0,
						      0x0123456789ABCDEFu)
			  : zelvarke_init_table(buckets, kind.key_words);
}

// Records of the kind's key length, with distinct keys, more of them than
// buckets so that chains are several entries long.
std::vector<record> records_for(const table_kind &kind, std::size_t count)
{
	std::vector<record> records(count);
	for (std::size_t i = 0; i < count; ++i) {
		std::vector<std::uint32_t> key(static_cast<std::size_t>(kind.key_words));
		for (std::size_t w = 0; w < key.size(); ++w)
			key[w] = static_cast<std::uint32_t>(i * 7 + w * 3);
		records[i].set(key, static_cast<int>(i));
	}
	return records;
}

class CheckedChain : public ::testing::TestWithParam<table_kind> {};

} // namespace

TEST_P(CheckedChain, InsertingAnEntryLinkedInAnotherTableAborts)
{
	std::vector<record> records = records_for(GetParam(), 40);
	test_table first{make_table(GetParam(), 8)}, second{make_table(GetParam(), 8)};
	for (std::size_t i = 0; i < records.size(); ++i)
		ASSERT_EQ(zelvarke_insert(i % 2 ? first : second, &records[i].entry), 1);

	EXPECT_ABORTS(zelvarke_insert(second, &records[1].entry), "zelvarke_insert",
		      linked_elsewhere);
	EXPECT_ABORTS(zelvarke_insert(first, &records[0].entry), "zelvarke_insert",
		      linked_elsewhere);
	EXPECT_ABORTS(zelvarke_find_or_insert(second, &records[1].entry), "zelvarke_find_or_insert",
		      linked_elsewhere);
	EXPECT_ABORTS(zelvarke_replace(first, &records[0].entry, nullptr), "zelvarke_replace",
		      linked_elsewhere);
}

// A record copied whole from a linked one carries a state that says
// linked: the likeliest way to reach this check.
TEST_P(CheckedChain, ACopyOfALinkedRecordNotInitialisedAgainAborts)
{
	std::vector<record> records = records_for(GetParam(), 40);
	test_table table{make_table(GetParam(), 8)};
	for (record &r : records)
		ASSERT_EQ(zelvarke_insert(table, &r.entry), 1);
	for (std::size_t i : {std::size_t{0}, std::size_t{17}, records.size() - 1}) {
		record copy = records[i];
		copy.id = -1;
		zelvarke_set_offset(&copy.entry, &copy);
		EXPECT_ABORTS(zelvarke_replace(table, &copy.entry, nullptr), "zelvarke_replace",
			      linked_elsewhere)
			<< i;
		EXPECT_ABORTS(zelvarke_insert(table, &copy.entry), "zelvarke_insert",
			      linked_elsewhere)
			<< i;
		EXPECT_ABORTS(zelvarke_find_or_insert(table, &copy.entry),
			      "zelvarke_find_or_insert", linked_elsewhere)
			<< i;
		// Initialised again, the copy replaces the original.
		zelvarke_init_entry(&copy.entry, &copy, 0, GetParam().key_words);
		zelvarke_entry *replaced = nullptr;
		EXPECT_EQ(zelvarke_replace(table, &copy.entry, &replaced), 1) << i;
		EXPECT_EQ(replaced, &records[i].entry) << i;
		EXPECT_EQ(zelvarke_check_table(table), 1) << i;
		ASSERT_EQ(zelvarke_remove_entry(table, &copy.entry), 1) << i;
	}
}

TEST_P(CheckedChain, WhatTheCallsAnswerWithZeroTheyStillAnswer)
{
	std::vector<record> records = records_for(GetParam(), 40);
	std::vector<record> twins = records_for(GetParam(), 40);
	test_table table{make_table(GetParam(), 8)}, other{make_table(GetParam(), 8)};
	record elsewhere = records_for(GetParam(), 41).back();
	ASSERT_EQ(zelvarke_insert(other, &elsewhere.entry), 1);
	for (record &r : records)
		ASSERT_EQ(zelvarke_insert(table, &r.entry), 1);

	for (std::size_t i = 0; i < records.size(); ++i) {
		EXPECT_EQ(zelvarke_insert(table, &records[i].entry), 0) << "again, " << i;
		EXPECT_EQ(zelvarke_insert(table, &twins[i].entry), 0) << "equal key, " << i;
		EXPECT_EQ(zelvarke_remove_entry(table, &twins[i].entry), 0) << "free, " << i;
		EXPECT_EQ(zelvarke_find_or_insert(table, &records[i].entry), &records[i].entry)
			<< "found itself, " << i;
		EXPECT_EQ(zelvarke_find_or_insert(table, &twins[i].entry), &records[i].entry)
			<< "found its key, " << i;
		EXPECT_EQ(zelvarke_replace(table, &records[i].entry, nullptr), 0)
			<< "replacing itself, " << i;
	}
	EXPECT_EQ(zelvarke_remove_entry(table, &elsewhere.entry), 0);
	EXPECT_EQ(zelvarke_remove_by_key(table, elsewhere.key), 0);
	EXPECT_EQ(table->entry_count, 40);
	EXPECT_EQ(zelvarke_remove_entry(table, &records[5].entry), 1);
	EXPECT_EQ(zelvarke_remove_entry(table, &records[5].entry), 0);
	EXPECT_EQ(zelvarke_check_table(table), 1);
}

TEST_P(CheckedChain, AnEntryOfAnotherKeyLengthAborts)
{
	const table_kind kind = GetParam();
	test_table table{make_table(kind, 8)};
	for (int own : {kind.key_words - 1, kind.key_words + 1, ZELVARKE_MAX_KEY_WORDS}) {
		if (own == kind.key_words || own < 0)
			continue;
		record r{std::vector<std::uint32_t>(static_cast<std::size_t>(own), 3u)};
		EXPECT_ABORTS(zelvarke_insert(table, &r.entry), "zelvarke_insert", other_length)
			<< own << " words";
		EXPECT_ABORTS(zelvarke_find_or_insert(table, &r.entry), "zelvarke_find_or_insert",
			      other_length)
			<< own << " words";
		EXPECT_ABORTS(zelvarke_replace(table, &r.entry, nullptr), "zelvarke_replace",
			      other_length)
			<< own << " words";
		// Free, it is the removal's to refuse; linked (in a table of its
		// own length), it cannot be in this one.
		EXPECT_EQ(zelvarke_remove_entry(table, &r.entry), 0) << own << " words";
		test_table its_own{make_table({kind.keyed, own}, 8)};
		ASSERT_EQ(zelvarke_insert(its_own, &r.entry), 1);
		EXPECT_ABORTS(zelvarke_remove_entry(table, &r.entry), "zelvarke_remove_entry",
			      other_length)
			<< own << " words";
	}
}

TEST_P(CheckedChain, AnEntryNeverInitialisedAborts)
{
	const table_kind kind = GetParam();
	test_table table{make_table(kind, 8)};
	// Zeroed, or a state byte left by whatever the memory held before.
	for (unsigned state : {0u, 1u, 4u, 6u, 8u, 10u, 15u}) {
		record r;
		r.entry.key_words = static_cast<unsigned>(kind.key_words) & 0xFu;
		r.entry.state = state & 0xFu;
		EXPECT_ABORTS(zelvarke_insert(table, &r.entry), "zelvarke_insert",
			      never_initialised)
			<< "state " << state;
		EXPECT_ABORTS(zelvarke_remove_entry(table, &r.entry), "zelvarke_remove_entry",
			      never_initialised)
			<< "state " << state;
	}
}

INSTANTIATE_TEST_SUITE_P(Kinds, CheckedChain,
			 ::testing::Values(table_kind{false, 1}, table_kind{false, 3},
					   table_kind{false, 6}, table_kind{true, 1},
					   table_kind{true, 4}, table_kind{false, 1, true},
					   table_kind{false, 4, true}, table_kind{false, 3, true},
					   table_kind{false, 6, true}, table_kind{true, 1, true}),
			 [](const auto &param_info) {
				 return std::string(param_info.param.uniform ? "uniform_" : "") +
					(param_info.param.keyed ? "keyed_" : "xor_") +
					std::to_string(param_info.param.key_words) + "words";
			 });

TEST(CheckedCreation, ATableKeyLengthBelowZeroAborts)
{
	for (int key_words : {-1, -3, INT_MIN}) {
		EXPECT_ABORTS(zelvarke_init_table(4, key_words), "zelvarke_init_table",
			      "key length is below 0")
			<< key_words;
		EXPECT_ABORTS(zelvarke_init_table_extended(4, key_words, "t", 0),
			      "zelvarke_init_table_extended", "key length is below 0")
			<< key_words;
		EXPECT_ABORTS(zelvarke_init_table_keyed(4, key_words, "t", 0, 1),
			      "zelvarke_init_table_keyed", "key length is below 0")
			<< key_words;
	}
	for (int key_words : {0, 15}) {
		EXPECT_NE(zelvarke_init_table(4, key_words), nullptr) << key_words;
		EXPECT_NE(zelvarke_init_table_extended(4, key_words, "t", 0), nullptr) << key_words;
		EXPECT_NE(zelvarke_init_table_keyed(4, key_words, "t", 0, 1), nullptr) << key_words;
	}
	// Too long a key stays a refusal, as in the default build.
	EXPECT_EQ(zelvarke_init_table(4, 16), nullptr);
}

TEST(CheckedCreation, AnEntryKeyLengthOutsideZeroToFifteenAborts)
{
	record r;
	for (int key_words : {16, 17, INT_MAX, -1, INT_MIN})
		EXPECT_ABORTS(zelvarke_init_entry(&r.entry, &r, 0, key_words),
			      "zelvarke_init_entry", "key length is not 0 to 15")
			<< key_words;
	for (int key_words : {0, 15}) {
		zelvarke_init_entry(&r.entry, &r, 0, key_words);
		EXPECT_EQ(r.entry.key_words, static_cast<unsigned>(key_words));
		EXPECT_EQ(r.entry.state, unsigned{ZELVARKE_STATE_FREE});
	}
}

// The abort flushes stdio first: standard output in a file, where stdio
// buffers it, keeps what the program wrote before.
TEST(CheckedAbort, WhatTheProgramWroteBeforeIsKept)
{
	const std::string path =
		::testing::TempDir() + "checked_abort_output_" + std::to_string(getpid());
	std::remove(path.c_str());
	EXPECT_ABORTS(
		{
			if (std::freopen(path.c_str(), "w", stdout)) {
				std::fputs("written before the abort\n", stdout);
				zelvarke_init_table(4, -1);
			}
		},
		"zelvarke_init_table", "key length is below 0");
	std::ifstream in(path);
	std::stringstream text;
	text << in.rdbuf();
	EXPECT_EQ(text.str(), "written before the abort\n");
	std::remove(path.c_str());
}
