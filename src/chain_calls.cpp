// Insertion, find-or-insert, replacement, lookup and removal: each hashes a
// key to one bucket and walks only that bucket's chain, with the shared
// algorithm of rirevozove/detail/chain.hpp.
#include "checked.hpp"
#include "kind_dispatch.hpp"
#include "rirevozove/detail/chain.hpp"

using rirevozove::dispatch_read;
using rirevozove::dispatch_link;
using rirevozove::dispatch_write;
using rirevozove::detail::table_view;
namespace detail = rirevozove::detail;

extern "C" {

int zelvarke_insert(zelvarke_table *table, zelvarke_entry *entry)
{
	if (!table || !entry)
		return 0;
	// Has to run before dispatch_link(), which answers a wrong key length in a uniform table with
	// 0; in the checked build the same entry ends the process instead. It reads the entry, hence
	// the null test first.
	rirevozove::checked::require_linkable("zelvarke_insert", table, entry);
	// Given an entry of 2 key words, a uniform table of 4-word keys returns the false passed here,
	// so 0, and the lambda never runs.
	return dispatch_link(table, entry, false,
			     [=](auto policy, const table_view &view, const auto &hash) {
				     return detail::insert<decltype(policy)>(view, hash, entry);
			     });
}

zelvarke_entry *zelvarke_find_or_insert(zelvarke_table *table, zelvarke_entry *entry)
{
	if (!table || !entry)
		return nullptr;
	rirevozove::checked::require_linkable("zelvarke_find_or_insert", table, entry);
	// The cast matters: dispatch_link() deduces one return type from the refused value and the
	// lambda, and a bare nullptr would be std::nullptr_t, which conflicts with zelvarke_entry *.
	return dispatch_link(table, entry, static_cast<zelvarke_entry *>(nullptr),
			     [=](auto policy, const table_view &view, const auto &hash) {
				     return detail::find_or_insert<decltype(policy)>(view, hash,
										     entry);
			     });
}

int zelvarke_replace(zelvarke_table *table, zelvarke_entry *entry, zelvarke_entry **replaced)
{
	if (!table || !entry)
		return 0;
	rirevozove::checked::require_linkable("zelvarke_replace", table, entry);
	// If a uniform table refuses the entry's length, the lambda does not run and *replaced keeps
	// whatever the caller had in it.
	return dispatch_link(
		table, entry, false, [=](auto policy, const table_view &view, const auto &hash) {
			return detail::replace<decltype(policy)>(view, hash, entry, replaced);
		});
}

zelvarke_entry *zelvarke_find_context(zelvarke_table *table, const std::uint32_t *key, int *context)
{
	if (!table || !key)
		return nullptr;
	// A key carries no length of its own, so the caller's array must hold as many words as the
	// table's key_words.
	return dispatch_read(table, [=](auto policy, const table_view &view, const auto &hash) {
		return detail::find<decltype(policy)>(view, hash, key, context);
	});
}

zelvarke_entry *zelvarke_find(zelvarke_table *table, const std::uint32_t *key)
{
	if (!table || !key)
		return nullptr;
	return dispatch_read(table, [=](auto policy, const table_view &view, const auto &hash) {
		return detail::find<decltype(policy)>(view, hash, key, nullptr);
	});
}

int zelvarke_remove_by_key(zelvarke_table *table, const std::uint32_t *key)
{
	if (!table || !key)
		return 0;
	return dispatch_write(table, [=](auto policy, const table_view &view, const auto &hash) {
		return detail::remove_by_key<decltype(policy)>(view, hash, key);
	});
}

int zelvarke_remove_entry(zelvarke_table *table, zelvarke_entry *entry)
{
	if (!table || !entry)
		return 0;
	rirevozove::checked::require_unlinkable("zelvarke_remove_entry", table, entry);
	// Unlinking cannot bring a foreign key length into a uniform table, so dispatch_write() does
	// without the length test of dispatch_link().
	return dispatch_write(table, [=](auto policy, const table_view &view, const auto &hash) {
		return detail::remove_entry<decltype(policy)>(view, hash, entry);
	});
}

} // extern "C"
