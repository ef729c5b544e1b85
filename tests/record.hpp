// A caller's record as the tests use it: an entry with room for the longest
// key directly behind it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rirevozove.h"

struct record {
	int id = 0;
	zelvarke_entry entry{};
	std::uint32_t key[ZELVARKE_MAX_KEY_WORDS]{};

	record() = default;
	// Not an initializer-list constructor: record{{3}, 1} is key {3}, id 1.
	explicit record(const std::vector<std::uint32_t> &words, int id_ = 0)
	{
		set(words, id_);
	}

	void set(const std::vector<std::uint32_t> &words, int id_ = 0)
	{
		id = id_;
		zelvarke_init_entry(&entry, this, 0x11,
				    static_cast<int>(words.size()));
		std::copy(words.begin(), words.end(), key);
	}
};

// The bucket heads of a table.
inline zelvarke_entry **heads(zelvarke_table *table)
{
	return ZELVARKE_TABLE_BUCKETS(table);
}

// A byte image of a table's block, to show that a call changed nothing.
inline std::vector<unsigned char> image(zelvarke_table *table)
{
	const auto *bytes = reinterpret_cast<const unsigned char *>(table);
	std::size_t size = sizeof(zelvarke_table) +
			   sizeof(zelvarke_entry *) *
				   static_cast<std::size_t>(table->bucket_count);
	return {bytes, bytes + size};
}

template <typename T> std::vector<unsigned char> image_of(const T &object)
{
	const auto *bytes = reinterpret_cast<const unsigned char *>(&object);
	return {bytes, bytes + sizeof(T)};
}

// A table for one test. Tables live for the whole process, so when the test
// ends it unlinks whatever the test left in it: the records are the test's
// own and go away with it, and later registry walks must not meet them.
class test_table {
public:
	test_table(int bucket_count, int key_words)
		: table_(zelvarke_init_table(bucket_count, key_words))
	{
	}
	// A table made otherwise, such as a keyed one.
	explicit test_table(zelvarke_table *table) : table_(table) {}
	test_table(const test_table &) = delete;
	test_table &operator=(const test_table &) = delete;
	~test_table() { empty(); }

	operator zelvarke_table *() const { return table_; }
	zelvarke_table *operator->() const { return table_; }

	void empty()
	{
		if (!table_)
			return;
		for (int i = 0; i < table_->bucket_count; ++i) {
			while (zelvarke_entry *e = heads(table_)[i]) {
				if (!zelvarke_remove_entry(table_, e))
					std::abort(); // a test left it corrupt
			}
		}
	}

private:
	zelvarke_table *table_;
};
