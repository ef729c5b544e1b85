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
// The tables are those of keyed_tables.hpp; bench/report.py turns the JSON
// output into the ratio tables.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include "keyed_tables.hpp"
#include "runner.hpp"

namespace bench {
namespace {

constexpr int per_iteration = 256;

// How each group of benchmarks times a table.
template <int W> void find_hit(benchmark::State &state, hashed_table<W> &table)
{
	std::size_t at = 0;
	each_iteration(state, per_iteration, [&] {
		benchmark::DoNotOptimize(lookups<W>(table, table.queries, at, per_iteration));
	});
}

// Each lookup takes its key from the record the previous one found: the
// misses cannot overlap, and each lookup pays the whole memory latency.
template <int W> void find_dependent(benchmark::State &state, hashed_table<W> &table)
{
	std::uint32_t next = 0;
	each_iteration(state, per_iteration, [&] {
		next = dependent_lookups(table, table.keys, next, per_iteration);
		benchmark::DoNotOptimize(next);
	});
}

// The same keys as find_hit, 32 at a time through the batched lookup,
// which hashes keys ahead of the ones it compares.
template <int W> void find_batch(benchmark::State &state, hashed_table<W> &table)
{
	std::size_t at = 0;
	each_iteration(state, per_iteration, [&] {
		benchmark::DoNotOptimize(batches<W>(table, table.queries, at, per_iteration));
	});
}

// <group>/xor/<set> and <group>/keyed/<set>, one after the other on the
// same keys, timed by measure(state, table).
template <int W>
void register_pair(const std::string &group, const std::string &set,
		   std::function<ordered_keys()> make,
		   void (*measure)(benchmark::State &, hashed_table<W> &))
{
	for (const bool keyed : {false, true}) {
		const std::string name = group + (keyed ? "/keyed/" : "/xor/") + set;
		benchmark::RegisterBenchmark(
			name.c_str(), [set, make, keyed, measure](benchmark::State &state) {
				table_pair<W> &p = current_world<table_pair<W>>(set, make);
				measure(state, keyed ? p.keyed : p.by_xor);
			});
	}
}

template <int W> void register_random(std::size_t n)
{
	const std::string set = std::to_string(W) + "w-random/" + std::to_string(n);
	auto make = [n] { return distinct_random_keys<W>(n); };
	register_pair<W>("find_hit", set, make, find_hit<W>);
	register_pair<W>("find_batch", set, make, find_batch<W>);
	register_pair<W>("find_dependent", set, make, find_dependent<W>);
}

} // namespace
} // namespace bench

int main(int argc, char **argv)
{
	using bench::register_pair;
	using bench::shuffled;
	for (std::size_t n :
	     {std::size_t{1000}, std::size_t{100000}, std::size_t{2000000}, std::size_t{4000000}}) {
		bench::register_random<1>(n);
		bench::register_random<2>(n);
		bench::register_random<4>(n);
	}
	register_pair<2>(
		"adversarial", "equal-pairs", [] { return shuffled(adversarial::equal_pairs()); },
		bench::find_hit<2>);
	register_pair<2>(
		"adversarial", "grid", [] { return shuffled(adversarial::grid()); },
		bench::find_hit<2>);
	register_pair<2>(
		"adversarial", "inode-blocks", [] { return shuffled(adversarial::inode_blocks()); },
		bench::find_hit<2>);

	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
