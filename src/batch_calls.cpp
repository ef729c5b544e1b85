// Batched lookup: the stages of rirevozove/detail/batch.hpp behind the C
// call.
#include "kind_dispatch.hpp"
#include "rirevozove/detail/batch.hpp"

using rirevozove::dispatch_read;
using rirevozove::detail::table_view;
namespace detail = rirevozove::detail;

extern "C" {

int zelvarke_find_batch(zelvarke_table *table, const std::uint32_t *keys, int count,
			zelvarke_entry **out)
{
	if (!table || !keys || !out || count < 1)
		return 0;
	// One dispatch serves the whole batch: the table's kind is read once and every key then runs
	// under the same key policy and hash. The callback stores the entry reported for index i in
	// out[i].
	return dispatch_read(table, [=](auto policy, const table_view &view, const auto &hash) {
		return static_cast<int>(detail::find_batch<decltype(policy)>(
			view, hash, keys, count,
			[out](std::int64_t i, zelvarke_entry *e) { out[i] = e; }));
	});
}

} // extern "C"
