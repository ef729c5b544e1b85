// Iteration: the caller's context holds the bucket of the entry last
// returned; no iteration state lives in the table.
#include <cstdint>

#include "internal.hpp"

using namespace rirevozove;

namespace {

// A walk touches every entry once, each a likely cache miss that the caller
// waits on before it asks for the next. So each step onto a new bucket
// fetches ahead: the head entry of the bucket 2 * ahead further on, and the
// second entry of the bucket ahead further on, whose head the earlier fetch
// has brought in by then. A small table stays in the caches, where the
// extra reads would only cost.
constexpr std::int64_t ahead = 8;
constexpr std::int64_t prefetch_from_buckets = 1 << 14;

// Inlined by force: left as a call, the compiler would find it free of side
// effects and drop it.
[[gnu::always_inline]] inline void
prefetch_beyond(zelvarke_entry *const *buckets, std::int64_t bucket, std::int64_t count)
{
	if (bucket + 2 * ahead < count && buckets[bucket + 2 * ahead])
		__builtin_prefetch(buckets[bucket + 2 * ahead]);
	if (bucket + ahead < count && buckets[bucket + ahead] &&
	    buckets[bucket + ahead]->next)
		__builtin_prefetch(buckets[bucket + ahead]->next);
}

} // namespace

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
	const std::int64_t count = table->bucket_count;
	for (std::int64_t i = start; i < count; ++i) {
		if (buckets[i]) {
			*context = static_cast<int>(i);
			if (count >= prefetch_from_buckets)
				prefetch_beyond(buckets, i, count);
			return buckets[i];
		}
	}
	return nullptr;
}

} // extern "C"
