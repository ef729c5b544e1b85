// A keyed table beside an exclusive-or one of the same keys, bucket count
// and records: the contenders of the keyed benchmark (keyed.cpp) and of its
// instruction counts (instructions.cpp), on the key sets of
// tests/support/adversarial_keys.hpp and on random distinct keys.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "adversarial_keys.hpp"
#include "operations.hpp"
#include "rirevozove.h"

namespace bench {

constexpr std::uint64_t keyed_seed = 0x9b05688c2b3e6c1full;

// A caller's record: a payload word, the entry and the key right behind it,
// as in the other benchmarks.
template <int W> struct keyed_record {
	std::uint32_t payload;
	zelvarke_entry entry;
	std::uint32_t key[W];
};

// A key set and the order its keys are linked and looked up in.
struct ordered_keys {
	adversarial::key_set keys;
	std::vector<std::size_t> order;
};

// The keys of a set in an order shuffled by a generator of its own.
inline ordered_keys shuffled(adversarial::key_set keys)
{
	std::vector<std::size_t> order(keys.count());
	std::iota(order.begin(), order.end(), std::size_t{0});
	std::shuffle(order.begin(), order.end(), std::mt19937_64(keys.count()));
	return {std::move(keys), std::move(order)};
}

// N distinct random keys of W words, in random order.
template <int W> ordered_keys distinct_random_keys(std::size_t n)
{
	std::mt19937_64 random(n * W);
	ordered_keys k{{"random", W, {}}, std::vector<std::size_t>(n)};
	std::set<std::array<std::uint32_t, W>> seen;
	for (std::size_t i = 0; i < n; ++i) {
		std::array<std::uint32_t, W> key;
		do {
			for (std::uint32_t &word : key)
				word = static_cast<std::uint32_t>(random());
		} while (!seen.insert(key).second);
		k.keys.words.insert(k.keys.words.end(), key.begin(), key.end());
	}
	std::iota(k.order.begin(), k.order.end(), std::size_t{0});
	std::shuffle(k.order.begin(), k.order.end(), random);
	return k;
}

// One table of one hash (keyed or exclusive-or) over its own copy of the
// records, linked in the set's order, as many buckets as keys, and the keys
// to look up in that order. Each record's payload names the key to look up
// after its own, along one cycle through all keys in that order, for
// lookups that each wait for the one before.
template <int W> struct hashed_table {
	const adversarial::key_set &keys;
	std::vector<keyed_record<W>> records;
	zelvarke_table *table;
	std::vector<std::uint32_t> queries;

	hashed_table(const ordered_keys &set, bool keyed)
		: keys(set.keys), records(keys.count()),
		  table(keyed ? zelvarke_init_table_keyed(static_cast<int>(keys.count()), W,
							  "bench", 0, keyed_seed)
			      : zelvarke_init_table(static_cast<int>(keys.count()), W))
	{
		if (!table)
			std::abort();
		const std::vector<std::size_t> &order = set.order;
		for (std::size_t i = 0; i < order.size(); ++i) {
			keyed_record<W> &r = records[order[i]];
			r.payload = static_cast<std::uint32_t>(order[(i + 1) % order.size()]);
			zelvarke_init_entry(&r.entry, &r, 0, W);
			std::memcpy(r.key, keys.key(order[i]), sizeof r.key);
			if (!zelvarke_insert(table, &r.entry))
				std::abort();
			queries.insert(queries.end(), r.key, r.key + W);
		}
	}
	hashed_table(const hashed_table &) = delete;
	hashed_table &operator=(const hashed_table &) = delete;
	// Tables live on; the records do not, so they leave the table first.
	~hashed_table()
	{
		for (keyed_record<W> &r : records)
			zelvarke_remove_entry(table, &r.entry);
	}

	static const keyed_record<W> *record_of(zelvarke_entry *e)
	{
		return static_cast<const keyed_record<W> *>(zelvarke_get_data(e));
	}
	const std::uint32_t *find(const std::uint32_t *key)
	{
		zelvarke_entry *e = zelvarke_find(table, key);
		return e ? &record_of(e)->payload : nullptr;
	}
	// As find(), without testing twice for a miss: zelvarke_get_data()
	// may return null, for all the compiler knows.
	std::uint32_t payload_or_one(const std::uint32_t *key)
	{
		zelvarke_entry *e = zelvarke_find(table, key);
		return e ? record_of(e)->payload : 1;
	}
	// batch_size keys through zelvarke_find_batch; how many it found.
	std::uint64_t batch(const std::uint32_t *keys_in_row)
	{
		zelvarke_entry *out[batch_size];
		return static_cast<std::uint64_t>(
			zelvarke_find_batch(table, keys_in_row, batch_size, out));
	}
};

// The exclusive-or and the keyed table of one key set.
template <int W> struct table_pair {
	ordered_keys set;
	hashed_table<W> by_xor{set, false};
	hashed_table<W> keyed{set, true};
	explicit table_pair(ordered_keys k) : set(std::move(k)) {}
};

} // namespace bench
