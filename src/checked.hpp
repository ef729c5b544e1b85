// The checked build (RIREVOZOVE_CHECKED): the caller obligations that a
// call can see are checked, and a broken one ends the process with one
// line on standard error, "call: obligation", and abort(). Only libc is
// used for it (fflush, writev, abort), so the checked library needs what
// the default one needs.
//
// In the default build every check is empty and compiles to nothing: the
// calls behave, and compile, exactly as they do without this file. Checks
// are answers' preconditions, never answers: what a call answers with 0
// (an entry already in the chain, a duplicate key, removing an entry that
// is not linked) it still answers with 0.
//
// Each exported call that takes an entry or a key length calls the check
// for what it is about to do, with its own name, before it does anything:
//   require_linkable()         - an entry a call is to link (insert and the
//                                like);
//   require_unlinkable()       - an entry a call is to unlink by identity;
//   require_table_key_length() - the key length a table is created with;
//   require_entry_key_length() - the key length an entry is initialised with.
// Nothing here is exported.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <sys/uio.h>

#include "kind_dispatch.hpp"
#include "rirevozove.h"
#include "rirevozove/detail/entry.hpp"

namespace rirevozove::checked {

#if defined(RIREVOZOVE_CHECKED) && RIREVOZOVE_CHECKED
inline constexpr bool enabled = true;
#else
inline constexpr bool enabled = false;
#endif

namespace detail = rirevozove::detail;

inline constexpr std::size_t length_of(const char *text) noexcept
{
	std::size_t n = 0;
	while (text[n])
		++n;
	return n;
}

// One write of the whole line, so that lines of threads that fail at once
// do not interleave. Every stdio stream is flushed first: standard output
// redirected to a file would otherwise lose what the program wrote.
[[noreturn, gnu::cold, gnu::noinline]] inline void fail(const char *call,
							const char *obligation) noexcept
{
	std::fflush(nullptr);
	static const char separator[] = ": ";
	static const char end[] = "\n";
	iovec line[] = {
		{const_cast<char *>(call), length_of(call)},
		{const_cast<char *>(separator), sizeof separator - 1},
		{const_cast<char *>(obligation), length_of(obligation)},
		{const_cast<char *>(end), sizeof end - 1},
	};
	[[maybe_unused]] const ssize_t written = writev(2, line, 4);
	std::abort();
}

// Whether entry is in the chain of its own key's bucket in table.
inline bool in_its_chain(zelvarke_table *table, zelvarke_entry *entry) noexcept
{
	return dispatch_read(
		table, [=](auto keys, const detail::table_view &view, const auto &hash) {
			const std::uint32_t index =
				decltype(keys)::index(view, hash, detail::key_of(entry));
			for (zelvarke_entry *c = detail::read_link(view.heads[index]); c;
			     c = detail::read_link(c->next)) {
				if (c == entry)
					return true;
			}
			return false;
		});
}

inline void require_initialised(const char *call, const zelvarke_entry *entry) noexcept
{
	const unsigned state = detail::state_of(entry);
	if (state != detail::state_free && state != detail::state_linked)
		fail(call, "entry was never initialised (its state is neither free nor linked)");
}

inline void require_same_key_length(const char *call, const zelvarke_table *table,
				    const zelvarke_entry *entry) noexcept
{
	if (static_cast<std::int32_t>(detail::key_words_of(entry)) != table->key_words)
		fail(call, "entry's key length differs from its table's");
}

/**
 * require_linkable() - the obligations on an entry that @call is to link
 * into @table
 *
 * The entry is initialised, has the table's key length, and is not linked
 * elsewhere: an entry marked linked must be in this table's chain for its
 * key (where the call then refuses it, as it refuses any entry already in
 * the chain). Otherwise its state was copied from a linked entry (a record
 * copied whole), or it is linked in another table: the message names both,
 * the copy first, as the likelier.
 */
inline void require_linkable(const char *call, zelvarke_table *table,
			     zelvarke_entry *entry) noexcept
{
	if constexpr (enabled) {
		require_initialised(call, entry);
		require_same_key_length(call, table, entry);
		if (detail::state_of(entry) == detail::state_linked && !in_its_chain(table, entry))
			fail(call, "entry's state says linked but it is not in this table's "
				   "chain: a copy of a linked record (initialise a copy's "
				   "entry with zelvarke_init_entry) or an entry linked in "
				   "another table");
	}
}

/**
 * require_unlinkable() - the obligations on an entry that @call is to
 * unlink from @table
 *
 * The entry is initialised, and a linked one has the table's key length.
 * A free entry is the call's to refuse.
 */
inline void require_unlinkable(const char *call, zelvarke_table *table,
			       zelvarke_entry *entry) noexcept
{
	if constexpr (enabled) {
		require_initialised(call, entry);
		if (detail::state_of(entry) == detail::state_linked)
			require_same_key_length(call, table, entry);
	}
}

/**
 * require_table_key_length() - a table is created with a key length of 0
 * or more
 *
 * The default build accepts a negative one and puts every key in bucket 0.
 */
inline void require_table_key_length(const char *call, int key_words) noexcept
{
	if constexpr (enabled) {
		if (key_words < 0)
			fail(call, "key length is below 0");
	}
}

/**
 * require_entry_key_length() - an entry is initialised with a key length of
 * 0 to 15
 *
 * The default build keeps the low 4 bits of any other.
 */
inline void require_entry_key_length(const char *call, int key_words) noexcept
{
	if constexpr (enabled) {
		if (key_words < 0 || key_words > detail::max_key_words)
			fail(call, "key length is not 0 to 15");
	}
}

} // namespace rirevozove::checked
