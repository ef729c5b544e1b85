// Lookup, churn and iteration costs of the library next to the inline limit
// of its design and the tables C and C++ programmers use instead. Every
// workload is built once and measured on all contenders in turn, so that
// their figures come from one run on one machine state.
#include <memory>
#include <string>
#include <tuple>

#include <benchmark/benchmark.h>

#include "contenders.hpp"

namespace bench {
namespace {

constexpr int lookups_per_iteration = 256;
constexpr int batch_size = 32;

template <int W> struct world {
	workload w;
	rirevozove_table<W> library{w};
	inline_limit<W> inline_{w};
	uthash_table<W> uthash{w};
	boost_table<W, boost_xor_hash> boost_xor{w};
	boost_table<W, boost_default_hash> boost_default{w};
	std_map_table<W> std_map{w};
	absl_map_table<W> absl_map{w};

	explicit world(workload &&from) : w(std::move(from)) {}
};

// The workload being measured; replaced when the next one starts, so that
// only one set of tables is in memory at a time.
std::shared_ptr<void> current;
std::tuple<std::size_t, int, key_set> current_key;

template <int W> world<W> &get_world(std::size_t n, key_set kind)
{
	auto key = std::make_tuple(n, W, kind);
	if (!current || current_key != key) {
		current.reset();
		current = std::make_shared<world<W>>(make_workload(n, W, kind));
		current_key = key;
	}
	return *static_cast<world<W> *>(current.get());
}

template <typename C>
void lookups(benchmark::State &state, C &table, const std::vector<std::uint32_t> &keys,
	     int words)
{
	const std::size_t count = keys.size() / static_cast<std::size_t>(words);
	std::size_t i = 0;
	std::uint64_t sum = 0;
	for (auto _ : state) {
		for (int k = 0; k < lookups_per_iteration; ++k) {
			const std::uint32_t *found = table.find(&keys[i * static_cast<std::size_t>(words)]);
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
template <typename C>
void dependent(benchmark::State &state, C &table, const workload &w)
{
	std::uint32_t i = 0;
	for (auto _ : state) {
		for (int k = 0; k < lookups_per_iteration; ++k)
			i = *table.find(w.key(i));
	}
	benchmark::DoNotOptimize(i);
	state.SetItemsProcessed(state.iterations() * lookups_per_iteration);
}

template <typename C> void churn(benchmark::State &state, C &table, std::size_t spares)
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

template <typename C> void iterate(benchmark::State &state, C &table, std::size_t n)
{
	for (auto _ : state)
		benchmark::DoNotOptimize(table.iterate());
	state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

template <int W>
void batched(benchmark::State &state, rirevozove_table<W> &table, const workload &w)
{
	const std::size_t count = w.n / batch_size * batch_size;
	zelvarke_entry *out[batch_size];
	std::size_t i = 0;
	std::uint64_t sum = 0;
	for (auto _ : state) {
		for (int k = 0; k < lookups_per_iteration; k += batch_size) {
			table.find_batch(&w.hits[i * W], batch_size, out);
			for (zelvarke_entry *e : out)
				sum += *table.payload(e);
			i += batch_size;
			if (i >= count)
				i = 0;
		}
	}
	benchmark::DoNotOptimize(sum);
	state.SetItemsProcessed(state.iterations() * lookups_per_iteration);
}

template <int W, typename Member>
void add_all(const std::string &prefix, std::size_t n, key_set kind, Member member)
{
	auto add = [&](const char *name, auto pick) {
		std::string full = prefix + "/" + name;
		benchmark::RegisterBenchmark(full.c_str(), [=](benchmark::State &state) {
			world<W> &wd = get_world<W>(n, kind);
			member(state, pick(wd), wd.w);
		});
	};
	add("rirevozove", [](world<W> &wd) -> auto & { return wd.library; });
	add("inline", [](world<W> &wd) -> auto & { return wd.inline_; });
	add("uthash", [](world<W> &wd) -> auto & { return wd.uthash; });
	add("boost.intrusive-xor", [](world<W> &wd) -> auto & { return wd.boost_xor; });
	add("boost.intrusive", [](world<W> &wd) -> auto & { return wd.boost_default; });
	add("std::unordered_map", [](world<W> &wd) -> auto & { return wd.std_map; });
	add("absl::flat_hash_map", [](world<W> &wd) -> auto & { return wd.absl_map; });
}

template <int W> void register_workload(std::size_t n, key_set kind)
{
	std::string tag = "N=" + std::to_string(n) + "/" +
			  workload{n, W, kind, {}, {}, {}, {}, {}}.name();
	add_all<W>("find_hit/" + tag, n, kind, [](auto &s, auto &t, const workload &w) {
		lookups(s, t, w.hits, W);
	});
	add_all<W>("find_miss/" + tag, n, kind, [](auto &s, auto &t, const workload &w) {
		lookups(s, t, w.misses, W);
	});
	add_all<W>("find_dependent/" + tag, n, kind,
		   [](auto &s, auto &t, const workload &w) { dependent(s, t, w); });
	add_all<W>("churn/" + tag, n, kind, [](auto &s, auto &t, const workload &w) {
		churn(s, t, w.spares.size() / W);
	});
	add_all<W>("iterate/" + tag, n, kind,
		   [](auto &s, auto &t, const workload &w) { iterate(s, t, w.n); });
	std::string batch = "find_batch/" + tag + "/rirevozove";
	benchmark::RegisterBenchmark(batch.c_str(), [=](benchmark::State &state) {
		world<W> &wd = get_world<W>(n, kind);
		batched<W>(state, wd.library, wd.w);
	});
}

} // namespace
} // namespace bench

int main(int argc, char **argv)
{
	using bench::key_set;
	for (std::size_t n : {1000u, 100000u, 4000000u}) {
		bench::register_workload<1>(n, key_set::random);
		bench::register_workload<1>(n, key_set::structured);
		bench::register_workload<4>(n, key_set::random);
		bench::register_workload<4>(n, key_set::structured);
	}
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
