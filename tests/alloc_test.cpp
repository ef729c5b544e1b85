// What the library asks of the heap: one block per table, none for any
// other call, and a refused block reported as null with nothing registered.
// This program replaces malloc for the whole process and forwards to the C
// library's allocator, counting the calls and failing them on demand.
#include <cstddef>
#include <cstdint>

#include <gtest/gtest.h>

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
} // namespace

extern "C" {

void *malloc(std::size_t size)
{
	++allocations;
	return refuse ? nullptr : __libc_malloc(size);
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
	return refuse ? nullptr : __libc_memalign(alignment, size);
}

int posix_memalign(void **out, std::size_t alignment, std::size_t size)
{
	++allocations;
	void *p = refuse ? nullptr : __libc_memalign(alignment, size);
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
	for (zelvarke_entry *e = zelvarke_get_another_entry(table, nullptr, &context);
	     e; e = zelvarke_get_another_entry(table, e, &context))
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
