/*
 * Links one caller-owned record into a table through its embedded hook, and exits 0 only if
 * insert, lookup, check and erase all succeed.
 */
#include <array>
#include <cstdio>

#include <rirevozove.hpp>

struct user {
	int age;
	rirevozove::hook<1> by_id;
};

int main()
{
	auto users = rirevozove::table<user, &user::by_id>::create(31);
	user ada{36, {}};
	ada.by_id.key = {1815};
	if (!users.insert(ada))
		return 1;
	user *found = users.find(std::array<std::uint32_t, 1>{1815});
	std::printf("found age %d\n", found ? found->age : -1);
	// Compares addresses, so an equal copy would fail; taken before the erase, while ada is still
	// linked.
	const bool right = found == &ada && users.check();
	// The table outlives ada: unlink her before she goes.
	return users.erase(ada) && right ? 0 : 1;
}
