// What the concurrency tests share: records that carry a hook, a poison
// mark and a liburcu callback head; the keys they are given; the pool that
// reclaimed records return to; and a tally of what readers saw go wrong.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "grace.hpp"
#include "rirevozove.hpp"

namespace concurrency {

// How long each scenario runs at least: long enough for many thousands of
// inserts and removals under every build, short enough for the test
// suite. A scenario goes on past it until it has done what it checks.
inline constexpr std::chrono::milliseconds run_time{1000};

// Stable records are linked before the readers start and never removed;
// churn records come and go; absent keys are never inserted. The kind and
// the serial number, kept in the first key word, make every key distinct.
enum class kind : std::uint32_t { stable = 1, churn = 2, absent = 3 };

template <std::size_t K> std::array<std::uint32_t, K> key_for(kind what, std::uint64_t serial)
{
	std::array<std::uint32_t, K> key{};
	key[0] = static_cast<std::uint32_t>(what) << 30 |
		 static_cast<std::uint32_t>(serial & 0x3FFFFFFF);
	// The other words spread the keys over the buckets.
	std::uint64_t mix = serial * 0x9E3779B97F4A7C15u + static_cast<std::uint64_t>(what);
	for (std::size_t i = 1; i < K; ++i) {
		mix ^= mix >> 31;
		mix *= 0xBF58476D1CE4E5B9u;
		key[i] = static_cast<std::uint32_t>(mix >> 32);
	}
	return key;
}

inline constexpr std::uint32_t alive = 0x0A11CE00;
inline constexpr std::uint32_t poisoned = 0xDEADBEEF;

template <std::size_t K> class pool;

template <std::size_t K> struct item {
	rcu_head rcu{}; // first, so that the callback's head is the item
	rirevozove::hook<K> hook;
	std::uint32_t magic = 0;
	kind what = kind::stable;
	std::uint64_t serial = 0;
	pool<K> *owner = nullptr;

	// Ready to be linked with the key of what and serial.
	void prepare(kind what_, std::uint64_t serial_)
	{
		what = what_;
		serial = serial_;
		zelvarke_init_entry(&hook.entry, this, 0, static_cast<int>(K));
		hook.key = key_for<K>(what, serial);
		magic = alive;
	}

	// What reclaiming does to a record: any reader that still reaches it
	// sees the mark and a key that no lookup asks for.
	void poison()
	{
		magic = poisoned;
		hook.key.fill(poisoned);
	}
};

template <std::size_t K> item<K> *item_of(zelvarke_entry *entry)
{
	return static_cast<item<K> *>(zelvarke_get_data(entry));
}

// Churn records: taken by the writer, given back poisoned once reclaimed
// (by liburcu's callback thread, or by the writer after a grace period).
template <std::size_t K> class pool {
public:
	explicit pool(std::size_t size) : items_(size)
	{
		for (item<K> &each : items_) {
			each.owner = this;
			free_.push_back(&each);
		}
	}
	pool(const pool &) = delete;
	pool &operator=(const pool &) = delete;

	item<K> *take()
	{
		std::lock_guard<std::mutex> hold(mutex_);
		if (free_.empty())
			return nullptr;
		item<K> *taken = free_.back();
		free_.pop_back();
		return taken;
	}

	void give_back(item<K> *reclaimed)
	{
		reclaimed->poison();
		std::lock_guard<std::mutex> hold(mutex_);
		free_.push_back(reclaimed);
		++reclaimed_;
		// Under the lock: once the waiter sees the count, the pool may go.
		returned_.notify_all();
	}

	// Also orders whatever the reclaimers did before the caller's next step.
	long reclaimed()
	{
		std::lock_guard<std::mutex> hold(mutex_);
		return reclaimed_;
	}

	// Waits until count records in all have come back, however long the
	// grace periods take; the suite's timeout ends a wait that never does.
	// The pool's own lock shows the sanitizer that the callbacks are done,
	// which rcu_barrier() would not (nor is it itself clean under the
	// sanitizer, which does not see liburcu's own synchronisation).
	void wait_until_reclaimed(long count)
	{
		std::unique_lock<std::mutex> hold(mutex_);
		returned_.wait(hold, [&] { return reclaimed_ >= count; });
	}

private:
	std::vector<item<K>> items_;
	std::mutex mutex_;
	std::condition_variable returned_;
	std::vector<item<K> *> free_;
	long reclaimed_ = 0;
};

// What readers found wrong, counted by kind of fault.
class faults {
public:
	enum fault {
		stable_not_found,
		wrong_record,
		wrong_key,
		reclaimed_record,
		absent_key_found,
		linked_not_found,
		wrong_context,
		wrong_batch_count,
		visited_twice,
		count_too_low,
		count_of_faults
	};

	void note(fault what) { counts_[what].fetch_add(1, std::memory_order_relaxed); }

	long total() const
	{
		long sum = 0;
		for (const auto &count : counts_)
			sum += count.load();
		return sum;
	}

	std::string describe() const
	{
		static const char *const names[count_of_faults] = {
			"stable record not found",
			"another record than the one asked for",
			"record with another key",
			"reclaimed record reached",
			"absent key found",
			"record linked throughout not found",
			"wrong bucket in the context",
			"batch count unlike its slots",
			"record visited twice",
			"fewer records counted than are never removed"};
		std::ostringstream text;
		for (int i = 0; i < count_of_faults; ++i) {
			if (long n = counts_[i].load())
				text << names[i] << ": " << n << "; ";
		}
		return text.str();
	}

private:
	std::array<std::atomic<long>, count_of_faults> counts_{};
};

// The writer's clock, read once every so many operations.
class deadline {
public:
	explicit deadline(std::chrono::milliseconds length)
		: end_(std::chrono::steady_clock::now() + length)
	{
	}
	bool passed() { return (++calls_ % 64 == 0) && std::chrono::steady_clock::now() >= end_; }

private:
	std::chrono::steady_clock::time_point end_;
	unsigned calls_ = 0;
};

} // namespace concurrency
