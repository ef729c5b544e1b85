// Table creation, the registry of all tables and the hash.
#include <atomic>

#include "block_memory.hpp"
#include "internal.hpp"

using namespace rirevozove;

extern "C" {

constinit zelvarke_table *zelvark_first_table = nullptr;

} // extern "C"

namespace {

// Bytes of the block for a table of bucket_count (>= 1) buckets, rounded
// up to whole cache lines as the aligned allocation asks, or 0 when that
// does not fit in a size_t.
std::size_t block_size(int bucket_count)
{
	std::size_t heads;
	std::size_t size;
	if (__builtin_mul_overflow(static_cast<std::size_t>(bucket_count),
				   sizeof(zelvarke_entry *), &heads) ||
	    __builtin_add_overflow(heads,
				   offsetof(table_block, header) +
					   sizeof(zelvarke_table) + cache_line - 1,
				   &size))
		return 0;
	return size / cache_line * cache_line;
}

// Pushes a finished table onto the registry. Creations may race: the
// compare-and-swap retries until this table's link names the head it
// replaced, and the release store publishes the whole table to walkers
// that load the head with acquire.
void register_table(zelvarke_table *table)
{
	std::atomic_ref<zelvarke_table *> head(zelvark_first_table);
	zelvarke_table *newest = head.load(std::memory_order_relaxed);
	do {
		table->next_table = newest;
	} while (!head.compare_exchange_weak(newest, table,
					     std::memory_order_release,
					     std::memory_order_relaxed));
}

// The newest table block, through which every block stays reachable by a
// pointer to its start (see table_block). Nothing reads it.
[[gnu::used]] constinit table_block *newest_block = nullptr;

// Pushes a new block onto the list of blocks, the way register_table()
// pushes its header: creations may race, and the compare-and-swap retries
// until the block's link names the block it replaced.
void keep_block(table_block *block)
{
	std::atomic_ref<table_block *> newest(newest_block);
	table_block *older = newest.load(std::memory_order_relaxed);
	do {
		block->older_block = older;
	} while (!newest.compare_exchange_weak(older, block,
					       std::memory_order_release,
					       std::memory_order_relaxed));
}

} // namespace

extern "C" {

zelvarke_table *zelvarke_init_table_extended(int bucket_count, int key_words,
					     const char *, int user_value)
{
	if (bucket_count < 1 || key_words > max_key_words)
		return nullptr;
	std::size_t size = block_size(bucket_count);
	if (size == 0)
		return nullptr;
	// Aligned to a cache line, so that the reciprocal, the header and
	// the first bucket heads are read with one miss.
	auto *block = static_cast<table_block *>(allocate_table_block(size));
	if (!block)
		return nullptr;

	block->bucket_reciprocal =
		reciprocal_of(static_cast<std::uint32_t>(bucket_count));
	zelvarke_table *table = &block->header;
	table->bucket_count = bucket_count;
	table->key_words = key_words;
	table->user_value = user_value;
	table->entry_count = 0;
	zelvarke_entry **buckets = buckets_of(table);
	for (int i = 0; i < bucket_count; ++i)
		buckets[i] = nullptr;

	keep_block(block);
	register_table(table);
	return table;
}

zelvarke_table *zelvarke_init_table(int bucket_count, int key_words)
{
	return zelvarke_init_table_extended(bucket_count, key_words, "unknown",
					    0);
}

int zelvarke_keys_to_index(zelvarke_table *table, const std::uint32_t *key)
{
	if (!table || !key)
		return 0;
	return static_cast<int>(bucket_index(table, key));
}

} // extern "C"
