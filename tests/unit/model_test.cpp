// A long random run of inserts, finds, removals, find-or-inserts,
// replacements and stats against a plain map of what the table
// should hold, on exclusive-or and keyed tables.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <ostream>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "record.hpp"

namespace {

using model_key = std::array<std::uint32_t, 3>;

struct shape {
	int bucket_count;
	int key_words;
	bool keyed = false;
	std::uint64_t seed = 0;
};

// Names a shape in test output (field by field: the padding is not data).
void PrintTo(const shape &s, std::ostream *out)
{
	*out << s.bucket_count << " buckets, " << s.key_words << " key words"
	     << (s.keyed ? ", keyed" : "");
}

zelvarke_table *make_table(const shape &s)
{
	return s.keyed ? zelvarke_init_table_keyed(s.bucket_count, s.key_words, "model", 0, s.seed)
		       : zelvarke_init_table(s.bucket_count, s.key_words);
}

class Model : public ::testing::TestWithParam<shape> {};

// The stats a table holding the model's keys must give, from the bucket
// each key hashes to.
zelvarke_stats expected_stats(zelvarke_table *table, const std::map<model_key, record *> &model)
{
	std::vector<int> lengths(static_cast<std::size_t>(table->bucket_count));
	for (const auto &[key, r] : model)
		++lengths[static_cast<std::size_t>(zelvarke_keys_to_index(table, key.data()))];
	zelvarke_stats expected{};
	expected.bucket_count = table->bucket_count;
	for (int n : lengths) {
		expected.entries += n;
		expected.empty_buckets += n == 0;
		expected.longest_chain = std::max(expected.longest_chain, n);
		expected.hit_compares += std::int64_t{n} * (n + 1) / 2;
	}
	return expected;
}

} // namespace

TEST_P(Model, RandomOperationsAgreeWithAMap)
{
	const int key_words = GetParam().key_words;
	std::mt19937 random(static_cast<unsigned>(GetParam().bucket_count * 31 + key_words));
	// Few distinct keys over a small range, so that keys repeat, chains
	// grow and removals hit.
	auto random_key = [&] {
		model_key key{};
		for (int i = 0; i < key_words; ++i)
			key[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(random() % 6);
		return key;
	};

	// Initialised before first use, as callers must: remove_entry() is
	// also asked of records never inserted.
	std::vector<record> pool(64);
	for (record &r : pool)
		zelvarke_init_entry(&r.entry, &r, 0, key_words);
	test_table table(make_table(GetParam()));
	ASSERT_NE(static_cast<zelvarke_table *>(table), nullptr);
	std::map<model_key, record *> model;
	std::vector<bool> linked(pool.size());

	for (int step = 0; step < 4000; ++step) {
		std::size_t slot = random() % pool.size();
		record &r = pool[slot];
		model_key key = random_key();
		switch (random() % 8) {
		case 0: { // insert a free record under a fresh key
			if (linked[slot])
				break;
			r.set({key[0], key[1], key[2]}, static_cast<int>(slot));
			zelvarke_init_entry(&r.entry, &r, 0, key_words);
			bool fresh = !model.count(key);
			ASSERT_EQ(zelvarke_insert(table, &r.entry), fresh ? 1 : 0);
			if (fresh) {
				model[key] = &r;
				linked[slot] = true;
			}
			break;
		}
		case 1: { // insert a record that is already linked
			if (linked[slot]) {
				ASSERT_EQ(zelvarke_insert(table, &r.entry), 0);
			}
			break;
		}
		case 2: { // find
			auto it = model.find(key);
			zelvarke_entry *expected = it == model.end() ? nullptr : &it->second->entry;
			int context = -1;
			ASSERT_EQ(zelvarke_find_context(table, key.data(), &context), expected);
			ASSERT_EQ(context, zelvarke_keys_to_index(table, key.data()));
			break;
		}
		case 3: { // remove by key
			auto it = model.find(key);
			ASSERT_EQ(zelvarke_remove_by_key(table, key.data()),
				  it == model.end() ? 0 : 1);
			if (it != model.end()) {
				linked[static_cast<std::size_t>(it->second->id)] = false;
				model.erase(it);
			}
			break;
		}
		case 4: { // remove by identity
			ASSERT_EQ(zelvarke_remove_entry(table, &r.entry), linked[slot] ? 1 : 0);
			if (linked[slot]) {
				model_key own{r.key[0], r.key[1], r.key[2]};
				model.erase(own);
				linked[slot] = false;
			}
			break;
		}
		case 5: { // find or insert: a free record under a key, or a linked one
			if (!linked[slot]) {
				r.set({key[0], key[1], key[2]}, static_cast<int>(slot));
				zelvarke_init_entry(&r.entry, &r, 0, key_words);
			}
			model_key own{r.key[0], r.key[1], r.key[2]};
			auto it = model.find(own);
			zelvarke_entry *expected =
				it == model.end() ? &r.entry : &it->second->entry;
			ASSERT_EQ(zelvarke_find_or_insert(table, &r.entry), expected);
			if (it == model.end()) {
				model[own] = &r;
				linked[slot] = true;
			}
			break;
		}
		case 6: { // replace: a free record takes the key's place, a linked one is refused
			if (linked[slot]) {
				zelvarke_entry *untouched = &r.entry;
				ASSERT_EQ(zelvarke_replace(table, &r.entry, &untouched), 0);
				ASSERT_EQ(untouched, &r.entry);
				break;
			}
			r.set({key[0], key[1], key[2]}, static_cast<int>(slot));
			zelvarke_init_entry(&r.entry, &r, 0, key_words);
			auto it = model.find(key);
			record *old = it == model.end() ? nullptr : it->second;
			zelvarke_entry *old_next = old ? old->entry.next : nullptr;
			zelvarke_entry *replaced = &r.entry;
			const bool ask = random() % 2;
			ASSERT_EQ(zelvarke_replace(table, &r.entry, ask ? &replaced : nullptr), 1);
			if (ask) {
				ASSERT_EQ(replaced, old ? &old->entry : nullptr);
			}
			if (old) {
				ASSERT_EQ(old->entry.state, unsigned{ZELVARKE_STATE_FREE});
				ASSERT_EQ(old->entry.next, old_next);
				ASSERT_EQ(r.entry.next, old_next);
				linked[static_cast<std::size_t>(old->id)] = false;
			}
			model[key] = &r;
			linked[slot] = true;
			break;
		}
		case 7: { // the stats
			zelvarke_stats stats;
			std::memset(&stats, 0xFF, sizeof stats);
			ASSERT_EQ(zelvarke_get_stats(table, &stats), 1);
			const zelvarke_stats expected = expected_stats(table, model);
			ASSERT_EQ(stats.entries, expected.entries);
			ASSERT_EQ(stats.empty_buckets, expected.empty_buckets);
			ASSERT_EQ(stats.longest_chain, expected.longest_chain);
			ASSERT_EQ(stats.bucket_count, expected.bucket_count);
			ASSERT_EQ(stats.hit_compares, expected.hit_compares);
			for (std::int32_t word : stats.reserved)
				ASSERT_EQ(word, 0);
			break;
		}
		}
		ASSERT_EQ(table->entry_count, static_cast<int>(model.size()));
		ASSERT_EQ(zelvarke_check_table(table), 1) << "step " << step;
	}

	// A full iteration visits each linked record once.
	std::map<model_key, record *> visited;
	for (const step &s : walk(table)) {
		ASSERT_EQ(s.context, zelvarke_keys_to_index(table, ZELVARKE_ENTRY_KEY(s.entry)));
		auto *r = static_cast<record *>(zelvarke_get_data(s.entry));
		model_key own{r->key[0], r->key[1], r->key[2]};
		ASSERT_TRUE(visited.emplace(own, r).second);
	}
	EXPECT_EQ(visited, model);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Model,
			 ::testing::Values(shape{1, 1}, shape{7, 2}, shape{16, 3}, shape{5, 0},
					   shape{1, 1, true, 0},
					   shape{7, 2, true, ~std::uint64_t{0}},
					   shape{16, 3, true, 0x6a09e667f3bcc908},
					   shape{5, 0, true, 1}),
			 [](const auto &p) {
				 return "buckets" + std::to_string(p.param.bucket_count) +
					"_words" + std::to_string(p.param.key_words) +
					(p.param.keyed ? "_keyed" : "");
			 });
