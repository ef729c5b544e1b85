// Iteration: the caller's context holds the bucket of the entry last
// returned; no iteration state lives in the table.
#include "iterate.hpp"
#include "kind_dispatch.hpp"

extern "C" {

zelvarke_entry *zelvarke_get_another_entry(zelvarke_table *table, zelvarke_entry *entry,
					   int *context)
{
	if (!table || !context)
		return nullptr;
	return rirevozove::next_entry(rirevozove::view_of(table), entry, context);
}

} // extern "C"
