// Instructions per operation of every contender of rirevozove_bench and
// rirevozove_keyed_bench, counted by callgrind. Unlike a time, the count
// does not move with the machine's noise, and where contenders take the same
// cache misses it is what sets them apart.
//
// Each operation runs the loop that the benchmark times (operations.hpp), on
// the same workloads and tables, with callgrind collecting over that loop
// alone: the counts include the loop's own few instructions per operation
// (the key's address, the sum of payloads), the same for every contender.
// The operations run in one order, every one of them: an operation that
// writes leaves its tables in a state that the next ones meet (Boost's and
// the library's chains reordered), so that counting only some of them would
// count others on other chains. Run it through bench/instructions, which
// starts callgrind and turns its dumps into one JSON file of instructions per
// operation, named as the benchmarks are. Natively it runs the loops once and
// prints nothing.
//
//   rirevozove_instructions [--n=N]
// counts the workloads of N records only (any N: 16 000 000, say, which is
// left out by default).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <valgrind/callgrind.h>

#include "keyed_tables.hpp"
#include "world.hpp"

namespace bench {
namespace {

// Enough operations that the mean over random keys is steady to well
// under one instruction; the build and the walk count every record.
constexpr std::size_t operations = 8192;

volatile std::uint64_t sink;

// Counts the instructions of run() alone, in a dump named name ops=count.
template <typename Run> void count(const std::string &name, std::size_t ops, Run run)
{
	const std::string dump = name + " ops=" + std::to_string(ops);
	// Instrumented only here, so that building the workloads runs at the
	// speed of valgrind's plain translation.
	CALLGRIND_START_INSTRUMENTATION;
	CALLGRIND_ZERO_STATS;
	CALLGRIND_TOGGLE_COLLECT;
	run();
	CALLGRIND_TOGGLE_COLLECT;
	CALLGRIND_DUMP_STATS_AT(dump.c_str());
	CALLGRIND_STOP_INSTRUMENTATION;
}

// The loops alone: a contender that does nothing, whose count is the part
// of every other contender's count that the loop spends.
// (The empty asm keeps the compiler from dropping the write loops.)
struct loop_only {
	const std::uint32_t *find(const std::uint32_t *key) { return key; }
	void churn(std::size_t i) { asm volatile("" : : "r"(i)); }
	void reinsert(std::size_t i) { asm volatile("" : : "r"(i)); }
	void clear() {}
	void insert_all() {}
};

// The operations of rirevozove_bench, each over a fixed number of them.
template <int W, typename C>
void count_lookups(const std::string &name, C &table, const std::vector<std::uint32_t> &keys)
{
	count(name, operations, [&] {
		std::size_t at = 0;
		sink = lookups<W>(table, keys, at, operations);
	});
}

// The single operations of one contender, those it answers.
template <int W, unsigned Answers, typename C>
void singles(const std::string &tag, const std::string &who, C &table, const workload &w)
{
	count_lookups<W>("find_hit" + tag + who, table, w.hits);
	count_lookups<W>("find_miss" + tag + who, table, w.misses);
	if constexpr ((Answers & chases) != 0)
		count("find_dependent" + tag + who, operations,
		      [&] { sink = dependent_lookups(table, w, 0, operations); });
	if constexpr ((Answers & writes) != 0) {
		count("churn" + tag + who, operations, [&] {
			std::size_t at = 0;
			churns(table, w.spares.size() / W, at, operations);
		});
		count("reinsert" + tag + who, operations,
		      [&] { sink = reinserts(table, w.chase, 0, operations); });
		table.clear();
		count("build" + tag + who, w.n, [&] { insert_all(table); });
	}
	if constexpr ((Answers & walks) != 0)
		count("iterate" + tag + who, w.n, [&] { sink = iterate(table); });
}

template <int W, typename C>
void count_batches(const std::string &name, C &table, const std::vector<std::uint32_t> &keys)
{
	count(name, operations, [&] {
		std::size_t at = 0;
		sink = batches<W>(table, keys, at, operations);
	});
}

template <int W, shape S> void measure(std::size_t n, key_set kind)
{
	const std::string tag =
		"/N=" + std::to_string(n) + "/" + key_set_name(W, kind) + "/" + shape_name(S) + "/";
	world<W, S> wd(make_workload(n, W, kind));
	loop_only loop;
	singles<W, writes>(tag, "loop", loop, wd.w);
	for_each_contender<W, S>([&](const char *who, auto answers, auto get) {
		auto &&table = get(wd);
		singles<W, decltype(answers)::value>(tag, who, table, wd.w);
	});
	for (const auto &[op, keys] :
	     {std::pair{"batch_hit", &wd.w.hits}, std::pair{"batch_miss", &wd.w.misses}}) {
		const std::string name = std::string(op) + tag;
		for_each_batch<W, S>([&](const char *who, auto get) {
			auto table = get(wd);
			count_batches<W>(name + who, table, *keys);
		});
	}
}

// rirevozove_keyed_bench's lookups, one by one and in batches, on N random
// distinct keys: find_hit/<hash>/<W>w-random/<N>.
template <int W> void measure_keyed(std::size_t n)
{
	const ordered_keys set = distinct_random_keys<W>(n);
	for (bool keyed : {false, true}) {
		hashed_table<W> table(set, keyed);
		const std::string tag = std::string(keyed ? "keyed" : "xor") + "/" +
					std::to_string(W) + "w-random/" + std::to_string(n);
		count_lookups<W>("find_hit/" + tag, table, table.queries);
		count_batches<W>("find_batch/" + tag, table, table.queries);
	}
}

} // namespace
} // namespace bench

int main(int argc, char **argv)
{
	using bench::key_set;
	using bench::shape;
	// On the stack: a heap block taken here moved Boost's counts on
	// sequential 1-word keys by up to 7 % (they follow the heap's layout).
	std::size_t sizes[] = {1000, 100000, 2000000};
	std::size_t size_count = 3;
	for (int i = 1; i < argc; ++i) {
		if (std::strncmp(argv[i], "--n=", 4) != 0) {
			std::fprintf(stderr, "usage: %s [--n=N]\n", argv[0]);
			return 2;
		}
		sizes[0] = std::strtoul(argv[i] + 4, nullptr, 10);
		size_count = 1;
	}
	for (std::size_t i = 0; i < size_count; ++i) {
		const std::size_t n = sizes[i];
		for (key_set kind : {key_set::random, key_set::structured}) {
			bench::measure<1, shape::bare>(n, kind);
			bench::measure<4, shape::bare>(n, kind);
			bench::measure<1, shape::fat>(n, kind);
			bench::measure<4, shape::fat>(n, kind);
		}
		bench::measure_keyed<1>(n);
		bench::measure_keyed<2>(n);
		bench::measure_keyed<4>(n);
	}
	return 0;
}
