// The writer's key policy for a table all of whose entries have its key
// length. Nothing here is exported.
#pragma once

#include "rirevozove/detail/entry.hpp"
#include "rirevozove/detail/keys.hpp"

namespace rirevozove {

/**
 * struct length_trusted_keys - the key policy for a table of W key words
 * all of whose entries have W words
 *
 * For the writer alone, which knows that every entry it finds in a chain is
 * linked and, from its table's record of the lengths it has linked, that
 * every one has W words: a chained entry is compared without a check, and
 * an entry's state and length byte is written whole.
 */
template <int W> struct length_trusted_keys : detail::length_checked_keys<W> {
	using key_type = detail::loaded_key<W>;

	static constexpr bool comparable(const zelvarke_entry *) noexcept { return true; }
	static void set_state(zelvarke_entry *entry, unsigned state) noexcept
	{
		detail::set_state_of_length(entry, state, W);
	}
};

} // namespace rirevozove
