// Lookups that never wait, beside one writer. Readers look up stable keys
// (always found, always the same record), churn keys (found or not, but
// never a record with another key, never a reclaimed one) and absent keys
// (never found), one at a time and in batches, through the C calls, the
// C++ layer and the inline lookups of C callers (rirevozove/inline.h,
// compiled as C). The writer inserts churn records and removes them by key and
// by identity, handing each to call_rcu, which poisons it after a grace
// period and returns it to the pool for reuse.
//
// Every key policy and both hashes run: each compiles to functions of its
// own. What the run must have done holds on any schedule, because the
// writer goes on until it has: records reused, and one churn record, kept
// linked until then, looked up by a reader that knew it was linked.
#include <algorithm>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "inline_lookups.h"
#include "record.hpp"
#include "scenario.hpp"

namespace {

using namespace concurrency;

enum class hashing { exclusive_or, keyed };

template <std::size_t K, hashing Hash = hashing::exclusive_or> class lookup_scenario {
public:
	static constexpr int buckets = 97; // chains of about eight entries
	static constexpr std::size_t stable_count = 256;
	static constexpr std::size_t churn_target = 512;
	static constexpr std::size_t pool_size = 1024;
	static constexpr int readers = 6;
	static constexpr int lookups_per_section = 16;
	static constexpr std::size_t batch = 16;

	void run()
	{
		ASSERT_NE(static_cast<zelvarke_table *>(table_), nullptr);
		ASSERT_EQ(view_.is_keyed(), Hash == hashing::keyed);
		// Inline for the exclusive-or; a keyed table's make the calls.
		ASSERT_EQ(zelvarke_init_lookup(&lookup_, table_, static_cast<int>(K)),
			  Hash == hashing::exclusive_or ? 1 : 0);
		grace::registered_thread writer;
		for (std::size_t i = 0; i < stable_count; ++i) {
			stable_[i].prepare(kind::stable, i);
			ASSERT_TRUE(view_.insert(stable_[i]));
		}

		std::vector<std::thread> threads;
		for (int r = 0; r < readers; ++r)
			threads.emplace_back([this, r] { read(static_cast<unsigned>(r) + 1); });
		write();
		stop_ = true;
		for (std::thread &t : threads)
			t.join();
		pool_.wait_until_reclaimed(handed_over_);
		EXPECT_EQ(pool_.reclaimed(), handed_over_);

		EXPECT_EQ(faults_.total(), 0) << faults_.describe();
		EXPECT_EQ(zelvarke_check_table(table_), 1);
		EXPECT_EQ(view_.size(), stable_count + linked_.size());
		// The run did what it claims: more records were handed over than
		// the pool holds, so some were reused, while readers looked up
		// stable and churn keys and found churn records.
		EXPECT_GT(handed_over_, static_cast<long>(pool_size));
		EXPECT_GT(churn_found_.load(), 0);
		EXPECT_GT(stable_lookups_.load(), 0);
	}

private:
	using key_type = std::array<std::uint32_t, K>;
	using view_type = rirevozove::table<item<K>, &item<K>::hook>;
	static constexpr int words = static_cast<int>(K);

	static zelvarke_table *make_table()
	{
		if constexpr (Hash == hashing::keyed)
			return zelvarke_init_table_keyed(buckets, static_cast<int>(K), "churn", 0,
							 0x5EED0000u + K);
		return zelvarke_init_table(buckets, static_cast<int>(K));
	}

	// Inserts while fewer than the target number of churn records are
	// linked, removes while more are, and otherwise picks at random; for
	// the run time, and then until the run has done what run() checks.
	void write()
	{
		std::mt19937_64 random(K);
		item<K> *probe = link_probe();
		ASSERT_NE(probe, nullptr);
		deadline end(run_time);
		std::uint64_t step = 0;
		while (!end.passed() || handed_over_ <= static_cast<long>(pool_size) || probe) {
			// Answered: the probe churns as the others do.
			if (probe && probe_answered_.load(std::memory_order_acquire)) {
				linked_.push_back(probe);
				probe = nullptr;
			}
			++step;
			const bool grow = linked_.size() < churn_target / 2 ||
					  (linked_.size() < churn_target && random() % 2 == 0);
			item<K> *fresh = grow ? pool_.take() : nullptr;
			if (fresh) {
				fresh->prepare(kind::churn,
					       issued_.load(std::memory_order_relaxed) + 1);
				const bool linked =
					step % 2 ? zelvarke_insert(table_, &fresh->hook.entry) == 1
						 : view_.insert(*fresh);
				ASSERT_TRUE(linked);
				issued_.store(fresh->serial, std::memory_order_relaxed);
				linked_.push_back(fresh);
			} else if (!linked_.empty()) {
				remove(random() % linked_.size(), step % 4);
			}
		}
	}

	// A churn record that stays linked until a reader has looked it up,
	// knowing that it is (see probe()).
	item<K> *link_probe()
	{
		item<K> *probe = pool_.take();
		if (!probe)
			return nullptr;
		probe->prepare(kind::churn, issued_.load(std::memory_order_relaxed) + 1);
		if (zelvarke_insert(table_, &probe->hook.entry) != 1)
			return nullptr;
		issued_.store(probe->serial, std::memory_order_relaxed);
		probe_serial_.store(probe->serial, std::memory_order_release);
		return probe;
	}

	void remove(std::size_t slot, std::uint64_t how)
	{
		item<K> *gone = linked_[slot];
		linked_[slot] = linked_.back();
		linked_.pop_back();
		bool removed = false;
		switch (how) {
		case 0:
			removed = zelvarke_remove_by_key(table_, gone->hook.key.data()) == 1;
			break;
		case 1:
			removed = zelvarke_remove_entry(table_, &gone->hook.entry) == 1;
			break;
		case 2:
			removed = view_.erase(typename view_type::key_type(gone->hook.key));
			break;
		default:
			removed = view_.erase(*gone);
			break;
		}
		ASSERT_TRUE(removed);
		grace::hand_over();
		call_rcu(&gone->rcu, reclaim);
		++handed_over_;
	}

	static void reclaim(rcu_head *head)
	{
		grace::period_elapsed();
		auto *gone = reinterpret_cast<item<K> *>(head);
		gone->owner->give_back(gone);
	}

	void read(unsigned seed)
	{
		grace::registered_thread reader;
		std::mt19937_64 random(seed);
		std::vector<const item<K> *> reached;
		while (!stop_.load(std::memory_order_relaxed)) {
			grace::read_section section;
			reached.clear();
			probe(random, reached);
			for (int i = 0; i < lookups_per_section; ++i)
				look_up_once(random, reached);
			if (view_.size() < stable_count)
				faults_.note(faults::count_too_low);
			// Nothing reached in this section may be reclaimed before
			// the section ends.
			for (const item<K> *each : reached) {
				if (each->magic != alive)
					faults_.note(faults::reclaimed_record);
			}
		}
	}

	struct question {
		kind what;
		std::uint64_t serial;
		key_type key;
	};

	// Once, by the one reader that claims it: a lookup of the probe, which
	// the writer inserted before it published the serial and keeps linked
	// until the answer, so that it is linked for the whole of the lookup
	// and must be found; and of a stable key. A reader that looked it up
	// without the claim could still be in its lookup when another's answer
	// let the writer remove it.
	void probe(std::mt19937_64 &random, std::vector<const item<K> *> &reached)
	{
		if (probe_claimed_.load(std::memory_order_relaxed))
			return;
		const std::uint64_t serial = probe_serial_.load(std::memory_order_acquire);
		if (serial == 0 || probe_claimed_.exchange(true, std::memory_order_relaxed))
			return;
		const question linked{kind::churn, serial, key_for<K>(kind::churn, serial)};
		zelvarke_entry *found = zelvarke_find(table_, linked.key.data());
		zelvarke_entry *found_inline = inline_find(&lookup_, linked.key.data(), words);
		if (!found || !found_inline)
			faults_.note(faults::linked_not_found);
		judge(linked, found, reached);
		judge(linked, found_inline, reached);
		const question stable = ask(random, kind::stable);
		judge(stable, zelvarke_find(table_, stable.key.data()), reached);
		probe_answered_.store(true, std::memory_order_release);
	}

	question ask(std::mt19937_64 &random, kind what)
	{
		std::uint64_t serial = 0;
		if (what == kind::stable) {
			serial = random() % stable_count;
		} else {
			// Mostly recent churn keys, so that many are still linked.
			const std::uint64_t newest = issued_.load(std::memory_order_relaxed);
			const std::uint64_t span = std::min<std::uint64_t>(newest, 2 * pool_size);
			serial = newest - random() % (span + 1);
		}
		return {what, serial, key_for<K>(what, serial)};
	}

	// Judges the answer to one question; found may be null.
	void judge(const question &asked, zelvarke_entry *found,
		   std::vector<const item<K> *> &reached)
	{
		if (asked.what == kind::stable)
			stable_lookups_.fetch_add(1, std::memory_order_relaxed);
		if (!found) {
			if (asked.what == kind::stable)
				faults_.note(faults::stable_not_found);
			return;
		}
		const item<K> *answer = item_of<K>(found);
		reached.push_back(answer);
		if (answer->magic != alive)
			faults_.note(faults::reclaimed_record);
		if (answer->hook.key != asked.key)
			faults_.note(faults::wrong_key);
		switch (asked.what) {
		case kind::stable:
			if (answer != &stable_[asked.serial])
				faults_.note(faults::wrong_record);
			break;
		case kind::absent:
			faults_.note(faults::absent_key_found);
			break;
		case kind::churn:
			churn_found_.fetch_add(1, std::memory_order_relaxed);
			break;
		}
	}

	void look_up_once(std::mt19937_64 &random, std::vector<const item<K> *> &reached)
	{
		static constexpr kind kinds[] = {kind::stable, kind::churn, kind::churn,
						 kind::absent};
		const auto pick = [&] { return kinds[random() % 4]; };
		switch (random() % 8) {
		case 0: {
			question q = ask(random, pick());
			judge(q, zelvarke_find(table_, q.key.data()), reached);
			break;
		}
		case 1: {
			question q = ask(random, pick());
			int context = -1;
			judge(q, zelvarke_find_context(table_, q.key.data(), &context), reached);
			if (context != zelvarke_keys_to_index(table_, q.key.data()))
				faults_.note(faults::wrong_context);
			break;
		}
		case 2: {
			question q = ask(random, pick());
			item<K> *found = view_.find(q.key);
			judge(q, found ? &found->hook.entry : nullptr, reached);
			break;
		}
		case 3:
			look_up_batch(random, reached, false);
			break;
		case 4:
			look_up_batch(random, reached, true);
			break;
		case 5: {
			question q = ask(random, pick());
			judge(q, inline_find(&lookup_, q.key.data(), words), reached);
			break;
		}
		case 6: {
			question q = ask(random, pick());
			int context = -1;
			judge(q, inline_find_context(&lookup_, q.key.data(), words, &context),
			      reached);
			if (context != zelvarke_keys_to_index(table_, q.key.data()))
				faults_.note(faults::wrong_context);
			break;
		}
		default: {
			// Whether the key is there, without the record.
			question q = ask(random, pick());
			const bool found = inline_contains(&lookup_, q.key.data(), words) == 1;
			if (q.what == kind::stable)
				stable_lookups_.fetch_add(1, std::memory_order_relaxed);
			if (!found && q.what == kind::stable)
				faults_.note(faults::stable_not_found);
			if (found && q.what == kind::absent)
				faults_.note(faults::absent_key_found);
			break;
		}
		}
	}

	void look_up_batch(std::mt19937_64 &random, std::vector<const item<K> *> &reached,
			   bool through_layer)
	{
		static constexpr kind kinds[] = {kind::stable, kind::churn, kind::absent};
		std::array<question, batch> questions;
		std::array<key_type, batch> keys;
		for (std::size_t i = 0; i < batch; ++i) {
			questions[i] = ask(random, kinds[random() % 3]);
			keys[i] = questions[i].key;
		}
		std::array<zelvarke_entry *, batch> entries{};
		int found = 0;
		if (through_layer) {
			std::array<item<K> *, batch> items{};
			found = view_.find_batch(keys, items);
			for (std::size_t i = 0; i < batch; ++i)
				entries[i] = items[i] ? &items[i]->hook.entry : nullptr;
		} else {
			found = zelvarke_find_batch(table_, keys[0].data(), static_cast<int>(batch),
						    entries.data());
		}
		if (found != std::count_if(entries.begin(), entries.end(),
					   [](zelvarke_entry *e) { return e != nullptr; }))
			faults_.note(faults::wrong_batch_count);
		for (std::size_t i = 0; i < batch; ++i)
			judge(questions[i], entries[i], reached);
	}

	// The records outlive the table's emptying at the end.
	std::vector<item<K>> stable_ = std::vector<item<K>>(stable_count);
	pool<K> pool_{pool_size};
	test_table table_{make_table()};
	view_type view_{table_};
	zelvarke_lookup lookup_{};      // for the inline lookups, made before the readers start
	std::vector<item<K> *> linked_; // the writer's own list of linked churn records
	long handed_over_ = 0;          // records given to call_rcu
	std::atomic<std::uint64_t> issued_{0};
	std::atomic<std::uint64_t> probe_serial_{0}; // 0 until the probe is linked
	std::atomic<bool> probe_claimed_{false};     // by the one reader that looks the probe up
	std::atomic<bool> probe_answered_{false};
	std::atomic<bool> stop_{false};
	std::atomic<long> churn_found_{0};
	std::atomic<long> stable_lookups_{0};
	faults faults_;
};

// One word is dispatched first, and 4, 2 and 3 are unrolled.
TEST(ConcurrentLookups, OneWordKeysUnderChurn)
{
	lookup_scenario<1>{}.run();
}
TEST(ConcurrentLookups, ThreeWordKeysUnderChurn)
{
	lookup_scenario<3>{}.run();
}
TEST(ConcurrentLookups, FourWordKeysUnderChurn)
{
	lookup_scenario<4>{}.run();
}

// A key length without an unrolled comparison takes the general loop.
TEST(ConcurrentLookups, SixWordKeysUnderChurn)
{
	lookup_scenario<6>{}.run();
}

// The keyed hash, out of line in every call, for one word and for more.
TEST(ConcurrentLookups, KeyedOneWordKeysUnderChurn)
{
	lookup_scenario<1, hashing::keyed>{}.run();
}
TEST(ConcurrentLookups, KeyedFourWordKeysUnderChurn)
{
	lookup_scenario<4, hashing::keyed>{}.run();
}

} // namespace
