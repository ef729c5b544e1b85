// What the benchmark programs share: their --rounds flag, the loop over a
// benchmark's iterations, and the one workload kept in memory at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

// Takes the flag `name` (--rounds=, --iterations=) and its number out of
// the arguments, before the benchmark library reads its own; the number, at
// least 1, or `otherwise` when the flag is not given.
inline int take_flag(int &argc, char **argv, const char *name, int otherwise)
{
	const std::size_t length = std::strlen(name);
	int value = otherwise;
	int kept = 1;
	for (int i = 1; i < argc; ++i) {
		if (std::strncmp(argv[i], name, length) == 0)
			value = std::max(1, std::atoi(argv[i] + length));
		else
			argv[kept++] = argv[i];
	}
	argc = kept;
	return value;
}

// --rounds=R: how many times each benchmark is registered, so that every
// round measures all contenders side by side and the report takes the
// median of the rounds; 1 when not given.
inline int take_rounds(int &argc, char **argv)
{
	return take_flag(argc, argv, "--rounds=", 1);
}

// --iterations=K: every benchmark runs exactly K iterations (for the
// instruction counts); 0, as many as the benchmark library likes, when not
// given.
inline int take_iterations(int &argc, char **argv)
{
	return take_flag(argc, argv, "--iterations=", 0);
}

// --n=N, any number of times: the workload sizes to register, those given
// (16 000 000, say, which is left out by default for its memory and time),
// or `otherwise` when none is.
inline std::vector<std::size_t> take_sizes(int &argc, char **argv,
					   std::vector<std::size_t> otherwise)
{
	std::vector<std::size_t> sizes;
	int kept = 1;
	for (int i = 1; i < argc; ++i) {
		if (std::strncmp(argv[i], "--n=", 4) == 0)
			sizes.push_back(std::strtoull(argv[i] + 4, nullptr, 10));
		else
			argv[kept++] = argv[i];
	}
	argc = kept;
	return sizes.empty() ? otherwise : sizes;
}

// Runs step once an iteration of the benchmark, each iteration counting as
// `items` operations.
template <typename Step> void each_iteration(benchmark::State &state, std::int64_t items, Step step)
{
	for (auto _ : state)
		step();
	state.SetItemsProcessed(state.iterations() * items);
}

// The tables of the benchmarks being run, by the name of their workload;
// replaced when a benchmark of another workload starts, so that one set of
// tables is in memory at a time.
inline std::shared_ptr<void> current_tables;
inline std::string current_name;

// The World of that name, built from what make() returns when it is not the
// one in memory.
template <typename World, typename Make> World &current_world(const std::string &name, Make make)
{
	if (!current_tables || current_name != name) {
		current_tables.reset();
		current_tables = std::make_shared<World>(make());
		current_name = name;
	}
	return *static_cast<World *>(current_tables.get());
}

// Destroys the world in memory, before the program ends.
inline void drop_world()
{
	current_tables.reset();
}

} // namespace bench
