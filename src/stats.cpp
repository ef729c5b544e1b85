// A table's live spread: one walk of its chains.
#include "kind_dispatch.hpp"
#include "rirevozove/detail/chain.hpp"

extern "C" {

int zelvarke_get_stats(zelvarke_table *table, zelvarke_stats *stats)
{
	if (!table || !stats)
		return 0;
	*stats = rirevozove::detail::measure_spread(rirevozove::view_of(table));
	return 1;
}

} // extern "C"
