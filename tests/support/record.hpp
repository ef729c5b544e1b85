// A caller's record as the tests use it: an entry with room for the longest
// key directly behind it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rirevozove.h"

struct record {
	int id = 0;
	zelvarke_entry entry{};
	std::uint32_t key[ZELVARKE_MAX_KEY_WORDS]{};

	// Every byte zeroed first, padding included, so that byte images of
	// records (image_of) compare only what the library could change.
	record() { std::memset(static_cast<void *>(this), 0, sizeof *this); }
	// Not an initializer-list constructor: record{{3}, 1} is key {3}, id 1.
	explicit record(const std::vector<std::uint32_t> &words, int id_ = 0) : record()
	{
		set(words, id_);
	}

	void set(const std::vector<std::uint32_t> &words, int id_ = 0)
	{
		id = id_;
		zelvarke_init_entry(&entry, this, 0x11, static_cast<int>(words.size()));
		std::copy(words.begin(), words.end(), key);
	}
};

// The bucket heads of a table.
inline zelvarke_entry **heads(zelvarke_table *table)
{
	return ZELVARKE_TABLE_BUCKETS(table);
}

// How many steps a walk of the table may take: one more than it holds
// entries, so that a walk that does not end is cut short and fails its
// test at once instead of filling memory.
inline std::size_t walk_limit(const zelvarke_table *table)
{
	return static_cast<std::size_t>(std::max(table->entry_count, 0)) + 1;
}

struct step {
	zelvarke_entry *entry;
	int context;
};

// The steps of an iteration starting from entry with context, at most
// walk_limit() of them.
inline std::vector<step> walk(zelvarke_table *table, zelvarke_entry *entry = nullptr,
			      int context = 0)
{
	std::vector<step> steps;
	const std::size_t limit = walk_limit(table);
	while (steps.size() < limit && (entry = zelvarke_get_another_entry(table, entry, &context)))
		steps.push_back({entry, context});
	return steps;
}

// The entries of the chains read directly, bucket by bucket, at most
// walk_limit() of them.
inline std::vector<zelvarke_entry *> chained_entries(zelvarke_table *table)
{
	std::vector<zelvarke_entry *> entries;
	const std::size_t limit = walk_limit(table);
	for (int b = 0; b < table->bucket_count; ++b)
		for (zelvarke_entry *e = heads(table)[b]; e && entries.size() < limit; e = e->next)
			entries.push_back(e);
	return entries;
}

// A number as part of a test's name, which allows letters, digits and _.
inline std::string name_part(long long value)
{
	if (value >= 0)
		return std::to_string(value);
	std::string name = "minus";
	name += std::to_string(-value);
	return name;
}

inline std::string name_part(const std::vector<std::uint32_t> &words)
{
	if (words.empty())
		return "empty";
	std::string name;
	for (std::uint32_t word : words) {
		if (!name.empty())
			name += '_';
		name += std::to_string(word);
	}
	return name;
}

// A byte image of a table's block, to show that a call changed nothing.
inline std::vector<unsigned char> image(zelvarke_table *table)
{
	const auto *bytes = reinterpret_cast<const unsigned char *>(table);
	std::size_t size = sizeof(zelvarke_table) +
			   sizeof(zelvarke_entry *) * static_cast<std::size_t>(table->bucket_count);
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
		std::size_t removals = walk_limit(table_);
		for (int i = 0; i < table_->bucket_count; ++i) {
			while (zelvarke_entry *e = heads(table_)[i]) {
				// A test left it corrupt, or removal does not
				// unlink.
				if (removals-- == 0 || !zelvarke_remove_entry(table_, e))
					std::abort();
			}
		}
	}

private:
	zelvarke_table *table_;
};
