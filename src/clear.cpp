// Emptying a table, so that it can be used again: tables live for the
// whole process.
#include <climits>

#include "dispatch.hpp"
#include "rirevozove/detail/chain.hpp"
#include "table_block.hpp"

extern "C" {

int zelvarke_clear(zelvarke_table *table, void (*dispose)(zelvarke_entry *, void *),
		   void *context)
{
	if (!table)
		return 0;
	const std::int64_t unlinked =
		rirevozove::detail::clear(rirevozove::view_of(table), [=](zelvarke_entry *e) {
			if (dispose)
				dispose(e, context);
		});
	// The table holds no entry now, so every entry has its length.
	rirevozove::table_block *block = rirevozove::block_of(table);
	block->write_path = rirevozove::detail::empty_write_path(block->path);
	return unlinked > INT_MAX ? INT_MAX : static_cast<int>(unlinked);
}

} // extern "C"
