// Iteration: the caller's context holds the bucket of the entry last
// returned; no iteration state lives in the table.
#include <cstdint>

#include "internal.hpp"

using namespace rirevozove;

extern "C" {

zelvarke_entry *zelvarke_get_another_entry(zelvarke_table *table,
					   zelvarke_entry *entry, int *context)
{
	if (!table || !context)
		return nullptr;

	std::int64_t start = 0;
	if (!entry) {
		*context = 0;
	} else {
		if (entry->next)
			return entry->next;
		// Widened so that a context of INT_MAX cannot overflow; one
		// below 0 restarts at the first bucket.
		start = static_cast<std::int64_t>(*context) + 1;
		if (start < 0)
			start = 0;
	}

	zelvarke_entry **buckets = buckets_of(table);
	for (std::int64_t i = start; i < table->bucket_count; ++i) {
		if (buckets[i]) {
			*context = static_cast<int>(i);
			return buckets[i];
		}
	}
	return nullptr;
}

} // extern "C"
