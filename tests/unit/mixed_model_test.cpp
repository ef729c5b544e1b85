// The C calls and the inline C++ layer are one algorithm compiled twice:
// inserts, finds, removals, batches, walks, find-or-inserts, replacements,
// stats and clears, mixed at random on one table, exclusive-or or keyed,
// must agree with each other and with a plain map of what the table holds.
// A second handle made from the C table learns its hash from the library.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rirevozove.hpp"

namespace {

// Runs 3000 random steps on one table and keeps a std::map from key to record as the expected
// content. The C pointer, the typed table and a second typed handle all reach the same buckets,
// and a random bit picks the interface for most operations. Each step checks its answer against
// the map, updates the map if something was linked or removed, and ends by comparing sizes and
// running the consistency check. Records come from a fixed pool, and whether a record is linked
// decides what a step may do with it. The tests at the end vary key width, bucket count and hash,
// with fixed seeds so that a failure repeats.
template <std::size_t W> struct item {
	int id = 0;
	char payload[24] = {};
	// Placed behind other fields, so the entry's address differs from the record's and a wrong
	// offset between them shows.
	rirevozove::hook<W> hook;
};

// An absent hash_seed selects the exclusive-or table. It is an optional because no number could
// stand for "none": 0 is a seed too.
template <std::size_t W>
void run_mixed(int bucket_count, unsigned seed, std::optional<std::uint64_t> hash_seed = {})
{
	using record = item<W>;
	using table_type = rirevozove::table<record, &record::hook>;
	using key = std::array<std::uint32_t, W>;

	std::mt19937 random(seed);
	auto random_key = [&] {
		key k{};
		// Words run from 0 to 4, which leaves 5 possible keys for one word and 3125 for five.
		// Narrow keys therefore collide and hit often, while wide ones mostly miss.
		for (auto &word : k)
			word = static_cast<std::uint32_t>(random() % 5);
		return k;
	};
	auto by_c = [&] { return random() % 2 == 0; };

	table_type table = hash_seed ? table_type::create_keyed(bucket_count, *hash_seed)
				     : table_type::create(bucket_count);
	ASSERT_TRUE(table.valid());
	zelvarke_table *c = table.c_table();
	const table_type adopted(c);
	ASSERT_TRUE(adopted.valid());
	ASSERT_EQ(table.is_keyed(), hash_seed.has_value());
	ASSERT_EQ(adopted.is_keyed(), hash_seed.has_value());
	// Never resized, since the table links the records in place.
	std::vector<record> pool(48);
	for (std::size_t i = 0; i < pool.size(); ++i)
		pool[i].id = static_cast<int>(i);
	std::map<key, record *> model;

	// Gives null for a missing key, the same answer as a lookup that misses.
	auto expected = [&](const key &k) {
		auto it = model.find(k);
		return it == model.end() ? nullptr : it->second;
	};
	auto record_of = [](zelvarke_entry *e) {
		return e ? static_cast<record *>(zelvarke_get_data(e)) : nullptr;
	};

	for (int step = 0; step < 3000; ++step) {
		record &r = pool[random() % pool.size()];
		const key k = random_key();
		SCOPED_TRACE(std::string("step ").append(std::to_string(step)));
		switch (random() % 9) {
		case 0: { // insert, unless linked
			// A linked record's key must not change: its bucket was chosen from the old key, and
			// the map files it under that key.
			if (r.hook.linked())
				break;
			r.hook.key = k;
			const bool fresh = !model.count(k);
			bool linked;
			if (by_c()) {
				// The C call sees only the entry, so the way back to the record is stored first;
				// record_of needs it later.
				zelvarke_set_offset(&r.hook.entry, &r);
				linked = zelvarke_insert(c, &r.hook.entry) == 1;
			} else {
				linked = table.insert(r);
			}
			ASSERT_EQ(linked, fresh);
			if (linked)
				model[k] = &r;
			break;
		}
		case 1: { // find, with the C context checked against the hash
			if (by_c()) {
				// No bucket has this index, so a context left unwritten fails the check below.
				int context = -1;
				ASSERT_EQ(record_of(zelvarke_find_context(c, k.data(), &context)),
					  expected(k));
				ASSERT_EQ(context, zelvarke_keys_to_index(c, k.data()));
			} else {
				const table_type &handle = random() % 2 ? table : adopted;
				ASSERT_EQ(handle.find(k), expected(k));
				ASSERT_EQ(handle.contains(k), expected(k) != nullptr);
			}
			break;
		}
		case 2: { // remove by key
			const bool present = model.count(k) != 0;
			const bool removed =
				by_c() ? zelvarke_remove_by_key(c, k.data()) == 1 : table.erase(k);
			ASSERT_EQ(removed, present);
			model.erase(k);
			break;
		}
		case 3: { // remove by identity
			const bool present = r.hook.linked();
			const bool removed = by_c() ? zelvarke_remove_entry(c, &r.hook.entry) == 1
						    : table.erase(r);
			ASSERT_EQ(removed, present);
			// The record's own key, not k, names the map entry to drop; removal leaves that key
			// readable.
			if (present)
				model.erase(r.hook.key);
			break;
		}
		case 4: { // a batch, both ways
			// Keys may repeat within a batch, and each position counts by itself: a linked key
			// asked twice adds 2 to the number found.
			std::vector<key> keys(1 + random() % 40);
			for (key &each : keys)
				each = random_key();
			std::vector<zelvarke_entry *> from_c(keys.size());
			std::vector<record *> from_cxx(keys.size());
			// The arrays lie one after another, so key i starts at word i * W from the first.
			const int found_c = zelvarke_find_batch(
				c, keys[0].data(), static_cast<int>(keys.size()), from_c.data());
			const std::size_t found_cxx = table.find_batch(keys, from_cxx);
			int expected_found = 0;
			for (std::size_t i = 0; i < keys.size(); ++i) {
				ASSERT_EQ(record_of(from_c[i]), expected(keys[i]));
				ASSERT_EQ(from_cxx[i], expected(keys[i]));
				expected_found += expected(keys[i]) != nullptr;
			}
			ASSERT_EQ(found_c, expected_found);
			ASSERT_EQ(found_cxx, static_cast<std::size_t>(expected_found));
			break;
		}
		case 5: { // both walks, in the same order, over what the map holds
			std::vector<record *> walk_c, walk_cxx;
			int context = 0;
			// Both walks stop at one record more than the map holds, so a chain that loops cannot
			// keep the test running forever.
			for (zelvarke_entry *e = zelvarke_get_another_entry(c, nullptr, &context);
			     e && walk_c.size() <= model.size();
			     e = zelvarke_get_another_entry(c, e, &context))
				walk_c.push_back(record_of(e));
			for (record &each : table) {
				walk_cxx.push_back(&each);
				if (walk_cxx.size() > model.size())
					break;
			}
			ASSERT_EQ(walk_c, walk_cxx);
			std::map<key, record *> seen;
			for (record *each : walk_c)
				seen[each->hook.key] = each;
			ASSERT_EQ(seen, model);
			break;
		}
		case 6: { // find or insert: a free record under a key, or a linked one
			// A linked record keeps its key, so the holder looked up next is the record itself and
			// the call must return it without inserting.
			if (!r.hook.linked())
				r.hook.key = k;
			record *holder = expected(r.hook.key);
			record *answer;
			if (by_c()) {
				zelvarke_set_offset(&r.hook.entry, &r);
				answer = record_of(zelvarke_find_or_insert(c, &r.hook.entry));
				ASSERT_EQ(answer, holder ? holder : &r);
			} else {
				const auto [got, inserted] = table.insert_or_find(r);
				ASSERT_EQ(got, holder ? holder : &r);
				ASSERT_EQ(inserted, holder == nullptr);
				answer = got;
			}
			if (!holder)
				model[r.hook.key] = answer;
			break;
		}
		case 7: { // replace: a free record takes the key's place, a linked one is refused
			// Read before the call, because a successful replace links the record.
			const bool was_linked = r.hook.linked();
			if (!was_linked)
				r.hook.key = k;
			record *old = was_linked ? nullptr : expected(k);
			bool linked;
			record *replaced;
			if (by_c()) {
				zelvarke_set_offset(&r.hook.entry, &r);
				// Preset to the new entry, which a successful call never reports as replaced, so a
				// refusal that wrote to it would be noticed.
				zelvarke_entry *out = &r.hook.entry;
				linked = zelvarke_replace(c, &r.hook.entry, &out) == 1;
				replaced = linked ? record_of(out) : nullptr;
				if (!linked) {
					ASSERT_EQ(out, &r.hook.entry)
						<< "a refusal leaves it alone";
				}
			} else {
				const auto result = table.replace(r);
				linked = result.linked;
				replaced = result.replaced;
			}
			ASSERT_EQ(linked, !was_linked);
			ASSERT_EQ(replaced, old);
			// The displaced record must be free again, since later steps may give it a new key.
			if (old) {
				ASSERT_FALSE(old->hook.linked());
			}
			// Overwrites the old holder, if any. The record was free before, so its key is k.
			if (linked)
				model[k] = &r;
			break;
		}
		case 8: { // the stats both ways
			zelvarke_stats from_c;
			// Filled with ones so that a field the call does not write cannot pass as a plausible
			// zero; memcmp then compares the whole structure.
			std::memset(&from_c, 0xFF, sizeof from_c);
			ASSERT_EQ(zelvarke_get_stats(c, &from_c), 1);
			const zelvarke_stats from_cxx = table.stats();
			ASSERT_EQ(std::memcmp(&from_c, &from_cxx, sizeof from_c), 0);
			std::vector<int> lengths(static_cast<std::size_t>(bucket_count));
			for (const auto &[each, holder] : model)
				++lengths[static_cast<std::size_t>(
					zelvarke_keys_to_index(c, each.data()))];
			// Finding the entries of a chain of n takes 1 + 2 + ... + n compares, so chains of 3
			// and 2 give 6 + 3 = 9.
			std::int64_t hit_compares = 0;
			for (int n : lengths)
				hit_compares += std::int64_t{n} * (n + 1) / 2;
			ASSERT_EQ(from_c.entries, static_cast<int>(model.size()));
			ASSERT_EQ(from_c.empty_buckets,
				  std::count(lengths.begin(), lengths.end(), 0));
			ASSERT_EQ(from_c.longest_chain,
				  *std::max_element(lengths.begin(), lengths.end()));
			ASSERT_EQ(from_c.bucket_count, bucket_count);
			ASSERT_EQ(from_c.hit_compares, hit_compares);
			break;
		}
		}
		ASSERT_EQ(table.size(), model.size());
		ASSERT_EQ(c->entry_count, static_cast<int>(model.size()));
		ASSERT_TRUE(table.check());
	}
	// The pool is declared after the table and so destroyed first; unlinking here keeps the table
	// from pointing at dead records. Erasing a free record just answers false.
	for (record &r : pool)
		table.erase(r);
}

} // namespace

TEST(MixedModel, OneWordKeys)
{
	// One-word keys below 5 go to the bucket of their own value, so no chain exceeds one entry and
	// at least two of the 7 buckets stay empty.
	run_mixed<1>(7, 1);
}
TEST(MixedModel, TwoWordKeysInOneBucket)
{
	// All 25 possible keys share a single chain, so unlinking at its head, middle and end gets
	// exercised.
	run_mixed<2>(1, 2);
}
TEST(MixedModel, ThreeWordKeys)
{
	run_mixed<3>(16, 3);
}
TEST(MixedModel, FourWordKeys)
{
	run_mixed<4>(13, 4);
}
TEST(MixedModel, FiveWordKeys)
{
	run_mixed<5>(31, 5);
}
TEST(MixedModel, KeyedOneWordKeys)
{
	run_mixed<1>(7, 11, 0x0123456789abcdefull);
}
TEST(MixedModel, KeyedFourWordKeys)
{
	// The optional holds a value even though the seed is 0, so the table must still report itself
	// as keyed.
	run_mixed<4>(16, 14, 0);
}
TEST(MixedModel, KeyedThreeWordKeysAllOnesSeed)
{
	run_mixed<3>(13, 13, ~0ull);
}
