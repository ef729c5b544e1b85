// Instructions per lookup of a keyed table beside an exclusive-or one of the
// same keys, counted by callgrind: zelvarke_find and zelvarke_find_batch
// (32 keys a call) on N random distinct keys of 1, 2 and 4 words, N buckets,
// hits in random order, as bench/keyed.cpp times them. Unlike a time, the
// count does not move with the machine's noise.
//
// Run it through bench/instructions, which starts callgrind and reads its
// dumps, one per loop, named "<call>/<hash>/<W>w-random/<N> ops=<lookups>";
// the counts include the loop's own few instructions, the same for both
// hashes. Natively it runs the loops once and prints nothing.
//
//   rirevozove_keyed_instructions [N]
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <valgrind/callgrind.h>

#include "rirevozove.h"

namespace {

constexpr std::size_t lookups = 8192;
constexpr int batch = 32;
constexpr std::uint64_t seed = 0x9b05688c2b3e6c1full;
volatile std::uint64_t sink;

template <int W> struct record {
	std::uint32_t payload;
	zelvarke_entry entry;
	std::uint32_t key[W];
};

// Counts the instructions of run() alone, in a dump named name ops=lookups.
template <typename Run> void count(const std::string &name, Run run)
{
	const std::string dump = name + " ops=" + std::to_string(lookups);
	CALLGRIND_START_INSTRUMENTATION;
	CALLGRIND_ZERO_STATS;
	CALLGRIND_TOGGLE_COLLECT;
	run();
	CALLGRIND_TOGGLE_COLLECT;
	CALLGRIND_DUMP_STATS_AT(dump.c_str());
	CALLGRIND_STOP_INSTRUMENTATION;
}

template <int W> void measure(std::size_t n, bool keyed)
{
	// N distinct random keys; the records are linked in random order.
	std::mt19937_64 random(n * W);
	std::vector<record<W>> records(n);
	std::set<std::array<std::uint32_t, W>> seen;
	for (record<W> &r : records) {
		std::array<std::uint32_t, W> key;
		do {
			for (std::uint32_t &word : key)
				word = static_cast<std::uint32_t>(random());
		} while (!seen.insert(key).second);
		std::memcpy(r.key, key.data(), sizeof r.key);
	}
	zelvarke_table *table = keyed ? zelvarke_init_table_keyed(static_cast<int>(n), W, "bench", 0, seed)
				      : zelvarke_init_table(static_cast<int>(n), W);
	if (!table)
		std::abort();
	std::vector<std::size_t> order(n);
	std::iota(order.begin(), order.end(), std::size_t{0});
	std::shuffle(order.begin(), order.end(), random);
	std::vector<std::uint32_t> queries;
	for (std::size_t i : order) {
		record<W> &r = records[i];
		r.payload = static_cast<std::uint32_t>(i);
		zelvarke_init_entry(&r.entry, &r, 0, W);
		if (!zelvarke_insert(table, &r.entry))
			std::abort();
		queries.insert(queries.end(), r.key, r.key + W);
	}
	const std::size_t whole = n / batch * batch;
	const std::string tag = std::string(keyed ? "keyed" : "xor") + "/" + std::to_string(W) +
				"w-random/" + std::to_string(n);

	count("find_hit/" + tag, [&] {
		std::uint64_t sum = 0;
		for (std::size_t k = 0, i = 0; k < lookups; ++k) {
			zelvarke_entry *e = zelvarke_find(table, &queries[i * W]);
			sum += e ? static_cast<const record<W> *>(zelvarke_get_data(e))->payload : 1;
			if (++i == n)
				i = 0;
		}
		sink = sum;
	});
	count("find_batch/" + tag, [&] {
		zelvarke_entry *out[batch];
		std::uint64_t sum = 0;
		for (std::size_t k = 0, i = 0; k < lookups; k += batch) {
			sum += static_cast<std::uint64_t>(zelvarke_find_batch(table, &queries[i * W], batch, out));
			if ((i += batch) >= whole)
				i = 0;
		}
		sink = sum;
	});
	// The table lives on, as tables do; the records leave it first.
	for (record<W> &r : records)
		zelvarke_remove_entry(table, &r.entry);
}

} // namespace

int main(int argc, char **argv)
{
	const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
	if (n < batch)
		return 2;
	for (bool keyed : {false, true}) {
		measure<1>(n, keyed);
		measure<2>(n, keyed);
		measure<4>(n, keyed);
	}
	return 0;
}
