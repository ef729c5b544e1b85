// What the library asks of the heap: one block per table, none for any
// other call, and a refused block reported as null with nothing registered.
// This program replaces malloc for the whole process and forwards to the C
// library's allocator, counting the calls and failing them on demand. On
// demand it also fills each block with a pattern, as a heap that hands out
// used memory would, or places an aligned block so that it ends where an
// inaccessible page begins, so that a read past its end faults.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "guard_page.hpp"
#include "record.hpp"

extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void *__libc_memalign(std::size_t, std::size_t);
void __libc_free(void *);
}

namespace {
long allocations = 0;
bool refuse = false;
bool fill_with_pattern = false;
bool end_at_guard_page = false;
const unsigned char *last_aligned_block = nullptr;
const unsigned char *last_aligned_block_end = nullptr;

void *filled(void *p, std::size_t size)
{
	if (p && fill_with_pattern)
		std::memset(p, 0xA5, size);
	return p;
}

// A block of size bytes whose end is the start of a page mapped with no
// access, or null when that end would not be aligned. Never unmapped:
// tables live as long as the process.
void *ending_at_guard_page(std::size_t alignment, std::size_t size)
{
	if (size % alignment != 0)
		return nullptr;
	return map_ending_at_guard_page(size).data;
}

void *aligned(std::size_t alignment, std::size_t size)
{
	void *p = end_at_guard_page ? ending_at_guard_page(alignment, size)
				    : __libc_memalign(alignment, size);
	last_aligned_block = static_cast<const unsigned char *>(p);
	last_aligned_block_end = last_aligned_block ? last_aligned_block + size : nullptr;
	return filled(p, size);
}

} // namespace

extern "C" {

void *malloc(std::size_t size)
{
	++allocations;
	return refuse ? nullptr : filled(__libc_malloc(size), size);
}

void *calloc(std::size_t count, std::size_t size)
{
	++allocations;
	return refuse ? nullptr : __libc_calloc(count, size);
}

void *realloc(void *old, std::size_t size)
{
	++allocations;
	return refuse ? nullptr : __libc_realloc(old, size);
}

void *aligned_alloc(std::size_t alignment, std::size_t size)
{
	++allocations;
	return refuse ? nullptr : aligned(alignment, size);
}

int posix_memalign(void **out, std::size_t alignment, std::size_t size)
{
	++allocations;
	void *p = refuse ? nullptr : aligned(alignment, size);
	if (!p)
		return 12; // ENOMEM
	*out = p;
	return 0;
}

void *memalign(std::size_t alignment, std::size_t size)
{
	return aligned_alloc(alignment, size);
}

void free(void *p)
{
	__libc_free(p);
}

} // extern "C"

TEST(Heap, ARefusedBlockIsReportedAndNothingIsRegistered)
{
	zelvarke_table *head = zelvark_first_table;
	refuse = true;
	zelvarke_table *table = zelvarke_init_table_extended(16, 2, "x", 1);
	refuse = false;
	EXPECT_EQ(table, nullptr);
	EXPECT_EQ(zelvark_first_table, head);
	EXPECT_EQ(zelvarke_check_tables(), 1);
}

TEST(Heap, OnlyTableCreationAllocatesAndOnlyOnce)
{
	long before = allocations;
	zelvarke_table *table = zelvarke_init_table(64, 2);
	ASSERT_NE(table, nullptr);
	EXPECT_EQ(allocations - before, 1);

	static record records[32];
	for (std::uint32_t i = 0; i < 32; ++i)
		records[i].set({i, i * 7});
	before = allocations;
	for (record &r : records)
		ASSERT_EQ(zelvarke_insert(table, &r.entry), 1);
	int context = 0;
	for (zelvarke_entry *e = zelvarke_get_another_entry(table, nullptr, &context); e;
	     e = zelvarke_get_another_entry(table, e, &context))
		ASSERT_NE(zelvarke_find(table, ZELVARKE_ENTRY_KEY(e)), nullptr);
	std::uint32_t keys[32 * 2];
	zelvarke_entry *found[32];
	for (std::uint32_t i = 0; i < 32; ++i) {
		keys[2 * i] = records[i].key[0];
		keys[2 * i + 1] = records[i].key[1];
	}
	ASSERT_EQ(zelvarke_find_batch(table, keys, 32, found), 32);
	ASSERT_EQ(zelvarke_check_tables(), 1);
	for (std::uint32_t i = 0; i < 32; i += 2)
		ASSERT_EQ(zelvarke_remove_entry(table, &records[i].entry), 1);
	for (std::uint32_t i = 1; i < 32; i += 2)
		ASSERT_EQ(zelvarke_remove_by_key(table, records[i].key), 1);
	EXPECT_EQ(allocations - before, 0);
}

// On a heap that hands out used memory, creation still sets every bucket
// head and the count.
TEST(Heap, CreationSetsEveryHeadAndTheCountOnAHeapThatIsNotZeroed)
{
	fill_with_pattern = true;
	zelvarke_table *small = zelvarke_init_table_extended(61, 2, "small", 5);
	zelvarke_table *large = zelvarke_init_table(4099, 1);
	fill_with_pattern = false;
	for (zelvarke_table *table : {small, large}) {
		ASSERT_NE(table, nullptr);
		EXPECT_EQ(table->entry_count, 0);
		int unset = 0;
		for (int b = 0; b < table->bucket_count; ++b)
			unset += heads(table)[b] != nullptr;
		EXPECT_EQ(unset, 0) << table->bucket_count << " buckets";
		EXPECT_EQ(zelvarke_check_table(table), 1);
		std::uint32_t key[2] = {1, 2};
		EXPECT_EQ(zelvarke_find(table, key), nullptr);
		int context = 0;
		EXPECT_EQ(zelvarke_get_another_entry(table, nullptr, &context), nullptr);
	}
	EXPECT_EQ(small->user_value, 5);
	EXPECT_EQ(small->key_words, 2);
	EXPECT_EQ(large->bucket_count, 4099);
}

// A table large enough for the walk to fetch ahead, whose last bucket head
// ends its block at an inaccessible page: a walk that read a head past the
// last bucket would fault. Entries crowd the last buckets.
TEST(Heap, TheWalkOfALargeTableReadsNoHeadPastTheLastBucket)
{
	// Where the header lies in its block, to choose a bucket count whose
	// heads end exactly at the end of the block.
	end_at_guard_page = true;
	zelvarke_table *probe = zelvarke_init_table(1, 1);
	end_at_guard_page = false;
	ASSERT_NE(probe, nullptr);
	const auto header_offset = static_cast<std::size_t>(
		reinterpret_cast<const unsigned char *>(probe) - last_aligned_block);

	int buckets = 1 << 15;
	while ((header_offset + sizeof(zelvarke_table) +
		sizeof(zelvarke_entry *) * static_cast<std::size_t>(buckets)) %
		       64 !=
	       0)
		++buckets;
	end_at_guard_page = true;
	zelvarke_table *table = zelvarke_init_table(buckets, 1);
	end_at_guard_page = false;
	ASSERT_NE(table, nullptr);
	ASSERT_EQ(reinterpret_cast<const unsigned char *>(heads(table) + buckets),
		  last_aligned_block_end)
		<< "the heads must end where the guard page begins";

	static record records[64];
	const auto count = static_cast<std::uint32_t>(buckets);
	for (std::uint32_t i = 0; i < 64; ++i) {
		// Two per bucket in the last 32 buckets.
		records[i].set({count - 1 - i % 32 + count * (i / 32)});
		ASSERT_EQ(zelvarke_insert(table, &records[i].entry), 1);
	}
	std::vector<step> steps = walk(table);
	EXPECT_EQ(steps.size(), 64u);
	EXPECT_EQ(steps.back().context, buckets - 1);
	EXPECT_EQ(zelvarke_check_table(table), 1);
	for (record &r : records)
		ASSERT_EQ(zelvarke_remove_entry(table, &r.entry), 1);
}
