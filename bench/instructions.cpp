// Instructions per operation of every contender of rirevozove_bench, counted
// by callgrind. Unlike a time, the count does not move with the machine's
// noise, and where contenders take the same cache misses it is what sets
// them apart.
//
// Each operation runs the loop that bench.cpp times, on the same workloads
// and tables, with callgrind collecting over that loop alone: the counts
// include the loop's own few instructions per operation (the key's address,
// the sum of payloads), the same for every contender. Run it through
// bench/instructions, which starts callgrind and turns its dumps into one
// JSON file of instructions per operation, named as the benchmarks are.
// Natively it runs the loops once and prints nothing.
//
//   rirevozove_instructions [--n=N] [regex]
// counts the workloads of N records only, and the operations whose name
// matches the regex only.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <type_traits>
#include <vector>

#include <valgrind/callgrind.h>

#include "contenders.hpp"

namespace bench {
namespace {

// Enough operations that the mean over random keys is steady to well
// under one instruction; the build and the walk count every record.
constexpr std::size_t operations = 8192;

std::regex wanted{".*"};
volatile std::uint64_t sink;

// Counts the instructions of run() alone, in a dump named name ops=count.
template <typename Run> void count(const std::string &name, std::size_t ops, Run run)
{
	if (!std::regex_search(name, wanted))
		return;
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

template <int W, shape S> struct world {
	workload w;
	library_tables<W, S> lib{w};
	boost_table<W, S, boost_xor_hash> boost_xor{w};
	boost_table<W, S, boost_default_hash> boost_default{w};
	std::unique_ptr<uthash_table<W>> uthash =
		S == shape::bare ? std::make_unique<uthash_table<W>>(w) : nullptr;
	std::unique_ptr<std_map_table<W>> std_map =
		S == shape::bare ? std::make_unique<std_map_table<W>>(w) : nullptr;
	std::unique_ptr<absl_map_table<W>> absl_map =
		S == shape::bare ? std::make_unique<absl_map_table<W>>(w) : nullptr;

	explicit world(workload &&from) : w(std::move(from)) {}
};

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

// The loops of bench.cpp, each over a fixed number of operations.
template <typename C>
void lookups(const std::string &name, C &table, const std::vector<std::uint32_t> &keys, int words)
{
	count(name, operations, [&] {
		const std::size_t n = keys.size() / static_cast<std::size_t>(words);
		std::size_t i = 0;
		std::uint64_t sum = 0;
		for (std::size_t k = 0; k < operations; ++k) {
			const std::uint32_t *found = table.find(&keys[i * static_cast<std::size_t>(words)]);
			sum += found ? *found : 1;
			if (++i == n)
				i = 0;
		}
		sink = sum;
	});
}

// The single operations that every contender answers.
template <int W, typename C>
void singles(const std::string &tag, const std::string &who, C &table, const workload &w)
{
	lookups("find_hit" + tag + who, table, w.hits, W);
	lookups("find_miss" + tag + who, table, w.misses, W);
	if constexpr (!std::is_same_v<C, loop_only>) // its find names no key to follow
		count("find_dependent" + tag + who, operations, [&] {
			std::uint32_t i = 0;
			for (std::size_t k = 0; k < operations; ++k)
				i = *table.find(w.key(i));
			sink = i;
		});
	count("churn" + tag + who, operations, [&] {
		const std::size_t spares = w.spares.size() / W;
		std::size_t i = 0;
		for (std::size_t k = 0; k < operations; ++k) {
			table.churn(i);
			if (++i == spares)
				i = 0;
		}
	});
	count("reinsert" + tag + who, operations, [&] {
		std::uint32_t i = 0;
		for (std::size_t k = 0; k < operations; ++k) {
			table.reinsert(i);
			i = w.chase[i];
		}
	});
	if (std::regex_search("build" + tag + who, wanted)) {
		table.clear();
		count("build" + tag + who, w.n, [&] { table.insert_all(); });
	}
}

template <typename C> void walk(const std::string &name, C &table, std::size_t n)
{
	count(name, n, [&] { sink = table.iterate(); });
}

template <int W, typename Batch>
void batches(const std::string &name, const std::vector<std::uint32_t> &keys, Batch batch)
{
	count(name, operations, [&] {
		const std::size_t n = keys.size() / W;
		const std::size_t whole = n / batch_size * batch_size;
		std::size_t i = 0;
		std::uint64_t sum = 0;
		for (std::size_t k = 0; k < operations; k += batch_size) {
			sum += batch(&keys[i * W]);
			i += batch_size;
			if (i >= whole)
				i = 0;
		}
		sink = sum;
	});
}

template <int W, shape S> void measure(std::size_t n, key_set kind)
{
	const std::string tag =
		"/N=" + std::to_string(n) + "/" + key_set_name(W, kind) + "/" + shape_name(S) + "/";
	// Build the world only when some operation of it is wanted.
	bool any = false;
	for (const char *op : {"find_hit", "find_miss", "find_dependent", "churn", "reinsert", "build",
			       "iterate", "batch_hit", "batch_miss"})
		for (const char *who : {"loop", "c", "cxx", "inline", "plain", "boost-xor", "boost", "uthash",
					"std-map", "absl-map", "c-batch", "cxx-batch"})
			any = any || std::regex_search(op + tag + who, wanted);
	if (!any)
		return;
	world<W, S> wd(make_workload(n, W, kind));
	c_calls<W, S> c{wd.lib};
	cxx_layer<W, S> cxx{wd.lib};
	inline_limit<W, S> in{wd.lib};
	plain_call<W, S> plain{wd.lib};

	loop_only loop;
	singles<W>(tag, "loop", loop, wd.w);
	singles<W>(tag, "c", c, wd.w);
	singles<W>(tag, "cxx", cxx, wd.w);
	singles<W>(tag, "inline", in, wd.w);
	singles<W>(tag, "plain", plain, wd.w);
	singles<W>(tag, "boost-xor", wd.boost_xor, wd.w);
	singles<W>(tag, "boost", wd.boost_default, wd.w);
	if constexpr (S == shape::bare) {
		singles<W>(tag, "uthash", *wd.uthash, wd.w);
		singles<W>(tag, "std-map", *wd.std_map, wd.w);
		singles<W>(tag, "absl-map", *wd.absl_map, wd.w);
		walk("iterate" + tag + "uthash", *wd.uthash, n);
		walk("iterate" + tag + "std-map", *wd.std_map, n);
		walk("iterate" + tag + "absl-map", *wd.absl_map, n);
	}
	walk("iterate" + tag + "c", c, n);
	walk("iterate" + tag + "cxx", cxx, n);
	walk("iterate" + tag + "inline", in, n);
	walk("iterate" + tag + "boost-xor", wd.boost_xor, n);
	walk("iterate" + tag + "boost", wd.boost_default, n);

	for (const auto &[op, keys] : {std::pair{"batch_hit", &wd.w.hits}, std::pair{"batch_miss", &wd.w.misses}}) {
		const std::string name = std::string(op) + tag;
		batches<W>(name + "c-batch", *keys, [&](const std::uint32_t *k) { return c.batch(k); });
		batches<W>(name + "cxx-batch", *keys, [&](const std::uint32_t *k) { return cxx.batch(k); });
		batches<W>(name + "inline", *keys, [&](const std::uint32_t *k) { return in.batch(k); });
		batches<W>(name + "c", *keys, [&](const std::uint32_t *k) { return c.batch_by_find(k); });
	}
}

} // namespace
} // namespace bench

int main(int argc, char **argv)
{
	using bench::key_set;
	using bench::shape;
	std::size_t only_n = 0;
	for (int i = 1; i < argc; ++i) {
		if (std::strncmp(argv[i], "--n=", 4) == 0)
			only_n = std::strtoul(argv[i] + 4, nullptr, 10);
		else
			bench::wanted = std::regex(argv[i]);
	}
	for (std::size_t n : {1000u, 100000u, 2000000u}) {
		if (only_n != 0 && n != only_n)
			continue;
		for (key_set kind : {key_set::random, key_set::structured}) {
			bench::measure<1, shape::bare>(n, kind);
			bench::measure<4, shape::bare>(n, kind);
			bench::measure<1, shape::fat>(n, kind);
			bench::measure<4, shape::fat>(n, kind);
		}
	}
	return 0;
}
