// Insertion, lookup and removal: each hashes a key to one bucket and walks
// only that bucket's chain.
#include "internal.hpp"

using namespace rirevozove;

namespace {

zelvarke_entry *find_in_chain(zelvarke_entry *entry, const std::uint32_t *key)
{
	while (entry && !keys_equal(entry, key))
		entry = entry->next;
	return entry;
}

// Unlinks the entry that *link points at. The entry keeps its own next
// link, so an iteration standing on it can still step on.
void unlink_at(zelvarke_table *table, zelvarke_entry **link)
{
	zelvarke_entry *entry = *link;
	*link = entry->next;
	entry->state = state_free;
	--table->entry_count;
}

} // namespace

extern "C" {

int zelvarke_insert(zelvarke_table *table, zelvarke_entry *entry)
{
	if (!table || !entry)
		return 0;
	const std::uint32_t *key = key_of(entry);
	zelvarke_entry **head = &buckets_of(table)[bucket_index(table, key)];
	for (zelvarke_entry *c = *head; c; c = c->next) {
		if (c == entry || keys_equal(c, key))
			return 0;
	}
	entry->next = *head;
	*head = entry;
	entry->state = state_linked;
	++table->entry_count;
	return 1;
}

zelvarke_entry *zelvarke_find_context(zelvarke_table *table,
				      const std::uint32_t *key, int *context)
{
	if (!table || !key)
		return nullptr;
	std::uint32_t index = bucket_index(table, key);
	if (context)
		*context = static_cast<int>(index);
	return find_in_chain(buckets_of(table)[index], key);
}

zelvarke_entry *zelvarke_find(zelvarke_table *table, const std::uint32_t *key)
{
	if (!table || !key)
		return nullptr;
	return find_in_chain(buckets_of(table)[bucket_index(table, key)], key);
}

int zelvarke_remove_by_key(zelvarke_table *table, const std::uint32_t *key)
{
	if (!table || !key)
		return 0;
	zelvarke_entry **link = &buckets_of(table)[bucket_index(table, key)];
	for (; *link; link = &(*link)->next) {
		if (keys_equal(*link, key)) {
			unlink_at(table, link);
			return 1;
		}
	}
	return 0;
}

int zelvarke_remove_entry(zelvarke_table *table, zelvarke_entry *entry)
{
	if (!table || !entry)
		return 0;
	zelvarke_entry **link =
		&buckets_of(table)[bucket_index(table, key_of(entry))];
	for (; *link; link = &(*link)->next) {
		if (*link == entry) {
			unlink_at(table, link);
			return 1;
		}
	}
	return 0;
}

} // extern "C"
