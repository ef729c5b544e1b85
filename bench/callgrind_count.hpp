// Counting one loop's instructions under callgrind, for bench/instructions:
// the program starts with instrumentation off (--instr-atstart=no
// --collect-atstart=no), so that building the workloads runs at the speed
// of valgrind's plain translation, and each counted loop leaves one dump
// named "<name> ops=<operations>", which bench/instructions turns into
// instructions per operation. Natively the macros do nothing.
#ifndef RIREVOZOVE_BENCH_CALLGRIND_COUNT_HPP
#define RIREVOZOVE_BENCH_CALLGRIND_COUNT_HPP

#include <cstddef>
#include <string>

#include <valgrind/callgrind.h>

namespace bench {

// Counts the instructions of run() alone, in a dump named name ops=ops.
template <typename Run> void count_instructions(const std::string &name, std::size_t ops, Run run)
{
	const std::string dump = name + " ops=" + std::to_string(ops);
	CALLGRIND_START_INSTRUMENTATION;
	CALLGRIND_ZERO_STATS;
	CALLGRIND_TOGGLE_COLLECT;
	run();
	CALLGRIND_TOGGLE_COLLECT;
	CALLGRIND_DUMP_STATS_AT(dump.c_str());
	CALLGRIND_STOP_INSTRUMENTATION;
}

} // namespace bench

#endif
