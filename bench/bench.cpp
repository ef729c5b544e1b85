// Lookup, churn, reinsertion, building, iteration and batched lookup costs of the library - its C
// calls and its C++ layer - next to the inline limit of its algorithm, the
// same code behind a plain call, and the tables C and C++ programmers use
// instead. Every workload is built once and measured on all contenders in
// turn, so that their figures come from one run on one machine state.
//
// Benchmark names are operation/N=n/key set/record shape/contender.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>

#include <benchmark/benchmark.h>

#include "contenders.hpp"

namespace bench {
namespace {

constexpr int lookups_per_iteration = 256;
static_assert(lookups_per_iteration % batch_size == 0);

// The tables that only take bare records: uthash's handle alone is larger
// than the hot part of a fat record, and the maps copy the key and payload
// into their own nodes or slots.
template <int W> struct bare_only_peers {
	uthash_table<W> uthash;
	std_map_table<W> std_map;
	absl_map_table<W> absl_map;

	explicit bare_only_peers(const workload &w) : uthash(w), std_map(w), absl_map(w) {}
};

template <int W, shape S> struct world {
	workload w;
	library_tables<W, S> lib{w};
	boost_table<W, S, boost_xor_hash> boost_xor{w};
	boost_table<W, S, boost_default_hash> boost_default{w};
	std::unique_ptr<bare_only_peers<W>> peers =
		S == shape::bare ? std::make_unique<bare_only_peers<W>>(w) : nullptr;

	explicit world(workload &&from) : w(std::move(from)) { agree(); }

	// Every face of the library and both Boost tables give the same answer
	// for every key measured, so that no figure comes from a lookup that
	// does less than the others.
	void agree()
	{
		c_calls<W, S> c{lib};
		cxx_layer<W, S> cxx{lib};
		inline_limit<W, S> in{lib};
		plain_call<W, S> plain{lib};
		for (const auto *keys : {&w.hits, &w.misses}) {
			for (std::size_t i = 0; i < keys->size(); i += W) {
				const std::uint32_t *key = &(*keys)[i];
				const std::uint32_t *found = c.find(key);
				const bool hit = keys == &w.hits;
				if ((found != nullptr) != hit || cxx.find(key) != found ||
				    in.find(key) != found || plain.find(key) != found ||
				    (boost_xor.find(key) != nullptr) != hit ||
				    (boost_default.find(key) != nullptr) != hit ||
				    (found && *found != *boost_xor.find(key))) {
					std::fprintf(stderr, "contenders disagree on a key\n");
					std::abort();
				}
			}
		}
	}
};

// The workload being measured; replaced when the next one starts, so that
// only one set of tables is in memory at a time.
std::shared_ptr<void> current;
std::tuple<std::size_t, int, key_set, shape> current_key;

template <int W, shape S> world<W, S> &get_world(std::size_t n, key_set kind)
{
	auto key = std::make_tuple(n, W, kind, S);
	if (!current || current_key != key) {
		current.reset();
		current = std::make_shared<world<W, S>>(make_workload(n, W, kind));
		current_key = key;
	}
	return *static_cast<world<W, S> *>(current.get());
}

template <typename C>
void lookups(benchmark::State &state, C &&table, const std::vector<std::uint32_t> &keys, int words)
{
	const std::size_t count = keys.size() / static_cast<std::size_t>(words);
	std::size_t i = 0;
	std::uint64_t sum = 0;
	for (auto _ : state) {
		for (int k = 0; k < lookups_per_iteration; ++k) {
			const std::uint32_t *found =
				table.find(&keys[i * static_cast<std::size_t>(words)]);
			sum += found ? *found : 1;
			if (++i == count)
				i = 0;
		}
	}
	benchmark::DoNotOptimize(sum);
	state.SetItemsProcessed(state.iterations() * lookups_per_iteration);
}

// Each lookup's key is named by the previous lookup's result, so that no
// two lookups overlap: the latency of one find.
template <typename C> void dependent(benchmark::State &state, C &&table, const workload &w)
{
	std::uint32_t i = 0;
	for (auto _ : state) {
		for (int k = 0; k < lookups_per_iteration; ++k)
			i = *table.find(w.key(i));
	}
	benchmark::DoNotOptimize(i);
	state.SetItemsProcessed(state.iterations() * lookups_per_iteration);
}

template <typename C> void churn(benchmark::State &state, C &&table, std::size_t spares)
{
	std::size_t i = 0;
	for (auto _ : state) {
		for (int k = 0; k < lookups_per_iteration; ++k) {
			table.churn(i);
			if (++i == spares)
				i = 0;
		}
	}
	state.SetItemsProcessed(state.iterations() * lookups_per_iteration);
}

// Every record removed and inserted again, in the random order of the
// chase cycle: what a writer that updates records in place pays.
template <typename C> void reinsert(benchmark::State &state, C &&table, const workload &w)
{
	std::uint32_t i = 0;
	for (auto _ : state) {
		for (int k = 0; k < lookups_per_iteration; ++k) {
			table.reinsert(i);
			i = w.chase[i];
		}
	}
	state.SetItemsProcessed(state.iterations() * lookups_per_iteration);
}

// Every record inserted into the emptied table, in the order of the
// records; emptying it is not timed. Time per record.
template <typename C> void build(benchmark::State &state, C &&table, std::size_t n)
{
	for (auto _ : state) {
		state.PauseTiming();
		table.clear();
		state.ResumeTiming();
		table.insert_all();
	}
	state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

template <typename C> void iterate(benchmark::State &state, C &&table, std::size_t n)
{
	for (auto _ : state)
		benchmark::DoNotOptimize(table.iterate());
	state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

// Keys looked up batch_size at a time; each batch's records are read only
// after the whole batch is answered, as a caller of a batched call does.
template <typename Batch>
void batches(benchmark::State &state, Batch batch, const std::vector<std::uint32_t> &keys,
	     int words)
{
	const std::size_t count = keys.size() / static_cast<std::size_t>(words);
	const std::size_t whole = count / batch_size * batch_size;
	std::size_t i = 0;
	std::uint64_t sum = 0;
	for (auto _ : state) {
		for (int k = 0; k < lookups_per_iteration; k += batch_size) {
			sum += batch(&keys[i * static_cast<std::size_t>(words)]);
			i += batch_size;
			if (i >= whole)
				i = 0;
		}
	}
	benchmark::DoNotOptimize(sum);
	state.SetItemsProcessed(state.iterations() * lookups_per_iteration);
}

template <int W, shape S> class registrar {
public:
	registrar(std::size_t n, key_set kind)
		: n_(n), kind_(kind),
		  tag_("/N=" + std::to_string(n) + "/" + key_set_name(W, kind) + "/" +
		       shape_name(S) + "/")
	{
	}

	// Registers op for every contender: measure(state, contender,
	// workload) for each. The plain-call bound (with_plain) has lookups
	// and churn only, the inline limit on small-page heads (with_small)
	// lookups only.
	template <bool with_plain, bool with_small, typename Measure>
	void all(const std::string &op, Measure measure)
	{
		add(op, "c", [=](world<W, S> &wd, benchmark::State &s) {
			measure(s, c_calls<W, S>{wd.lib}, wd.w);
		});
		add(op, "cxx", [=](world<W, S> &wd, benchmark::State &s) {
			measure(s, cxx_layer<W, S>{wd.lib}, wd.w);
		});
		add(op, "inline", [=](world<W, S> &wd, benchmark::State &s) {
			measure(s, inline_limit<W, S>{wd.lib}, wd.w);
		});
		if constexpr (with_small)
			add(op, "inline-4k", [=](world<W, S> &wd, benchmark::State &s) {
				measure(s, inline_small_pages<W, S>{wd.lib}, wd.w);
			});
		if constexpr (with_plain)
			add(op, "plain", [=](world<W, S> &wd, benchmark::State &s) {
				measure(s, plain_call<W, S>{wd.lib}, wd.w);
			});
		add(op, "boost-xor", [=](world<W, S> &wd, benchmark::State &s) {
			measure(s, wd.boost_xor, wd.w);
		});
		add(op, "boost", [=](world<W, S> &wd, benchmark::State &s) {
			measure(s, wd.boost_default, wd.w);
		});
		if (S != shape::bare)
			return;
		add(op, "uthash", [=](world<W, S> &wd, benchmark::State &s) {
			measure(s, wd.peers->uthash, wd.w);
		});
		add(op, "std-map", [=](world<W, S> &wd, benchmark::State &s) {
			measure(s, wd.peers->std_map, wd.w);
		});
		add(op, "absl-map", [=](world<W, S> &wd, benchmark::State &s) {
			measure(s, wd.peers->absl_map, wd.w);
		});
	}

	// Registers the batched lookups of op over the keys keys_of picks.
	template <typename Keys> void batched(const std::string &op, Keys keys_of)
	{
		add(op, "c-batch", [=](world<W, S> &wd, benchmark::State &s) {
			c_calls<W, S> c{wd.lib};
			batches(s, [&](const std::uint32_t *k) { return c.batch(k); }, keys_of(wd.w), W);
		});
		add(op, "cxx-batch", [=](world<W, S> &wd, benchmark::State &s) {
			cxx_layer<W, S> cxx{wd.lib};
			batches(s, [&](const std::uint32_t *k) { return cxx.batch(k); }, keys_of(wd.w), W);
		});
		add(op, "inline", [=](world<W, S> &wd, benchmark::State &s) {
			inline_limit<W, S> in{wd.lib};
			batches(s, [&](const std::uint32_t *k) { return in.batch(k); }, keys_of(wd.w), W);
		});
		add(op, "inline-4k", [=](world<W, S> &wd, benchmark::State &s) {
			inline_small_pages<W, S> in{wd.lib};
			batches(s, [&](const std::uint32_t *k) { return in.batch(k); }, keys_of(wd.w), W);
		});
		add(op, "c", [=](world<W, S> &wd, benchmark::State &s) {
			c_calls<W, S> c{wd.lib};
			batches(s, [&](const std::uint32_t *k) { return c.batch_by_find(k); },
				keys_of(wd.w), W);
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

template <int W, shape S> void register_round(registrar<W, S> &r)
{
	r.template all<true, true>("find_hit", [](auto &s, auto &&t, const workload &w) {
		lookups(s, t, w.hits, W);
	});
	r.template all<true, true>("find_miss", [](auto &s, auto &&t, const workload &w) {
		lookups(s, t, w.misses, W);
	});
	r.template all<true, false>("find_dependent", [](auto &s, auto &&t, const workload &w) {
		dependent(s, t, w);
	});
	r.template all<true, false>("churn", [](auto &s, auto &&t, const workload &w) {
		churn(s, t, w.spares.size() / W);
	});
	r.template all<true, false>("reinsert", [](auto &s, auto &&t, const workload &w) {
		reinsert(s, t, w);
	});
	r.template all<true, false>("build", [](auto &s, auto &&t, const workload &w) {
		build(s, t, w.n);
	});
	r.template all<false, false>("iterate", [](auto &s, auto &&t, const workload &w) {
		iterate(s, t, w.n);
	});
	r.batched("batch_hit", [](const workload &w) -> const auto & { return w.hits; });
	r.batched("batch_miss", [](const workload &w) -> const auto & { return w.misses; });
}

// Registers every benchmark of one workload, rounds times over: the machine
// drifts, so each round measures all contenders side by side and the report
// takes the median of the rounds.
template <int W, shape S> void register_workload(std::size_t n, key_set kind, int rounds)
{
	registrar<W, S> r(n, kind);
	for (int round = 0; round < rounds; ++round)
		register_round(r);
}

} // namespace
} // namespace bench

// --rounds=R (before the benchmark library's own flags): how many times
// each benchmark is registered; 1 when not given.
int take_rounds(int &argc, char **argv)
{
	int rounds = 1;
	int kept = 1;
	for (int i = 1; i < argc; ++i) {
		if (std::strncmp(argv[i], "--rounds=", 9) == 0)
			rounds = std::max(1, std::atoi(argv[i] + 9));
		else
			argv[kept++] = argv[i];
	}
	argc = kept;
	return rounds;
}

int main(int argc, char **argv)
{
	using bench::key_set;
	using bench::shape;
	const int rounds = take_rounds(argc, argv);
	for (std::size_t n : {1000u, 100000u, 2000000u}) {
		for (key_set kind : {key_set::random, key_set::structured}) {
			bench::register_workload<1, shape::bare>(n, kind, rounds);
			bench::register_workload<4, shape::bare>(n, kind, rounds);
			bench::register_workload<1, shape::fat>(n, kind, rounds);
			bench::register_workload<4, shape::fat>(n, kind, rounds);
		}
	}
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
