// Insertion, lookup and removal: each hashes a key to one bucket and walks
// only that bucket's chain.
#include "internal.hpp"

using namespace rirevozove;

namespace {

// Unlinks the entry that *link points at. The entry keeps its own next
// link, so an iteration standing on it can still step on.
void unlink_at(zelvarke_table *table, zelvarke_entry **link)
{
	zelvarke_entry *entry = *link;
	*link = entry->next;
	entry->state = state_free;
	--table->entry_count;
}

// The chain operations, written once for every key length.
template <typename Keys>
int insert(zelvarke_table *table, zelvarke_entry *entry)
{
	const std::uint32_t *key = key_of(entry);
	zelvarke_entry **head = &buckets_of(table)[Keys::index(table, key)];
	for (zelvarke_entry *c = *head; c; c = c->next) {
		if (c == entry || Keys::equal(c, key))
			return 0;
	}
	entry->next = *head;
	*head = entry;
	entry->state = state_linked;
	++table->entry_count;
	return 1;
}

template <typename Keys>
[[gnu::always_inline]] inline zelvarke_entry *find(zelvarke_table *table, const std::uint32_t *key,
		     int *context)
{
	std::uint32_t index = Keys::index(table, key);
	if (context)
		*context = static_cast<int>(index);
	return find_in_chain<Keys>(buckets_of(table)[index], key);
}

template <typename Keys>
int remove_by_key(zelvarke_table *table, const std::uint32_t *key)
{
	zelvarke_entry **link = &buckets_of(table)[Keys::index(table, key)];
	for (; *link; link = &(*link)->next) {
		if (Keys::equal(*link, key)) {
			unlink_at(table, link);
			return 1;
		}
	}
	return 0;
}

template <typename Keys>
int remove_entry(zelvarke_table *table, zelvarke_entry *entry)
{
	zelvarke_entry **link =
		&buckets_of(table)[Keys::index(table, key_of(entry))];
	for (; *link; link = &(*link)->next) {
		if (*link == entry) {
			unlink_at(table, link);
			return 1;
		}
	}
	return 0;
}

} // namespace

extern "C" {

int zelvarke_insert(zelvarke_table *table, zelvarke_entry *entry)
{
	if (!table || !entry)
		return 0;
	return with_key_length(table, [&](auto keys) {
		return insert<decltype(keys)>(table, entry);
	});
}

zelvarke_entry *zelvarke_find_context(zelvarke_table *table,
				      const std::uint32_t *key, int *context)
{
	if (!table || !key)
		return nullptr;
	return with_key_length(table, [&](auto keys) {
		return find<decltype(keys)>(table, key, context);
	});
}

zelvarke_entry *zelvarke_find(zelvarke_table *table, const std::uint32_t *key)
{
	if (!table || !key)
		return nullptr;
	return with_key_length(table, [&](auto keys) {
		return find<decltype(keys)>(table, key, nullptr);
	});
}

int zelvarke_remove_by_key(zelvarke_table *table, const std::uint32_t *key)
{
	if (!table || !key)
		return 0;
	return with_key_length(table, [&](auto keys) {
		return remove_by_key<decltype(keys)>(table, key);
	});
}

int zelvarke_remove_entry(zelvarke_table *table, zelvarke_entry *entry)
{
	if (!table || !entry)
		return 0;
	return with_key_length(table, [&](auto keys) {
		return remove_entry<decltype(keys)>(table, entry);
	});
}

} // extern "C"
