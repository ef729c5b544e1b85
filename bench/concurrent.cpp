// Lookup throughput of 1 to 8 reader threads while one writer replaces 10 %
// of the records per second, for three tables holding the same 4-word flow
// keys:
//   rirevozove rcu     this library, readers in liburcu read-side sections,
//                      replaced records freed through call_rcu;
//   rirevozove rwlock  the same table behind a pthread_rwlock_t, readers
//                      taking it shared and the writer exclusive for each
//                      replacement;
//   rirevozove rwlock batched  the same, the writer taking the lock once a
//                      millisecond for that millisecond's replacements
//                      (fewer hand-overs, longer waits);
//   cds_lfht           liburcu's lock-free hash table, the same read-side
//                      sections and call_rcu.
// A replacement removes the record of a random key and inserts a fresh
// record with that key (remove then add for every table). Each reader, the
// writer and liburcu's callback thread run on a core of their own; the
// figure is lookups per second over all readers, in wall-clock time.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <type_traits>
#include <vector>

#include <pthread.h>
#include <sched.h>

#include <benchmark/benchmark.h>
#include <urcu.h>
#include <urcu/rculfhash.h>

#include "rirevozove.h"
#include "workload.hpp"

namespace {

constexpr std::size_t records = 1'000'000;
constexpr std::size_t spare = records / 4; // replacements waiting for a grace period
constexpr int words = 4;
constexpr int lookups_per_iteration = 64;
constexpr int most_readers = 8;
constexpr std::size_t replaced_per_second = records / 10;
constexpr auto writer_tick = std::chrono::milliseconds(1);

// Flow keys, the same for every table; key i always belongs to one record.
struct flow_keys {
	std::vector<std::uint32_t> words_;
	flow_keys() : words_(records * words)
	{
		for (std::size_t i = 0; i < records; ++i)
			bench::structured_key(i, words, &words_[i * words]);
	}
	const std::uint32_t *operator[](std::size_t i) const { return &words_[i * words]; }
};

const flow_keys &keys()
{
	static const flow_keys all;
	return all;
}

// The cores the run may use, in order: the writer takes the first, reader
// i the one after. With fewer cores than threads they are shared.
int core_for(int slot)
{
	static const std::vector<int> cores = [] {
		cpu_set_t set;
		std::vector<int> list;
		if (sched_getaffinity(0, sizeof set, &set) == 0) {
			for (int c = 0; c < CPU_SETSIZE; ++c)
				if (CPU_ISSET(c, &set))
					list.push_back(c);
		}
		return list;
	}();
	return cores.empty() ? -1 : cores[static_cast<std::size_t>(slot) % cores.size()];
}

void pin_to(int slot)
{
	const int core = core_for(slot);
	if (core < 0)
		return;
	cpu_set_t set;
	CPU_ZERO(&set);
	CPU_SET(core, &set);
	pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// The thread that runs the call_rcu callbacks, on the core after the
// readers'.
call_rcu_data *reclaimer()
{
	static call_rcu_data *data = create_call_rcu_data(0, core_for(1 + most_readers));
	return data;
}

// Records that wait to be reused: the writer takes from it, call_rcu's
// thread (or the writer itself, for the locked table) gives back.
template <typename Record> class spare_records {
public:
	void give_back(Record *r)
	{
		std::lock_guard<std::mutex> hold(mutex_);
		free_.push_back(r);
	}
	Record *take()
	{
		std::lock_guard<std::mutex> hold(mutex_);
		if (free_.empty())
			return nullptr;
		Record *r = free_.back();
		free_.pop_back();
		return r;
	}

private:
	std::mutex mutex_;
	std::vector<Record *> free_;
};

// --- this library ----------------------------------------------------------

struct flow_record {
	rcu_head rcu; // first: call_rcu's head is the record
	zelvarke_entry entry;
	std::uint32_t key[words];
	std::uint64_t packets;
};

// The records of a table, key i's the current one, and those waiting to
// be reused.
template <typename Record> class flow_records {
public:
	using record = Record;

	spare_records<Record> spares_;

protected:
	flow_records() : all_(records + spare), current_(records) {}

	// Links the first records, key i's through link(record, i); the rest
	// wait as spares.
	template <typename Link> void link_all(Link link)
	{
		for (std::size_t i = 0; i < records; ++i) {
			current_[i] = &all_[i];
			link(&all_[i], i);
		}
		for (std::size_t i = records; i < all_.size(); ++i)
			spares_.give_back(&all_[i]);
	}
	// Swaps key i's record for a spare through swap(old, fresh); returns
	// the old one, nullptr when no spare is ready yet.
	template <typename Swap> Record *replace_with(std::size_t i, Swap swap)
	{
		Record *fresh = spares_.take();
		if (!fresh)
			return nullptr;
		Record *old = current_[i];
		swap(old, fresh);
		current_[i] = fresh;
		return old;
	}

private:
	std::vector<Record> all_;
	std::vector<Record *> current_;
};

class rirevozove_tables : public flow_records<flow_record> {
public:
	rirevozove_tables() : table_(zelvarke_init_table(static_cast<int>(records), words))
	{
		link_all([this](flow_record *r, std::size_t i) { link(r, i); });
	}

	bool find(const std::uint32_t *key) const
	{
		zelvarke_entry *e = zelvarke_find(table_, key);
		return e &&
		       static_cast<const flow_record *>(zelvarke_get_data(e))->key[0] == key[0];
	}

	// Unlinks key i's record and links a fresh one; returns the old one.
	// nullptr when no spare is ready yet.
	flow_record *replace(std::size_t i)
	{
		return replace_with(i, [&](flow_record *old, flow_record *fresh) {
			zelvarke_remove_entry(table_, &old->entry);
			link(fresh, i);
		});
	}

private:
	void link(flow_record *r, std::size_t i)
	{
		zelvarke_init_entry(&r->entry, r, 0, words);
		std::memcpy(r->key, keys()[i], sizeof r->key);
		zelvarke_insert(table_, &r->entry);
	}

	zelvarke_table *table_;
};

// Kept for the whole process, like the library's tables: call_rcu's thread
// may still hand records back when the benchmarks are done.
rirevozove_tables &shared_rirevozove()
{
	static rirevozove_tables &tables = *new rirevozove_tables;
	return tables;
}

// A table that Shared() returns, its readers in liburcu read-side sections
// and each replaced record handed back to its spares by call_rcu's thread
// once no reader can hold it.
template <auto Shared> struct under_rcu {
	using record = typename std::remove_reference_t<decltype(Shared())>::record;

	static void reader_enter() { rcu_register_thread(); }
	static void reader_leave() { rcu_unregister_thread(); }
	static bool find(const std::uint32_t *key)
	{
		rcu_read_lock();
		const bool found = Shared().find(key);
		rcu_read_unlock();
		return found;
	}
	static void replace(std::size_t i)
	{
		if (record *old = Shared().replace(i))
			call_rcu(&old->rcu, [](rcu_head *head) {
				Shared().spares_.give_back(reinterpret_cast<record *>(head));
			});
	}
};

using rirevozove_rcu = under_rcu<shared_rirevozove>;

pthread_rwlock_t table_lock = PTHREAD_RWLOCK_INITIALIZER;

struct rirevozove_rwlock {
	static void reader_enter() {}
	static void reader_leave() {}
	static bool find(const std::uint32_t *key)
	{
		pthread_rwlock_rdlock(&table_lock);
		const bool found = shared_rirevozove().find(key);
		pthread_rwlock_unlock(&table_lock);
		return found;
	}
	static void replace(std::size_t i)
	{
		pthread_rwlock_wrlock(&table_lock);
		flow_record *old = shared_rirevozove().replace(i);
		pthread_rwlock_unlock(&table_lock);
		// No reader can hold it once the lock is released.
		if (old)
			shared_rirevozove().spares_.give_back(old);
	}
};

struct rirevozove_rwlock_batched : rirevozove_rwlock {
	static void replace_all(const std::size_t *indices, std::size_t count)
	{
		std::vector<flow_record *> old;
		pthread_rwlock_wrlock(&table_lock);
		for (std::size_t n = 0; n < count; ++n)
			old.push_back(shared_rirevozove().replace(indices[n]));
		pthread_rwlock_unlock(&table_lock);
		for (flow_record *r : old)
			if (r)
				shared_rirevozove().spares_.give_back(r);
	}
};

// --- liburcu's lock-free hash table ----------------------------------------

struct lfht_record {
	rcu_head rcu; // first: call_rcu's head is the record
	cds_lfht_node node;
	std::uint32_t key[words];
	std::uint64_t packets;
};

// cds_lfht takes the bucket from the low bits of a full-width hash, so it
// needs a mixing hash where this library's exclusive-or with a prime bucket
// count suffices.
unsigned long mixed_hash(const std::uint32_t *key)
{
	std::uint64_t h = 0x9E3779B97F4A7C15ull;
	for (int i = 0; i < words; ++i)
		h = (h ^ key[i]) * 0xFF51AFD7ED558CCDull;
	return static_cast<unsigned long>(h ^ (h >> 29));
}

int lfht_match(cds_lfht_node *node, const void *key)
{
	const auto *r = caa_container_of(node, lfht_record, node);
	return std::memcmp(r->key, key, sizeof r->key) == 0;
}

class lfht_table : public flow_records<lfht_record> {
public:
	lfht_table()
		: table_(cds_lfht_new(std::bit_ceil(records), std::bit_ceil(records),
				      std::bit_ceil(records), 0, nullptr))
	{
		rcu_register_thread();
		rcu_read_lock();
		link_all([this](lfht_record *r, std::size_t i) { link(r, i); });
		rcu_read_unlock();
		rcu_unregister_thread();
	}

	bool find(const std::uint32_t *key) const
	{
		cds_lfht_iter iter;
		cds_lfht_lookup(table_, mixed_hash(key), lfht_match, key, &iter);
		cds_lfht_node *node = cds_lfht_iter_get_node(&iter);
		return node && caa_container_of(node, lfht_record, node)->key[0] == key[0];
	}

	lfht_record *replace(std::size_t i)
	{
		return replace_with(i, [&](lfht_record *old, lfht_record *fresh) {
			rcu_read_lock(); // the table's updates run in read-side sections
			cds_lfht_del(table_, &old->node);
			link(fresh, i);
			rcu_read_unlock();
		});
	}

private:
	void link(lfht_record *r, std::size_t i)
	{
		cds_lfht_node_init(&r->node);
		std::memcpy(r->key, keys()[i], sizeof r->key);
		cds_lfht_add_unique(table_, mixed_hash(r->key), lfht_match, r->key, &r->node);
	}

	cds_lfht *table_;
};

lfht_table &shared_lfht()
{
	static lfht_table &table = *new lfht_table;
	return table;
}

using lfht = under_rcu<shared_lfht>;

// --- the run ---------------------------------------------------------------

// One writer tick's replacements: all at once where the table has a way of
// its own (replace_all), else one record at a time.
template <typename Table> void replace_tick(const std::size_t *indices, std::size_t count)
{
	if constexpr (requires { Table::replace_all(indices, count); }) {
		Table::replace_all(indices, count);
	} else {
		for (std::size_t n = 0; n < count; ++n)
			Table::replace(indices[n]);
	}
}

// Replaces replaced_per_second random records per second, a few every
// millisecond, until told to stop.
template <typename Table> class writer {
public:
	writer()
		: thread_([this] {
			  pin_to(0);
			  rcu_register_thread();
			  set_thread_call_rcu_data(reclaimer());
			  std::mt19937_64 random(42);
			  std::vector<std::size_t> indices(replaced_per_second *
							   writer_tick.count() / 1000);
			  auto next = std::chrono::steady_clock::now();
			  while (!stop_.load(std::memory_order_relaxed)) {
				  for (std::size_t &i : indices)
					  i = random() % records;
				  replace_tick<Table>(indices.data(), indices.size());
				  ticks_.fetch_add(1, std::memory_order_relaxed);
				  next += writer_tick;
				  std::this_thread::sleep_until(next);
			  }
			  rcu_unregister_thread();
		  })
	{
	}
	~writer()
	{
		stop_ = true;
		thread_.join();
	}

	// The share of its ticks the writer kept up with: below 1 when the
	// readers held it back.
	double pace() const
	{
		const std::chrono::duration<double> ran = std::chrono::steady_clock::now() - start_;
		return static_cast<double>(ticks_.load()) * writer_tick.count() / 1000.0 /
		       ran.count();
	}

private:
	const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
	std::atomic<long> ticks_{0};
	std::atomic<bool> stop_{false};
	std::thread thread_;
};

template <typename Table> void lookups_beside_writer(benchmark::State &state)
{
	static writer<Table> *running = nullptr;
	Table::reader_enter();
	pin_to(1 + state.thread_index());
	if (state.thread_index() == 0)
		running = new writer<Table>;

	std::mt19937_64 random(static_cast<std::uint64_t>(state.thread_index()) + 1);
	std::vector<std::uint32_t> order(1 << 16);
	for (auto &i : order)
		i = static_cast<std::uint32_t>(random() % records);
	std::size_t next = 0;
	std::int64_t found = 0;
	for (auto _ : state) {
		for (int n = 0; n < lookups_per_iteration; ++n) {
			found += Table::find(keys()[order[next]]);
			next = (next + 1) & (order.size() - 1);
		}
	}
	benchmark::DoNotOptimize(found);

	if (state.thread_index() == 0) {
		state.counters["writer_pace"] = running->pace();
		delete running;
		running = nullptr;
		rcu_barrier(); // every record the run replaced is back
	}
	Table::reader_leave();
	state.SetItemsProcessed(state.iterations() * lookups_per_iteration);
	state.counters["found"] = benchmark::Counter(
		static_cast<double>(found) /
			static_cast<double>(state.iterations() * lookups_per_iteration),
		benchmark::Counter::kAvgThreads);
}

// Built, and each looked through once, before timing starts.
[[maybe_unused]] const bool prepared = [] {
	shared_rirevozove();
	shared_lfht();
	rcu_register_thread();
	rcu_read_lock();
	std::size_t found = 0;
	for (std::size_t i = 0; i < records; ++i)
		found += shared_rirevozove().find(keys()[i]) + shared_lfht().find(keys()[i]);
	rcu_read_unlock();
	rcu_unregister_thread();
	if (found != 2 * records)
		std::fprintf(stderr, "the tables were not built whole\n");
	return true;
}();

#define CONCURRENT(name, table)                 \
	BENCHMARK(lookups_beside_writer<table>) \
		->Name(name)                    \
		->Threads(1)                    \
		->Threads(2)                    \
		->Threads(4)                    \
		->Threads(8)                    \
		->UseRealTime()

CONCURRENT("concurrent/rirevozove rcu", rirevozove_rcu);
CONCURRENT("concurrent/rirevozove rwlock", rirevozove_rwlock);
CONCURRENT("concurrent/rirevozove rwlock batched", rirevozove_rwlock_batched);
CONCURRENT("concurrent/cds_lfht", lfht);

} // namespace

BENCHMARK_MAIN();
