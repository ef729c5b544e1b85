// The loops of the single-threaded lookup and churn benchmarks, written once
// for the benchmark programs, which time them, and for
// rirevozove_instructions, which counts their instructions. Each runs a given
// number of operations from a cursor and returns where it stopped, so that a
// benchmark resumes where its previous iteration left off and the counter
// runs a fixed number from the start. Each is a function of its own that
// the compiler neither inlines nor specialises for its callers (BENCH_LOOP),
// so that the benchmark times and the counter counts the same code, whatever
// surrounds the call in either program: the instantiation for a contender
// compiles from its own body alone, alike in both.
//
// A contender answers find(key) with a pointer to the payload word of the
// key's record, or null; its payload word names the key to look up next
// (dependent lookups). The write loops call churn(spare) and reinsert(i),
// the batches batch(keys), which answers batch_size keys at a time and
// returns the sum of what it found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

#if defined(__clang__)
#define BENCH_LOOP [[gnu::noinline]]
#else
#define BENCH_LOOP [[gnu::noipa]]
#endif

constexpr int batch_size = 32;

// The payload word of key's record in table, 1 where it has none: through
// the table's own payload_or_one() where it has one, else through find().
template <typename C> std::uint32_t payload_or_one(C &table, const std::uint32_t *key)
{
	if constexpr (requires { table.payload_or_one(key); }) {
		return table.payload_or_one(key);
	} else {
		const std::uint32_t *found = table.find(key);
		return found ? *found : 1;
	}
}

// Looks up count keys of `keys` (W words each) one after another from key
// `at` on, going round; returns the sum of the payloads found, 1 for a miss.
template <int W, typename C>
BENCH_LOOP std::uint64_t lookups(C &table, const std::vector<std::uint32_t> &keys, std::size_t &at,
				 std::size_t count)
{
	const std::size_t n = keys.size() / W;
	// The keys' address read once, as a caller that holds a pointer to
	// its keys: a contender that may make a call would otherwise read it
	// again after every lookup.
	const std::uint32_t *const words = keys.data();
	std::size_t i = at;
	std::uint64_t sum = 0;
	for (std::size_t k = 0; k < count; ++k) {
		sum += payload_or_one(table, words + i * W);
		if (++i == n)
			i = 0;
	}
	at = i;
	return sum;
}

// Each lookup's key named by the previous lookup's result, from key i on, so
// that no two lookups overlap: the latency of one find. Returns the key to
// look up next.
template <typename C, typename Keys>
BENCH_LOOP std::uint32_t dependent_lookups(C &table, const Keys &keys, std::uint32_t i,
					   std::size_t count)
{
	for (std::size_t k = 0; k < count; ++k)
		i = *table.find(keys.key(i));
	return i;
}

// A spare record inserted and removed again, count times, going round the
// spares from spare `at` on.
template <typename C>
BENCH_LOOP void churns(C &table, std::size_t spares, std::size_t &at, std::size_t count)
{
	std::size_t i = at;
	for (std::size_t k = 0; k < count; ++k) {
		table.churn(i);
		if (++i == spares)
			i = 0;
	}
	at = i;
}

// Records removed and inserted again, count of them, along the random cycle
// chase from record i on: what a writer that updates records in place pays.
// Returns the record to reinsert next.
template <typename C>
BENCH_LOOP std::uint32_t reinserts(C &table, const std::vector<std::uint32_t> &chase,
				   std::uint32_t i, std::size_t count)
{
	for (std::size_t k = 0; k < count; ++k) {
		table.reinsert(i);
		i = chase[i];
	}
	return i;
}

// Every record inserted into the emptied table, in the order of the
// records.
template <typename C> BENCH_LOOP void insert_all(C &table)
{
	table.insert_all();
}

// Every record visited; returns the sum of their payloads.
template <typename C> BENCH_LOOP std::uint64_t iterate(C &table)
{
	return table.iterate();
}

// Keys of W words looked up batch_size at a time, count keys from key `at` on, going
// round over whole batches; each batch's records are read only after the
// whole batch is answered, as a caller of a batched call does. Returns the
// sum of what the batches returned.
template <int W, typename C>
BENCH_LOOP std::uint64_t batches(C &table, const std::vector<std::uint32_t> &keys, std::size_t &at,
				 std::size_t count)
{
	const std::size_t n = keys.size() / W;
	const std::size_t whole = n / batch_size * batch_size;
	std::size_t i = at;
	std::uint64_t sum = 0;
	for (std::size_t k = 0; k < count; k += batch_size) {
		sum += table.batch(&keys[i * W]);
		i += batch_size;
		if (i >= whole)
			i = 0;
	}
	at = i;
	return sum;
}

} // namespace bench
