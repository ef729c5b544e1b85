// One step of the C iteration, with the caller's int context: the walk of
// rirevozove/detail/walk.hpp behind zelvarke_get_another_entry(). Nothing
// here is exported.
#pragma once

#include <cstdint>

#include "rirevozove.h"
#include "rirevozove/detail/entry.hpp"
#include "rirevozove/detail/view.hpp"
#include "rirevozove/detail/walk.hpp"

namespace rirevozove {

/**
 * next_entry() - one step of a walk, with the caller's int context
 * @entry:   null to start, then the entry the previous step returned
 * @context: the bucket index of @entry; receives that of the result
 *
 * An entry removed after it was returned may still be passed in: its next
 * link is intact. An entry whose next link is set gives that link whatever
 * @context holds, and leaves it as it is; the context is read only at the
 * end of a chain. There a context outside the table never reads outside
 * it: at or past the last bucket it ends the walk, below 0 it scans from
 * bucket 0.
 *
 * Return: the next entry, or null at the end (@context then unchanged, or
 * 0 when @entry was null).
 */
inline zelvarke_entry *next_entry(const detail::table_view &view, zelvarke_entry *entry,
				  int *context) noexcept
{
	std::int64_t start = 0;
	if (!entry) {
		*context = 0;
	} else {
		if (zelvarke_entry *next = detail::read_link(entry->next))
			return next;
		// Widened so that a context of INT_MAX cannot overflow.
		start = static_cast<std::int64_t>(*context) + 1;
		if (start < 0)
			start = 0;
	}
	if (start >= static_cast<std::int64_t>(view.bucket_count))
		return nullptr;
	const detail::walk_position found =
		detail::walk_from(view, static_cast<std::uint32_t>(start));
	if (found.entry)
		*context = static_cast<int>(found.bucket);
	return found.entry;
}

} // namespace rirevozove
