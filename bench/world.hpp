// Every contender of one workload, built once and measured in turn, and the
// one list of them that the benchmark program registers and the instruction
// counter counts, under the names of the benchmarks.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "contenders.hpp"

namespace bench {

// The tables that only take bare records: uthash's handle alone is larger
// than the hot part of a fat record, and the maps copy the key and payload
// into their own nodes or slots.
template <int W> struct bare_only_peers {
	uthash_table<W> uthash;
	std_map_table<W> std_map;
	absl_map_table<W> absl_map;

	explicit bare_only_peers(const workload &w) : uthash(w), std_map(w), absl_map(w) {}
};

template <int W, shape S> struct world {
	workload w;
	library_tables<W, S> lib{w};
	library_tables<W, S> lib_uniform{w, true};
	boost_table<W, S, boost_xor_hash> boost_xor{w};
	boost_table<W, S, boost_default_hash> boost_default{w};
	std::unique_ptr<bare_only_peers<W>> peers =
		S == shape::bare ? std::make_unique<bare_only_peers<W>>(w) : nullptr;

	explicit world(workload &&from) : w(std::move(from)) { agree(); }

	// Every face of the library and both Boost tables give the same answer
	// for every key measured, so that no figure comes from a lookup that
	// does less than the others.
	void agree()
	{
		c_calls<W, S> c{lib};
		c_inline<W, S> c_in{lib};
		cxx_layer<W, S> cxx{lib};
		c_calls<W, S> c_uniform{lib_uniform};
		cxx_layer<W, S> cxx_uniform{lib_uniform};
		inline_limit<W, S> in{lib};
		plain_call<W, S> plain{lib};
		for (const auto *keys : {&w.hits, &w.misses}) {
			for (std::size_t i = 0; i < keys->size(); i += W) {
				const std::uint32_t *key = &(*keys)[i];
				const std::uint32_t *found = c.find(key);
				const bool hit = keys == &w.hits;
				const std::uint32_t *found_uniform = c_uniform.find(key);
				if ((found != nullptr) != hit || c_in.find(key) != found ||
				    cxx.find(key) != found || (found_uniform != nullptr) != hit ||
				    cxx_uniform.find(key) != found_uniform ||
				    (found && *found != *found_uniform) || in.find(key) != found ||
				    plain.find(key) != found ||
				    (boost_xor.find(key) != nullptr) != hit ||
				    (boost_default.find(key) != nullptr) != hit ||
				    (found && *found != *boost_xor.find(key))) {
					std::fprintf(stderr, "contenders disagree on a key\n");
					std::abort();
				}
			}
		}
	}
};

// The operations a contender answers beside find_hit and find_miss.
enum answers : unsigned {
	lookups_only = 0,
	chases = 1, // find_dependent
	writes = 2, // churn, reinsert, build
	walks = 4,  // iterate
	everything = chases | writes | walks,
};

// What a contender answers, as a type: answer<writes>{}.
template <unsigned A> using answer = std::integral_constant<unsigned, A>;

// Calls visit(name, answer<A>{}, get) for each contender of the single
// operations, in the order of the benchmark names; get(world) gives the
// contender: a handle on the world's tables, or the table itself.
template <int W, shape S, typename Visit> void for_each_contender(Visit &&visit)
{
	using wd = world<W, S>;
	visit("c", answer<everything>{}, [](wd &w) { return c_calls<W, S>{w.lib}; });
	visit("c-inline", answer<chases>{}, [](wd &w) { return c_inline<W, S>{w.lib}; });
	visit("cxx", answer<everything>{}, [](wd &w) { return cxx_layer<W, S>{w.lib}; });
	// The same calls on a uniform table, as table::create() makes it.
	visit("c-uniform", answer<everything>{},
	      [](wd &w) { return c_calls<W, S>{w.lib_uniform}; });
	visit("cxx-uniform", answer<everything>{},
	      [](wd &w) { return cxx_layer<W, S>{w.lib_uniform}; });
	visit("c-inline-uniform", answer<chases>{},
	      [](wd &w) { return c_inline<W, S>{w.lib_uniform}; });
	visit("inline-uniform", answer<chases>{},
	      [](wd &w) { return inline_uniform<W, S>{w.lib_uniform}; });
	visit("inline", answer<everything>{}, [](wd &w) { return inline_limit<W, S>{w.lib}; });
	// Reads a copy of the heads, which stays true only while no writer
	// has reordered a chain since it was made.
	visit("inline-4k", answer<lookups_only>{},
	      [](wd &w) { return inline_small_pages<W, S>{w.lib}; });
	visit("plain", answer<chases | writes>{}, [](wd &w) { return plain_call<W, S>{w.lib}; });
	// (Laid out by hand: clang-format 14 misreads "-> auto &".)
	// clang-format off
	visit("boost-xor", answer<everything>{}, [](wd &w) -> auto & { return w.boost_xor; });
	visit("boost", answer<everything>{}, [](wd &w) -> auto & { return w.boost_default; });
	if constexpr (S == shape::bare) {
		visit("uthash", answer<everything>{},
		      [](wd &w) -> auto & { return w.peers->uthash; });
		visit("std-map", answer<everything>{},
		      [](wd &w) -> auto & { return w.peers->std_map; });
		visit("absl-map", answer<everything>{},
		      [](wd &w) -> auto & { return w.peers->absl_map; });
	}
	// clang-format on
}

// Calls visit(name, get) for each contender of the batched lookups, whose
// batch(keys) answers batch_size keys and returns the sum of their payloads.
template <int W, shape S, typename Visit> void for_each_batch(Visit &&visit)
{
	using wd = world<W, S>;
	visit("c-batch", [](wd &w) { return c_calls<W, S>{w.lib}; });
	visit("cxx-batch", [](wd &w) { return cxx_layer<W, S>{w.lib}; });
	visit("inline", [](wd &w) { return inline_limit<W, S>{w.lib}; });
	visit("inline-4k", [](wd &w) { return inline_small_pages<W, S>{w.lib}; });
	visit("c", [](wd &w) { return c_find_per_key<W, S>{w.lib}; });
	visit("c-inline", [](wd &w) { return c_inline<W, S>{w.lib}; });
}

} // namespace bench
