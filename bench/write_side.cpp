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
// The C calls and the C++ layer each run on a table created as before
// (zelvarke_init_table()) and on a uniform one (ZELVARKE_TABLE_UNIFORM, what
// table::create() makes; the "-uniform" contenders), the same code on both.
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
// records a flow batch created - stays out of the figures (batch_clock). A run checks every answer
// and aborts on a wrong one.
//
// Beside them, "loop": the timed loop alone, with a contender that does
// nothing, for the instruction counts net of the loop.
//
// Benchmark names are operation/N=n/<W>w-random/<shape>/contender;
// bench/report.py makes the tables and bench/instructions counts
// instructions per operation (--iterations=K fixes the iterations for it).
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
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <time.h>

#include <benchmark/benchmark.h>
#include <urcu.h>
#include <urcu/rculfhash.h>

#include "contenders.hpp"
#include "runner.hpp"

namespace bench {
namespace {

constexpr int replaces_per_iteration = 256;

// The kind of the library tables that the "-uniform" contenders work on
// (library_part's second argument); the others work on tables created as
// before.
constexpr bool uniform_table = true;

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
			batches_ ? static_cast<double>(switched_) / static_cast<double>(batches_)
				 : 0.0;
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

// --- the tables --------------------------------------------------------------
//
// Each kind of table over N records gives its contenders the same things:
// record, the record type; section, what its calls run inside; handle(),
// what its calls take; fill(), insert(), holds() (the record is linked),
// unlink() and find() a record; sound(), whether it holds its N records and
// checks.

// The record that holds a hook: the library's entry or cds_lfht's node.
template <typename Record, typename Hook> Record *owner_of(Hook *hook)
{
	return reinterpret_cast<Record *>(reinterpret_cast<char *>(hook) - offsetof(Record, hook));
}

// The key words of a record.
template <int W, shape S> std::span<std::uint32_t, W> key_of(library_record<W, S> &r)
{
	return r.hook.key;
}
template <int W, shape S, typename Hook>
std::span<std::uint32_t, W> key_of(hooked_record<W, S, Hook> &r)
{
	return r.key;
}

// The payload word and the key, whatever the table.
template <typename Record> void fill_key(Record &r, const std::uint32_t *key, std::uint32_t payload)
{
	r.next = payload;
	if (key)
		std::memcpy(key_of(r).data(), key, key_of(r).size_bytes());
}

// The candidate record of a key, readied for it: the copy of the key.
template <typename Record> Record &ready(Record &candidate, const std::uint32_t *key)
{
	std::memcpy(key_of(candidate).data(), key, key_of(candidate).size_bytes());
	return candidate;
}

struct no_section {};

// A liburcu read-side section, in which cds_lfht's calls must run.
struct read_section {
	read_section() { rcu_read_lock(); }
	~read_section() { rcu_read_unlock(); }
	read_section(const read_section &) = delete;
	read_section &operator=(const read_section &) = delete;
};

// Tables live for the process; an emptied one serves the next workload of
// its size and kind (created as before, or uniform).
zelvarke_table *empty_table(std::size_t n, int words, bool uniform)
{
	static std::map<std::tuple<std::size_t, int, bool>, zelvarke_table *> made;
	zelvarke_table *&table = made[{n, words, uniform}];
	if (!table)
		table = new_library_table(n, words, uniform);
	require(table && table->entry_count == 0, "no empty table");
	return table;
}

// This library's table, for the C calls and the C++ layer alike: created
// as before, or uniform (what the C++ layer's table::create() makes), whose
// writers compare keys without the per-entry length check.
template <int W, shape S> struct library_part {
	using record = library_record<W, S>;
	using cxx_table = rirevozove::table<record, &record::hook>;
	using section = no_section;

	std::size_t n;
	zelvarke_table *table;

	explicit library_part(std::size_t n_, bool uniform = false)
		: n(n_), table(empty_table(n_, W, uniform))
	{
	}
	library_part(const library_part &) = delete;
	library_part &operator=(const library_part &) = delete;

	// The C calls take the table; the C++ layer's handle is made from it.
	zelvarke_table *handle() const { return table; }
	static void fill(record &r, const std::uint32_t *key, std::uint32_t payload)
	{
		zelvarke_init_entry(&r.hook.entry, &r, 0, W);
		fill_key(r, key, payload);
	}
	void insert(record &r)
	{
		require(zelvarke_insert(table, &r.hook.entry) == 1, "insert refused");
	}
	static bool holds(const record &r) { return r.hook.linked(); }
	bool unlink(record &r) { return zelvarke_remove_entry(table, &r.hook.entry) == 1; }
	const record *find(const std::uint32_t *key) const
	{
		zelvarke_entry *e = zelvarke_find(table, key);
		return e ? owner_of<record>(e) : nullptr;
	}
	bool sound() const
	{
		return zelvarke_check_table(table) == 1 &&
		       static_cast<std::size_t>(table->entry_count) == n;
	}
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

// Boost.Intrusive's unordered_set with the library's hash and equality and
// N buckets: the "boost-xor" table of contenders.hpp.
template <int W, shape S> struct boost_part : boost_set_of<W, S, boost_xor_hash> {
	using base = boost_set_of<W, S, boost_xor_hash>;
	using typename base::record;
	using section = no_section;

	std::size_t n;
	typename base::buckets buckets;
	typename base::set table;

	explicit boost_part(std::size_t n_)
		: n(n_), buckets(n_),
		  table(typename base::set::bucket_traits(buckets.data(), buckets.size()))
	{
	}
	boost_part(const boost_part &) = delete;
	boost_part &operator=(const boost_part &) = delete;

	typename base::set &handle() { return table; }
	static void fill(record &r, const std::uint32_t *key, std::uint32_t payload)
	{
		fill_key(r, key, payload);
	}
	void insert(record &r) { require(table.insert(r).second, "Boost insert refused"); }
	static bool holds(const record &r) { return r.hook.is_linked(); }
	bool unlink(record &r)
	{
		table.erase(table.iterator_to(r));
		return true;
	}
	const record *find(const std::uint32_t *key) const
	{
		auto it = table.find(typename base::key_view{key}, typename base::hasher(),
				     typename base::equal());
		return it == table.end() ? nullptr : &*it;
	}
	bool sound() const { return table.size() == n; }
	void empty() { table.clear(); }
};

// liburcu's cds_lfht, the power of two at or above N buckets, never
// resized; its calls run in read-side sections. Its records are in the
// shapes of records.hpp around its node (a link and the bit-reversed
// hash).
template <int W, shape S> using lfht_record = hooked_record<W, S, cds_lfht_node>;

static_assert(sizeof(lfht_record<1, shape::fat>) == 128);
static_assert(sizeof(lfht_record<4, shape::fat>) == 128);

template <int W, shape S> struct lfht_part {
	using record = lfht_record<W, S>;
	using section = read_section;

	std::size_t n;
	cds_lfht *table;

	explicit lfht_part(std::size_t n_)
		: n(n_), table(cds_lfht_new(std::bit_ceil(n_), std::bit_ceil(n_), std::bit_ceil(n_),
					    0, nullptr))
	{
		require(table != nullptr, "cds_lfht_new failed");
	}
	// Frees the table, emptied by then (outside a section, as
	// cds_lfht_destroy() asks).
	~lfht_part() { cds_lfht_destroy(table, nullptr); }
	lfht_part(const lfht_part &) = delete;
	lfht_part &operator=(const lfht_part &) = delete;

	cds_lfht *handle() const { return table; }
	static unsigned long hash(const std::uint32_t *key) { return xor_words<W>(key); }
	static int match(cds_lfht_node *node, const void *key)
	{
		return same_words<W>(owner_of<record>(node)->key,
				     static_cast<const std::uint32_t *>(key));
	}
	static void fill(record &r, const std::uint32_t *key, std::uint32_t payload)
	{
		cds_lfht_node_init(&r.hook);
		fill_key(r, key, payload);
	}
	void insert(record &r)
	{
		require(cds_lfht_add_unique(table, hash(r.key), match, r.key, &r.hook) == &r.hook,
			"cds_lfht insert refused");
	}
	// A record is linked when its key finds it.
	bool holds(const record &r) const { return find(r.key) == &r; }
	bool unlink(record &r) { return cds_lfht_del(table, &r.hook) == 0; }
	const record *find(const std::uint32_t *key) const
	{
		cds_lfht_iter iter;
		cds_lfht_lookup(table, hash(key), match, key, &iter);
		cds_lfht_node *node = cds_lfht_iter_get_node(&iter);
		return node ? owner_of<record>(node) : nullptr;
	}
	bool sound() const
	{
		long before, after;
		unsigned long count;
		cds_lfht_count_nodes(table, &before, &count, &after);
		return count == n;
	}
	void empty()
	{
		read_section inside;
		cds_lfht_iter iter;
		cds_lfht_node *node;
		cds_lfht_for_each(table, &iter, node) cds_lfht_del(table, node);
	}
};

// No table at all, for the loops alone (the "loop" contenders): records of
// the library's shape that nothing links, so that a loop's records lie
// where the contenders' do.
template <int W, shape S> struct no_table {
	using record = library_record<W, S>;
	using section = no_section;

	std::size_t n;

	explicit no_table(std::size_t n_) : n(n_) {}

	const no_table *handle() const { return this; }
	static void fill(record &r, const std::uint32_t *key, std::uint32_t payload)
	{
		fill_key(r, key, payload);
	}
	void insert(record &) {}
	static bool holds(const record &) { return false; }
	bool unlink(record &) { return false; }
	bool sound() const { return true; }
	void empty() {}
};

// A table of kind Part holding N records, one for each key of the
// workload in turn, its payload word the key's index; and `spares` records
// not linked at the start (a flow's candidates, a replacement's copies),
// which may be linked by the time the table goes.
template <typename Part> struct filled : Part {
	using record = typename Part::record;
	record_array<record> records, spares;

	// Kind: what else the Part takes (a library table's kind).
	template <typename... Kind>
	filled(const workload &w, std::size_t spare_count, Kind... kind)
		: Part(w.n, kind...), records(w.n), spares(spare_count)
	{
		[[maybe_unused]] typename Part::section inside;
		for (std::size_t i = 0; i < w.n; ++i) {
			Part::fill(records[i], w.key(i), static_cast<std::uint32_t>(i));
			this->insert(records[i]);
		}
	}
	// The records leave the table before they go.
	~filled() { this->empty(); }
	filled(const filled &) = delete;
	filled &operator=(const filled &) = delete;
};

// What a contender holds of its tables: what their calls take, by value, as
// a caller keeps it in a local: their handle() (the table pointer, Boost's
// set), or a Handle made from it (the C++ layer's table).
template <typename Tables, typename Handle = decltype(std::declval<Tables &>().handle())>
struct holding {
	using part = Tables;
	using record = typename Tables::record;
	using section = typename Tables::section;
	Handle table;
	explicit holding(Tables &t) : table(t.handle()) {}
};

// The C++ layer's handle on a library table of records of shape S.
template <int W, shape S> using cxx_of = typename library_part<W, S>::cxx_table;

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
std::size_t batch_for(std::size_t n)
{
	return n < 100000 ? 128 : 1024;
}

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
template <typename Part> struct creating : filled<Part> {
	using record = typename Part::record;

	template <typename... Kind>
	creating(const workload &w, std::size_t batch, Kind... kind)
		: filled<Part>(w, batch, kind...)
	{
		for (record &c : this->spares)
			Part::fill(c, nullptr, 0);
	}
	record *candidates() { return this->spares.data(); }
	// Unlinks the candidates a batch linked; returns how many.
	std::size_t expire()
	{
		[[maybe_unused]] typename Part::section inside;
		std::size_t linked = 0;
		for (record &c : this->spares)
			if (this->holds(c))
				linked += this->unlink(c);
		return linked;
	}
};

template <typename Part> using flows = creating<Part>;

// Each contender's best code for one key of a batch: the payload word of
// the key's record, found or else created from the key's candidate;
// `created` counts the records created.
template <int W, shape S> struct c_find_or_insert : holding<flows<library_part<W, S>>> {
	using holding<flows<library_part<W, S>>>::holding;
	using record = library_record<W, S>;

	std::uint32_t handle(const std::uint32_t *key, auto &candidate, std::size_t &created)
	{
		zelvarke_entry *mine = &ready(candidate, key).hook.entry;
		zelvarke_entry *e = zelvarke_find_or_insert(this->table, mine);
		created += e == mine;
		return owner_of<record>(e)->next;
	}
};

template <int W, shape S> struct c_find_then_insert : holding<flows<library_part<W, S>>> {
	using holding<flows<library_part<W, S>>>::holding;
	using record = library_record<W, S>;

	std::uint32_t handle(const std::uint32_t *key, auto &candidate, std::size_t &created)
	{
		if (zelvarke_entry *e = zelvarke_find(this->table, key))
			return owner_of<record>(e)->next;
		created += zelvarke_insert(this->table, &ready(candidate, key).hook.entry);
		return candidate.next;
	}
};

template <int W, shape S>
struct cxx_insert_or_find : holding<flows<library_part<W, S>>, cxx_of<W, S>> {
	using holding<flows<library_part<W, S>>, cxx_of<W, S>>::holding;

	std::uint32_t handle(const std::uint32_t *key, auto &candidate, std::size_t &created)
	{
		auto [r, inserted] = this->table.insert_or_find(ready(candidate, key));
		created += inserted;
		return r->next;
	}
};

template <int W, shape S>
struct cxx_find_then_insert : holding<flows<library_part<W, S>>, cxx_of<W, S>> {
	using holding<flows<library_part<W, S>>, cxx_of<W, S>>::holding;

	std::uint32_t handle(const std::uint32_t *key, auto &candidate, std::size_t &created)
	{
		if (auto *r = this->table.find(typename cxx_of<W, S>::key_type(key, W)))
			return r->next;
		created += this->table.insert(ready(candidate, key));
		return candidate.next;
	}
};

template <int W, shape S> struct boost_check_commit : holding<flows<boost_part<W, S>>> {
	using holding<flows<boost_part<W, S>>>::holding;
	using tables = boost_part<W, S>;

	std::uint32_t handle(const std::uint32_t *key, auto &candidate, std::size_t &created)
	{
		typename tables::set::insert_commit_data data;
		auto [it, absent] = this->table.insert_check(typename tables::key_view{key},
							     typename tables::hasher(),
							     typename tables::equal(), data);
		if (!absent)
			return it->next;
		this->table.insert_commit(ready(candidate, key), data);
		++created;
		return candidate.next;
	}
};

template <int W, shape S> struct boost_find_then_insert : holding<flows<boost_part<W, S>>> {
	using holding<flows<boost_part<W, S>>>::holding;
	using tables = boost_part<W, S>;

	std::uint32_t handle(const std::uint32_t *key, auto &candidate, std::size_t &created)
	{
		auto it = this->table.find(typename tables::key_view{key},
					   typename tables::hasher(), typename tables::equal());
		if (it != this->table.end())
			return it->next;
		created += this->table.insert(ready(candidate, key)).second;
		return candidate.next;
	}
};

template <int W, shape S> struct lfht_add_unique : holding<flows<lfht_part<W, S>>> {
	using holding<flows<lfht_part<W, S>>>::holding;
	using tables = lfht_part<W, S>;

	std::uint32_t handle(const std::uint32_t *key, auto &candidate, std::size_t &created)
	{
		cds_lfht_node *mine = &ready(candidate, key).hook;
		cds_lfht_node *node = cds_lfht_add_unique(this->table, tables::hash(key),
							  tables::match, key, mine);
		created += node == mine;
		return owner_of<typename tables::record>(node)->next;
	}
};

template <int W, shape S> struct lfht_lookup_then_add : holding<flows<lfht_part<W, S>>> {
	using holding<flows<lfht_part<W, S>>>::holding;
	using tables = lfht_part<W, S>;

	std::uint32_t handle(const std::uint32_t *key, auto &candidate, std::size_t &created)
	{
		const unsigned long hash = tables::hash(key);
		cds_lfht_iter iter;
		cds_lfht_lookup(this->table, hash, tables::match, key, &iter);
		if (cds_lfht_node *node = cds_lfht_iter_get_node(&iter))
			return owner_of<typename tables::record>(node)->next;
		cds_lfht_add(this->table, hash, &ready(candidate, key).hook);
		++created;
		return candidate.next;
	}
};

// What the loops alone are (loop_flow, loop_replace), and whether a
// contender does the work measured: every one but those, whose answers are
// not checked.
struct loop_alone {};
template <typename Contender> constexpr bool does_work = !std::is_base_of_v<loop_alone, Contender>;

// The loop alone: a contender that only takes the key and reads a payload
// word, whose count is the part of every other contender's that the timed
// loop spends (bench/report.py takes the counts net of it). It creates
// nothing, and nothing of it is checked.
template <int W, shape S> struct loop_flow : holding<flows<no_table<W, S>>>, loop_alone {
	using holding<flows<no_table<W, S>>>::holding;

	std::uint32_t handle(const std::uint32_t *key, auto &candidate, std::size_t &)
	{
		asm volatile("" : : "r"(key));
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
			return measured_flow(c, s.batch_keys(b), s.batch, table.candidates(), sum);
		});
		if constexpr (does_work<Contender>)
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

template <typename Part> struct copies : filled<Part> {
	using record = typename Part::record;
	record *sets[2];
	replace_cursor at;

	template <typename... Kind>
	explicit copies(const workload &w, Kind... kind)
		: filled<Part>(w, w.n, kind...), sets{this->records.data(), this->spares.data()}
	{
		for (std::size_t i = 0; i < w.n; ++i)
			Part::fill(this->spares[i], w.key(i), static_cast<std::uint32_t>(i));
	}

	// Every key finds the record it should have after the replacements so
	// far, and nothing else is left.
	void verify(const std::vector<std::uint32_t> &order)
	{
		std::vector<char> done(this->n, 0);
		for (std::size_t k = 0; k < at.place; ++k)
			done[order[k]] = 1;
		[[maybe_unused]] typename Part::section inside;
		for (std::size_t i = 0; i < this->n; ++i) {
			record &want = sets[at.parity ^ done[i]][i];
			require(this->find(key_of(want).data()) == &want,
				"replace: a key finds the wrong record");
		}
		require(this->sound(), "replace: the table does not check");
	}
};

// Each contender's best code for replacing key i's record `old` by its
// updated copy `fresh`, the caller holding both (it read old to make the
// copy). Returns the number of wrong answers, 0 when all is well.
template <int W, shape S> struct c_replace : holding<copies<library_part<W, S>>> {
	using holding<copies<library_part<W, S>>>::holding;

	int replace(auto &old, auto &fresh)
	{
		zelvarke_entry *replaced = nullptr;
		const int linked = zelvarke_replace(this->table, &fresh.hook.entry, &replaced);
		return (linked != 1) + (replaced != &old.hook.entry);
	}
};

template <int W, shape S> struct c_remove_then_insert : holding<copies<library_part<W, S>>> {
	using holding<copies<library_part<W, S>>>::holding;

	int replace(auto &old, auto &fresh)
	{
		return (zelvarke_remove_entry(this->table, &old.hook.entry) != 1) +
		       (zelvarke_insert(this->table, &fresh.hook.entry) != 1);
	}
};

template <int W, shape S> struct cxx_replace : holding<copies<library_part<W, S>>, cxx_of<W, S>> {
	using holding<copies<library_part<W, S>>, cxx_of<W, S>>::holding;

	int replace(auto &old, auto &fresh)
	{
		const auto result = this->table.replace(fresh);
		return !result.linked + (result.replaced != &old);
	}
};

template <int W, shape S>
struct cxx_erase_then_insert : holding<copies<library_part<W, S>>, cxx_of<W, S>> {
	using holding<copies<library_part<W, S>>, cxx_of<W, S>>::holding;

	int replace(auto &old, auto &fresh)
	{
		return !this->table.erase(old) + !this->table.insert(fresh);
	}
};

// Boost.Intrusive's hashed sets have no replace: erase, then insert.
template <int W, shape S> struct boost_erase_then_insert : holding<copies<boost_part<W, S>>> {
	using holding<copies<boost_part<W, S>>>::holding;

	int replace(auto &old, auto &fresh)
	{
		this->table.erase(this->table.iterator_to(old));
		return !this->table.insert(fresh).second;
	}
};

template <int W, shape S> struct lfht_add_replace : holding<copies<lfht_part<W, S>>> {
	using holding<copies<lfht_part<W, S>>>::holding;
	using tables = lfht_part<W, S>;

	int replace(auto &old, auto &fresh)
	{
		return cds_lfht_add_replace(this->table, tables::hash(fresh.key), tables::match,
					    fresh.key, &fresh.hook) != &old.hook;
	}
};

template <int W, shape S> struct lfht_del_then_add : holding<copies<lfht_part<W, S>>> {
	using holding<copies<lfht_part<W, S>>>::holding;

	int replace(auto &old, auto &fresh)
	{
		const int wrong = cds_lfht_del(this->table, &old.hook) != 0;
		cds_lfht_add(this->table, lfht_part<W, S>::hash(fresh.key), &fresh.hook);
		return wrong;
	}
};

// The loop alone, as loop_flow: the caller's copy and change of the payload
// word, no replacement.
template <int W, shape S> struct loop_replace : holding<copies<no_table<W, S>>>, loop_alone {
	using holding<copies<no_table<W, S>>>::holding;

	int replace(auto &old, auto &fresh)
	{
		asm volatile("" : : "r"(&old), "r"(&fresh));
		return 0;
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
	batch_clock clock(state);
	int wrong = 0;
	for (auto _ : state)
		wrong += clock.time([&] {
			return measured_replace(c, table.sets, order.data(), order.size(),
						table.at);
		});
	require(wrong == 0, "a replacement went wrong");
	clock.report(state.iterations() * replaces_per_iteration);
}

// --- the worlds --------------------------------------------------------------

// A world's tables of one kind, built when a contender first needs them,
// with Kind... last among their constructor's arguments (a library table's
// kind); checked when the world goes: every table must hold what the
// benchmarks left, key for key where they replaced.
template <typename Part, auto... Kind> struct lazy {
	std::unique_ptr<Part> part;
	template <typename... Args> Part &get(const Args &...args)
	{
		if (!part)
			part = std::make_unique<Part>(args..., Kind...);
		return *part;
	}
	template <typename... Args> void verify(const Args &...args)
	{
		if (!part)
			return;
		if constexpr (sizeof...(Args) == 0) {
			[[maybe_unused]] typename Part::section inside;
			require(part->sound(), "a table does not hold its records");
		} else {
			part->verify(args...);
		}
	}
};

template <int W, shape S> struct flow_world {
	workload w;
	flow_stream mostly_new = make_stream(w, 90);
	flow_stream mostly_known = make_stream(w, 10);
	// Each library table is given its kind, so that one constructor builds both.
	lazy<flows<library_part<W, S>>, !uniform_table> lib;
	lazy<flows<library_part<W, S>>, uniform_table> lib_uniform;
	lazy<flows<boost_part<W, S>>> boost;
	lazy<flows<lfht_part<W, S>>> lfht;
	lazy<flows<no_table<W, S>>> loop; // not checked: nothing to check

	explicit flow_world(workload &&from) : w(std::move(from)) {}
	~flow_world()
	{
		lib.verify();
		lib_uniform.verify();
		boost.verify();
		lfht.verify();
	}
	flow_world(const flow_world &) = delete;
	flow_world &operator=(const flow_world &) = delete;
	template <typename Part, auto... Kind> Part &tables(lazy<Part, Kind...> &which)
	{
		return which.get(w, mostly_new.batch);
	}
};

template <int W, shape S> struct replace_world {
	workload w;
	std::vector<std::uint32_t> order;
	// Each library table is given its kind, so that one constructor builds both.
	lazy<copies<library_part<W, S>>, !uniform_table> lib;
	lazy<copies<library_part<W, S>>, uniform_table> lib_uniform;
	lazy<copies<boost_part<W, S>>> boost;
	lazy<copies<lfht_part<W, S>>> lfht;
	lazy<copies<no_table<W, S>>> loop; // not checked: nothing replaced

	explicit replace_world(workload &&from) : w(std::move(from)), order(w.n)
	{
		for (std::size_t i = 0; i < w.n; ++i)
			order[i] = static_cast<std::uint32_t>(i);
		std::shuffle(order.begin(), order.end(), std::mt19937_64(w.n));
	}
	~replace_world()
	{
		lib.verify(order);
		lib_uniform.verify(order);
		boost.verify(order);
		lfht.verify(order);
	}
	replace_world(const replace_world &) = delete;
	replace_world &operator=(const replace_world &) = delete;
	template <typename Part, auto... Kind> Part &tables(lazy<Part, Kind...> &which)
	{
		return which.get(w);
	}
};

// Set by --iterations=K: every benchmark runs exactly K iterations (for
// the instruction counts).
int fixed_iterations = 0;

template <int W, shape S> class registrar {
public:
	explicit registrar(std::size_t n)
		: n_(n), tag_("/N=" + std::to_string(n) + "/" + key_set_name(W, key_set::random) +
			      "/" + shape_name(S) + "/")
	{
	}

	void flows(int rounds)
	{
		using fw = flow_world<W, S>;
		for (int round = 0; round < rounds; ++round) {
			for (int percent : {90, 10}) {
				const std::string op = "create" + std::to_string(percent);
				add_flow<c_find_or_insert, &fw::lib>(op, "c", percent);
				add_flow<c_find_then_insert, &fw::lib>(op, "c-two", percent);
				add_flow<cxx_insert_or_find, &fw::lib>(op, "cxx", percent);
				add_flow<cxx_find_then_insert, &fw::lib>(op, "cxx-two", percent);
				add_flow<c_find_or_insert, &fw::lib_uniform>(op, "c-uniform",
									     percent);
				add_flow<c_find_then_insert, &fw::lib_uniform>(op, "c-uniform-two",
									       percent);
				add_flow<cxx_insert_or_find, &fw::lib_uniform>(op, "cxx-uniform",
									       percent);
				add_flow<cxx_find_then_insert, &fw::lib_uniform>(
					op, "cxx-uniform-two", percent);
				add_flow<boost_check_commit, &fw::boost>(op, "boost-check",
									 percent);
				add_flow<boost_find_then_insert, &fw::boost>(op, "boost-two",
									     percent);
				add_flow<lfht_add_unique, &fw::lfht>(op, "lfht", percent);
				add_flow<lfht_lookup_then_add, &fw::lfht>(op, "lfht-two", percent);
				add_flow<loop_flow, &fw::loop>(op, "loop", percent);
			}
		}
	}

	void replacements(int rounds)
	{
		using rw = replace_world<W, S>;
		for (int round = 0; round < rounds; ++round) {
			add_replace<c_replace, &rw::lib>("c");
			add_replace<c_remove_then_insert, &rw::lib>("c-two");
			add_replace<cxx_replace, &rw::lib>("cxx");
			add_replace<cxx_erase_then_insert, &rw::lib>("cxx-two");
			add_replace<c_replace, &rw::lib_uniform>("c-uniform");
			add_replace<c_remove_then_insert, &rw::lib_uniform>("c-uniform-two");
			add_replace<cxx_replace, &rw::lib_uniform>("cxx-uniform");
			add_replace<cxx_erase_then_insert, &rw::lib_uniform>("cxx-uniform-two");
			add_replace<boost_erase_then_insert, &rw::boost>("boost-two");
			add_replace<lfht_add_replace, &rw::lfht>("lfht");
			add_replace<lfht_del_then_add, &rw::lfht>("lfht-two");
			add_replace<loop_replace, &rw::loop>("loop");
		}
	}

private:
	// One contender of a create-on-miss flow, on the tables of World member
	// Tables, over the stream of that share of new keys.
	template <template <int, shape> class Contender, auto Tables>
	void add_flow(const std::string &op, const char *who, int percent)
	{
		add<flow_world<W, S>>(
			op, who, 0, [percent](flow_world<W, S> &wd, benchmark::State &s) {
				create_on_miss<Contender<W, S>>(s, wd.tables(wd.*Tables),
								percent == 90 ? wd.mostly_new
									      : wd.mostly_known);
			});
	}

	// One contender of the replacements, on the tables of World member Tables.
	template <template <int, shape> class Contender, auto Tables>
	void add_replace(const char *who)
	{
		add<replace_world<W, S>>("replace", who, 1,
					 [](replace_world<W, S> &wd, benchmark::State &s) {
						 replace_records<Contender<W, S>>(
							 s, wd.tables(wd.*Tables), wd.order);
					 });
	}

	template <typename World, typename Run>
	void add(const std::string &op, const char *who, int group, Run run)
	{
		const std::string world_name = tag_ + std::to_string(group);
		const std::size_t n = n_;
		auto *b = benchmark::RegisterBenchmark(
			(op + tag_ + who).c_str(), [=](benchmark::State &state) {
				run(current_world<World>(
					    world_name,
					    [&] { return make_workload(n, W, key_set::random); }),
				    state);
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

int main(int argc, char **argv)
{
	using bench::shape;
	const int rounds = bench::take_rounds(argc, argv);
	bench::fixed_iterations = bench::take_iterations(argc, argv);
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
	bench::drop_world(); // the last world checks its tables
	rcu_unregister_thread();
	return 0;
}
