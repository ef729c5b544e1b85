// The tables being compared. Each holds the same n records, keyed by the
// same W-word keys in the same order, with n buckets where it takes a
// bucket count, and answers the same questions: find a key (the record's
// payload word, or null), insert and remove a spare record, visit every
// record. A record's payload word is the index of the key to look up next,
// which the dependent-lookup benchmark follows.
//
// The library's four faces - its C calls, its C++ layer, the inline limit
// and the plain-call bound - work on one table and one set of records, so
// that they differ in nothing but the code that reaches them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <unordered_map>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <boost/functional/hash.hpp>
#include <boost/intrusive/unordered_set.hpp>
#include <uthash.h>

#include "inline_limit.hpp"
#include "operations.hpp"
#include "page_memory.hpp"
#include "records.hpp"
#include "rirevozove.h"
#include "rirevozove.hpp"
#include "rirevozove/inline.h"
#include "workload.hpp"

namespace bench {

template <int W> using key_array = std::array<std::uint32_t, W>;

// The records of every intrusive table start on a page, on 4 KiB pages, so
// that where the heap happens to place an array decides no record's cache
// lines: a 32-byte record never straddles two, whatever the table.
template <typename Record>
using record_array = std::vector<Record, page_allocator<Record, pages::small>>;

template <int W> key_array<W> to_array(const std::uint32_t *key)
{
	key_array<W> a;
	std::memcpy(a.data(), key, sizeof a);
	return a;
}

// A table of this library of n buckets for W-word keys: created as before
// (zelvarke_init_table()), or uniform, as table::create() makes it.
inline zelvarke_table *new_library_table(std::size_t n, int words, bool uniform)
{
	return uniform ? zelvarke_create_table(static_cast<int>(n), words, "bench", 0,
					       ZELVARKE_TABLE_UNIFORM, 0)
		       : zelvarke_init_table(static_cast<int>(n), words);
}

// One table of this library with its records, created and filled through
// the C calls.
template <int W, shape S> struct library_tables {
	using record = library_record<W, S>;
	using cxx_table = rirevozove::table<record, &record::hook>;

	record_array<record> records, spares;
	zelvarke_table *table;
	table_view view;
	cxx_table cxx;
	// The handle a C caller of rirevozove/inline.h keeps for the table.
	zelvarke_lookup lookup;
	// A copy of the bucket heads on 4 KiB pages and a view that reads it:
	// the same chains, reached through small pages. Valid while the table
	// holds what it held when copied, as it does between benchmarks (churn
	// removes what it inserts).
	std::vector<zelvarke_entry *, page_allocator<zelvarke_entry *, pages::small>>
		small_page_heads;
	table_view small_page_view;

	// A table created as before (zelvarke_init_table()), or a uniform one.
	explicit library_tables(const workload &w, bool uniform = false)
		: records(w.n), spares(w.spares.size() / W),
		  table(new_library_table(w.n, W, uniform)), view(view_of(table)), cxx(table)
	{
		for (std::size_t i = 0; i < w.n; ++i)
			fill(records[i], w.key(i), w.chase[i]);
		for (std::size_t i = 0; i < spares.size(); ++i)
			fill(spares[i], &w.spares[i * W], 0);
		for (record &r : records)
			zelvarke_insert(table, &r.hook.entry);
		zelvarke_init_lookup(&lookup, table, W);
		small_page_heads.assign(view.heads, view.heads + view.bucket_count);
		small_page_view = view;
		small_page_view.heads = small_page_heads.data();
	}
	// Unlinks every record, so that the table is empty again (untimed
	// between builds, and before the records go).
	void remove_all()
	{
		for (record &r : records)
			zelvarke_remove_entry(table, &r.hook.entry);
	}
	// Tables live as long as the process; the records do not.
	~library_tables() { remove_all(); }
	library_tables(const library_tables &) = delete;
	library_tables &operator=(const library_tables &) = delete;

	static void fill(record &r, const std::uint32_t *key, std::uint32_t next)
	{
		r.next = next;
		zelvarke_init_entry(&r.hook.entry, &r, 0, W);
		std::memcpy(r.hook.key.data(), key, sizeof r.hook.key);
	}
	// The record around an entry, from the hook's place in it.
	static const std::uint32_t *payload(const zelvarke_entry *e)
	{
		if (!e)
			return nullptr;
		auto *bytes = reinterpret_cast<const char *>(e) - offsetof(record, hook);
		return &reinterpret_cast<const record *>(bytes)->next;
	}
	static std::uint64_t sum_payloads(zelvarke_entry *const *found, int count)
	{
		std::uint64_t sum = 0;
		for (int i = 0; i < count; ++i) {
			const std::uint32_t *p = payload(found[i]);
			sum += p ? *p : 1;
		}
		return sum;
	}
};

// The library through its exported C calls.
template <int W, shape S> struct c_calls {
	library_tables<W, S> &lib;

	const std::uint32_t *find(const std::uint32_t *key)
	{
		return lib.payload(zelvarke_find(lib.table, key));
	}
	void churn(std::size_t spare)
	{
		zelvarke_insert(lib.table, &lib.spares[spare].hook.entry);
		zelvarke_remove_entry(lib.table, &lib.spares[spare].hook.entry);
	}
	// Removes record i and inserts it again: the writer's churn.
	void reinsert(std::size_t i)
	{
		zelvarke_remove_entry(lib.table, &lib.records[i].hook.entry);
		zelvarke_insert(lib.table, &lib.records[i].hook.entry);
	}
	// Building: every record inserted into the emptied table.
	void clear() { lib.remove_all(); }
	void insert_all()
	{
		for (auto &r : lib.records)
			zelvarke_insert(lib.table, &r.hook.entry);
	}
	std::uint64_t iterate()
	{
		std::uint64_t sum = 0;
		int context;
		for (zelvarke_entry *e = zelvarke_get_another_entry(lib.table, nullptr, &context);
		     e; e = zelvarke_get_another_entry(lib.table, e, &context))
			sum += *lib.payload(e);
		return sum;
	}
	// A batch of keys answered by one zelvarke_find_batch.
	std::uint64_t batch(const std::uint32_t *keys)
	{
		zelvarke_entry *found[batch_size];
		zelvarke_find_batch(lib.table, keys, batch_size, found);
		return lib.sum_payloads(found, batch_size);
	}
};

// The same batch answered by one zelvarke_find per key.
template <int W, shape S> struct c_find_per_key {
	library_tables<W, S> &lib;

	std::uint64_t batch(const std::uint32_t *keys)
	{
		zelvarke_entry *found[batch_size];
		for (int i = 0; i < batch_size; ++i)
			found[i] = zelvarke_find(lib.table, keys + i * W);
		return lib.sum_payloads(found, batch_size);
	}
};

// The inline limit's lookup on the uniform table.
template <int W, shape S> struct inline_uniform {
	library_tables<W, S> &lib;

	const std::uint32_t *find(const std::uint32_t *key)
	{
		return lib.payload(inline_uniform_find<W>(lib.view, key));
	}
};

// The library's lookups compiled into a C caller (rirevozove/inline.h),
// through the handle it keeps for the table. (Compiled here as C++, which
// the header allows: the same code as a C file's.)
template <int W, shape S> struct c_inline {
	library_tables<W, S> &lib;

	// Compiled into the loop, as the lookup is into a C caller's: GCC
	// would otherwise keep this wrapper of the 4-word lookup out of line.
	[[gnu::always_inline]] const std::uint32_t *find(const std::uint32_t *key)
	{
		return lib.payload(zelvarke_lookup_find(&lib.lookup, key, W));
	}
	std::uint64_t batch(const std::uint32_t *keys)
	{
		zelvarke_entry *found[batch_size];
		for (int i = 0; i < batch_size; ++i)
			found[i] = zelvarke_lookup_find(&lib.lookup, keys + i * W, W);
		return lib.sum_payloads(found, batch_size);
	}
};

// The library through its C++ layer, on the same table.
template <int W, shape S> struct cxx_layer {
	library_tables<W, S> &lib;
	using record = typename library_tables<W, S>::record;
	using key_type = typename library_tables<W, S>::cxx_table::key_type;

	const std::uint32_t *find(const std::uint32_t *key)
	{
		record *r = lib.cxx.find(key_type(key, W));
		return r ? &r->next : nullptr;
	}
	void churn(std::size_t spare)
	{
		lib.cxx.insert(lib.spares[spare]);
		lib.cxx.erase(lib.spares[spare]);
	}
	void reinsert(std::size_t i)
	{
		lib.cxx.erase(lib.records[i]);
		lib.cxx.insert(lib.records[i]);
	}
	void clear() { lib.remove_all(); }
	void insert_all()
	{
		for (record &r : lib.records)
			lib.cxx.insert(r);
	}
	std::uint64_t iterate()
	{
		std::uint64_t sum = 0;
		for (record &r : lib.cxx)
			sum += r.next;
		return sum;
	}
	std::uint64_t batch(const std::uint32_t *keys)
	{
		record *found[batch_size];
		// The keys of a batch lie one after another, as the arrays do.
		auto *arrays = reinterpret_cast<const key_array<W> *>(keys);
		lib.cxx.find_batch(std::span(arrays, batch_size), std::span(found));
		std::uint64_t sum = 0;
		for (record *r : found)
			sum += r ? r->next : 1;
		return sum;
	}
};

// The library's algorithm written into the caller (inline_limit.hpp),
// reading the bucket heads through View: the table's own, or the copy on
// 4 KiB pages, which is measured on lookups alone.
template <int W, shape S, table_view library_tables<W, S>::*View> struct inline_reader {
	library_tables<W, S> &lib;

	const table_view &view() const { return lib.*View; }

	const std::uint32_t *find(const std::uint32_t *key)
	{
		return lib.payload(inline_find<W>(view(), key));
	}
	std::uint64_t batch(const std::uint32_t *keys)
	{
		zelvarke_entry *found[batch_size];
		for (int i = 0; i < batch_size; ++i)
			found[i] = inline_find<W>(view(), keys + i * W);
		return lib.sum_payloads(found, batch_size);
	}
};

// The inline limit reading the copy of the bucket heads on 4 KiB pages.
template <int W, shape S>
using inline_small_pages = inline_reader<W, S, &library_tables<W, S>::small_page_view>;

// The inline limit on the table's own heads, writes and walks too.
template <int W, shape S> struct inline_limit : inline_reader<W, S, &library_tables<W, S>::view> {
	using inline_reader<W, S, &library_tables<W, S>::view>::lib;

	void churn(std::size_t spare)
	{
		inline_insert<W>(lib.view, &lib.spares[spare].hook.entry);
		inline_remove<W>(lib.view, &lib.spares[spare].hook.entry);
	}
	void reinsert(std::size_t i)
	{
		inline_remove<W>(lib.view, &lib.records[i].hook.entry);
		inline_insert<W>(lib.view, &lib.records[i].hook.entry);
	}
	void clear() { lib.remove_all(); }
	void insert_all()
	{
		for (auto &r : lib.records)
			inline_insert<W>(lib.view, &r.hook.entry);
	}
	std::uint64_t iterate()
	{
		std::uint64_t sum = 0;
		for (std::uint32_t b = 0; b < lib.view.bucket_count; ++b)
			for (zelvarke_entry *e = lib.view.heads[b]; e; e = e->next)
				sum += *lib.payload(e);
		return sum;
	}
};

// The same algorithm behind an ordinary call.
template <int W, shape S> struct plain_call {
	library_tables<W, S> &lib;

	const std::uint32_t *find(const std::uint32_t *key)
	{
		return lib.payload(plain_find<W>(&lib.view, key));
	}
	void churn(std::size_t spare)
	{
		plain_insert<W>(&lib.view, &lib.spares[spare].hook.entry);
		plain_remove<W>(&lib.view, &lib.spares[spare].hook.entry);
	}
	void reinsert(std::size_t i)
	{
		plain_remove<W>(&lib.view, &lib.records[i].hook.entry);
		plain_insert<W>(&lib.view, &lib.records[i].hook.entry);
	}
	void clear() { lib.remove_all(); }
	void insert_all()
	{
		for (auto &r : lib.records)
			plain_insert<W>(&lib.view, &r.hook.entry);
	}
};

// uthash with its default hash; it sizes its own bucket array.
template <int W> struct uthash_table {
	struct record {
		std::uint32_t next;
		std::uint32_t key[W];
		UT_hash_handle hh;
	};
	record_array<record> records, spares;
	record *head = nullptr;

	explicit uthash_table(const workload &w) : records(w.n), spares(w.spares.size() / W)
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
	uthash_table(const uthash_table &) = delete;
	uthash_table &operator=(const uthash_table &) = delete;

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
	void reinsert(std::size_t i)
	{
		record *r = &records[i];
		HASH_DELETE(hh, head, r);
		HASH_ADD(hh, head, key, sizeof r->key, r);
	}
	void clear() { HASH_CLEAR(hh, head); }
	void insert_all()
	{
		for (record &r : records)
			HASH_ADD(hh, head, key, sizeof r.key, &r);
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
// with this library's hash and equality and once with boost::hash over the
// words. Its bucket index is the hash modulo the bucket count, as Boost
// computes it for a count that is not a power of two.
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

// The unordered_set of records of shape S, W-word keys, with Hash and the
// library's equality (inline_limit.hpp), looked up by key_view.
template <int W, shape S, typename Hash> struct boost_set_of {
	using record = boost_record<W, S>;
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
			return same_words<W>(a.key, b.key);
		}
		bool operator()(const key_view &k, const record &r) const
		{
			return same_words<W>(k.words, r.key);
		}
	};
	using set = boost::intrusive::unordered_set<
		record, boost::intrusive::member_hook<record, boost_hook, &record::hook>,
		boost::intrusive::hash<hasher>, boost::intrusive::equal<equal>,
		boost::intrusive::constant_time_size<true>>;
	// N buckets on the library's kind of pages.
	using buckets = std::vector<typename set::bucket_type,
				    page_allocator<typename set::bucket_type, pages::like_library>>;
};

template <int W, shape S, typename Hash> struct boost_table : boost_set_of<W, S, Hash> {
	using typename boost_set_of<W, S, Hash>::record;
	using typename boost_set_of<W, S, Hash>::key_view;
	using typename boost_set_of<W, S, Hash>::hasher;
	using typename boost_set_of<W, S, Hash>::equal;
	using typename boost_set_of<W, S, Hash>::set;

	record_array<record> records, spares;
	typename boost_set_of<W, S, Hash>::buckets buckets;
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
	boost_table(const boost_table &) = delete;
	boost_table &operator=(const boost_table &) = delete;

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
	void reinsert(std::size_t i)
	{
		table.erase(table.iterator_to(records[i]));
		table.insert(records[i]);
	}
	void clear() { table.clear(); }
	void insert_all()
	{
		for (record &r : records)
			table.insert(r);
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

// A non-intrusive map from key to payload: the table copies both in, so
// it has no record shape of its own.
template <int W, typename Map> struct map_table {
	Map map;
	std::vector<key_array<W>> spares;
	const workload *source; // the keys and payloads the map copies

	explicit map_table(const workload &w) : source(&w)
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
	// The maps hold copies: a record's key and payload erased and put back.
	void reinsert(std::size_t i)
	{
		key_array<W> k = to_array<W>(source->key(i));
		map.erase(k);
		map.emplace(k, source->chase[i]);
	}
	void clear()
	{
		map.clear();
		map.reserve(source->n);
	}
	void insert_all()
	{
		for (std::size_t i = 0; i < source->n; ++i)
			map.emplace(to_array<W>(source->key(i)), source->chase[i]);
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
using std_map_table = map_table<W, std::unordered_map<key_array<W>, std::uint32_t, array_hash<W>>>;

// Abseil's open-addressing map with its own hash.
template <int W>
using absl_map_table = map_table<W, absl::flat_hash_map<key_array<W>, std::uint32_t>>;

} // namespace bench
