// The write side beside readers that never wait.
//
// A writer replaces the records of a fixed set of keys over and over:
// copy the record, change the copy, replace, and reclaim the old one after
// a grace period. Readers look the keys up meanwhile and must always find
// each key, in a record of that key, never a reclaimed one: a replacement
// leaves no moment without the key, whether the old record lies at the
// head, inside or at the tail of its chain, and a reader standing on the
// old record steps on into the rest of the chain.
//
// A second writer creates records with find-or-insert, in a random order,
// and asks again for keys it has created through twins that must be
// refused. A key is found once its creation has returned, and no reader
// ever meets a twin or a record of another key.
//
// Each run is bounded by the writer's count of operations; readers look up
// until the writer is done and at least a fixed number of times. No
// verdict depends on how the threads are scheduled.
#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "record.hpp"
#include "scenario.hpp"

namespace {

using namespace concurrency;

constexpr std::uint64_t table_seed = 0x13198a2e03707344ull;
constexpr int readers = 3;
constexpr int lookups_per_section = 16;
constexpr long sections_at_least = 200; // per reader

// The writer starts once every reader is registered and about to look up,
// so that the readers' lookups overlap its work: liburcu's registration
// waits for a grace period in progress, which could otherwise keep the
// readers out until the writer is done. Only a start: nothing is judged by
// how much the threads overlap.
class start_gate {
public:
	void arrive() { arrived_.fetch_add(1, std::memory_order_release); }
	void wait_for_all() const
	{
		while (arrived_.load(std::memory_order_acquire) < readers)
			std::this_thread::yield();
	}

private:
	std::atomic<int> arrived_{0};
};

template <std::size_t K> zelvarke_table *make_table(int buckets, bool keyed)
{
	return keyed ? zelvarke_init_table_keyed(buckets, static_cast<int>(K), "write side", 0,
						 table_seed)
		     : zelvarke_init_table(buckets, static_cast<int>(K));
}

// What a reader checks of every answer: a record asked for by key is the
// one of that key and alive; an absent key is never found.
template <std::size_t K> struct answer_judge {
	faults &noted;

	// found is the answer to a lookup of what/serial; expected, when not
	// null, the only record that may answer.
	void judge(kind what, std::uint64_t serial, zelvarke_entry *found, bool must_be_found,
		   const item<K> *expected, std::vector<const item<K> *> &reached)
	{
		if (!found) {
			if (must_be_found)
				noted.note(faults::stable_not_found);
			return;
		}
		const item<K> *answer = item_of<K>(found);
		reached.push_back(answer);
		if (what == kind::absent)
			noted.note(faults::absent_key_found);
		if (answer->magic != alive)
			noted.note(faults::reclaimed_record);
		if (answer->hook.key != key_for<K>(what, serial))
			noted.note(faults::wrong_key);
		if (answer->what != what || answer->serial != serial ||
		    (expected && answer != expected))
			noted.note(faults::wrong_record);
	}

	// Nothing reached in a read-side section may be reclaimed before the
	// section ends.
	void judge_section(const std::vector<const item<K> *> &reached)
	{
		for (const item<K> *each : reached) {
			if (each->magic != alive)
				noted.note(faults::reclaimed_record);
		}
	}
};

template <std::size_t K, bool Keyed> class replace_scenario {
public:
	static constexpr int buckets = 13; // chains of about five entries
	static constexpr std::size_t key_count = 64;
	static constexpr long replacements = 30000;
	static constexpr std::size_t retire_batch = 500;
	static constexpr std::size_t pool_size = key_count + retire_batch + 1;

	void run()
	{
		ASSERT_NE(static_cast<zelvarke_table *>(table_), nullptr);
		grace::registered_thread writer;
		for (std::size_t i = 0; i < key_count; ++i) {
			current_[i] = pool_.take();
			current_[i]->prepare(kind::stable, i);
			ASSERT_TRUE(view_.insert(*current_[i]));
		}

		std::vector<std::thread> threads;
		for (int r = 0; r < readers; ++r)
			threads.emplace_back([this, r] { read(static_cast<unsigned>(r) + 1); });
		started_.wait_for_all();
		write();
		writer_done_.store(true, std::memory_order_relaxed);
		for (std::thread &t : threads)
			t.join();
		reclaim_retired();

		EXPECT_EQ(faults_.total(), 0) << faults_.describe();
		EXPECT_EQ(zelvarke_check_table(table_), 1);
		EXPECT_EQ(view_.size(), key_count);
		for (std::size_t i = 0; i < key_count; ++i)
			EXPECT_EQ(view_.find(key_for<K>(kind::stable, i)), current_[i]) << i;
	}

private:
	using view_type = rirevozove::table<item<K>, &item<K>::hook>;

	void write()
	{
		std::mt19937_64 random(K * 2 + Keyed);
		for (long step = 0; step < replacements; ++step) {
			const std::size_t i = random() % key_count;
			item<K> *old = current_[i];
			item<K> *copy = pool_.take();
			ASSERT_NE(copy, nullptr);
			copy->prepare(old->what, old->serial);
			copy->hook.entry.tag = static_cast<std::uint8_t>(step); // the change
			item<K> *replaced = nullptr;
			if (step % 2) {
				zelvarke_entry *out = nullptr;
				ASSERT_EQ(zelvarke_replace(table_, &copy->hook.entry, &out), 1);
				replaced = out ? item_of<K>(out) : nullptr;
			} else {
				const auto result = view_.replace(*copy);
				ASSERT_TRUE(result.linked);
				replaced = result.replaced;
			}
			ASSERT_EQ(replaced, old);
			ASSERT_EQ(view_.size(), key_count);
			current_[i] = copy;
			retired_.push_back(old);
			if (retired_.size() == retire_batch)
				reclaim_retired();
		}
	}

	// After a grace period no reader holds a retired record: poison it
	// and give it back for reuse.
	void reclaim_retired()
	{
		grace::wait_for_readers();
		for (item<K> *each : retired_)
			pool_.give_back(each);
		retired_.clear();
	}

	void read(unsigned seed)
	{
		grace::registered_thread reader;
		started_.arrive();
		std::mt19937_64 random(seed);
		answer_judge<K> judge{faults_};
		std::vector<const item<K> *> reached;
		for (long section = 0;
		     section < sections_at_least || !writer_done_.load(std::memory_order_relaxed);
		     ++section) {
			grace::read_section in_section;
			reached.clear();
			for (int i = 0; i < lookups_per_section; ++i)
				look_up(random, judge, reached);
			judge.judge_section(reached);
		}
	}

	void look_up(std::mt19937_64 &random, answer_judge<K> &judge,
		     std::vector<const item<K> *> &reached)
	{
		const std::uint64_t choice = random();
		const kind what = choice % 8 == 0 ? kind::absent : kind::stable;
		const std::uint64_t serial = (choice >> 8) % key_count;
		const auto key = key_for<K>(what, serial);
		zelvarke_entry *found = nullptr;
		switch ((choice >> 3) % 3) {
		case 0:
			found = zelvarke_find(table_, key.data());
			break;
		case 1: {
			item<K> *r = view_.find(key);
			found = r ? &r->hook.entry : nullptr;
			break;
		}
		default:
			zelvarke_find_batch(table_, key.data(), 1, &found);
			break;
		}
		judge.judge(what, serial, found, what == kind::stable, nullptr, reached);
	}

	pool<K> pool_{pool_size}; // outlives the table's emptying at the end
	test_table table_{make_table<K>(buckets, Keyed)};
	view_type view_{table_};
	std::vector<item<K> *> current_ = std::vector<item<K> *>(key_count);
	std::vector<item<K> *> retired_;
	start_gate started_;
	std::atomic<bool> writer_done_{false};
	faults faults_;
};

template <std::size_t K, bool Keyed> class find_or_insert_scenario {
public:
	static constexpr int buckets = 251;
	static constexpr std::size_t key_count = 4096; // chains of about 16 at the end
	static constexpr std::size_t twin_count = 4;

	void run()
	{
		ASSERT_NE(static_cast<zelvarke_table *>(table_), nullptr);
		grace::registered_thread writer;
		std::vector<std::thread> threads;
		for (int r = 0; r < readers; ++r)
			threads.emplace_back([this, r] { read(static_cast<unsigned>(r) + 11); });
		started_.wait_for_all();
		write();
		writer_done_.store(true, std::memory_order_relaxed);
		for (std::thread &t : threads)
			t.join();

		EXPECT_EQ(faults_.total(), 0) << faults_.describe();
		EXPECT_EQ(zelvarke_check_table(table_), 1);
		EXPECT_EQ(view_.size(), key_count);
	}

private:
	using view_type = rirevozove::table<item<K>, &item<K>::hook>;

	void write()
	{
		std::mt19937_64 random(K * 2 + Keyed);
		std::vector<std::size_t> order(key_count);
		std::iota(order.begin(), order.end(), std::size_t{0});
		std::shuffle(order.begin(), order.end(), random);
		for (std::size_t step = 0; step < key_count; ++step) {
			const std::size_t serial = order[step];
			item<K> &r = records_[serial];
			r.prepare(kind::churn, serial);
			if (step % 2) {
				ASSERT_EQ(zelvarke_find_or_insert(table_, &r.hook.entry),
					  &r.hook.entry);
			} else {
				ASSERT_EQ(view_.insert_or_find(r), std::make_pair(&r, true));
			}
			created_[serial].store(true, std::memory_order_release);

			// A key created before: its record is the answer, for a
			// twin as for the record itself, and nothing is linked.
			const std::size_t earlier = order[random() % (step + 1)];
			item<K> &twin = twins_[step % twin_count];
			twin.prepare(kind::churn, earlier);
			ASSERT_EQ(zelvarke_find_or_insert(table_, &twin.hook.entry),
				  &records_[earlier].hook.entry);
			ASSERT_EQ(view_.insert_or_find(twin),
				  std::make_pair(&records_[earlier], false));
			ASSERT_EQ(view_.insert_or_find(records_[earlier]),
				  std::make_pair(&records_[earlier], false));
			ASSERT_FALSE(twin.hook.linked());
			ASSERT_EQ(view_.size(), step + 1);
		}
	}

	void read(unsigned seed)
	{
		grace::registered_thread reader;
		started_.arrive();
		std::mt19937_64 random(seed);
		answer_judge<K> judge{faults_};
		std::vector<const item<K> *> reached;
		for (long section = 0;
		     section < sections_at_least || !writer_done_.load(std::memory_order_relaxed);
		     ++section) {
			grace::read_section in_section;
			reached.clear();
			for (int i = 0; i < lookups_per_section; ++i)
				look_up(random, judge, reached);
			judge.judge_section(reached);
		}
	}

	void look_up(std::mt19937_64 &random, answer_judge<K> &judge,
		     std::vector<const item<K> *> &reached)
	{
		const std::uint64_t choice = random();
		const kind what = choice % 8 == 0 ? kind::absent : kind::churn;
		const std::uint64_t serial = (choice >> 8) % key_count;
		// Read before the lookup: a key created by then must be found.
		const bool created =
			what == kind::churn && created_[serial].load(std::memory_order_acquire);
		const auto key = key_for<K>(what, serial);
		zelvarke_entry *found = nullptr;
		if ((choice >> 3) % 2) {
			found = zelvarke_find(table_, key.data());
		} else {
			item<K> *r = view_.find(key);
			found = r ? &r->hook.entry : nullptr;
		}
		judge.judge(what, serial, found, created,
			    what == kind::churn ? &records_[serial] : nullptr, reached);
	}

	// The records outlive the table's emptying at the end.
	std::vector<item<K>> records_ = std::vector<item<K>>(key_count);
	std::vector<item<K>> twins_ = std::vector<item<K>>(twin_count);
	std::unique_ptr<std::atomic<bool>[]> created_ =
		std::make_unique<std::atomic<bool>[]>(key_count);
	test_table table_{make_table<K>(buckets, Keyed)};
	view_type view_{table_};
	start_gate started_;
	std::atomic<bool> writer_done_{false};
	faults faults_;
};

TEST(ConcurrentReplace, OneWordKeys)
{
	replace_scenario<1, false>{}.run();
}
TEST(ConcurrentReplace, FourWordKeys)
{
	replace_scenario<4, false>{}.run();
}
TEST(ConcurrentReplace, KeyedFourWordKeys)
{
	replace_scenario<4, true>{}.run();
}

TEST(ConcurrentFindOrInsert, OneWordKeys)
{
	find_or_insert_scenario<1, false>{}.run();
}
TEST(ConcurrentFindOrInsert, FourWordKeys)
{
	find_or_insert_scenario<4, false>{}.run();
}
TEST(ConcurrentFindOrInsert, KeyedFourWordKeys)
{
	find_or_insert_scenario<4, true>{}.run();
}

} // namespace
