// Batched lookup: the pipeline of rirevozove/core.hpp behind the C call.
#include "internal.hpp"

using namespace rirevozove;

extern "C" {

int zelvarke_find_batch(zelvarke_table *table, const std::uint32_t *keys,
			int count, zelvarke_entry **out)
{
	if (!table || !keys || !out || count < 1)
		return 0;
	return with_table(table, [&](auto match, const table_view &view, const auto &hash) {
		return static_cast<int>(core::find_batch<decltype(match)>(
			view, hash, keys, count,
			[out](std::int64_t i, zelvarke_entry *e) { out[i] = e; }));
	});
}

} // extern "C"
