// The consistency walk. It only reads, and it never takes more steps than
// the table says it holds entries, so a looping chain ends the walk.
#include <atomic>
#include <cstdint>

#include "kind_dispatch.hpp"
#include "table_block.hpp"

using rirevozove::block_of;
using rirevozove::bucket_index;
using rirevozove::view_of;
using namespace rirevozove::detail;

namespace {

// Every chained entry is linked and lies in the bucket its key hashes to,
// the chains hold exactly entry_count entries, and in a uniform table every
// entry has the table's key length.
bool table_is_consistent(zelvarke_table *table)
{
	if (!table || table->bucket_count < 1)
		return false;

	const std::int64_t expected = table->entry_count;
	std::int64_t seen = 0;
	const table_view view = view_of(table);
	const bool lengths_uniform = block_of(table)->uniform();
	for (std::uint32_t i = 0; i < view.bucket_count; ++i) {
		for (const zelvarke_entry *e = read_link(view.heads[i]); e;
		     e = read_link(e->next)) {
			// More entries than counted: a wrong count, a loop
			// or a chain that runs on into another table.
			if (seen >= expected)
				return false;
			++seen;
			if (state_of(e) != state_linked || bucket_index(table, key_of(e)) != i)
				return false;
			if (lengths_uniform &&
			    key_words_of(e) != static_cast<unsigned>(table->key_words))
				return false;
		}
	}
	return seen == expected;
}

} // namespace

extern "C" {

int zelvarke_check_table(zelvarke_table *table)
{
	return table_is_consistent(table);
}

int zelvarke_check_tables(void)
{
	std::atomic_ref<zelvarke_table *> head(zelvark_first_table);
	int result = 1;
	for (zelvarke_table *t = head.load(std::memory_order_acquire); t; t = t->next_table) {
		if (!table_is_consistent(t))
			result = 0;
	}
	return result;
}

} // extern "C"
