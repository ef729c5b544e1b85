/* SPDX-License-Identifier: MIT */
/* Compiled into callers: part of the ABI, see docs/abi.md. */
/*
 * rirevozove/detail/chain.hpp - the chain operations: find, insert, remove
 *
 * Each hashes a key to one bucket with its key policy (Keys) and hash
 * (Hash), and walks only that bucket's chain. New entries go to the front
 * of their chain, a lookup stops at the first equal key, and a removed
 * entry keeps its own next link, so that a reader or a walk standing on it
 * can still step on. Only one thread at a time may run the operations
 * that change a chain; lookups may run beside it (see entry.hpp).
 */
#ifndef RIREVOZOVE_DETAIL_CHAIN_HPP
#define RIREVOZOVE_DETAIL_CHAIN_HPP

#if !defined(__cplusplus) || __cplusplus < 202002L
#error "rirevozove/detail/chain.hpp needs C++20"
#endif

#include <atomic>
#include <cstdint>

#include "entry.hpp"
#include "keys.hpp"
#include "view.hpp"

namespace rirevozove::detail::inline abi_v1 {

/** find_in_chain() - the first entry from @entry on whose key equals @key */
template <typename Keys>
inline zelvarke_entry *find_in_chain(zelvarke_entry *entry, const std::uint32_t *key) noexcept
{
	while (entry && !Keys::equal(entry, key))
		entry = read_link(entry->next);
	return entry;
}

/**
 * find() - the entry whose key equals @key, or null
 * @context: receives the key's bucket index when not null
 */
template <typename Keys, typename Hash>
inline zelvarke_entry *find(const table_view &view, const Hash &hash,
			    const std::uint32_t *key, int *context) noexcept
{
	const std::uint32_t index = Keys::index(view, hash, key);
	if (context)
		*context = static_cast<int>(index);
	return find_in_chain<Keys>(read_link(view.heads[index]), key);
}

/* The writer alone changes the count; readers may look at it. */
inline void add_to_count(zelvarke_table *table, int delta) noexcept
{
	std::atomic_ref<std::int32_t> count(table->entry_count);
	count.store(count.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

/**
 * insert() - link @entry at the front of its chain
 *
 * Return: false, changing nothing, when the chain holds @entry itself or
 * an entry with an equal key.
 */
template <typename Keys, typename Hash>
inline bool insert(const table_view &view, const Hash &hash, zelvarke_entry *entry) noexcept
{
	const std::uint32_t *key = key_of(entry);
	zelvarke_entry *&head = view.heads[Keys::index(view, hash, key)];
	zelvarke_entry *first = read_link(head);
	for (zelvarke_entry *c = first; c; c = read_link(c->next)) {
		if (c == entry || Keys::equal(c, key))
			return false;
	}
	set_own_link(entry, first);
	set_state(entry, state_linked);
	publish_link(head, entry);
	add_to_count(view.table, 1);
	return true;
}

/* Unlinks the entry that *link points at. The entry keeps its own next
 * link, so a reader or an iteration standing on it can still step on. */
inline void unlink_at(const table_view &view, zelvarke_entry *&link, zelvarke_entry *entry) noexcept
{
	publish_link(link, read_link(entry->next));
	set_state(entry, state_free);
	add_to_count(view.table, -1);
}

/** remove_by_key() - unlink the first entry whose key equals @key */
template <typename Keys, typename Hash>
inline bool remove_by_key(const table_view &view, const Hash &hash,
			  const std::uint32_t *key) noexcept
{
	zelvarke_entry **link = &view.heads[Keys::index(view, hash, key)];
	for (zelvarke_entry *c = read_link(*link); c; link = &c->next, c = read_link(*link)) {
		if (Keys::equal(c, key)) {
			unlink_at(view, *link, c);
			return true;
		}
	}
	return false;
}

/** remove_entry() - unlink @entry itself, found by address in its key's chain */
template <typename Keys, typename Hash>
inline bool remove_entry(const table_view &view, const Hash &hash, zelvarke_entry *entry) noexcept
{
	zelvarke_entry **link = &view.heads[Keys::index(view, hash, key_of(entry))];
	for (zelvarke_entry *c = read_link(*link); c; link = &c->next, c = read_link(*link)) {
		if (c == entry) {
			unlink_at(view, *link, c);
			return true;
		}
	}
	return false;
}

} // namespace rirevozove::detail::inline abi_v1

#endif /* RIREVOZOVE_DETAIL_CHAIN_HPP */
