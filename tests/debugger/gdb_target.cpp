// The program gdb is tested on: it builds tables of known contents, C and
// C++, measures each with the library's own stats, and stops in
// debugger_stop(), where check_printers.py reads them through the
// printers. Everything gdb looks at is a global, so that it is there at
// any optimisation level.
#include <cstdint>

#include "rirevozove.h"
#include "rirevozove.hpp"

// The records, named outside any unnamed namespace so that the globals
// below keep their external linkage and are all kept, used or not.
constexpr int flow_key_words = 4;

struct flow {
	int id;
	zelvarke_entry entry;
	std::uint32_t key[flow_key_words];
};

struct connection {
	int id;
	rirevozove::hook<2> by_pair;
};

using pair_table = rirevozove::table<connection, &connection::by_pair>;

// A C table of 8 buckets and user value 42 with three flows, and flows
// that are free, never initialised, and linked into a keyed table.
zelvarke_table *flows;
flow linked_flows[3];
flow free_flow;
flow uninitialised_flow;
zelvarke_table *keyed_flows;
flow keyed_flow;
// One bucket, so that its chain is as long as its entry count.
zelvarke_table *crowded;
flow crowded_flows[3];
// A keyed C++ table with five connections; a handle that stays empty.
constinit pair_table pairs;
zelvarke_table *pairs_c_table;
constinit pair_table no_pairs;
connection connections[5];
// The seed of the keyed tables, which the printers must never show.
std::uint64_t secret_seed = 0x5eed5eed0badc0deULL;
// What the library measures, table by table, and how many tables it has.
zelvarke_stats flows_stats, keyed_stats, crowded_stats, pairs_stats;
int registered_tables;

// Where gdb stops; it reads only the globals above.
[[gnu::noinline]] void debugger_stop()
{
	asm volatile("" ::: "memory");
}

namespace {

void make_flow(flow &f, int id, std::uint32_t first_word)
{
	f.id = id;
	zelvarke_init_entry(&f.entry, &f, 7 + id, flow_key_words);
	const std::uint32_t key[flow_key_words] = {first_word, 0x0a000002u, 6u,
						   80u + static_cast<std::uint32_t>(id)};
	for (int i = 0; i < flow_key_words; ++i)
		ZELVARKE_ENTRY_KEY(&f.entry)[i] = key[i];
}

} // namespace

int main()
{
	flows = zelvarke_init_table_extended(8, flow_key_words, "flows", 42);
	keyed_flows = zelvarke_init_table_keyed(16, flow_key_words, "keyed", 0, secret_seed);
	crowded = zelvarke_init_table(1, flow_key_words);
	pairs = pair_table::create_keyed(4, secret_seed, "pairs", 7);
	pairs_c_table = pairs.c_table();
	if (!flows || !keyed_flows || !crowded || !pairs.valid())
		return 1;

	for (int i = 0; i < 3; ++i) {
		make_flow(linked_flows[i], i, 0x0a000001u + static_cast<std::uint32_t>(i));
		make_flow(crowded_flows[i], 10 + i, 0xc0000000u + static_cast<std::uint32_t>(i));
		if (!zelvarke_insert(flows, &linked_flows[i].entry) ||
		    !zelvarke_insert(crowded, &crowded_flows[i].entry))
			return 1;
	}
	make_flow(free_flow, 5, 0x0a0000ffu);
	make_flow(keyed_flow, 6, 0x0a000006u);
	if (!zelvarke_insert(keyed_flows, &keyed_flow.entry))
		return 1;
	for (int i = 0; i < 5; ++i) {
		connections[i].id = 100 + i;
		connections[i].by_pair.key = {static_cast<std::uint32_t>(i), 0xffu};
		if (!pairs.insert(connections[i]))
			return 1;
	}

	zelvarke_get_stats(flows, &flows_stats);
	zelvarke_get_stats(keyed_flows, &keyed_stats);
	zelvarke_get_stats(crowded, &crowded_stats);
	pairs_stats = pairs.stats();
	for (zelvarke_table *t = zelvark_first_table; t; t = t->next_table)
		++registered_tables;

	debugger_stop();

	for (connection &c : connections)
		pairs.erase(c);
	return zelvarke_check_tables() == 1 ? 0 : 1;
}
