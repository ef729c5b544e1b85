// The write side, measured against the calls it saves and against the
// peers that have the same operations:
//
//   create90, create10  a create-on-miss flow: a stream of keys, 90 % (or
//                       10 %) of them new, each either found or given a new
//                       record. One call (zelvarke_find_or_insert, C++
//                       insert_or_find, Boost.Intrusive's insert_check +
//                       insert_commit, cds_lfht_add_unique) against a lookup
//                       then an insert on a miss (the "-two" contenders).
//   replace             every key's record swapped for an updated copy: one
//                       call (zelvarke_replace, C++ replace,
//                       cds_lfht_add_replace) against a removal then an
//                       insert (the "-two" contenders, and Boost, which has
//                       no replace for its hashed sets).
//
// Like for like: every table holds the same N records of random 1- or
// 4-word keys (bench/workload.hpp), in the record shapes of
// bench/records.hpp; the same hash (the exclusive-or of the key words) and
// the same key equality (same_words) everywhere; N buckets for this library
// and Boost (whose bucket index is the hash modulo N), the power of two at
// or above N for cds_lfht (which takes the bucket from the hash's bits and
// never resizes here). cds_lfht's updates run inside a read-side section,
// as it requires: one section per timed batch, the cheapest way to keep
// that rule. No reader runs beside the writer, so a removed or replaced
// record is reused at once by every contender.
//
// Timing: each batch (a flow batch of 128 or 1 024 keys, 256 replacements)
// is timed on its own, so that the work between batches - removing the
// records a flow batch created - stays out of the figures (batch_clock). A run checks every answer and
// aborts on a wrong one.
//
// Benchmark names are operation/N=n/<W>w-random/<shape>/contender;
// bench/write_side_report.py makes the tables and
// bench/write_side_callgrind.py counts instructions per operation.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <time.h>

#include <benchmark/benchmark.h>
#include <boost/intrusive/unordered_set.hpp>
#include <urcu.h>
#include <urcu/rculfhash.h>

#include "inline_limit.hpp"
#include "page_memory.hpp"
#include "records.hpp"
#include "rirevozove.h"
#include "rirevozove.hpp"
#include "workload.hpp"

namespace bench {
namespace {

constexpr int replaces_per_iteration = 256;

// The records of every table start on a page, as in bench.cpp.
template <typename Record> using records_of = std::vector<Record, page_allocator<Record, pages::small>>;

[[noreturn]] void fail(const char *what)
{
	std::fprintf(stderr, "write_side: %s\n", what);
	std::abort();
}

// A wrong answer ends the run: no figure may come from a contender that
// did less than the others.
void require(bool holds, const char *what)
{
	if (!holds)
		fail(what);
}

// --- timing ------------------------------------------------------------------

// Each batch of operations is timed by the wall clock, as is usual; but the
// machine may be shared, and a batch during which the thread was switched
// out is timed by the thread's CPU time instead, which leaves out the time
// another program ran. The clock reads that decide it lie outside the
// timed span.
class batch_clock {
public:
	explicit batch_clock(benchmark::State &state) : state_(state) {}

	template <typename Batch> auto time(Batch &&batch)
	{
		const long switches = involuntary_switches();
		const double cpu_start = thread_seconds();
		const auto start = std::chrono::steady_clock::now();
		auto result = batch();
		const auto end = std::chrono::steady_clock::now();
		const double cpu_end = thread_seconds();
		double seconds = std::chrono::duration<double>(end - start).count();
		if (involuntary_switches() != switches) {
			seconds = cpu_end - cpu_start;
			++switched_;
		}
		++batches_;
		state_.SetIterationTime(seconds);
		return result;
	}
	// Reports the operations done and the share of batches timed by CPU
	// time.
	void report(std::int64_t ops)
	{
		state_.SetItemsProcessed(ops);
		state_.counters["ops"] = static_cast<double>(ops);
		state_.counters["switched"] =
			batches_ ? static_cast<double>(switched_) / static_cast<double>(batches_) : 0.0;
	}

private:
	static long involuntary_switches()
	{
		rusage usage;
		getrusage(RUSAGE_THREAD, &usage);
		return usage.ru_nivcsw;
	}
	static double thread_seconds()
	{
		timespec t;
		clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
		return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
	}

	benchmark::State &state_;
	long switched_ = 0;
	long batches_ = 0;
};

// --- the library -------------------------------------------------------------

// Tables live for the process; an emptied one serves the next workload of
// its size.
zelvarke_table *empty_table(std::size_t n, int words)
{
	static std::map<std::pair<std::size_t, int>, zelvarke_table *> made;
	zelvarke_table *&table = made[{n, words}];
	if (!table)
		table = zelvarke_init_table(static_cast<int>(n), words);
	require(table && table->entry_count == 0, "no empty table");
	return table;
}

// One library table over N records, for the C calls and the C++ layer
// alike.
template <int W, shape S> struct library_part {
	using record = library_record<W, S>;
	using cxx_table = rirevozove::table<record, &record::hook>;
	using key_type = typename cxx_table::key_type;

	std::size_t n;
	zelvarke_table *table;
	cxx_table cxx;

	explicit library_part(std::size_t n_) : n(n_), table(empty_table(n_, W)), cxx(table) {}
	~library_part() = default;
	library_part(const library_part &) = delete;
	library_part &operator=(const library_part &) = delete;

	static void fill(record &r, const std::uint32_t *key, std::uint32_t payload)
	{
		r.next = payload;
		zelvarke_init_entry(&r.hook.entry, &r, 0, W);
		if (key)
			std::memcpy(r.hook.key.data(), key, sizeof r.hook.key);
	}
	static constexpr std::size_t key_bytes = W * sizeof(std::uint32_t);
	static std::uint32_t *key_of(record &r) { return r.hook.key.data(); }
	static record *record_of(zelvarke_entry *e)
	{
		return reinterpret_cast<record *>(reinterpret_cast<char *>(e) - offsetof(record, hook));
	}
	void insert(record &r) { require(zelvarke_insert(table, &r.hook.entry) == 1, "insert refused"); }
	// Unlinks every record, so that they may go; the table serves again.
	void empty()
	{
		zelvarke_entry *e, *next;
		int context;
		ZELVARKE_FOR_EACH_SAFE(table, e, next, context)
			zelvarke_remove_entry(table, e);
		require(table->entry_count == 0, "records left in a table");
	}
};

// --- Boost.Intrusive ---------------------------------------------------------

// unordered_set with a member hook, the library's hash and equality and N
// buckets on the library's kind of pages: the "boost-xor" table of
// bench/contenders.hpp.
template <int W, shape S> struct boost_part {
	using record = boost_record<W, S>;
	struct key_view {
		const std::uint32_t *words;
	};
	struct hasher {
		std::size_t operator()(const record &r) const { return xor_words<W>(r.key); }
		std::size_t operator()(const key_view &k) const { return xor_words<W>(k.words); }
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

	std::size_t n;
	std::vector<typename set::bucket_type,
		    page_allocator<typename set::bucket_type, pages::like_library>>
		buckets;
	set table;

	explicit boost_part(std::size_t n_)
		: n(n_), buckets(n_), table(typename set::bucket_traits(buckets.data(), buckets.size()))
	{
	}
	~boost_part() = default;
	boost_part(const boost_part &) = delete;
	boost_part &operator=(const boost_part &) = delete;

	static void fill(record &r, const std::uint32_t *key, std::uint32_t payload)
	{
		r.next = payload;
		if (key)
			std::memcpy(r.key, key, sizeof r.key);
	}
	static constexpr std::size_t key_bytes = W * sizeof(std::uint32_t);
	static std::uint32_t *key_of(record &r) { return r.key; }
	void insert(record &r) { require(table.insert(r).second, "Boost insert refused"); }
	void empty() { table.clear(); }
};

// --- liburcu's cds_lfht ------------------------------------------------------

// The records in the shapes of records.hpp around cds_lfht's node (a link
// and the bit-reversed hash), their hook.
template <int W, shape S> using lfht_record = hooked_record<W, S, cds_lfht_node>;

static_assert(sizeof(lfht_record<1, shape::fat>) == 128);
static_assert(sizeof(lfht_record<4, shape::fat>) == 128);

struct read_section {
	read_section() { rcu_read_lock(); }
	~read_section() { rcu_read_unlock(); }
	read_section(const read_section &) = delete;
	read_section &operator=(const read_section &) = delete;
};
struct no_section {};

template <int W, shape S> struct lfht_part {
	using record = lfht_record<W, S>;

	std::size_t n;
	cds_lfht *table;

	explicit lfht_part(std::size_t n_)
		: n(n_), table(cds_lfht_new(std::bit_ceil(n_), std::bit_ceil(n_), std::bit_ceil(n_), 0,
					    nullptr))
	{
		require(table != nullptr, "cds_lfht_new failed");
	}
	// Frees the table, emptied by then (outside a section, as
	// cds_lfht_destroy() asks).
	~lfht_part() { cds_lfht_destroy(table, nullptr); }
	lfht_part(const lfht_part &) = delete;
	lfht_part &operator=(const lfht_part &) = delete;

	static unsigned long hash(const std::uint32_t *key) { return xor_words<W>(key); }
	static int match(cds_lfht_node *node, const void *key)
	{
		return same_words<W>(record_of(node)->key, static_cast<const std::uint32_t *>(key));
	}
	static constexpr std::size_t key_bytes = W * sizeof(std::uint32_t);
	static std::uint32_t *key_of(record &r) { return r.key; }
	static record *record_of(cds_lfht_node *node)
	{
		return reinterpret_cast<record *>(reinterpret_cast<char *>(node) - offsetof(record, hook));
	}
	static void fill(record &r, const std::uint32_t *key, std::uint32_t payload)
	{
		r.next = payload;
		cds_lfht_node_init(&r.hook);
		if (key)
			std::memcpy(r.key, key, sizeof r.key);
	}
	void empty()
	{
		read_section section;
		cds_lfht_iter iter;
		cds_lfht_node *node;
		cds_lfht_for_each(table, &iter, node) cds_lfht_del(table, node);
	}
	// Called inside a read-side section.
	void insert(record &r)
	{
		require(cds_lfht_add_unique(table, hash(r.key), match, r.key, &r.hook) == &r.hook,
			"cds_lfht insert refused");
	}
};

// --- create on a miss --------------------------------------------------------

// Keys in timed batches: each batch holds exactly `fresh` keys absent from
// the table (distinct, in random places) among keys the table holds. After
// each batch the records it created are removed again, untimed, so that
// every batch meets the table with its N records.
struct flow_stream {
	std::size_t batch;
	std::size_t fresh;
	std::vector<const std::uint32_t *> keys; // batch after batch

	std::size_t batches() const { return keys.size() / batch; }
	const std::uint32_t *const *batch_keys(std::size_t b) const { return &keys[b * batch]; }
};

// Batches short enough that the records one creates grow a table of 1 000
// by at most 12 %, long enough that the two clock reads around each cost
// little; at least N keys in all, so that the hits spread over the table.
std::size_t batch_for(std::size_t n) { return n < 100000 ? 128 : 1024; }

flow_stream make_stream(const workload &w, int percent_new)
{
	const std::size_t batch = batch_for(w.n);
	flow_stream s{batch, batch * static_cast<std::size_t>(percent_new) / 100, {}};
	const std::size_t batches = std::max<std::size_t>(64, (w.n + batch - 1) / batch);
	const std::size_t words = static_cast<std::size_t>(w.words);
	std::mt19937_64 random(w.n * 101 + static_cast<std::size_t>(percent_new));
	std::vector<char> is_new(batch);
	std::size_t hit = 0, miss = 0;
	s.keys.reserve(batches * batch);
	for (std::size_t b = 0; b < batches; ++b) {
		std::fill(is_new.begin(), is_new.end(), 0);
		std::fill(is_new.begin(), is_new.begin() + static_cast<std::ptrdiff_t>(s.fresh), 1);
		std::shuffle(is_new.begin(), is_new.end(), random);
		for (char fresh : is_new) {
			if (fresh) {
				s.keys.push_back(&w.misses[miss * words]);
				miss = (miss + 1) % w.n;
			} else {
				s.keys.push_back(&w.hits[hit * words]);
				hit = (hit + 1) % w.n;
			}
		}
	}
	return s;
}

// N records in the table, and a candidate record for each key of a batch,
// as a program that takes packets in bursts has a fresh record ready for
// each: the record a miss creates. A candidate is prepared once
// (zelvarke_init_entry and the like); readying it for a key costs the copy
// of the key. One candidate per key, rather than the next unused one, so
// that no key's work waits for the answer to the key before.
template <typename Part> struct creating : Part {
	using record = typename Part::record;
	records_of<record> records, candidates;

	creating(const workload &w, std::size_t batch) : Part(w.n), records(w.n), candidates(batch)
	{
		for (std::size_t i = 0; i < w.n; ++i)
			Part::fill(records[i], w.key(i), static_cast<std::uint32_t>(i));
		for (record &c : candidates)
			Part::fill(c, nullptr, 0);
	}
	// The records leave the table before they go.
	~creating() { this->empty(); }
	creating(const creating &) = delete;
	creating &operator=(const creating &) = delete;

	static record &ready(record &candidate, const std::uint32_t *key)
	{
		std::memcpy(Part::key_of(candidate), key, Part::key_bytes);
		return candidate;
	}
};

// The library's records for the flow: linked through the C calls.
template <int W, shape S> struct library_flows : creating<library_part<W, S>> {
	using base = creating<library_part<W, S>>;
	library_flows(const workload &w, std::size_t batch) : base(w, batch)
	{
		for (auto &r : this->records)
			this->insert(r);
	}
	// Unlinks the candidates a batch linked; returns how many.
	std::size_t expire()
	{
		std::size_t linked = 0;
		for (auto &c : this->candidates)
			if (c.hook.linked())
				linked += zelvarke_remove_entry(this->table, &c.hook.entry) == 1;
		require(static_cast<std::size_t>(this->table->entry_count) == this->n, "count drifted");
		return linked;
	}
};

template <int W, shape S> struct boost_flows : creating<boost_part<W, S>> {
	using base = creating<boost_part<W, S>>;
	boost_flows(const workload &w, std::size_t batch) : base(w, batch)
	{
		for (auto &r : this->records)
			this->insert(r);
	}
	std::size_t expire()
	{
		std::size_t linked = 0;
		for (auto &c : this->candidates)
			if (c.hook.is_linked()) {
				this->table.erase(this->table.iterator_to(c));
				++linked;
			}
		require(this->table.size() == this->n, "Boost size drifted");
		return linked;
	}
};

template <int W, shape S> struct lfht_flows : creating<lfht_part<W, S>> {
	using base = creating<lfht_part<W, S>>;
	lfht_flows(const workload &w, std::size_t batch) : base(w, batch)
	{
		read_section section;
		for (auto &r : this->records)
			this->insert(r);
	}
	// A candidate is linked when its key finds it.
	std::size_t expire()
	{
		read_section section;
		std::size_t linked = 0;
		for (auto &c : this->candidates) {
			cds_lfht_iter iter;
			cds_lfht_lookup(this->table, this->hash(c.key), this->match, c.key, &iter);
			if (cds_lfht_iter_get_node(&iter) == &c.hook)
				linked += cds_lfht_del(this->table, &c.hook) == 0;
		}
		return linked;
	}
};

// Each contender's best code for one key of a batch: the payload word of
// the key's record, found or else created from the key's candidate;
// `created` counts the records created. A contender holds what its calls
// take (the table pointer, the C++ handle) by value, as a caller keeps
// them in a local.
template <int W, shape S> struct c_find_or_insert {
	using part = library_flows<W, S>;
	using record = typename part::record;
	using section = no_section;
	zelvarke_table *table;
	explicit c_find_or_insert(part &t) : table(t.table) {}

	std::uint32_t handle(const std::uint32_t *key, record &candidate, std::size_t &created)
	{
		zelvarke_entry *mine = &part::ready(candidate, key).hook.entry;
		zelvarke_entry *e = zelvarke_find_or_insert(table, mine);
		created += e == mine;
		return part::record_of(e)->next;
	}
};

template <int W, shape S> struct c_find_then_insert {
	using part = library_flows<W, S>;
	using record = typename part::record;
	using section = no_section;
	zelvarke_table *table;
	explicit c_find_then_insert(part &t) : table(t.table) {}

	std::uint32_t handle(const std::uint32_t *key, record &candidate, std::size_t &created)
	{
		if (zelvarke_entry *e = zelvarke_find(table, key))
			return part::record_of(e)->next;
		created += zelvarke_insert(table, &part::ready(candidate, key).hook.entry);
		return candidate.next;
	}
};

template <int W, shape S> struct cxx_insert_or_find {
	using part = library_flows<W, S>;
	using record = typename part::record;
	using section = no_section;
	typename part::cxx_table cxx;
	explicit cxx_insert_or_find(part &t) : cxx(t.cxx) {}

	std::uint32_t handle(const std::uint32_t *key, record &candidate, std::size_t &created)
	{
		auto [r, inserted] = cxx.insert_or_find(part::ready(candidate, key));
		created += inserted;
		return r->next;
	}
};

template <int W, shape S> struct cxx_find_then_insert {
	using part = library_flows<W, S>;
	using record = typename part::record;
	using section = no_section;
	typename part::cxx_table cxx;
	explicit cxx_find_then_insert(part &t) : cxx(t.cxx) {}

	std::uint32_t handle(const std::uint32_t *key, record &candidate, std::size_t &created)
	{
		if (record *r = cxx.find(typename part::key_type(key, W)))
			return r->next;
		created += cxx.insert(part::ready(candidate, key));
		return candidate.next;
	}
};

template <int W, shape S> struct boost_check_commit {
	using part = boost_flows<W, S>;
	using record = typename part::record;
	using section = no_section;
	typename part::set &table;
	explicit boost_check_commit(part &t) : table(t.table) {}

	std::uint32_t handle(const std::uint32_t *key, record &candidate, std::size_t &created)
	{
		typename part::set::insert_commit_data data;
		auto [it, absent] = table.insert_check(typename part::key_view{key},
						       typename part::hasher(), typename part::equal(),
						       data);
		if (!absent)
			return it->next;
		table.insert_commit(part::ready(candidate, key), data);
		++created;
		return candidate.next;
	}
};

template <int W, shape S> struct boost_find_then_insert {
	using part = boost_flows<W, S>;
	using record = typename part::record;
	using section = no_section;
	typename part::set &table;
	explicit boost_find_then_insert(part &t) : table(t.table) {}

	std::uint32_t handle(const std::uint32_t *key, record &candidate, std::size_t &created)
	{
		auto it = table.find(typename part::key_view{key}, typename part::hasher(),
				     typename part::equal());
		if (it != table.end())
			return it->next;
		created += table.insert(part::ready(candidate, key)).second;
		return candidate.next;
	}
};

template <int W, shape S> struct lfht_add_unique {
	using part = lfht_flows<W, S>;
	using record = typename part::record;
	using section = read_section;
	cds_lfht *table;
	explicit lfht_add_unique(part &t) : table(t.table) {}

	std::uint32_t handle(const std::uint32_t *key, record &candidate, std::size_t &created)
	{
		cds_lfht_node *mine = &part::ready(candidate, key).hook;
		cds_lfht_node *node = cds_lfht_add_unique(table, part::hash(key), part::match, key, mine);
		created += node == mine;
		return part::record_of(node)->next;
	}
};

template <int W, shape S> struct lfht_lookup_then_add {
	using part = lfht_flows<W, S>;
	using record = typename part::record;
	using section = read_section;
	cds_lfht *table;
	explicit lfht_lookup_then_add(part &t) : table(t.table) {}

	std::uint32_t handle(const std::uint32_t *key, record &candidate, std::size_t &created)
	{
		const unsigned long hash = part::hash(key);
		cds_lfht_iter iter;
		cds_lfht_lookup(table, hash, part::match, key, &iter);
		if (cds_lfht_node *node = cds_lfht_iter_get_node(&iter))
			return part::record_of(node)->next;
		cds_lfht_add(table, hash, &part::ready(candidate, key).hook);
		++created;
		return candidate.next;
	}
};

// The timed part of a batch, out of line so that callgrind can count it
// alone (--toggle-collect='*measured_*'). Key k's candidate is
// candidates[k].
template <typename Contender>
[[gnu::noinline]] std::size_t measured_flow(Contender c, const std::uint32_t *const *keys,
					    std::size_t count,
					    typename Contender::record *candidates,
					    std::uint64_t &sum)
{
	std::size_t created = 0;
	std::uint64_t payloads = 0;
	[[maybe_unused]] typename Contender::section section;
	for (std::size_t k = 0; k < count; ++k)
		payloads += c.handle(keys[k], candidates[k], created);
	sum += payloads;
	return created;
}

template <typename Contender>
void create_on_miss(benchmark::State &state, typename Contender::part &table, const flow_stream &s)
{
	const Contender c(table);
	batch_clock clock(state);
	std::uint64_t sum = 0;
	std::size_t b = 0;
	std::int64_t ops = 0;
	for (auto _ : state) {
		const std::size_t created = clock.time([&] {
			return measured_flow(c, s.batch_keys(b), s.batch, table.candidates.data(), sum);
		});
		require(created == s.fresh && table.expire() == created,
			"a contender created a wrong number of records");
		ops += static_cast<std::int64_t>(s.batch);
		if (++b == s.batches())
			b = 0;
	}
	benchmark::DoNotOptimize(sum);
	clock.report(ops);
}

// --- replace -----------------------------------------------------------------

// Two records for each key, the one linked and its copy; replacing key i
// swaps the one for the other. Keys are replaced in one random order, pass
// after pass, so that the record of key i is sets[parity][i] before its
// turn in a pass and sets[parity ^ 1][i] after it.
struct replace_cursor {
	std::size_t place = 0;
	int parity = 0;
};

template <typename Part> struct copies : Part {
	using record = typename Part::record;
	records_of<record> sets[2];
	replace_cursor at;

	explicit copies(const workload &w) : Part(w.n), sets{records_of<record>(w.n), records_of<record>(w.n)}
	{
		for (auto &records : sets)
			for (std::size_t i = 0; i < w.n; ++i)
				Part::fill(records[i], w.key(i), static_cast<std::uint32_t>(i));
	}
	~copies() { this->empty(); }
	copies(const copies &) = delete;
	copies &operator=(const copies &) = delete;

	// The record that key i has now.
	const record *expected(std::size_t i, const std::vector<char> &done) const
	{
		return &sets[at.parity ^ done[i]][i];
	}
	// Which keys the current pass has replaced.
	std::vector<char> done_in_pass(const std::vector<std::uint32_t> &order) const
	{
		std::vector<char> done(this->n, 0);
		for (std::size_t k = 0; k < at.place; ++k)
			done[order[k]] = 1;
		return done;
	}
};

template <int W, shape S> struct library_copies : copies<library_part<W, S>> {
	explicit library_copies(const workload &w) : copies<library_part<W, S>>(w)
	{
		for (auto &r : this->sets[0])
			this->insert(r);
	}
	// Every key finds the record it should have, and nothing else is left.
	void verify(const std::vector<std::uint32_t> &order) const
	{
		const auto done = this->done_in_pass(order);
		for (std::size_t i = 0; i < this->n; ++i) {
			const auto *want = this->expected(i, done);
			require(zelvarke_find(this->table, want->hook.key.data()) == &want->hook.entry,
				"replace: a key finds the wrong record");
		}
		require(zelvarke_check_table(this->table) == 1 &&
				static_cast<std::size_t>(this->table->entry_count) == this->n,
			"replace: the table does not check");
	}
};

template <int W, shape S> struct boost_copies : copies<boost_part<W, S>> {
	using part = boost_part<W, S>;
	explicit boost_copies(const workload &w) : copies<part>(w)
	{
		for (auto &r : this->sets[0])
			this->insert(r);
	}
	void verify(const std::vector<std::uint32_t> &order) const
	{
		const auto done = this->done_in_pass(order);
		for (std::size_t i = 0; i < this->n; ++i) {
			const auto *want = this->expected(i, done);
			auto it = this->table.find(typename part::key_view{want->key}, typename part::hasher(),
						   typename part::equal());
			require(it != this->table.end() && &*it == want, "Boost: a key finds the wrong record");
		}
		require(this->table.size() == this->n, "Boost: wrong size");
	}
};

template <int W, shape S> struct lfht_copies : copies<lfht_part<W, S>> {
	using part = lfht_part<W, S>;
	explicit lfht_copies(const workload &w) : copies<part>(w)
	{
		read_section section;
		for (auto &r : this->sets[0])
			this->insert(r);
	}
	void verify(const std::vector<std::uint32_t> &order) const
	{
		const auto done = this->done_in_pass(order);
		read_section section;
		for (std::size_t i = 0; i < this->n; ++i) {
			const auto *want = this->expected(i, done);
			cds_lfht_iter iter;
			cds_lfht_lookup(this->table, part::hash(want->key), part::match, want->key, &iter);
			require(cds_lfht_iter_get_node(&iter) == &want->hook,
				"cds_lfht: a key finds the wrong record");
		}
		long before, after;
		unsigned long count;
		cds_lfht_count_nodes(this->table, &before, &count, &after);
		require(count == this->n, "cds_lfht: wrong count");
	}
};

// Each contender's best code for replacing key i's record `old` by its
// updated copy `fresh`, the caller holding both (it read old to make the
// copy). Returns the number of wrong answers, 0 when all is well.
template <int W, shape S> struct c_replace {
	using part = library_copies<W, S>;
	using section = no_section;
	zelvarke_table *table;
	explicit c_replace(part &t) : table(t.table) {}

	int replace(auto &old, auto &fresh)
	{
		zelvarke_entry *replaced = nullptr;
		const int linked = zelvarke_replace(table, &fresh.hook.entry, &replaced);
		return (linked != 1) + (replaced != &old.hook.entry);
	}
};

template <int W, shape S> struct c_remove_then_insert {
	using part = library_copies<W, S>;
	using section = no_section;
	zelvarke_table *table;
	explicit c_remove_then_insert(part &t) : table(t.table) {}

	int replace(auto &old, auto &fresh)
	{
		return (zelvarke_remove_entry(table, &old.hook.entry) != 1) +
		       (zelvarke_insert(table, &fresh.hook.entry) != 1);
	}
};

template <int W, shape S> struct cxx_replace {
	using part = library_copies<W, S>;
	using section = no_section;
	typename part::cxx_table cxx;
	explicit cxx_replace(part &t) : cxx(t.cxx) {}

	int replace(auto &old, auto &fresh)
	{
		const auto result = cxx.replace(fresh);
		return !result.linked + (result.replaced != &old);
	}
};

template <int W, shape S> struct cxx_erase_then_insert {
	using part = library_copies<W, S>;
	using section = no_section;
	typename part::cxx_table cxx;
	explicit cxx_erase_then_insert(part &t) : cxx(t.cxx) {}

	int replace(auto &old, auto &fresh) { return !cxx.erase(old) + !cxx.insert(fresh); }
};

// Boost.Intrusive's hashed sets have no replace: erase, then insert.
template <int W, shape S> struct boost_erase_then_insert {
	using part = boost_copies<W, S>;
	using section = no_section;
	typename part::set &table;
	explicit boost_erase_then_insert(part &t) : table(t.table) {}

	int replace(auto &old, auto &fresh)
	{
		table.erase(table.iterator_to(old));
		return !table.insert(fresh).second;
	}
};

template <int W, shape S> struct lfht_add_replace {
	using part = lfht_copies<W, S>;
	using section = read_section;
	cds_lfht *table;
	explicit lfht_add_replace(part &t) : table(t.table) {}

	int replace(auto &old, auto &fresh)
	{
		return cds_lfht_add_replace(table, part::hash(fresh.key), part::match, fresh.key,
					    &fresh.hook) != &old.hook;
	}
};

template <int W, shape S> struct lfht_del_then_add {
	using part = lfht_copies<W, S>;
	using section = read_section;
	cds_lfht *table;
	explicit lfht_del_then_add(part &t) : table(t.table) {}

	int replace(auto &old, auto &fresh)
	{
		const int wrong = cds_lfht_del(table, &old.hook) != 0;
		cds_lfht_add(table, part::hash(fresh.key), &fresh.hook);
		return wrong;
	}
};

// The copy and its change are the caller's, the same for every contender:
// the payload word of the old record, plus one. Out of line for callgrind,
// as measured_flow.
template <typename Contender, typename Record>
[[gnu::noinline]] int measured_replace(Contender c, Record *const *sets, const std::uint32_t *order,
				       std::size_t n, replace_cursor &cursor)
{
	int wrong = 0;
	replace_cursor at = cursor;
	[[maybe_unused]] typename Contender::section section;
	for (int k = 0; k < replaces_per_iteration; ++k) {
		const std::uint32_t i = order[at.place];
		Record &old = sets[at.parity][i];
		Record &fresh = sets[at.parity ^ 1][i];
		fresh.next = old.next + 1;
		wrong += c.replace(old, fresh);
		if (++at.place == n) {
			at.place = 0;
			at.parity ^= 1;
		}
	}
	cursor = at;
	return wrong;
}

template <typename Contender>
void replace_records(benchmark::State &state, typename Contender::part &table,
		     const std::vector<std::uint32_t> &order)
{
	const Contender c(table);
	typename Contender::part::record *const sets[2] = {table.sets[0].data(), table.sets[1].data()};
	batch_clock clock(state);
	int wrong = 0;
	for (auto _ : state)
		wrong += clock.time(
			[&] { return measured_replace(c, sets, order.data(), order.size(), table.at); });
	require(wrong == 0, "a replacement went wrong");
	clock.report(state.iterations() * replaces_per_iteration);
}

// --- the worlds --------------------------------------------------------------

// The tables of one workload and one group of benchmarks, each built when a
// contender first needs it.
template <typename Part> struct lazy {
	std::unique_ptr<Part> part;
	template <typename... Args> Part &get(const Args &...args)
	{
		if (!part)
			part = std::make_unique<Part>(args...);
		return *part;
	}
};

template <int W, shape S> struct flow_world {
	workload w;
	flow_stream mostly_new = make_stream(w, 90);
	flow_stream mostly_known = make_stream(w, 10);
	lazy<library_flows<W, S>> lib;
	lazy<boost_flows<W, S>> boost;
	lazy<lfht_flows<W, S>> lfht;

	explicit flow_world(workload &&from) : w(std::move(from)) {}
	std::size_t batch() const { return mostly_new.batch; }
};

template <int W, shape S> struct replace_world {
	workload w;
	std::vector<std::uint32_t> order;
	lazy<library_copies<W, S>> lib;
	lazy<boost_copies<W, S>> boost;
	lazy<lfht_copies<W, S>> lfht;

	explicit replace_world(workload &&from) : w(std::move(from)), order(w.n)
	{
		for (std::size_t i = 0; i < w.n; ++i)
			order[i] = static_cast<std::uint32_t>(i);
		std::shuffle(order.begin(), order.end(), std::mt19937_64(w.n));
	}
	// Destroyed when the next workload starts: every table must hold what
	// the replacements left, key for key.
	~replace_world()
	{
		if (lib.part)
			lib.part->verify(order);
		if (boost.part)
			boost.part->verify(order);
		if (lfht.part)
			lfht.part->verify(order);
	}
	replace_world(const replace_world &) = delete;
	replace_world &operator=(const replace_world &) = delete;
};

// One world in memory at a time, replaced when a benchmark of another
// starts.
std::shared_ptr<void> current;
std::tuple<std::size_t, int, shape, int> current_key;

template <typename World, int W, shape S> World &get_world(std::size_t n, int group)
{
	const auto key = std::make_tuple(n, W, S, group);
	if (!current || current_key != key) {
		current.reset();
		current = std::make_shared<World>(make_workload(n, W, key_set::random));
		current_key = key;
	}
	return *static_cast<World *>(current.get());
}

// Set by --iterations=K: every benchmark runs exactly K iterations (for
// the instruction counts).
int fixed_iterations = 0;

template <int W, shape S> class registrar {
public:
	explicit registrar(std::size_t n)
		: n_(n), tag_("/N=" + std::to_string(n) + "/" + key_set_name(W, key_set::random) + "/" +
			      shape_name(S) + "/")
	{
	}

	void flows(int rounds)
	{
		for (int round = 0; round < rounds; ++round) {
			for (int percent : {90, 10}) {
				const std::string op = "create" + std::to_string(percent);
				add_flow<c_find_or_insert, &flow_world<W, S>::lib>(op, "c", percent);
				add_flow<c_find_then_insert, &flow_world<W, S>::lib>(op, "c-two", percent);
				add_flow<cxx_insert_or_find, &flow_world<W, S>::lib>(op, "cxx", percent);
				add_flow<cxx_find_then_insert, &flow_world<W, S>::lib>(op, "cxx-two", percent);
				add_flow<boost_check_commit, &flow_world<W, S>::boost>(op, "boost-check", percent);
				add_flow<boost_find_then_insert, &flow_world<W, S>::boost>(op, "boost-two", percent);
				add_flow<lfht_add_unique, &flow_world<W, S>::lfht>(op, "lfht", percent);
				add_flow<lfht_lookup_then_add, &flow_world<W, S>::lfht>(op, "lfht-two", percent);
			}
		}
	}

	void replacements(int rounds)
	{
		for (int round = 0; round < rounds; ++round) {
			add_replace<c_replace, &replace_world<W, S>::lib>("c");
			add_replace<c_remove_then_insert, &replace_world<W, S>::lib>("c-two");
			add_replace<cxx_replace, &replace_world<W, S>::lib>("cxx");
			add_replace<cxx_erase_then_insert, &replace_world<W, S>::lib>("cxx-two");
			add_replace<boost_erase_then_insert, &replace_world<W, S>::boost>("boost-two");
			add_replace<lfht_add_replace, &replace_world<W, S>::lfht>("lfht");
			add_replace<lfht_del_then_add, &replace_world<W, S>::lfht>("lfht-two");
		}
	}

private:
	// One contender of a create-on-miss flow, on the tables its World
	// member Tables builds, over the stream of that share of new keys.
	template <template <int, shape> class Contender, auto Tables>
	void add_flow(const std::string &op, const char *who, int percent)
	{
		using world = flow_world<W, S>;
		add<world>(op, who, 0, [percent](world &wd, benchmark::State &s) {
			create_on_miss<Contender<W, S>>(s, (wd.*Tables).get(wd.w, wd.batch()),
						      percent == 90 ? wd.mostly_new : wd.mostly_known);
		});
	}

	// One contender of the replacements, on the tables of World member Tables.
	template <template <int, shape> class Contender, auto Tables>
	void add_replace(const char *who)
	{
		using world = replace_world<W, S>;
		add<world>("replace", who, 1, [](world &wd, benchmark::State &s) {
			replace_records<Contender<W, S>>(s, (wd.*Tables).get(wd.w), wd.order);
		});
	}

	template <typename World, typename Run>
	void add(const std::string &op, const char *who, int group, Run run)
	{
		const std::size_t n = n_;
		auto *b = benchmark::RegisterBenchmark((op + tag_ + who).c_str(),
						       [=](benchmark::State &state) {
							       run(get_world<World, W, S>(n, group), state);
						       });
		b->UseManualTime(); // batch_clock's figures
		if (fixed_iterations > 0)
			b->Iterations(fixed_iterations);
	}

	std::size_t n_;
	std::string tag_;
};

template <int W, shape S> void register_workload(std::size_t n, int rounds)
{
	registrar<W, S> r(n);
	r.flows(rounds);
	r.replacements(rounds);
}

} // namespace
} // namespace bench

// --rounds=R and --iterations=K, before the benchmark library's own flags.
void take_flags(int &argc, char **argv, int &rounds)
{
	int kept = 1;
	for (int i = 1; i < argc; ++i) {
		if (std::strncmp(argv[i], "--rounds=", 9) == 0)
			rounds = std::max(1, std::atoi(argv[i] + 9));
		else if (std::strncmp(argv[i], "--iterations=", 13) == 0)
			bench::fixed_iterations = std::max(1, std::atoi(argv[i] + 13));
		else
			argv[kept++] = argv[i];
	}
	argc = kept;
}

int main(int argc, char **argv)
{
	using bench::shape;
	int rounds = 1;
	take_flags(argc, argv, rounds);
	for (std::size_t n : {1000u, 100000u, 2000000u}) {
		bench::register_workload<1, shape::bare>(n, rounds);
		bench::register_workload<4, shape::bare>(n, rounds);
		bench::register_workload<1, shape::fat>(n, rounds);
		bench::register_workload<4, shape::fat>(n, rounds);
	}
	rcu_register_thread(); // cds_lfht's calls run in this thread
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	bench::current.reset(); // the last replace world checks its tables
	rcu_unregister_thread();
	return 0;
}
