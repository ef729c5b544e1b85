// A C++ caller with a strict warning set (see CMakeLists.txt): the typed
// layer, the C macros and C's inline lookups in ordinary use must not make
// it warn, with the hook checks on and off (and the inline lookups' checks
// with them, by NDEBUG). Compiled, never run.
#include "rirevozove.hpp"
#include "rirevozove/inline.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#ifdef EXPECTED_CHECK_HOOKS
// Checked only in builds that pass EXPECTED_CHECK_HOOKS; without it nothing is asserted about the
// macro.
static_assert(RIREVOZOVE_CHECK_HOOKS == EXPECTED_CHECK_HOOKS,
	      "RIREVOZOVE_CHECK_HOOKS follows NDEBUG unless it is defined");
#endif

// The member pointer in each table type picks the hook to use, so one object can be linked in a
// flow_table and an id_table at once.
struct connection {
	std::uint16_t port;
	rirevozove::hook<4> by_flow;
	rirevozove::hook<1> by_id;
};

using flow_table = rirevozove::table<connection, &connection::by_flow>;
using id_table = rirevozove::table<connection, &connection::by_id>;

// A C record, walked and reached through the C macros.
struct c_flow {
	int id;
	// The key must stay directly behind the entry, since ZELVARKE_ENTRY_KEY takes only the entry
	// and reads the words that follow it.
	zelvarke_entry entry;
	std::uint32_t key[4];
};

std::size_t strict_cxx_layer(connection &c, std::uint64_t seed);
std::size_t strict_cxx_layer(connection &c, std::uint64_t seed)
{
	flow_table flows = flow_table::create(61, "flows", 1);
	const id_table ids = id_table::create_keyed(31, seed);
	// Copied before the insert below, so copy.contains(c_key) can hold only if both handles stand
	// for one table.
	const flow_table copy = flows;

	c.by_flow.key = {1, 2, 3, 4};
	std::size_t n = flows.insert(c) ? 1u : 0u;
	const std::array<std::uint32_t, 4> key{1, 2, 3, 4};
	const std::uint32_t c_key[4] = {1, 2, 3, 4};
	// The same key in each accepted form: unsigned and int literals in braces, a std::array, a
	// span of fixed extent and a C array. Nothing was put in ids, so its lookup misses.
	if (flows.find({1u, 2u, 3u, 4u}) == &c && flows.find({1, 2, 3, 4}) == &c &&
	    flows.find(key) == &c && flows.find(std::span<const std::uint32_t, 4>(key)) &&
	    copy.contains(c_key) && !ids.contains({5u}))
		++n;
	for (connection &each : flows)
		n += each.port;

	// One output slot per key; the result is the number of keys found.
	std::array<std::array<std::uint32_t, 4>, 1> one_key{key};
	std::array<connection *, 1> found{};
	n += flows.find_batch(one_key, found);

	// A copy of a linked record with an equal key: insert_or_find answers with c, then replace
	// puts twin in c's place. That works only if the copied hook starts out free.
	connection twin = c;
	const auto [present, inserted] = flows.insert_or_find(twin);
	n += present == &c && !inserted ? 1u : 0u;
	const auto replaced = flows.replace(twin);
	n += replaced.linked && replaced.replaced == &c ? 1u : 0u;
	n += static_cast<std::size_t>(flows.stats().entries);
	// twin is a local, so it has to leave the table before its storage goes.
	n += flows.erase(twin) ? 1u : 0u;

	connection other = c;
	other = c;
	n += flows.erase(c) ? 1u : 0u;
	// The braces select erase by key, where the line above erases by record. By now c was
	// displaced and twin erased, so neither has anything to remove.
	n += flows.erase({1u, 2u, 3u, 4u}) ? 1u : 0u;
	return n + flows.size() + static_cast<std::size_t>(flows.check());
}

std::uint32_t strict_c_macros(zelvarke_table *table, const c_flow *constant);
std::uint32_t strict_c_macros(zelvarke_table *table, const c_flow *constant)
{
	// Through pointers to const and to non-const alike.
	const zelvarke_table *const_table = table;
	std::uint32_t sum = ZELVARKE_ENTRY_KEY(&constant->entry)[0];
	sum += ZELVARKE_ENTRY_DATA(&constant->entry) == constant ? 1u : 0u;
	sum += ZELVARKE_TABLE_BUCKETS(table)[0] != nullptr ? 1u : 0u;
	sum += ZELVARKE_TABLE_BUCKETS(const_table)[0] != nullptr ? 1u : 0u;
	zelvarke_entry *e, *next;
	int context;
	// The successor is held in next, which lets the body unlink e without losing the walk.
	ZELVARKE_FOR_EACH_SAFE(table, e, next, context) {
		const c_flow *f = static_cast<const c_flow *>(ZELVARKE_ENTRY_DATA(e));
		sum += ZELVARKE_ENTRY_KEY(e)[0] + static_cast<std::uint32_t>(f->id);
		if (zelvarke_remove_entry(table, e))
			++sum;
	}
	return sum;
}

std::uint32_t strict_c_inline_lookups(zelvarke_table *table, const c_flow *constant);
std::uint32_t strict_c_inline_lookups(zelvarke_table *table, const c_flow *constant)
{
	zelvarke_lookup lookup;
	// The length 4 has to match the 4 passed to each lookup below and the words in c_flow::key.
	// The result is 1 when lookups run inline, and 0 when they make the exported calls, as for a
	// keyed table.
	std::uint32_t sum = static_cast<std::uint32_t>(zelvarke_init_lookup(&lookup, table, 4));
	const zelvarke_lookup copy = lookup;
	const std::uint32_t *key = ZELVARKE_ENTRY_KEY(&constant->entry);
	int context = 0;
	sum += zelvarke_lookup_find(&copy, key, 4) != nullptr ? 1u : 0u;
	// Writes the key's bucket index to context, on a miss too.
	sum += zelvarke_lookup_find_context(&copy, key, 4, &context) != nullptr ? 1u : 0u;
	sum += static_cast<std::uint32_t>(zelvarke_lookup_contains(&lookup, constant->key, 4));
	return sum + static_cast<std::uint32_t>(context);
}
