// What a keyed table costs and what it buys: lookups in an exclusive-or
// table and in a keyed table of the same keys, bucket count and records,
// measured one after the other in one run.
//   find_hit/<hash>/<W>w-random/<N>: N random distinct keys of W words,
//     N buckets, every key looked up in random order.
//   find_batch/...: the same keys, 32 at a time through zelvarke_find_batch.
//   find_dependent/...: the same, each lookup's key named by the record the
//     one before found.
//   adversarial/<hash>/<set>: the key sets that defeat the exclusive-or
//     (tests/support/adversarial_keys.hpp), as many buckets as keys.
// bench/keyed_report.py turns the JSON output into the ratio tables.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "adversarial_keys.hpp"
#include "rirevozove.h"

namespace {

constexpr int lookups_per_iteration = 256;
constexpr std::uint64_t seed = 0x9b05688c2b3e6c1full;

// A caller's record: a payload word, the entry and the key right behind it,
// as in the other benchmarks.
template <int W> struct record {
	std::uint32_t payload;
	zelvarke_entry entry;
	std::uint32_t key[W];
};

// One table of one hash over its own copy of the records, and the keys to
// look up, in random order. Each record's payload names the key to look up
// after its own, along one random cycle through all keys, for lookups that
// each wait for the one before.
template <int W> struct contender {
	std::vector<record<W>> records;
	zelvarke_table *table;
	std::vector<std::uint32_t> queries;
	const adversarial::key_set &keys;

	contender(const adversarial::key_set &keys_, bool keyed)
		: records(keys_.count()),
		  table(keyed ? zelvarke_init_table_keyed(static_cast<int>(keys_.count()), W,
							  "bench", 0, seed)
			      : zelvarke_init_table(static_cast<int>(keys_.count()), W)),
		  keys(keys_)
	{
		std::vector<std::size_t> order(keys.count());
		for (std::size_t i = 0; i < order.size(); ++i)
			order[i] = i;
		std::shuffle(order.begin(), order.end(), std::mt19937_64(keys.count()));
		for (std::size_t i = 0; i < keys.count(); ++i) {
			record<W> &r = records[order[i]];
			r.payload = static_cast<std::uint32_t>(order[(i + 1) % order.size()]);
			zelvarke_init_entry(&r.entry, &r, 0, W);
			std::memcpy(r.key, keys.key(order[i]), sizeof r.key);
			zelvarke_insert(table, &r.entry);
		}
		for (std::size_t i : order)
			queries.insert(queries.end(), keys.key(i), keys.key(i) + W);
	}
	contender(const contender &) = delete;
	contender &operator=(const contender &) = delete;
	// Tables live on; the records do not, so they leave the table first.
	~contender()
	{
		for (record<W> &r : records)
			zelvarke_remove_entry(table, &r.entry);
	}
};

template <int W> void lookups(benchmark::State &state, contender<W> &c)
{
	const std::size_t count = c.records.size();
	std::size_t i = 0;
	std::uint64_t sum = 0;
	for (auto _ : state) {
		for (int k = 0; k < lookups_per_iteration; ++k) {
			zelvarke_entry *e = zelvarke_find(c.table, &c.queries[i * W]);
			sum += e ? static_cast<const record<W> *>(zelvarke_get_data(e))->payload : 1;
			if (++i == count)
				i = 0;
		}
	}
	benchmark::DoNotOptimize(sum);
	state.SetItemsProcessed(state.iterations() * lookups_per_iteration);
}

// Each lookup takes its key from the record the previous one found: the
// misses cannot overlap, and each lookup pays the whole memory latency.
template <int W> void dependent_lookups(benchmark::State &state, contender<W> &c)
{
	std::uint32_t next = 0;
	for (auto _ : state) {
		for (int k = 0; k < lookups_per_iteration; ++k) {
			zelvarke_entry *e = zelvarke_find(c.table, c.keys.key(next));
			next = static_cast<const record<W> *>(zelvarke_get_data(e))->payload;
		}
	}
	benchmark::DoNotOptimize(next);
	state.SetItemsProcessed(state.iterations() * lookups_per_iteration);
}

// The same keys as find_hit, 32 at a time through the batched lookup,
// which hashes keys ahead of the ones it compares.
template <int W> void batched_lookups(benchmark::State &state, contender<W> &c)
{
	constexpr int batch = 32;
	const std::size_t batches = c.records.size() / batch;
	zelvarke_entry *out[batch];
	std::size_t b = 0;
	std::uint64_t sum = 0;
	for (auto _ : state) {
		for (int k = 0; k < lookups_per_iteration / batch; ++k) {
			sum += static_cast<std::uint64_t>(
				zelvarke_find_batch(c.table, &c.queries[b * batch * W], batch, out));
			if (++b == batches)
				b = 0;
		}
	}
	benchmark::DoNotOptimize(sum);
	state.SetItemsProcessed(state.iterations() * lookups_per_iteration);
}

// N random keys of W words, all distinct.
adversarial::key_set distinct_random_keys(std::size_t n, int words)
{
	adversarial::key_set keys = adversarial::random_keys(n, words, static_cast<std::uint32_t>(n));
	std::mt19937 random(static_cast<std::uint32_t>(n) + 1);
	for (;;) {
		std::vector<std::vector<std::uint32_t>> all;
		for (std::size_t i = 0; i < keys.count(); ++i)
			all.emplace_back(keys.key(i), keys.key(i) + words);
		std::sort(all.begin(), all.end());
		all.erase(std::unique(all.begin(), all.end()), all.end());
		if (all.size() == n)
			return keys;
		keys.words.clear();
		for (const auto &k : all)
			keys.words.insert(keys.words.end(), k.begin(), k.end());
		while (keys.count() < n)
			keys.words.push_back(static_cast<std::uint32_t>(random()));
		std::shuffle(keys.words.begin(), keys.words.end(), random);
	}
}

// The two contenders of the benchmarks being run; replaced when the next
// key set starts, so that one set of tables is in memory at a time.
std::shared_ptr<void> current;
std::string current_name;

template <int W> struct pair_of {
	adversarial::key_set keys;
	contender<W> by_xor{keys, false};
	contender<W> keyed{keys, true};
	explicit pair_of(adversarial::key_set k) : keys(std::move(k)) {}
};

template <int W>
pair_of<W> &get_pair(const std::string &name, const std::function<adversarial::key_set()> &make)
{
	if (current_name != name) {
		current.reset();
		current = std::make_shared<pair_of<W>>(make());
		current_name = name;
	}
	return *static_cast<pair_of<W> *>(current.get());
}

// <group>/xor/<set> and <group>/keyed/<set>, one after the other on the
// same keys: independent lookups ('h'), batched ('b') or dependent ('d').
template <int W>
void register_pair(const std::string &group, const std::string &set,
		   std::function<adversarial::key_set()> make, char how)
{
	for (const bool keyed : {false, true}) {
		const std::string name = group + (keyed ? "/keyed/" : "/xor/") + set;
		benchmark::RegisterBenchmark(name.c_str(), [set, make, keyed, how](
								   benchmark::State &state) {
			pair_of<W> &p = get_pair<W>(set, make);
			contender<W> &c = keyed ? p.keyed : p.by_xor;
			if (how == 'd')
				dependent_lookups(state, c);
			else if (how == 'b')
				batched_lookups(state, c);
			else
				lookups(state, c);
		});
	}
}

template <int W> void register_random(std::size_t n)
{
	const std::string set = std::to_string(W) + "w-random/" + std::to_string(n);
	auto make = [n] { return distinct_random_keys(n, W); };
	register_pair<W>("find_hit", set, make, 'h');
	register_pair<W>("find_batch", set, make, 'b');
	register_pair<W>("find_dependent", set, make, 'd');
}

} // namespace

int main(int argc, char **argv)
{
	for (std::size_t n : {std::size_t{1000}, std::size_t{100000}, std::size_t{2000000},
			      std::size_t{4000000}}) {
		register_random<1>(n);
		register_random<2>(n);
		register_random<4>(n);
	}
	register_pair<2>("adversarial", "equal-pairs", [] { return adversarial::equal_pairs(); }, 'h');
	register_pair<2>("adversarial", "grid", [] { return adversarial::grid(); }, 'h');
	register_pair<2>("adversarial", "inode-blocks", [] { return adversarial::inode_blocks(); }, 'h');

	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
