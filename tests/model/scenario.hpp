// The scenarios' fixture: a table of two buckets whose chain in bucket 0
// holds three entries (C, B, A from the head) and whose bucket 1 holds D,
// a new entry N for the writer to link, records with a payload that the
// checker watches, and reader sections with the grace period that a writer
// waits out before it poisons what it removed.
#pragma once

#include "shared_word_model.hpp"

#define RIREVOZOVE_CHECK_HOOKS 0
#include <rirevozove.hpp>

// The library's own iteration step.
#include "iterate.hpp"

namespace rirevozove::model {

namespace detail = rirevozove::detail;

inline constexpr int words = 2;
inline constexpr int buckets = 2;
inline constexpr int readers = 2;
inline constexpr std::uint64_t seed = 0x0706050403020100ull;

// A payload the writer writes before it links a record and after a grace
// period poisons: a reader that reads it unordered with either is a data
// race to the checker.
inline constexpr int poisoned = -1;

struct record {
	rirevozove::hook<words> h;
	rl::var<int> payload;
	int expected = 0; // the payload it is linked with; plain, written before the threads
};

// The table's header and its heads, laid out as the library lays them out.
struct model_table {
	zelvarke_table header;
	zelvarke_entry *heads[buckets];
};

// The records of the fixture, by name.
enum which { A, B, C, D, N, records };

// Whether the table is keyed, for the C++ layer's zelvarke_table_seed(),
// and uniform, for its zelvarke_table_flags().
inline bool table_keyed = false;
inline bool table_uniform = false;

template <bool Keyed> struct hash_of {
	using type = detail::xor_hash;
	static type make() noexcept { return {}; }
};
template <> struct hash_of<true> {
	using type = detail::keyed_hash;
	static type make() noexcept { return detail::keyed_hash{seed}; }
};

// Keys, chosen outside the checker so that A, B, C and N fall into
// bucket 0 and D into bucket 1 under the table's hash; distinct in their
// first word, so that an entry of one word equals only its own key.
template <bool Keyed> struct key_set {
	std::uint32_t key[records][words];

	key_set() noexcept
	{
		const auto hash = hash_of<Keyed>::make();
		const std::uint64_t reciprocal = detail::reciprocal_of(buckets);
		std::uint32_t next_word = 1;
		for (int r = 0; r < records; ++r) {
			const std::uint32_t want = r == D ? 1u : 0u;
			for (;; ++next_word) {
				const std::uint32_t k[words] = {next_word * 16u, next_word};
				const std::uint32_t bucket = detail::fast_mod(
					hash.template words<words>(k), reciprocal, buckets);
				if (bucket == want) {
					key[r][0] = k[0];
					key[r][1] = k[1];
					++next_word;
					break;
				}
			}
		}
	}
};

// Reader sections and the writer's grace period. A reader's section is
// odd while it runs; the writer, after an unlink, waits until every reader
// that was in a section then has left it. The fences make this the usual
// store-buffering pair: a reader whose section began after the writer's
// fence sees the unlink, and the writer waits for any other.
struct sections {
	rl::atomic<unsigned> count[readers];

	void reset() noexcept
	{
		for (auto &c : count)
			c.store(0, rl::mo_relaxed, $);
	}
	void enter(int reader) noexcept
	{
		const unsigned now = count[reader].load(rl::mo_relaxed, $);
		count[reader].store(now + 1, rl::mo_relaxed, $);
		rl::atomic_thread_fence(rl::mo_seq_cst, $);
	}
	void leave(int reader) noexcept
	{
		const unsigned now = count[reader].load(rl::mo_relaxed, $);
		count[reader].store(now + 1, rl::mo_release, $);
	}
	void wait_for_readers() noexcept
	{
		rl::atomic_thread_fence(rl::mo_seq_cst, $);
		for (auto &c : count) {
			const unsigned seen = c.load(rl::mo_acquire, $);
			if (seen % 2 == 0)
				continue;
			while (c.load(rl::mo_acquire, $) == seen)
				rl::yield(1, $);
		}
	}
};

} // namespace rirevozove::model
