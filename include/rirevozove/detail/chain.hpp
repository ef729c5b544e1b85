/* SPDX-License-Identifier: MIT */
/* Compiled into callers: part of the ABI, see docs/abi.md. */
/*
 * rirevozove/detail/chain.hpp - the chain operations: find, insert,
 * find_or_insert, replace, remove, and the spread of the chains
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

/* The first entry of the chain from @first on that is @entry itself or
 * has its key, or null: the one walk that insert() and find_or_insert()
 * make. */
template <typename Keys>
inline zelvarke_entry *find_self_or_key(zelvarke_entry *first, const zelvarke_entry *entry,
					const std::uint32_t *key) noexcept
{
	for (zelvarke_entry *c = first; c; c = read_link(c->next)) {
		if (c == entry || Keys::equal(c, key))
			return c;
	}
	return nullptr;
}

/* Links @entry, which no reader can reach yet, in front of @first at
 * @head, and counts it. The release store of the head publishes the
 * entry's header, key and own link with it. */
inline void link_at_front(const table_view &view, zelvarke_entry *&head, zelvarke_entry *first,
			  zelvarke_entry *entry) noexcept
{
	set_own_link(entry, first);
	set_state(entry, state_linked);
	publish_link(head, entry);
	add_to_count(view.table, 1);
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
	if (find_self_or_key<Keys>(first, entry, key))
		return false;
	link_at_front(view, head, first, entry);
	return true;
}

/**
 * find_or_insert() - the entry with @entry's key, or @entry newly linked
 *
 * One walk of the chain. When it holds @entry itself or an entry with an
 * equal key, that entry is returned and nothing changes; otherwise @entry
 * is linked at the front, as insert() links it, and returned.
 */
template <typename Keys, typename Hash>
inline zelvarke_entry *find_or_insert(const table_view &view, const Hash &hash,
				      zelvarke_entry *entry) noexcept
{
	const std::uint32_t *key = key_of(entry);
	zelvarke_entry *&head = view.heads[Keys::index(view, hash, key)];
	zelvarke_entry *first = read_link(head);
	if (zelvarke_entry *found = find_self_or_key<Keys>(first, entry, key))
		return found;
	link_at_front(view, head, first, entry);
	return entry;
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

/**
 * replace() - link @entry in the place of the entry that has its key
 * @replaced: receives the entry taken out, or null when none had the key
 *
 * The entry with the key, old, is swapped for @entry in one store: @entry
 * takes over old's next link, then the one link that pointed at old is
 * pointed at @entry with release ordering. A reader looking the key up
 * meanwhile finds old or @entry, never neither, and a reader standing on
 * old steps on from old's own next link, which stays as it was. The count
 * is unchanged. When no entry has the key, @entry is linked at the front
 * as insert() links it.
 *
 * The whole chain is walked, so that @entry is never linked twice.
 *
 * Return: false, changing nothing, when the chain holds @entry itself.
 */
template <typename Keys, typename Hash>
inline bool replace(const table_view &view, const Hash &hash, zelvarke_entry *entry,
		    zelvarke_entry **replaced) noexcept
{
	const std::uint32_t *key = key_of(entry);
	zelvarke_entry *&head = view.heads[Keys::index(view, hash, key)];
	zelvarke_entry **old_link = nullptr;
	zelvarke_entry *old = nullptr;
	zelvarke_entry **link = &head;
	for (zelvarke_entry *c = read_link(*link); c; link = &c->next, c = read_link(*link)) {
		if (c == entry)
			return false;
		if (!old && Keys::equal(c, key)) {
			old_link = link;
			old = c;
		}
	}
	if (old) {
		set_own_link(entry, read_link(old->next));
		set_state(entry, state_linked);
		publish_link(*old_link, entry);
		set_state(old, state_free);
	} else {
		link_at_front(view, head, read_link(head), entry);
	}
	if (replaced)
		*replaced = old;
	return true;
}

/**
 * measure_spread() - how the entries spread over the chains, in one walk
 *
 * Fills zelvarke_stats as zelvarke_get_stats() documents it, changing
 * nothing. The walk takes at most as many steps as the table's count held
 * when it began, as the consistency walk does, so that a looping chain
 * ends it. Beside a writer the answer is approximate.
 */
inline zelvarke_stats measure_spread(const table_view &view) noexcept
{
	zelvarke_stats stats{};
	std::int32_t budget =
		std::atomic_ref<std::int32_t>(view.table->entry_count).load(std::memory_order_relaxed);
	for (std::uint32_t b = 0; b < view.bucket_count; ++b) {
		// Each place is bounded by the budget, an int32.
		std::int32_t place = 0;
		for (const zelvarke_entry *e = read_link(view.heads[b]); e && budget > 0;
		     e = read_link(e->next), --budget)
			stats.hit_compares += ++place;
		stats.entries += place;
		stats.empty_buckets += place == 0;
		if (place > stats.longest_chain)
			stats.longest_chain = place;
	}
	stats.bucket_count = static_cast<std::int32_t>(view.bucket_count);
	return stats;
}

} // namespace rirevozove::detail::inline abi_v1

#endif /* RIREVOZOVE_DETAIL_CHAIN_HPP */
