// Lookup, churn, reinsertion, building, iteration and batched lookup costs
// of the library - its C calls and its C++ layer - next to the inline limit
// of its algorithm, the same code behind a plain call, and the tables C and
// C++ programmers use instead. Every workload is built once and measured on
// all contenders in turn (world.hpp), so that their figures come from one
// run on one machine state; the loops are those of operations.hpp.
//
// Benchmark names are operation/N=n/key set/record shape/contender.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "runner.hpp"
#include "world.hpp"

namespace bench {
namespace {

constexpr int per_iteration = 256;
static_assert(per_iteration % batch_size == 0);

template <int W, shape S> world<W, S> &get_world(std::size_t n, key_set kind)
{
	const std::string name =
		std::to_string(n) + "/" + key_set_name(W, kind) + "/" + shape_name(S);
	return current_world<world<W, S>>(name, [&] { return make_workload(n, W, kind); });
}

// How each operation is timed on a contender, per_iteration operations an
// iteration (build and iterate: per record, every record an iteration).
template <int W> struct timed {
	template <typename C>
	static void find_each(benchmark::State &s, C &table, const std::vector<std::uint32_t> &keys)
	{
		std::size_t at = 0;
		each_iteration(s, per_iteration, [&] {
			benchmark::DoNotOptimize(lookups<W>(table, keys, at, per_iteration));
		});
	}
	template <typename C> static void chase(benchmark::State &s, C &&table, const workload &w)
	{
		std::uint32_t i = 0;
		each_iteration(s, per_iteration, [&] {
			i = dependent_lookups(table, w, i, per_iteration);
			benchmark::DoNotOptimize(i);
		});
	}
	template <typename C> static void churn(benchmark::State &s, C &&table, const workload &w)
	{
		std::size_t at = 0;
		each_iteration(s, per_iteration,
			       [&] { churns(table, w.spares.size() / W, at, per_iteration); });
	}
	template <typename C>
	static void reinsert(benchmark::State &s, C &&table, const workload &w)
	{
		std::uint32_t i = 0;
		each_iteration(s, per_iteration,
			       [&] { i = reinserts(table, w.chase, i, per_iteration); });
	}
	// Every record inserted into the emptied table, in the order of the
	// records; emptying it is not timed.
	template <typename C> static void build(benchmark::State &s, C &&table, const workload &w)
	{
		each_iteration(s, static_cast<std::int64_t>(w.n), [&] {
			s.PauseTiming();
			table.clear();
			s.ResumeTiming();
			insert_all(table);
		});
	}
	template <typename C> static void iterate(benchmark::State &s, C &&table, const workload &w)
	{
		each_iteration(s, static_cast<std::int64_t>(w.n),
			       [&] { benchmark::DoNotOptimize(bench::iterate(table)); });
	}
	template <typename C>
	static void batch(benchmark::State &s, C &table, const std::vector<std::uint32_t> &keys)
	{
		std::size_t at = 0;
		each_iteration(s, per_iteration, [&] {
			benchmark::DoNotOptimize(batches<W>(table, keys, at, per_iteration));
		});
	}
};

template <int W, shape S> class registrar {
public:
	registrar(std::size_t n, key_set kind)
		: n_(n), kind_(kind), tag_("/N=" + std::to_string(n) + "/" + key_set_name(W, kind) +
					   "/" + shape_name(S) + "/")
	{
	}

	// Registers op for every contender that answers its Group of
	// operations, or for every contender when Group is lookups_only:
	// measure(state, contender, workload).
	template <unsigned Group, typename Measure>
	void singles(const std::string &op, Measure measure)
	{
		for_each_contender<W, S>([&](const char *who, auto answers, auto get) {
			if constexpr (Group == lookups_only ||
				      (decltype(answers)::value & Group) != 0)
				add(op, who, [=](world<W, S> &wd, benchmark::State &s) {
					measure(s, get(wd), wd.w);
				});
		});
	}

	// Registers the batched lookups of op over the keys keys_of picks.
	template <typename Keys> void batched(const std::string &op, Keys keys_of)
	{
		for_each_batch<W, S>([&](const char *who, auto get) {
			add(op, who, [=](world<W, S> &wd, benchmark::State &s) {
				auto table = get(wd);
				timed<W>::batch(s, table, keys_of(wd.w));
			});
		});
	}

private:
	template <typename Run> void add(const std::string &op, const char *who, Run run)
	{
		std::string name = op + tag_ + who;
		const std::size_t n = n_;
		const key_set kind = kind_;
		benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State &state) {
			run(get_world<W, S>(n, kind), state);
		});
	}

	std::size_t n_;
	key_set kind_;
	std::string tag_;
};

template <int W, shape S> void register_lookups(registrar<W, S> &r)
{
	using t = timed<W>;
	r.template singles<lookups_only>(
		"find_hit", [](auto &s, auto &&c, auto &w) { t::find_each(s, c, w.hits); });
	r.template singles<lookups_only>(
		"find_miss", [](auto &s, auto &&c, auto &w) { t::find_each(s, c, w.misses); });
	// (Laid out by hand: clang-format 14 misreads "-> const auto &".)
	// clang-format off
	r.batched("batch_hit", [](const workload &w) -> const auto & { return w.hits; });
	r.batched("batch_miss", [](const workload &w) -> const auto & { return w.misses; });
	// clang-format on
}

template <int W, shape S> void register_round(registrar<W, S> &r)
{
	using t = timed<W>;
	register_lookups(r);
	r.template singles<chases>("find_dependent",
				   [](auto &s, auto &&c, auto &w) { t::chase(s, c, w); });
	r.template singles<writes>("churn", [](auto &s, auto &&c, auto &w) { t::churn(s, c, w); });
	r.template singles<writes>("reinsert",
				   [](auto &s, auto &&c, auto &w) { t::reinsert(s, c, w); });
	r.template singles<writes>("build", [](auto &s, auto &&c, auto &w) { t::build(s, c, w); });
	r.template singles<walks>("iterate",
				  [](auto &s, auto &&c, auto &w) { t::iterate(s, c, w); });
}

// Registers every benchmark of one workload, rounds times over: the machine
// drifts, so each round measures all contenders side by side and the report
// takes the median of the rounds.
template <int W, shape S> void register_workload(std::size_t n, key_set kind, int rounds)
{
	registrar<W, S> r(n, kind);
	for (int round = 0; round < rounds; ++round) {
		// Split records run the code of fat ones; only where a lookup
		// fetches their key's line can they differ.
		if constexpr (S == shape::split)
			register_lookups(r);
		else
			register_round(r);
	}
}

} // namespace
} // namespace bench

int main(int argc, char **argv)
{
	using bench::key_set;
	using bench::shape;
	const int rounds = bench::take_rounds(argc, argv);
	for (std::size_t n : bench::take_sizes(argc, argv, {1000, 100000, 2000000})) {
		for (key_set kind : {key_set::random, key_set::structured}) {
			bench::register_workload<1, shape::bare>(n, kind, rounds);
			bench::register_workload<4, shape::bare>(n, kind, rounds);
			bench::register_workload<1, shape::fat>(n, kind, rounds);
			bench::register_workload<4, shape::fat>(n, kind, rounds);
			bench::register_workload<1, shape::split>(n, kind, rounds);
			bench::register_workload<4, shape::split>(n, kind, rounds);
		}
	}
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
