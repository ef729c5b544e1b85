// The model checker's shared_word: every link, state byte and count that
// the detail layer loads or stores through shared_word<T> is mapped here
// onto one of Relacy's atomics, so that Relacy runs the detail layer's own
// chain operations under its schedules and its relaxed memory model.
//
// Each word a scenario uses is registered first (memory::add()), with its
// role; the address of the plain field is the key, so the detail code runs
// unchanged on the caller's records and the table's heads. The planted
// faults live here too, and only here: a store is weakened, delayed or
// added as the plant says, by the role of the word and the operation the
// writer is in. No shipped build includes this file.
#pragma once

// Every standard header that the detail layer, rirevozove.hpp and the
// scenarios include,
// before Relacy's, which redefines new, delete, malloc, assert and the
// memory orders as macros for the code that follows it.
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <source_location>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <relacy/relacy.hpp>

#undef new
#undef delete
#undef malloc
#undef calloc
#undef realloc
#undef free
#undef assert
#undef errno
#undef memory_order_relaxed
#undef memory_order_consume
#undef memory_order_acquire
#undef memory_order_release
#undef memory_order_acq_rel
#undef memory_order_seq_cst

#include <rirevozove.h>
#include <rirevozove/detail/abi.hpp>

namespace rirevozove::model {

// What a registered word is: a plant picks its stores by role.
enum class role { head, next, state, count };

// The write call the writer thread is in, set around each call.
enum class operation { none, link, replace, unlink };

// The faults a run may plant, by name (see plant_names).
enum class plant {
	none,
	relaxed_head_link,    // the publishing store at a bucket head, when linking at the front
	relaxed_replace_head, // replace's in-place store, at a bucket head
	relaxed_replace_next, // replace's in-place store, at a link in the middle
	swapped_replace,      // replace publishes first, then sets the new entry's next
	cleared_next,         // an unlinked entry's next cleared after the unlink
	state_after_link,     // the new entry's state byte stored after the publishing store
	no_grace_period,      // a removed record poisoned at once (a fault of the caller's,
			      // to show that the scenarios see a use after reclamation)
};

inline constexpr const char *plant_names[] = {
	"none",
	"relaxed_head_link",
	"relaxed_replace_head",
	"relaxed_replace_next",
	"swapped_replace",
	"cleared_next",
	"state_after_link",
	"no_grace_period",
};

// Settings of a run, outside the checker's iterations.
struct settings {
	plant planted = plant::none;
};
inline settings run_settings;

inline rl::memory_order model_order(std::memory_order order) noexcept
{
	switch (order) {
	case std::memory_order_relaxed:
		return rl::mo_relaxed;
	case std::memory_order_consume:
		return rl::mo_consume;
	case std::memory_order_acquire:
		return rl::mo_acquire;
	case std::memory_order_release:
		return rl::mo_release;
	case std::memory_order_acq_rel:
		return rl::mo_acq_rel;
	default:
		return rl::mo_seq_cst;
	}
}

inline rl::debug_info where_of(const std::source_location &where) noexcept
{
	return rl::debug_info(where.function_name(), where.file_name(), where.line());
}

template <typename T> struct word {
	const void *at = nullptr;
	role kind = role::head;
	rl::atomic<T> value;
};

// A store held back by a plant, to be made after the next publishing store.
template <typename T> struct held_store {
	rl::atomic<T> *to = nullptr;
	T value{};
};

// The registered words of one iteration. A scenario keeps one as a member
// (Relacy constructs it anew for every iteration) and points current at it.
struct memory {
	static constexpr int capacity = 16;

	word<zelvarke_entry *> links[capacity];
	word<unsigned char> states[capacity];
	word<std::int32_t> counts[2];
	int used_links = 0;
	int used_states = 0;
	int used_counts = 0;
	operation now = operation::none;
	held_store<zelvarke_entry *> held_link;
	held_store<unsigned char> held_state;

	template <typename T> word<T> *slots(int *&used) noexcept
	{
		if constexpr (std::is_same_v<T, zelvarke_entry *>) {
			used = &used_links;
			return links;
		} else if constexpr (std::is_same_v<T, unsigned char>) {
			used = &used_states;
			return states;
		} else {
			static_assert(std::is_same_v<T, std::int32_t>);
			used = &used_counts;
			return counts;
		}
	}

	// Registers @object with the value it holds now.
	template <typename T> void add(T &object, role kind) noexcept
	{
		int *used;
		word<T> *w = slots<T>(used);
		const int limit = std::is_same_v<T, std::int32_t> ? 2 : capacity;
		RL_ASSERT(*used < limit);
		w[*used].at = &object;
		w[*used].kind = kind;
		w[*used].value.store(object, rl::mo_relaxed, $);
		++*used;
	}

	template <typename T> word<T> &find(const void *at) noexcept
	{
		int *used;
		word<T> *w = slots<T>(used);
		for (int i = 0; i < *used; ++i)
			if (w[i].at == at)
				return w[i];
		std::fprintf(stderr, "model: a shared word that no scenario registered\n");
		std::abort();
	}
};

inline memory *current = nullptr;

// Runs the stores a plant held back, after a publishing store.
inline void release_held(const rl::debug_info &info) noexcept
{
	if (current->held_link.to) {
		current->held_link.to->store(current->held_link.value, rl::mo_relaxed, info);
		current->held_link.to = nullptr;
	}
	if (current->held_state.to) {
		current->held_state.to->store(current->held_state.value, rl::mo_relaxed, info);
		current->held_state.to = nullptr;
	}
}

// The order a store runs with under the plant, and whether it is held back.
template <typename T>
inline bool planted_store(word<T> &w, T value, rl::memory_order &order) noexcept
{
	const plant p = run_settings.planted;
	const operation op = current->now;
	if (order == rl::mo_release) {
		if ((p == plant::relaxed_head_link && op == operation::link &&
		     w.kind == role::head) ||
		    (p == plant::relaxed_replace_head && op == operation::replace &&
		     w.kind == role::head) ||
		    (p == plant::relaxed_replace_next && op == operation::replace &&
		     w.kind == role::next))
			order = rl::mo_relaxed;
		return false;
	}
	if constexpr (std::is_same_v<T, zelvarke_entry *>) {
		// The relaxed store of an entry's own next link, before it is published.
		if (p == plant::swapped_replace && op == operation::replace &&
		    w.kind == role::next) {
			current->held_link = {&w.value, value};
			return true;
		}
	}
	if constexpr (std::is_same_v<T, unsigned char>) {
		if (p == plant::state_after_link && op == operation::link &&
		    (value & 0xFu) == ZELVARKE_STATE_LINKED) {
			current->held_state = {&w.value, value};
			return true;
		}
	}
	return false;
}

} // namespace rirevozove::model

RIREVOZOVE_DETAIL_BEGIN

/* The detail layer's shared_word, as the model checker runs it. */
template <typename T> class shared_word {
public:
	explicit shared_word(T &object) noexcept : word_(model::current->find<T>(&object)) {}

	T load(std::memory_order order,
	       std::source_location where = std::source_location::current()) const noexcept
	{
		return word_.value.load(model::model_order(order), model::where_of(where));
	}
	void store(T value, std::memory_order order,
		   std::source_location where = std::source_location::current()) noexcept
	{
		rl::memory_order o = model::model_order(order);
		const rl::debug_info info = model::where_of(where);
		if (model::planted_store(word_, value, o))
			return;
		word_.value.store(value, o, info);
		if (order == std::memory_order_release)
			model::release_held(info);
	}

private:
	model::word<T> &word_;
};

RIREVOZOVE_DETAIL_END

#define RIREVOZOVE_MODEL_SHARED_WORD 1
