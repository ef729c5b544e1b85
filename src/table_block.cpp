// Table blocks: their size, where they come from, and the two lists every
// block joins when it is made, the registry of tables and the list that
// keeps blocks visible to leak checkers.
//
// A lookup in a large table touches one random bucket head and one random
// entry, and with 4 KiB pages each of them is likely a TLB miss of its own.
// The bucket heads are the library's memory, so it puts large bucket arrays
// on transparent huge pages: one TLB entry then covers 256 Ki heads. The
// entries are the caller's memory, and the caller's choice. This costs the
// padding to a whole huge page, at most 2 MiB for a block of at least
// 4 MiB, and no allocation beyond the one block. Where the kernel has no
// huge pages to give, or none are configured, the block is an ordinary
// one: madvise() is advice, and its failure is ignored.
#include "table_block.hpp"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

extern "C" {

constinit zelvarke_table *zelvark_first_table = nullptr;

} // extern "C"

namespace rirevozove {
namespace {

// The newest table block, for leak checkers alone (see table_block).
// Nothing reads it.
[[gnu::used]] constinit table_block *leak_checker_newest_block = nullptr;

// Bytes of the block for a table of bucket_count (>= 1) buckets, rounded
// up to whole cache lines as the aligned allocation asks, or 0 when that
// does not fit in a size_t.
std::size_t block_size(int bucket_count)
{
	std::size_t heads;
	std::size_t size;
	if (__builtin_mul_overflow(static_cast<std::size_t>(bucket_count), sizeof(zelvarke_entry *),
				   &heads) ||
	    __builtin_add_overflow(
		    heads, offsetof(table_block, header) + sizeof(zelvarke_table) + cache_line - 1,
		    &size))
		return 0;
	return size / cache_line * cache_line;
}

// The heap block of size bytes (a multiple of a cache line), aligned to a
// cache line, or null when the heap is exhausted. A block of
// huge_block_from bytes or more is aligned to and padded up to whole huge
// pages, and the kernel is asked to back it with them. Blocks are kept for
// the life of the process.
void *allocate_block(std::size_t size)
{
	if (size < huge_block_from)
		return std::aligned_alloc(cache_line, size);
	if (size > SIZE_MAX - huge_page)
		return nullptr;
	const std::size_t padded = (size + huge_page - 1) / huge_page * huge_page;
	void *block = std::aligned_alloc(huge_page, padded);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
	if (block)
		madvise(block, padded, MADV_HUGEPAGE);
#endif
	return block;
}

// Pushes node onto the front of the list that head starts, linking it
// through node->*link. Creations may race: the compare-and-swap retries
// until the node's link names the node it replaced, and the release
// publishes the whole node to walkers that load the head with acquire.
template <typename Node> void push_front(Node *&head, Node *node, Node *Node::*link)
{
	std::atomic_ref<Node *> first(head);
	Node *older = first.load(std::memory_order_relaxed);
	do {
		node->*link = older;
	} while (!first.compare_exchange_weak(older, node, std::memory_order_release,
					      std::memory_order_relaxed));
}

} // namespace

zelvarke_table *create_table(int bucket_count, int key_words, int user_value,
			     detail::table_hash hash, bool uniform)
{
	if (bucket_count < 1 || key_words > detail::max_key_words)
		return nullptr;
	const std::size_t size = block_size(bucket_count);
	if (size == 0)
		return nullptr;
	auto *block = static_cast<table_block *>(allocate_block(size));
	if (!block)
		return nullptr;

	block->seed = hash.keyed ? hash.seed : 0;
	block->kind = kind_of(hash.keyed, key_words, uniform);
	block->bucket_reciprocal = detail::reciprocal_of(static_cast<std::uint32_t>(bucket_count));
	zelvarke_table *table = &block->header;
	table->bucket_count = bucket_count;
	table->key_words = key_words;
	table->user_value = user_value;
	table->entry_count = 0;
	zelvarke_entry **buckets = detail::buckets_of(table);
	for (int i = 0; i < bucket_count; ++i)
		buckets[i] = nullptr;

	push_front(leak_checker_newest_block, block, &table_block::older_block);
	push_front(zelvark_first_table, table, &zelvarke_table::next_table);
	return table;
}

} // namespace rirevozove
