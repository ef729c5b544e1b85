// Insertion, lookup and removal: each hashes a key to one bucket and walks
// only that bucket's chain, with the algorithm of rirevozove/core.hpp.
#include "internal.hpp"

using namespace rirevozove;

extern "C" {

int zelvarke_insert(zelvarke_table *table, zelvarke_entry *entry)
{
	// with_table() reads the library's words in front of the table's header, so a null table has
	// to be turned away before it.
	if (!table || !entry)
		return 0;
	// The policy follows the table's key_words, not the entry's own length: 1 to 4 get a loop of
	// fixed length, while a table of, say, 5 words runs under any_key_length.
	return with_table(table, [&](auto keys, const table_view &view, const auto &hash) {
		return core::insert<decltype(keys)>(view, hash, entry);
	});
}

zelvarke_entry *zelvarke_find_context(zelvarke_table *table,
				      const std::uint32_t *key, int *context)
{
	if (!table || !key)
		return nullptr;
	return with_table(table, [&](auto keys, const table_view &view, const auto &hash) {
		return core::find<decltype(keys)>(view, hash, key, context);
	});
}

zelvarke_entry *zelvarke_find(zelvarke_table *table, const std::uint32_t *key)
{
	if (!table || !key)
		return nullptr;
	return with_table(table, [&](auto keys, const table_view &view, const auto &hash) {
		return core::find<decltype(keys)>(view, hash, key, nullptr);
	});
}

// The answer is only an int, so a caller that still needs the removed entry, to free it for
// instance, has to look it up before this call.
int zelvarke_remove_by_key(zelvarke_table *table, const std::uint32_t *key)
{
	if (!table || !key)
		return 0;
	return with_table(table, [&](auto keys, const table_view &view, const auto &hash) {
		return core::remove_by_key<decltype(keys)>(view, hash, key);
	});
}

int zelvarke_remove_entry(zelvarke_table *table, zelvarke_entry *entry)
{
	if (!table || !entry)
		return 0;
	return with_table(table, [&](auto keys, const table_view &view, const auto &hash) {
		return core::remove_entry<decltype(keys)>(view, hash, entry);
	});
}

} // extern "C"
