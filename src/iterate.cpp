// Iteration: the caller's context holds the bucket of the entry last
// returned; no iteration state lives in the table.
#include "dispatch.hpp"
#include "rirevozove/detail/walk.hpp"

extern "C" {

zelvarke_entry *zelvarke_get_another_entry(zelvarke_table *table,
					   zelvarke_entry *entry, int *context)
{
	if (!table || !context)
		return nullptr;
	return rirevozove::detail::next_entry(rirevozove::view_of(table), entry, context);
}

} // extern "C"
