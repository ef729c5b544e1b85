// Walks that never wait, beside one writer that removes. Each reader walks
// the whole table inside one read-side section, through the C call or the
// C++ iterator, and checks that it visits every stable record exactly
// once, no record twice, each in the bucket its key hashes to, and never a
// reclaimed one. The writer walks the table too, erasing churn records
// where it stands, refills it, then waits for a grace period and poisons
// what it removed before reusing it.
#include <algorithm>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "record.hpp"
#include "scenario.hpp"

namespace {

using namespace concurrency;

class iteration_scenario {
public:
	static constexpr std::size_t K = 2;
	static constexpr int buckets = 61;
	static constexpr std::size_t stable_count = 128;
	static constexpr std::size_t churn_target = 256;
	static constexpr std::size_t pool_size = 512;
	static constexpr int readers = 4;

	void run()
	{
		ASSERT_NE(static_cast<zelvarke_table *>(table_), nullptr);
		grace::registered_thread writer;
		for (std::size_t i = 0; i < stable_count; ++i) {
			stable_[i].prepare(kind::stable, i);
			ASSERT_TRUE(view_.insert(stable_[i]));
		}
		refill();

		std::vector<std::thread> threads;
		for (int r = 0; r < readers; ++r)
			threads.emplace_back([this, r] { walk(r % 2 == 0); });
		write();
		stop_ = true;
		for (std::thread &t : threads)
			t.join();

		EXPECT_EQ(faults_.total(), 0) << faults_.describe();
		EXPECT_EQ(zelvarke_check_table(table_), 1);
		EXPECT_EQ(view_.size(), stable_count + linked_);
		EXPECT_GT(pool_.reclaimed(), static_cast<long>(pool_size));
		EXPECT_GT(walks_.load(), 0);
	}

private:
	// For the run time, and then until the run has done what run() checks:
	// more records reclaimed than the pool holds, and a walk finished.
	void write()
	{
		std::mt19937_64 random(7);
		std::vector<item<K> *> removed;
		deadline end(run_time);
		std::uint64_t step = 0;
		while (!end.passed() || pool_.reclaimed() <= static_cast<long>(pool_size) ||
		       walks_.load() == 0) {
			// Erase about a quarter of the churn records, each while the
			// walk stands on it, by identity or by key.
			for (item<K> &each : view_) {
				if (each.what != kind::churn || random() % 4 != 0)
					continue;
				const bool gone =
					++step % 2 ? view_.erase(each)
						   : zelvarke_remove_by_key(
							     table_, each.hook.key.data()) == 1;
				ASSERT_TRUE(gone);
				removed.push_back(&each);
				--linked_;
			}
			refill();
			grace::wait_for_readers();
			for (item<K> *each : removed)
				pool_.give_back(each);
			removed.clear();
		}
	}

	void refill()
	{
		while (linked_ < churn_target) {
			item<K> *fresh = pool_.take();
			if (!fresh)
				return;
			fresh->prepare(kind::churn, ++issued_);
			ASSERT_EQ(zelvarke_insert(table_, &fresh->hook.entry), 1);
			++linked_;
		}
	}

	void walk(bool through_layer)
	{
		grace::registered_thread reader;
		std::vector<const item<K> *> visited;
		std::vector<int> stable_visits(stable_count);
		while (!stop_.load(std::memory_order_relaxed)) {
			grace::read_section section;
			visited.clear();
			std::fill(stable_visits.begin(), stable_visits.end(), 0);
			if (through_layer) {
				for (const item<K> &each : view_)
					visit(each, -1, visited, stable_visits);
			} else {
				int context = 0;
				for (zelvarke_entry *e =
					     zelvarke_get_another_entry(table_, nullptr, &context);
				     e; e = zelvarke_get_another_entry(table_, e, &context))
					visit(*item_of<K>(e), context, visited, stable_visits);
			}
			// Still inside the section: nothing visited is reclaimed yet.
			for (const item<K> *each : visited) {
				if (each->magic != alive)
					faults_.note(faults::reclaimed_record);
			}
			if (std::count(stable_visits.begin(), stable_visits.end(), 1) !=
			    static_cast<long>(stable_count))
				faults_.note(faults::stable_not_found);
			std::sort(visited.begin(), visited.end());
			if (std::adjacent_find(visited.begin(), visited.end()) != visited.end())
				faults_.note(faults::visited_twice);
			walks_.fetch_add(1, std::memory_order_relaxed);
		}
	}

	// context is the bucket the walk is in, or -1 where it is not known.
	void visit(const item<K> &each, int context, std::vector<const item<K> *> &visited,
		   std::vector<int> &stable_visits)
	{
		visited.push_back(&each);
		if (each.magic != alive) {
			faults_.note(faults::reclaimed_record);
			return;
		}
		if (context >= 0 && context != zelvarke_keys_to_index(table_, each.hook.key.data()))
			faults_.note(faults::wrong_context);
		if (each.what == kind::stable)
			++stable_visits[each.serial];
	}

	// The records outlive the table's emptying at the end.
	std::vector<item<K>> stable_ = std::vector<item<K>>(stable_count);
	pool<K> pool_{pool_size};
	test_table table_{buckets, static_cast<int>(K)};
	rirevozove::table<item<K>, &item<K>::hook> view_{table_};
	std::size_t linked_ = 0; // churn records linked, the writer's count
	std::uint64_t issued_ = 0;
	std::atomic<bool> stop_{false};
	std::atomic<long> walks_{0};
	faults faults_;
};

TEST(ConcurrentIteration, WalksBesideRemovalsNeverReachReclaimedRecords)
{
	iteration_scenario{}.run();
}

} // namespace
