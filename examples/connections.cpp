// The typed C++ layer: hooks carry the key length in their type, tables
// hand back records, and a range-for may erase the record it stands on.
#include <array>
#include <cstdint>
#include <cstdio>

#include "rirevozove.hpp"

struct connection {
	unsigned idle_seconds = 0;
	rirevozove::hook<4> by_flow; // entry and four key words
};

using flow_key = std::array<std::uint32_t, 4>;

int main()
{
	// A prime bucket count: flow keys are structured, and the hash is the
	// XOR of the words modulo the bucket count.
	// Tables live for the process: create it once and keep it.
	auto flows = rirevozove::table<connection, &connection::by_flow>::create(1021);
	if (!flows.valid())
		return 1;

	static connection connections[8];
	for (std::uint32_t i = 0; i < 8; ++i) {
		connections[i].idle_seconds = i * 10;
		connections[i].by_flow.key = {0x0A000001 + i, 0xC0A80001, (40000 + i) << 16 | 443,
					      6};
		if (!flows.insert(connections[i]))
			return 1;
	}

	// A key of the wrong length would not compile here, as an array or as
	// a braced list.
	if (connection *c = flows.find(flow_key{0x0A000003, 0xC0A80001, 40002u << 16 | 443, 6}))
		std::printf("found the connection idle for %u s\n", c->idle_seconds);
	if (!flows.contains({0x0A000004, 0xC0A80001, 40003u << 16 | 443, 6}))
		return 1;

	// Expire idle connections while walking the table.
	for (connection &c : flows)
		if (c.idle_seconds >= 50)
			flows.erase(c);
	std::printf("%zu connections left\n", flows.size());
	const bool right = flows.size() == 5 && flows.check();

	// The table stays until the process ends, the records go with main's
	// return. They may go linked, as no table is used after them; here they
	// are erased, and the table is left empty.
	for (connection &c : flows)
		flows.erase(c);
	return right && flows.empty() ? 0 : 1;
}
