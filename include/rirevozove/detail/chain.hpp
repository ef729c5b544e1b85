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

#include "abi.hpp"
#include "entry.hpp"
#include "keys.hpp"
#include "view.hpp"

RIREVOZOVE_DETAIL_BEGIN

/*
 * The walk. It compares each entry by its policy while the entry is
 * comparable(), and stops at the first entry that is not: an entry of
 * another length, or a removed one that a reader stands on. What the walk
 * leads to is passed in: ended(entry with the key, or null) when the walk
 * ends, by_own_length(entry) when it stops there, each called last, in
 * tail position.
 * So the operations finish by the entries' own lengths out of line, and
 * the common walk keeps its key in registers and saves none for a call it
 * does not make.
 */
template <typename Keys, typename Ended, typename ByOwnLength>
[[gnu::always_inline]] inline decltype(auto) walk_chain(
	zelvarke_entry *entry, const typename Keys::key_type &key,
	Ended &&ended, ByOwnLength &&by_own_length) noexcept
{
	for (; entry; entry = read_link(entry->next)) {
		if (!Keys::comparable(entry)) [[unlikely]]
			return by_own_length(entry);
		if (Keys::matches(entry, key))
			return ended(entry);
	}
	return ended(nullptr);
}

/* Where a walk met an entry of another length: the rest of the chain,
 * each entry compared by its own length. Not declared pure: another
 * thread may link or unlink entries between two calls, so a caller's loop
 * must call it every time. */
[[gnu::cold, gnu::noinline]] inline zelvarke_entry *find_by_own_length(
	zelvarke_entry *entry, const std::uint32_t *key) noexcept
{
	while (entry && compare_key(entry, key) != 0)
		entry = read_link(entry->next);
	return entry;
}

/** find_in_chain() - the first entry from @entry on whose key equals @key */
template <typename Keys>
inline zelvarke_entry *find_in_chain(
	zelvarke_entry *entry, const typename Keys::key_type &key) noexcept
{
	return walk_chain<Keys>(
		entry, key, [](zelvarke_entry *found) { return found; },
		// The key's address by value: captured by reference, the
		// loaded key would be kept in memory for this rare path.
		[words = Keys::words_of(key)](zelvarke_entry *from) {
			return find_by_own_length(from, words);
		});
}

/**
 * find() - the entry whose key equals @key, or null
 * @context: receives the key's bucket index when not null
 */
template <typename Keys, typename Hash>
inline zelvarke_entry *find(const table_view &view, const Hash &hash,
			    const std::uint32_t *key, int *context) noexcept
{
	const typename Keys::key_type loaded = Keys::load(key);
	const std::uint32_t index = Keys::index(view, hash, key);
	if (context)
		*context = static_cast<int>(index);
	return find_in_chain<Keys>(read_link(view.heads[index]), loaded);
}

/* The writer alone changes the count; readers may look at it. */
inline void add_to_count(zelvarke_table *table, int delta) noexcept
{
	shared_word<std::int32_t> count(table->entry_count);
	count.store(count.load(std::memory_order_relaxed) + delta,
		    std::memory_order_relaxed);
}

/* Links @entry, which no reader can reach yet, in front of @first at
 * @head, and counts it. The release store of the head publishes the
 * entry's header, key and own link with it. */
template <typename Keys>
inline void link_at_front(const table_view &view, zelvarke_entry *&head,
			  zelvarke_entry *first, zelvarke_entry *entry) noexcept
{
	set_own_link(entry, first);
	Keys::set_state(entry, state_linked);
	publish_link(head, entry);
	add_to_count(view.table, 1);
}

/*
 * Where an entry goes: the head of its key's chain. The walks of insert()
 * and find_or_insert() need no test for the entry itself: an entry's key
 * always equals itself, so an entry already in the chain is found as an
 * equal key.
 */
template <typename Keys, typename Hash>
inline zelvarke_entry *&head_for(const table_view &view, const Hash &hash,
				 const zelvarke_entry *entry) noexcept
{
	return view.heads[Keys::index(view, hash, key_of(entry))];
}

template <typename Hash>
bool insert_by_own_length(const table_view &view, const Hash &hash,
			  zelvarke_entry *entry) noexcept;
template <typename Hash>
zelvarke_entry *find_or_insert_by_own_length(const table_view &view,
					     const Hash &hash,
					     zelvarke_entry *entry) noexcept;
template <typename Hash>
bool remove_by_key_by_own_length(const table_view &view, const Hash &hash,
				 const std::uint32_t *key) noexcept;

/**
 * insert() - link @entry at the front of its chain
 *
 * Return: false, changing nothing, when the chain holds @entry itself or
 * an entry with an equal key.
 */
template <typename Keys, typename Hash>
inline bool insert(const table_view &view, const Hash &hash,
		   zelvarke_entry *entry) noexcept
{
	const typename Keys::key_type key = Keys::load(key_of(entry));
	zelvarke_entry *&head = head_for<Keys>(view, hash, entry);
	zelvarke_entry *first = read_link(head);
	return walk_chain<Keys>(
		first, key,
		[&](zelvarke_entry *found) {
			if (found)
				return false;
			link_at_front<Keys>(view, head, first, entry);
			return true;
		},
		[&view, &hash, entry](zelvarke_entry *) {
			return insert_by_own_length(view, hash, entry);
		});
}

/* The writer's operations by the entries' own lengths: what a walk that
 * was not sure of an entry hands its operation to, from the start. */
template <typename Hash>
[[gnu::cold, gnu::noinline]] bool insert_by_own_length(
	const table_view &view, const Hash &hash,
	zelvarke_entry *entry) noexcept
{
	return insert<any_length_keys>(view, hash, entry);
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
	const typename Keys::key_type key = Keys::load(key_of(entry));
	zelvarke_entry *&head = head_for<Keys>(view, hash, entry);
	zelvarke_entry *first = read_link(head);
	return walk_chain<Keys>(
		first, key,
		[&](zelvarke_entry *found) {
			if (found)
				return found;
			link_at_front<Keys>(view, head, first, entry);
			return entry;
		},
		[&view, &hash, entry](zelvarke_entry *) {
			return find_or_insert_by_own_length(view, hash, entry);
		});
}

template <typename Hash>
[[gnu::cold, gnu::noinline]] zelvarke_entry *find_or_insert_by_own_length(
	const table_view &view, const Hash &hash,
	zelvarke_entry *entry) noexcept
{
	return find_or_insert<any_length_keys>(view, hash, entry);
}

/* Unlinks @entry, which *link points at. The entry keeps its own next
 * link, so a reader or an iteration standing on it can still step on. */
template <typename Keys>
inline void unlink_at(const table_view &view, zelvarke_entry *&link,
		      zelvarke_entry *entry) noexcept
{
	publish_link(link, read_link(entry->next));
	Keys::set_state(entry, state_free);
	add_to_count(view.table, -1);
}

/** remove_by_key() - unlink the first entry whose key equals @key */
template <typename Keys, typename Hash>
inline bool remove_by_key(const table_view &view, const Hash &hash,
			  const std::uint32_t *key) noexcept
{
	const typename Keys::key_type loaded = Keys::load(key);
	zelvarke_entry **link = &view.heads[Keys::index(view, hash, key)];
	for (zelvarke_entry *c = read_link(*link); c;
	     link = &c->next, c = read_link(*link)) {
		if (!Keys::comparable(c)) [[unlikely]]
			return remove_by_key_by_own_length(view, hash, key);
		if (Keys::matches(c, loaded)) {
			unlink_at<Keys>(view, *link, c);
			return true;
		}
	}
	return false;
}

template <typename Hash>
[[gnu::cold, gnu::noinline]] bool remove_by_key_by_own_length(
	const table_view &view, const Hash &hash,
	const std::uint32_t *key) noexcept
{
	return remove_by_key<any_length_keys>(view, hash, key);
}

/**
 * remove_entry() - unlink @entry itself, found by address in its key's chain
 *
 * The unlink reads and writes @entry through the pointer the caller gave,
 * not through the one the walk loaded: the same entry, but the stores'
 * address is then known before the walk's loads complete.
 */
template <typename Keys, typename Hash>
inline bool remove_entry(const table_view &view, const Hash &hash,
			 zelvarke_entry *entry) noexcept
{
	zelvarke_entry **link =
		&view.heads[Keys::index(view, hash, key_of(entry))];
	for (zelvarke_entry *c = read_link(*link); c != entry;
	     c = read_link(*link)) {
		if (!c)
			return false;
		link = &c->next;
	}
	unlink_at<Keys>(view, *link, entry);
	return true;
}

template <typename Hash>
bool replace_by_own_length(const table_view &view, const Hash &hash,
			   zelvarke_entry *entry,
			   zelvarke_entry **replaced) noexcept;

template <typename Keys, typename Hash>
inline bool replace_free(const table_view &view, const Hash &hash,
			 zelvarke_entry *entry,
			 zelvarke_entry **replaced) noexcept;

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
 * Only a free entry is taken: a linked one is in this chain or in another
 * table's. A free entry is in no chain, so the walk stops at the first
 * equal key without looking for @entry further on.
 *
 * Return: false, changing nothing, when @entry is not free.
 */
template <typename Keys, typename Hash>
inline bool replace(const table_view &view, const Hash &hash,
		    zelvarke_entry *entry, zelvarke_entry **replaced) noexcept
{
	if (state_of(entry) != state_free)
		return false;
	return replace_free<Keys>(view, hash, entry, replaced);
}

/**
 * replace_free() - replace() of an entry its caller has found free
 *
 * For the C++ layer, whose hook check has read the entry's state already
 * (two relaxed loads of one byte are not merged by the compiler).
 *
 * Return: true.
 */
template <typename Keys, typename Hash>
inline bool replace_free(const table_view &view, const Hash &hash,
			 zelvarke_entry *entry,
			 zelvarke_entry **replaced) noexcept
{
	const typename Keys::key_type key = Keys::load(key_of(entry));
	zelvarke_entry *&head = head_for<Keys>(view, hash, entry);
	zelvarke_entry *const first = read_link(head);
	zelvarke_entry **link = &head;
	for (zelvarke_entry *old = first; old;
	     link = &old->next, old = read_link(*link)) {
		if (!Keys::comparable(old)) [[unlikely]]
			return replace_by_own_length(view, hash, entry,
						     replaced);
		if (Keys::matches(old, key)) {
			set_own_link(entry, read_link(old->next));
			Keys::set_state(entry, state_linked);
			publish_link(*link, entry);
			Keys::set_state(old, state_free);
			if (replaced)
				*replaced = old;
			return true;
		}
	}
	link_at_front<Keys>(view, head, first, entry);
	if (replaced)
		*replaced = nullptr;
	return true;
}

template <typename Hash>
[[gnu::cold, gnu::noinline]] bool replace_by_own_length(
	const table_view &view, const Hash &hash, zelvarke_entry *entry,
	zelvarke_entry **replaced) noexcept
{
	return replace<any_length_keys>(view, hash, entry, replaced);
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
	std::int32_t budget = shared_word<std::int32_t>(view.table->entry_count)
				      .load(std::memory_order_relaxed);
	for (std::uint32_t b = 0; b < view.bucket_count; ++b) {
		// Each place is bounded by the budget, an int32.
		std::int32_t place = 0;
		for (const zelvarke_entry *e = read_link(view.heads[b]);
		     e && budget > 0; e = read_link(e->next), --budget)
			stats.hit_compares += ++place;
		stats.entries += place;
		stats.empty_buckets += place == 0;
		if (place > stats.longest_chain)
			stats.longest_chain = place;
	}
	stats.bucket_count = static_cast<std::int32_t>(view.bucket_count);
	return stats;
}

RIREVOZOVE_DETAIL_END

#endif /* RIREVOZOVE_DETAIL_CHAIN_HPP */
