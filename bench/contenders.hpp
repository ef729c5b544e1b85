// The tables being compared. Each holds the same n records, keyed by the
// same W-word keys, and answers the same four questions: find a key (the
// record's payload, or null), insert and remove a spare record, and visit
// every record. A record's payload is the index of the key to look up next,
// which the dependent-lookup benchmark follows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <boost/functional/hash.hpp>
#include <boost/intrusive/unordered_set.hpp>
#include <uthash.h>

#include "rirevozove.h"
#include "workload.hpp"

namespace bench {

template <int W> using key_array = std::array<std::uint32_t, W>;

template <int W> key_array<W> to_array(const std::uint32_t *key)
{
	key_array<W> a;
	std::memcpy(a.data(), key, sizeof a);
	return a;
}

template <int W> std::uint32_t xor_words(const std::uint32_t *key)
{
	std::uint32_t h = key[0];
	for (int i = 1; i < W; ++i)
		h ^= key[i];
	return h;
}

// The library through its exported calls.
template <int W> struct rirevozove_table {
	struct record {
		std::uint32_t next;
		zelvarke_entry entry;
		std::uint32_t key[W];
	};
	std::vector<record> records, spares;
	zelvarke_table *table;

	explicit rirevozove_table(const workload &w)
		: records(w.n), spares(w.spares.size() / W),
		  table(zelvarke_init_table(static_cast<int>(w.n), W))
	{
		for (std::size_t i = 0; i < w.n; ++i)
			fill(records[i], w.key(i), w.chase[i]);
		for (std::size_t i = 0; i < spares.size(); ++i)
			fill(spares[i], &w.spares[i * W], 0);
		for (record &r : records)
			zelvarke_insert(table, &r.entry);
	}
	~rirevozove_table()
	{
		for (record &r : records)
			zelvarke_remove_entry(table, &r.entry);
	}
	static void fill(record &r, const std::uint32_t *key, std::uint32_t next)
	{
		r.next = next;
		zelvarke_init_entry(&r.entry, &r, 0, W);
		std::memcpy(r.key, key, sizeof r.key);
	}
	static const std::uint32_t *payload(zelvarke_entry *e)
	{
		return e ? &reinterpret_cast<record *>(reinterpret_cast<char *>(e) - offsetof(record, entry))->next
			 : nullptr;
	}
	const std::uint32_t *find(const std::uint32_t *key)
	{
		return payload(zelvarke_find(table, key));
	}
	void find_batch(const std::uint32_t *keys, int count, zelvarke_entry **out)
	{
		zelvarke_find_batch(table, keys, count, out);
	}
	void churn(std::size_t spare)
	{
		zelvarke_insert(table, &spares[spare].entry);
		zelvarke_remove_entry(table, &spares[spare].entry);
	}
	std::uint64_t iterate()
	{
		std::uint64_t sum = 0;
		int context;
		for (zelvarke_entry *e = zelvarke_get_another_entry(table, nullptr, &context);
		     e; e = zelvarke_get_another_entry(table, e, &context))
			sum += *payload(e);
		return sum;
	}
};

// The cost floor of this design: the same records, hash, bucket count and
// newest-first chains, written into the caller with no call and with the
// key length known at compile time.
template <int W> struct inline_limit {
	using library = rirevozove_table<W>; // for its record layout and helpers
	using record = typename library::record;
	std::vector<record> records, spares;
	std::vector<zelvarke_entry *> buckets;

	explicit inline_limit(const workload &w)
		: records(w.n), spares(w.spares.size() / W), buckets(w.n, nullptr)
	{
		for (std::size_t i = 0; i < w.n; ++i)
			library::fill(records[i], w.key(i), w.chase[i]);
		for (std::size_t i = 0; i < spares.size(); ++i)
			library::fill(spares[i], &w.spares[i * W], 0);
		for (record &r : records)
			insert(r);
	}
	static bool equal(const zelvarke_entry *e, const std::uint32_t *key)
	{
		const std::uint32_t *own = ZELVARKE_ENTRY_KEY(e);
		for (int i = 0; i < W; ++i)
			if (own[i] != key[i])
				return false;
		return true;
	}
	zelvarke_entry *&head(const std::uint32_t *key)
	{
		return buckets[xor_words<W>(key) % static_cast<std::uint32_t>(buckets.size())];
	}
	bool insert(record &r)
	{
		zelvarke_entry *&h = head(r.key);
		for (zelvarke_entry *c = h; c; c = c->next)
			if (c == &r.entry || equal(c, r.key))
				return false;
		r.entry.next = h;
		h = &r.entry;
		r.entry.state = ZELVARKE_STATE_LINKED;
		return true;
	}
	bool remove(record &r)
	{
		for (zelvarke_entry **link = &head(r.key); *link; link = &(*link)->next) {
			if (*link == &r.entry) {
				*link = r.entry.next;
				r.entry.state = ZELVARKE_STATE_FREE;
				return true;
			}
		}
		return false;
	}
	const std::uint32_t *find(const std::uint32_t *key)
	{
		zelvarke_entry *e = head(key);
		while (e && !equal(e, key))
			e = e->next;
		return library::payload(e);
	}
	void churn(std::size_t spare)
	{
		insert(spares[spare]);
		remove(spares[spare]);
	}
	std::uint64_t iterate()
	{
		std::uint64_t sum = 0;
		for (zelvarke_entry *h : buckets)
			for (zelvarke_entry *e = h; e; e = e->next)
				sum += *library::payload(e);
		return sum;
	}
};

// uthash with its default hash; it sizes its own bucket array.
template <int W> struct uthash_table {
	struct record {
		std::uint32_t next;
		std::uint32_t key[W];
		UT_hash_handle hh;
	};
	std::vector<record> records, spares;
	record *head = nullptr;

	explicit uthash_table(const workload &w)
		: records(w.n), spares(w.spares.size() / W)
	{
		for (std::size_t i = 0; i < w.n; ++i) {
			record *r = &records[i];
			r->next = w.chase[i];
			std::memcpy(r->key, w.key(i), sizeof r->key);
			HASH_ADD(hh, head, key, sizeof r->key, r);
		}
		for (std::size_t i = 0; i < spares.size(); ++i)
			std::memcpy(spares[i].key, &w.spares[i * W], sizeof spares[i].key);
	}
	~uthash_table() { HASH_CLEAR(hh, head); }
	const std::uint32_t *find(const std::uint32_t *key)
	{
		record *r;
		HASH_FIND(hh, head, key, W * sizeof(std::uint32_t), r);
		return r ? &r->next : nullptr;
	}
	void churn(std::size_t spare)
	{
		record *r = &spares[spare];
		HASH_ADD(hh, head, key, sizeof r->key, r);
		HASH_DELETE(hh, head, r);
	}
	std::uint64_t iterate()
	{
		std::uint64_t sum = 0;
		for (record *r = head; r; r = static_cast<record *>(r->hh.next))
			sum += r->next;
		return sum;
	}
};

// Boost.Intrusive's unordered_set with a member hook and n buckets, once
// with this library's XOR hash and once with boost::hash over the words.
struct boost_xor_hash {
	template <int W> static std::size_t words(const std::uint32_t *key)
	{
		return xor_words<W>(key);
	}
};
struct boost_default_hash {
	template <int W> static std::size_t words(const std::uint32_t *key)
	{
		return boost::hash_range(key, key + W);
	}
};

template <int W, typename Hash> struct boost_table {
	struct record {
		std::uint32_t next;
		std::uint32_t key[W];
		boost::intrusive::unordered_set_member_hook<> hook;
	};
	struct key_view {
		const std::uint32_t *words;
	};
	struct hasher {
		std::size_t operator()(const record &r) const
		{
			return Hash::template words<W>(r.key);
		}
		std::size_t operator()(const key_view &k) const
		{
			return Hash::template words<W>(k.words);
		}
	};
	struct equal {
		bool operator()(const record &a, const record &b) const
		{
			return std::memcmp(a.key, b.key, sizeof a.key) == 0;
		}
		bool operator()(const key_view &k, const record &r) const
		{
			for (int i = 0; i < W; ++i)
				if (k.words[i] != r.key[i])
					return false;
			return true;
		}
	};
	using set = boost::intrusive::unordered_set<
		record,
		boost::intrusive::member_hook<record,
					      boost::intrusive::unordered_set_member_hook<>,
					      &record::hook>,
		boost::intrusive::hash<hasher>, boost::intrusive::equal<equal>,
		boost::intrusive::constant_time_size<true>>;

	std::vector<record> records, spares;
	std::vector<typename set::bucket_type> buckets;
	set table;

	explicit boost_table(const workload &w)
		: records(w.n), spares(w.spares.size() / W), buckets(w.n),
		  table(typename set::bucket_traits(buckets.data(), buckets.size()))
	{
		for (std::size_t i = 0; i < w.n; ++i) {
			records[i].next = w.chase[i];
			std::memcpy(records[i].key, w.key(i), sizeof records[i].key);
			table.insert(records[i]);
		}
		for (std::size_t i = 0; i < spares.size(); ++i)
			std::memcpy(spares[i].key, &w.spares[i * W], sizeof spares[i].key);
	}
	~boost_table() { table.clear(); }
	const std::uint32_t *find(const std::uint32_t *key)
	{
		auto it = table.find(key_view{key}, hasher(), equal());
		return it == table.end() ? nullptr : &it->next;
	}
	void churn(std::size_t spare)
	{
		table.insert(spares[spare]);
		table.erase(table.iterator_to(spares[spare]));
	}
	std::uint64_t iterate()
	{
		std::uint64_t sum = 0;
		for (const record &r : table)
			sum += r.next;
		return sum;
	}
};

template <int W> struct array_hash {
	std::size_t operator()(const key_array<W> &k) const
	{
		return boost::hash_range(k.begin(), k.end());
	}
};

// A non-intrusive map from key to payload: the table copies both in.
template <int W, typename Map> struct map_table {
	Map map;
	std::vector<key_array<W>> spares;

	explicit map_table(const workload &w)
	{
		map.reserve(w.n);
		for (std::size_t i = 0; i < w.n; ++i)
			map.emplace(to_array<W>(w.key(i)), w.chase[i]);
		for (std::size_t i = 0; i < w.spares.size() / W; ++i)
			spares.push_back(to_array<W>(&w.spares[i * W]));
	}
	const std::uint32_t *find(const std::uint32_t *key)
	{
		auto it = map.find(to_array<W>(key));
		return it == map.end() ? nullptr : &it->second;
	}
	void churn(std::size_t spare)
	{
		map.emplace(spares[spare], 0u);
		map.erase(spares[spare]);
	}
	std::uint64_t iterate()
	{
		std::uint64_t sum = 0;
		for (const auto &item : map)
			sum += item.second;
		return sum;
	}
};

// The standard library's node-based map, which has no hash of its own for
// arrays; boost::hash stands in.
template <int W>
using std_map_table =
	map_table<W, std::unordered_map<key_array<W>, std::uint32_t, array_hash<W>>>;

// Abseil's open-addressing map with its own hash.
template <int W>
using absl_map_table = map_table<W, absl::flat_hash_map<key_array<W>, std::uint32_t>>;

} // namespace bench
