// A program that keeps its records linked until it exits, as tables that
// live for the whole process invite: static records, and records in a
// container that lives until main() returns. It follows every rule, so it
// exits 0 with all it wrote on standard output, built with the hook checks
// on and off (records_until_exit.cmake runs it with standard output in a
// file, where stdio buffers it until the exit).
#include <cstdio>
#include <vector>

#include "rirevozove.hpp"

namespace {

struct user {
	int id = 0;
	rirevozove::hook<1> by_id;
};

using user_table = rirevozove::table<user, &user::by_id>;

user_table users = user_table::create(31, "users");
user founders[3];

} // namespace

int main()
{
	for (int i = 0; i < 3; ++i) {
		founders[i].id = i;
		founders[i].by_id.key = {static_cast<std::uint32_t>(i)};
		if (!users.insert(founders[i]))
			return 1;
	}
	std::vector<user> staff(100);
	for (int i = 0; i < 100; ++i) {
		staff[static_cast<std::size_t>(i)].id = 3 + i;
		staff[static_cast<std::size_t>(i)].by_id.key = {static_cast<std::uint32_t>(3 + i)};
		if (!users.insert(staff[static_cast<std::size_t>(i)]))
			return 1;
	}
	int found = 0;
	for (std::uint32_t id = 0; id < 103; ++id) {
		const user *u = users.find({id});
		found += u != nullptr && u->id == static_cast<int>(id);
		std::printf("user %u\n", id);
	}
	std::printf("found %d of %zu, check %d\n", found, users.size(), users.check());
	// The records stay linked: staff goes when main() returns, the
	// founders after it, and no table is used after either.
	return 0;
}
