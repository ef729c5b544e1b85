// A reader that waits for a key by looking it up again and again, in a loop
// that writes nothing of its own, ends once another thread inserts the
// key: the lookups promise the compiler nothing that would let it look
// only once. Built at -O3 by each compiler the suite finds (the loops are
// the caller's code, compiled by the caller's compiler), over exclusive-or
// and keyed tables of one and four words, through each lookup of the C++
// layer, the C calls and C's inline lookups (rirevozove/inline.h, which a
// C++ program may include too: the loops are the same code a C compiler
// makes of them, over the same builtins). A plain program, so that any compiler can build
// it against the library; a loop that does not end is ended by the
// suite's timeout. An argument runs only the waits whose line contains it
// ("keyed table of 4").
//
// The writer inserts the key only after the reader has said it is about
// to wait, and then waits a little more, so that the reader is in its loop
// when the key arrives on any reasonable schedule. On any schedule at all
// the reader must end: the verdict does not depend on the timing.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <thread>

#include "rirevozove.hpp"
#include "rirevozove/inline.h"

namespace {

enum class lookup {
	find,
	contains,
	find_batch,
	c_find,
	c_find_context,
	inline_find,
	inline_find_context,
	inline_contains
};

const char *name_of(lookup how)
{
	switch (how) {
	case lookup::find:
		return "find";
	case lookup::contains:
		return "contains";
	case lookup::find_batch:
		return "find_batch";
	case lookup::c_find:
		return "zelvarke_find";
	case lookup::c_find_context:
		return "zelvarke_find_context";
	case lookup::inline_find:
		return "zelvarke_lookup_find";
	case lookup::inline_find_context:
		return "zelvarke_lookup_find_context";
	case lookup::inline_contains:
		return "zelvarke_lookup_contains";
	}
	return "?";
}

template <std::size_t N> struct item {
	int id = 0;
	rirevozove::hook<N> by_key;
};

template <std::size_t N> using item_table = rirevozove::table<item<N>, &item<N>::by_key>;

// The wait itself, each loop as a caller would write it. Out of line, so
// that each loop is compiled on its own, knowing nothing of the writer.
template <lookup How, std::size_t N>
[[gnu::noinline]] void wait_for(const item_table<N> &table, const std::array<std::uint32_t, N> &key)
{
	if constexpr (How == lookup::find) {
		while (!table.find(key)) {
		}
	} else if constexpr (How == lookup::contains) {
		while (!table.contains(key)) {
		}
	} else if constexpr (How == lookup::find_batch) {
		item<N> *found[1] = {};
		while (table.find_batch(std::span(&key, 1), found) == 0) {
		}
	} else if constexpr (How == lookup::c_find) {
		while (!zelvarke_find(table.c_table(), key.data())) {
		}
	} else if constexpr (How == lookup::c_find_context) {
		int context = 0;
		while (!zelvarke_find_context(table.c_table(), key.data(), &context)) {
		}
	} else {
		zelvarke_lookup handle;
		zelvarke_init_lookup(&handle, table.c_table(), static_cast<int>(N));
		constexpr int words = static_cast<int>(N);
		if constexpr (How == lookup::inline_find) {
			while (!zelvarke_lookup_find(&handle, key.data(), words)) {
			}
		} else if constexpr (How == lookup::inline_find_context) {
			int context = 0;
			while (!zelvarke_lookup_find_context(&handle, key.data(), words,
							     &context)) {
			}
		} else {
			while (!zelvarke_lookup_contains(&handle, key.data(), words)) {
			}
		}
	}
}

// One table of each kind for the whole run, as tables are meant to be used.
template <std::size_t N, bool Keyed> const item_table<N> &table_of_kind()
{
	static const item_table<N> table =
		Keyed ? item_table<N>::create_keyed(61, 0x5EEDF00DCAFE1234u, "wait")
		      : item_table<N>::create(61, "wait");
	return table;
}

int failures = 0;
const char *only = nullptr;

template <std::size_t N, bool Keyed, lookup How> void wait_for_an_insert()
{
	char line[80];
	std::snprintf(line, sizeof line, "%s, %s table of %zu words", name_of(How),
		      Keyed ? "keyed" : "exclusive-or", N);
	if (only && !std::strstr(line, only))
		return;
	std::printf("%s: waiting\n", line);
	std::fflush(stdout); // a wait that never ends is named before the timeout
	item_table<N> table = table_of_kind<N, Keyed>();
	if (!table.valid() || table.is_keyed() != Keyed) {
		std::printf("FAILED: no table of this kind\n");
		++failures;
		return;
	}

	item<N> awaited;
	for (std::size_t i = 0; i < N; ++i)
		awaited.by_key.key[i] = static_cast<std::uint32_t>(0x70 + i * 3 + N);
	const std::array<std::uint32_t, N> key = awaited.by_key.key;
	if (table.contains(key)) {
		std::printf("FAILED: the key is in the table before its insert\n");
		++failures;
		return;
	}

	std::atomic<bool> waiting{false};
	bool inserted = false;
	std::thread writer([&] {
		while (!waiting.load(std::memory_order_acquire))
			std::this_thread::yield();
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		inserted = table.insert(awaited);
	});
	waiting.store(true, std::memory_order_release);
	wait_for<How, N>(table, key);
	writer.join();

	if (!inserted || table.find(key) != &awaited || !table.erase(awaited) || !table.empty()) {
		std::printf("FAILED: the insert or its erase went wrong\n");
		++failures;
		return;
	}
	std::printf("%s: ended\n", line);
}

template <std::size_t N, bool Keyed> void every_lookup()
{
	wait_for_an_insert<N, Keyed, lookup::find>();
	wait_for_an_insert<N, Keyed, lookup::contains>();
	wait_for_an_insert<N, Keyed, lookup::find_batch>();
	wait_for_an_insert<N, Keyed, lookup::c_find>();
	wait_for_an_insert<N, Keyed, lookup::c_find_context>();
	wait_for_an_insert<N, Keyed, lookup::inline_find>();
	wait_for_an_insert<N, Keyed, lookup::inline_find_context>();
	wait_for_an_insert<N, Keyed, lookup::inline_contains>();
}

} // namespace

int main(int argc, char **argv)
{
	if (argc > 1)
		only = argv[1];
	every_lookup<1, false>();
	every_lookup<4, false>();
	every_lookup<1, true>();
	every_lookup<4, true>();
	return failures == 0 ? 0 : 1;
}
