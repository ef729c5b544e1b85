// Tables created from many threads at once all enter the registry, each
// exactly once, whole, and each block stays reachable through the list of
// blocks. Under ThreadSanitizer (the tsan preset) any racy access to the
// registry head or to a table being published is reported.
#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "table_block.hpp"
#include "rirevozove.h"

TEST(RegistryThreads, ConcurrentCreationsAreAllRegisteredOnce)
{
	constexpr int threads = 8;
	constexpr int per_thread = 200;
	std::vector<std::vector<zelvarke_table *>> created(threads);
	std::atomic<int> ready{0};
	std::atomic<bool> go{false};
	std::atomic<bool> stop{false};

	// A walker that checks the registry while it grows: every table it
	// reaches must already be whole.
	std::thread walker([&] {
		while (!go.load())
			std::this_thread::yield();
		while (!stop.load())
			EXPECT_EQ(zelvarke_check_tables(), 1);
	});

	std::vector<std::thread> workers;
	for (int t = 0; t < threads; ++t) {
		workers.emplace_back([&, t] {
			++ready;
			while (!go.load())
				std::this_thread::yield();
			for (int i = 0; i < per_thread; ++i)
				created[static_cast<std::size_t>(t)].push_back(
					zelvarke_init_table_extended(1 + i % 17, 1, "t", t));
		});
	}
	while (ready.load() != threads)
		std::this_thread::yield();
	go = true;
	for (std::thread &w : workers)
		w.join();
	stop = true;
	walker.join();

	std::set<zelvarke_table *> expected;
	for (const auto &list : created) {
		for (zelvarke_table *table : list) {
			ASSERT_NE(table, nullptr);
			expected.insert(table);
		}
	}
	ASSERT_EQ(expected.size(), std::size_t{threads * per_thread});

	// Bounded, so that a registry that loops fails instead of hanging.
	std::multiset<zelvarke_table *> registered;
	for (zelvarke_table *t = zelvark_first_table; t && registered.size() <= expected.size();
	     t = t->next_table)
		registered.insert(t);
	EXPECT_EQ(registered.size(), expected.size());
	EXPECT_TRUE(
		std::equal(registered.begin(), registered.end(), expected.begin(), expected.end()));
	// Each thread's tables appear newest first.
	for (const auto &list : created) {
		std::size_t next = list.size();
		for (zelvarke_table *t = zelvark_first_table; t; t = t->next_table) {
			if (next > 0 && t == list[next - 1])
				--next;
		}
		EXPECT_EQ(next, 0u);
	}

	// A table created with nothing racing heads the list of blocks too;
	// from its block, the links to older blocks reach every block once.
	zelvarke_table *last = zelvarke_init_table(3, 1);
	ASSERT_NE(last, nullptr);
	expected.insert(last);
	std::multiset<zelvarke_table *> kept;
	for (const rirevozove::table_block *b = rirevozove::block_of(last);
	     b && kept.size() <= expected.size(); b = b->older_block)
		kept.insert(const_cast<zelvarke_table *>(&b->header));
	EXPECT_TRUE(std::equal(kept.begin(), kept.end(), expected.begin(), expected.end()));
}
