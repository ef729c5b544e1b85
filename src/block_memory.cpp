// A lookup in a large table touches one random bucket head and one random
// entry, and with 4 KiB pages each of them is likely a TLB miss of its own.
// The bucket heads are the library's memory, so it puts large bucket arrays
// on transparent huge pages: one TLB entry then covers 256 Ki heads. The
// entries are the caller's memory, and the caller's choice.
//
// This costs the padding to a whole huge page, at most 2 MiB for a block
// of at least 4 MiB, and no allocation beyond the one block. Where the
// kernel has no huge pages to give, or none are configured, the block is
// an ordinary one: madvise() is advice, and its failure is ignored.
#include "block_memory.hpp"

#include <cstdint>
#include <cstdlib>

#include "internal.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace rirevozove {

void *allocate_table_block(std::size_t size)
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

} // namespace rirevozove
