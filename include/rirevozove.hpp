/* SPDX-License-Identifier: MIT */
/*
 * rirevozove.hpp - a typed C++20 face for the intrusive hash tables
 *
 * The tables are the C tables of rirevozove.h; the algorithm is the
 * library's own (rirevozove/detail/), compiled inline here with the key
 * length a compile-time constant, so a lookup, insert, erase or walk makes
 * no call into the library. C calls and this layer may be mixed on one
 * table. Nothing is allocated, nothing is thrown, and the table object is
 * a handle (copying it copies the handle). The key length is part of the
 * hook's type, so a key of the wrong length does not compile.
 *
 * Tables live for the process: create() makes one that is never freed, so
 * make each at start-up and reuse it.
 *
 *	struct connection {
 *		int id;
 *		rirevozove::hook<4> by_flow;	// entry and 4 key words
 *	};
 *	using flow_table = rirevozove::table<connection, &connection::by_flow>;
 *	flow_table flows = flow_table::create(1021);
 *
 *	connection c{7, {}};
 *	c.by_flow.key = {0x0a000001, 0x0a000002, 6, 80};
 *	flows.insert(c);
 *	connection *found = flows.find({0x0a000001, 0x0a000002, 6, 80});
 *	for (connection &each : flows)
 *		if (each.id < 0) {
 *			flows.erase(each);	// the current record may be
 *			delete &each;		// erased and freed
 *		}
 *
 * The rules of the C interface hold: a record stays in place and keeps its
 * key while linked, and it is linked into one table per hook at a time.
 * A record whose hook lies more than 32 KiB from its start is refused.
 */
#if !defined(RIREVOZOVE_HPP) && (!defined(__cplusplus) || __cplusplus < 202002L)
#error "rirevozove.hpp needs C++20 (-std=c++20, or CMake's rirevozove::cxx); C and older C++ include rirevozove.h"
/* The rest would only add an error for every use of C++20: skip it. */
#define RIREVOZOVE_HPP
#endif
#ifndef RIREVOZOVE_HPP
#define RIREVOZOVE_HPP

/*
 * RIREVOZOVE_CHECK_HOOKS - stop a program that destroys a linked hook or
 * assigns to one
 *
 * 1 unless NDEBUG is defined, then 0; define it to 0 or 1 before including
 * this header to choose. At 1, assigning to a linked hook (a key changed
 * under the table) writes one line naming the broken rule to standard
 * error and calls abort() at once. Destroying a linked hook leaves its
 * table pointing at a record that is gone, which only a later use of a
 * table can reach: the hook is noted, and the next call of this layer on
 * any table (a lookup, an insert, an erase, a walk, stats(), check())
 * writes the rule and aborts. So a stack record gone out of scope while
 * linked, or linked records that a growing std::vector moved, stop the
 * program at the next call, while records kept linked until the process
 * exits (static ones, those of a container that lives until main()
 * returns) go quietly: no table is used after them. Standard I/O is
 * flushed before the abort. C calls see nothing of the note. At 0 the
 * hook is as if the check did not exist.
 *
 * The setting is in the names of the types it changes: hook<N> and
 * table<> are rirevozove::hooks_checked::... at 1 and
 * rirevozove::hooks_unchecked::... at 0 (inline namespaces, so code names
 * neither). A function taking a hook, a table or a pointer to a hook
 * member, defined in a file built with one setting and called from a file
 * built with the other, is an undefined reference when the program is
 * linked, not two definitions of one type. A record type of the caller's
 * that embeds a hook still has one name in both files: keep the setting
 * alike in every file that shares a record type (g++ -flto -Wodr reports
 * a record type defined with both).
 */
#ifndef RIREVOZOVE_CHECK_HOOKS
#ifdef NDEBUG
#define RIREVOZOVE_CHECK_HOOKS 0
#else
#define RIREVOZOVE_CHECK_HOOKS 1
#endif
#endif
#if RIREVOZOVE_CHECK_HOOKS != 0 && RIREVOZOVE_CHECK_HOOKS != 1
#error "RIREVOZOVE_CHECK_HOOKS is 0 or 1"
#endif

#include "rirevozove/detail/abi.hpp"
#include "rirevozove/detail/batch.hpp"
#include "rirevozove/detail/chain.hpp"
#include "rirevozove/detail/dispatch.hpp"
#include "rirevozove/detail/entry.hpp"
#include "rirevozove/detail/view.hpp"
#include "rirevozove/detail/walk.hpp"

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <type_traits>
#include <utility>
#if RIREVOZOVE_CHECK_HOOKS
#include <cstdio>
#include <cstdlib>
#endif

#include "rirevozove.h"

/* The layer's templates are compiled into the caller for its record types:
 * their names carry the same ABI version as the detail layer they run
 * (rirevozove/detail/abi.hpp, docs/abi.md), so that two shared objects
 * built against different versions keep their instantiations apart. */
RIREVOZOVE_BEGIN

/**
 * struct keyed - asks the deprecated table constructor for a keyed table;
 * table::create_keyed() takes the seed itself
 * @seed: the hash's secret key; draw it at random (getrandom()) and never
 *        log or show it
 */
struct keyed {
	std::uint64_t seed;
};

/* The types whose code RIREVOZOVE_CHECK_HOOKS changes carry it in their
 * names; this is the one place that spells it. */
#if RIREVOZOVE_CHECK_HOOKS
inline namespace hooks_checked {
#else
inline namespace hooks_unchecked {
#endif

#if RIREVOZOVE_CHECK_HOOKS
/*
 * The hook check's note of the first hook destroyed while linked, one for
 * the whole program, and its stop: see RIREVOZOVE_CHECK_HOOKS.
 */
namespace hook_check {

inline constinit std::atomic<const void *> destroyed_while_linked{nullptr};

/* Writes "rirevozove: hook at <address> <what>: <rule>" and aborts,
 * flushing what the program wrote first: standard output redirected to a
 * file would otherwise lose what is still buffered. */
[[noreturn, gnu::cold, gnu::noinline]] inline void stop(
	const void *hook, const char *what, const char *rule) noexcept
{
	std::fflush(nullptr);
	std::fprintf(stderr, "rirevozove: hook at %p %s: %s\n", hook, what,
		     rule);
	std::abort();
}

inline void note_destroyed(const void *hook) noexcept
{
	const void *none = nullptr;
	destroyed_while_linked.compare_exchange_strong(
		none, hook, std::memory_order_relaxed);
}

/* Called first by every call that may reach a record through a table. */
inline void stop_if_any_destroyed() noexcept
{
	if (const void *hook = destroyed_while_linked.load(
		    std::memory_order_relaxed)) [[unlikely]]
		stop(hook, "destroyed while linked, then a table was used",
		     "erase the record before it goes; a std::vector that "
		     "grows moves its records (reserve() first, or use "
		     "std::deque)");
}

} // namespace hook_check
#endif

/**
 * struct hook - what a record embeds to be kept in a table
 * @entry: the C entry header
 * @key:   the record's key, directly behind the header as the C tables
 *         expect it
 *
 * A record may embed several hooks to be kept in several tables at once.
 * Copying or moving a record copies its key, never its link: the copy's
 * hook is free. Assigning to a record assigns the key and leaves the
 * target's link as it is; a linked record must not change its key, so
 * erase it first. A linked hook must not be destroyed either, unless no
 * table is used after it (records linked until the process exits).
 * RIREVOZOVE_CHECK_HOOKS stops a program that breaks either rule.
 */
template <std::size_t KeyWords> struct hook {
	static_assert(KeyWords >= 1 && KeyWords <= ZELVARKE_MAX_KEY_WORDS,
		      "a key has 1 to 15 words");
	static constexpr std::size_t key_words = KeyWords;

	zelvarke_entry entry{};
	std::array<std::uint32_t, KeyWords> key{};

	/* Free, as zelvarke_init_entry() leaves it; insert() points it at
	 * its record. */
	hook() noexcept { make_free(); }
	hook(const hook &other) noexcept : key(other.key) { make_free(); }
	hook &operator=(const hook &other) noexcept
	{
#if RIREVOZOVE_CHECK_HOOKS
		if (linked())
			hook_check::stop(
				this, "assigned to while linked",
				"erase the record before changing its key");
#endif
		key = other.key;
		return *this;
	}
#if RIREVOZOVE_CHECK_HOOKS
	~hook()
	{
		if (linked())
			hook_check::note_destroyed(this);
	}
#else
	~hook() = default;
#endif

	/** linked() - whether the hook is linked into a table now */
	bool linked() const noexcept
	{
		return detail::state_of(&entry) != ZELVARKE_STATE_FREE;
	}

private:
	void make_free() noexcept
	{
		entry.next = nullptr;
		entry.state = ZELVARKE_STATE_FREE;
		entry.key_words = KeyWords;
	}
};

/**
 * class table - a handle to a C table whose entries are the hooks at
 * Member of Record
 *
 * Record is the caller's record type and Member a pointer to one of its
 * hook<N> members; N is the table's key length.
 *
 * A table object is a handle, not the table. Copying or assigning it copies
 * the handle, and every copy works on the same table; destroying handles
 * frees nothing. The table itself is the library's and lives until the
 * process ends, so create() makes a table once, at start-up, and the
 * program keeps it and reuses it, erasing its records to start over.
 *
 * A default-constructed handle is empty, and constant-initialised, so a
 * table can live in static storage before its table exists (a keyed
 * table's seed is known only at run time): every call refuses or finds
 * nothing until a table is assigned to it.
 *
 *	static flow_table flows;		// empty, before main() runs
 *	...
 *	flows = flow_table::create(1021);	// at start-up
 */
template <typename Record, auto Member> class table {
	using hook_type =
		std::remove_reference_t<decltype(std::declval<Record &>().*
						 Member)>;
	static constexpr int words = static_cast<int>(hook_type::key_words);

public:
	static constexpr std::size_t key_words = hook_type::key_words;
	using key_type = std::span<const std::uint32_t, key_words>;

	static_assert(offsetof(hook_type, key) == sizeof(zelvarke_entry),
		      "the key must follow the entry header directly");
	static_assert(sizeof(std::array<std::uint32_t, key_words>) ==
			      key_words * sizeof(std::uint32_t),
		      "keys of a batch must lie one after another");

	/**
	 * table() - an empty handle, until a table is assigned to it
	 *
	 * valid() is false: insert(), insert_or_find() and replace() refuse,
	 * lookups and erase() find nothing, size() is 0, the walk visits
	 * nothing and check() fails, as for any empty handle. Assign it what
	 * create(), create_keyed() or table(existing) gives to use a table.
	 * constexpr, so that a handle in static storage (constinit too) is
	 * initialised before any code runs and no order of initialisation
	 * between files can show it half made.
	 */
	constexpr table() noexcept = default;

	/**
	 * create() - create a table of @bucket_count buckets for the rest of
	 * the process
	 * @bucket_count: number of buckets, at least 1
	 * @name:         accepted, neither kept nor read
	 * @user_value:   stored in the C table's user_value
	 *
	 * Allocates and registers a uniform C table (zelvarke_create_table()
	 * with ZELVARKE_TABLE_UNIFORM: a hook<N> has one length) that is never
	 * freed, whatever becomes of the handles to it: a table created per
	 * request or per scope is memory lost each time. Create tables at
	 * start-up and reuse them.
	 *
	 * Return: a handle to the new table; an empty handle (see valid())
	 * when the C call refuses (fewer than one bucket, no memory).
	 */
	// (Laid out by hand to the next "clang-format on": clang-format 14
	// cannot keep an attribute on a line of its own.)
	// clang-format off
	[[nodiscard("the table lives until the process ends: "
		    "keep its handle")]]
	static table create(int bucket_count, const char *name = "unknown",
			    int user_value = 0) noexcept
	{
		return table(zelvarke_create_table(bucket_count, words, name,
						   user_value,
						   ZELVARKE_TABLE_UNIFORM, 0));
	}

	/**
	 * create_keyed() - create a keyed table of @bucket_count buckets for
	 * the rest of the process
	 * @bucket_count: number of buckets, at least 1
	 * @seed:         the hash's secret key (see
	 *                zelvarke_init_table_keyed())
	 * @name:         accepted, neither kept nor read
	 * @user_value:   stored in the C table's user_value
	 *
	 * As create(), uniform too, but the buckets come from HalfSipHash-1-3
	 * under @seed, so that keys chosen by an outside party cannot crowd its
	 * chains. Lookups hash inline with the same function as the library.
	 *
	 * Return: as create().
	 */
	[[nodiscard("the table lives until the process ends: "
		    "keep its handle")]]
	static table create_keyed(int bucket_count, std::uint64_t seed,
				  const char *name = "unknown",
				  int user_value = 0) noexcept
	{
		return table(zelvarke_create_table(
			bucket_count, words, name, user_value,
			ZELVARKE_TABLE_UNIFORM | ZELVARKE_TABLE_KEYED, seed));
	}

	/**
	 * table() - create a table, as create() does
	 *
	 * Deprecated: it reads as a local object, yet the table it makes is
	 * never freed. Call create().
	 */
	[[deprecated("creates a table for the life of the process: "
		     "call table::create()")]]
	explicit table(int bucket_count, const char *name = "unknown",
		       int user_value = 0) noexcept
		: table(create(bucket_count, name, user_value))
	{
	}

	/**
	 * table() - create a keyed table, as create_keyed() does
	 *
	 * Deprecated, as the one above. Call create_keyed().
	 */
	[[deprecated("creates a table for the life of the process: "
		     "call table::create_keyed()")]]
	table(int bucket_count, keyed key, const char *name = "unknown",
	      int user_value = 0) noexcept
		: table(create_keyed(bucket_count, key.seed, name, user_value))
	{
	}
	// clang-format on

	/**
	 * table() - a handle to an existing C table, keyed or not, uniform or
	 * not
	 *
	 * Asks the library once how the table hashes and whether it is uniform
	 * (zelvarke_table_flags()): a uniform table's walks compare keys
	 * without checking each entry's length, any other table's check each
	 * entry, as the library's own calls do. The handle is empty (see
	 * valid()) when @existing is null or its key length is not N.
	 */
	explicit table(zelvarke_table *existing) noexcept
		: view_(detail::empty_view(words))
	{
		if (existing && existing->key_words == words &&
		    existing->bucket_count >= 1) {
			view_ = detail::make_view(
				existing,
				detail::reciprocal_of(
					static_cast<std::uint32_t>(
						existing->bucket_count)));
			shape_ = detail::shape_of(
				zelvarke_table_flags(existing));
			if (shape_ & detail::shape_keyed)
				zelvarke_table_seed(existing, &seed_);
		}
	}

	bool valid() const noexcept { return view_.table != nullptr; }
	/** is_keyed() - whether the table hashes with a seed */
	bool is_keyed() const noexcept
	{
		return (shape_ & detail::shape_keyed) != 0;
	}
	/**
	 * is_uniform() - whether the table refuses every entry of another key
	 * length
	 */
	bool is_uniform() const noexcept
	{
		return (shape_ & detail::shape_uniform) != 0;
	}
	zelvarke_table *c_table() const noexcept { return view_.table; }

	/**
	 * insert() - link @record into the table
	 *
	 * Points the hook at @record and links it. Return: true when linked;
	 * false, changing nothing, when the record's key is already in the
	 * table, its hook is linked already (here or in another table, which
	 * the C call would not see), its hook lies beyond the 16-bit reach of
	 * the entry's data offset, its entry's key length is not N (as
	 * zelvarke_init_entry() with another length leaves it), or the handle
	 * is empty.
	 */
	bool insert(Record &record) noexcept
	{
		hook_type &h = record.*Member;
		if (!prepare(h))
			return false;
		zelvarke_entry *entry = &h.entry;
		return run([entry](auto policy, const detail::table_view &view,
				   const auto &hash) {
			return detail::insert<decltype(policy)>(view, hash,
								entry);
		});
	}

	/**
	 * insert_or_find() - the record with @record's key, linking @record
	 * when there is none
	 *
	 * One walk of the chain, as std::unordered_set::insert() answers.
	 * Return: {@record, true} when @record was linked; {the record with
	 * the key, false} when one is in the table and @record's hook is
	 * linked (@record itself, when it is linked here) or could be linked;
	 * {nullptr, false}, changing nothing, when @record's hook is linked in
	 * another table and the key is absent, and whatever the table holds
	 * when the hook cannot be linked at all (it lies beyond the 16-bit
	 * reach, its entry's key length is not N) or the handle is empty.
	 */
	std::pair<Record *, bool> insert_or_find(Record &record) noexcept
	{
		hook_type &h = record.*Member;
		if (!prepare(h))
			return {h.linked() ? find(h.key) : nullptr, false};
		zelvarke_entry *entry = &h.entry;
		zelvarke_entry *found =
			run([entry](auto policy, const detail::table_view &view,
				    const auto &hash) {
				return detail::find_or_insert<decltype(policy)>(
					view, hash, entry);
			});
		return {record_of(found), found == entry};
	}

	/**
	 * struct replace_result - what replace() did
	 * @linked:   whether the record is linked now
	 * @replaced: the record it took the place of, or nullptr
	 */
	struct replace_result {
		bool linked;
		Record *replaced;
	};

	/**
	 * replace() - link @record in the place of the record with its key
	 *
	 * Readers beside this writer find the old record or @record, never
	 * neither (see zelvarke_replace()); reclaim the old one after a grace
	 * period. With no record of the key, @record is inserted.
	 * Return: {true, the record replaced or nullptr}; {false, nullptr},
	 * changing nothing, when @record's hook is linked already (here or in
	 * another table), lies beyond the 16-bit reach or has an entry whose
	 * key length is not N, or the handle is empty.
	 */
	replace_result replace(Record &record) noexcept
	{
		hook_type &h = record.*Member;
		if (!prepare(h))
			return {false, nullptr};
		zelvarke_entry *entry = &h.entry;
		zelvarke_entry *old = nullptr;
		zelvarke_entry **out = &old;
		const bool linked =
			run([entry, out](auto policy,
					 const detail::table_view &view,
					 const auto &hash) {
				return detail::replace_free<decltype(policy)>(
					view, hash, entry, out);
			});
		return {linked, record_of(old)};
	}

	/**
	 * stats() - how the keys spread over the buckets (see
	 * zelvarke_get_stats())
	 */
	zelvarke_stats stats() const noexcept
	{
		stop_if_hook_destroyed();
		return valid() ? detail::measure_spread(view_)
			       : zelvarke_stats{};
	}

	/*
	 * A key is N words: a std::array or std::span of N words (key_type),
	 * or a braced list or C array of exactly N, as in t.find({1, 2}). A
	 * list of any other length does not compile.
	 */

	/** find() - the record with @key, or nullptr */
	Record *find(key_type key) const noexcept
	{
		return record_of(find_entry(key.data()));
	}

	/**
	 * find() - the record with @key, given as a list of N words, or nullptr
	 */
	template <std::size_t Words>
		requires(Words == key_words)
	Record *find(const std::uint32_t (&key)[Words]) const noexcept
	{
		return find(key_type(key));
	}

	/** contains() - whether a record with @key is in the table */
	bool contains(key_type key) const noexcept
	{
		return find_entry(key.data()) != nullptr;
	}

	/**
	 * contains() - whether a record with @key, a list of N words, is in the
	 * table
	 */
	template <std::size_t Words>
		requires(Words == key_words)
	bool contains(const std::uint32_t (&key)[Words]) const noexcept
	{
		return contains(key_type(key));
	}

	/**
	 * find_batch() - look up many keys, storing each one's record or
	 * nullptr
	 *
	 * Looks up the first min(@keys.size(), @out.size()) keys: slot i of
	 * @out receives key i's record, and nothing is written past @out.
	 * Overlaps the memory accesses of the lookups; the answers are
	 * those of find(). Return: the number of keys found.
	 */
	std::size_t find_batch(
		std::span<const std::array<std::uint32_t, key_words>> keys_in,
		std::span<Record *> out) const noexcept
	{
		const std::size_t count = keys_in.size() < out.size()
						  ? keys_in.size()
						  : out.size();
		if (count == 0)
			return 0;
		Record **slots = out.data();
		const std::uint32_t *keys = keys_in.data()->data();
		return static_cast<std::size_t>(
			run([slots, keys, count](auto policy,
						 const detail::table_view &view,
						 const auto &hash) {
				return detail::find_batch<decltype(policy)>(
					view, hash, keys,
					static_cast<std::int64_t>(count),
					[slots](std::int64_t i,
						zelvarke_entry *e) {
						slots[i] = record_of(e);
					});
			}));
	}

	/** erase() - unlink the record with @key; true when there was one */
	bool erase(key_type key) noexcept
	{
		const std::uint32_t *words_of_key = key.data();
		return run([words_of_key](auto policy,
					  const detail::table_view &view,
					  const auto &hash) {
			return detail::remove_by_key<decltype(policy)>(
				view, hash, words_of_key);
		});
	}

	/**
	 * erase() - unlink the record with @key, a list of N words; true when
	 * there was one
	 */
	template <std::size_t Words>
		requires(Words == key_words)
	bool erase(const std::uint32_t (&key)[Words]) noexcept
	{
		return erase(key_type(key));
	}

	/**
	 * erase() - unlink @record itself; true when it was in the table
	 *
	 * Another record with the same key is left in place.
	 */
	bool erase(Record &record) noexcept
	{
		zelvarke_entry *entry = &(record.*Member).entry;
		return run([entry](auto policy, const detail::table_view &view,
				   const auto &hash) {
			return detail::remove_entry<decltype(policy)>(
				view, hash, entry);
		});
	}

	/** size() - the number of linked records */
	std::size_t size() const noexcept
	{
		// Atomic, as the writer keeps it: a reader beside the writer
		// sees some recent count.
		if (!valid())
			return 0;
		return static_cast<std::size_t>(
			detail::shared_word<std::int32_t>(
				view_.table->entry_count)
				.load(std::memory_order_relaxed));
	}

	bool empty() const noexcept { return size() == 0; }

	/** check() - the C consistency walk over this table */
	bool check() const noexcept
	{
		stop_if_hook_destroyed();
		return zelvarke_check_table(view_.table) == 1;
	}

	/**
	 * class iterator - visits every record, bucket by bucket
	 *
	 * The iterator has found the next record before it hands out the
	 * current one, so the current record may be erased and freed. Erasing
	 * or freeing any other record during the walk is not safe.
	 */
	class iterator {
	public:
		using value_type = Record;
		using difference_type = std::ptrdiff_t;
		using reference = Record &;
		using pointer = Record *;
		using iterator_category = std::forward_iterator_tag;

		iterator() = default;
		Record &operator*() const noexcept
		{
			return *record_of(current_.entry);
		}
		Record *operator->() const noexcept
		{
			return record_of(current_.entry);
		}
		iterator &operator++() noexcept
		{
			current_ = next_;
			step();
			return *this;
		}
		iterator operator++(int) noexcept
		{
			iterator before = *this;
			++*this;
			return before;
		}
		bool operator==(const iterator &other) const noexcept
		{
			return current_.entry == other.current_.entry;
		}
		bool operator==(std::default_sentinel_t) const noexcept
		{
			return current_.entry == nullptr;
		}

	private:
		friend class table;
		explicit iterator(const detail::table_view &view) noexcept
			: view_(view), current_(detail::walk_from(view_, 0))
		{
			step();
		}
		// Finds the entry after the current one while that is still
		// linked and alive.
		void step() noexcept
		{
			stop_if_hook_destroyed();
			if (current_.entry)
				next_ = detail::walk_step(view_, current_);
		}

		detail::table_view view_{};
		detail::walk_position current_{};
		detail::walk_position next_{};
	};

	iterator begin() const noexcept { return iterator(view_); }
	std::default_sentinel_t end() const noexcept { return {}; }

private:
	// The record around a hook, from the hook's place in it: the byte
	// offset that a data member pointer holds in the C++ ABI of GCC and
	// clang (a pointer to a member of a base class would be relative to
	// that base, hence the exact type). insert() points the entry's data
	// offset at the same record, for C callers.
	static_assert(std::is_same_v<decltype(Member), hook_type Record::*>,
		      "Member must name a hook of Record itself");
	static std::ptrdiff_t hook_offset() noexcept
	{
		static_assert(sizeof(Member) == sizeof(std::ptrdiff_t));
		return std::bit_cast<std::ptrdiff_t>(Member) +
		       static_cast<std::ptrdiff_t>(offsetof(hook_type, entry));
	}
	// The address is where a Record starts, so it is aligned as a Record.
	// The cast to Record * is from void *: from char * it would draw
	// -Wcast-align=strict, which cannot know that.
	static Record *record_of(zelvarke_entry *entry) noexcept
	{
		if (!entry)
			return nullptr;
		void *record = reinterpret_cast<char *>(entry) - hook_offset();
		return static_cast<Record *>(record);
	}

	// Points a free hook at its record, for C callers, before it is
	// linked. False when the handle is empty, the hook is not free (linked
	// here or in another table, which the chain walk would not see), its
	// entry's key length is not N (re-initialised by the C call: linked,
	// a uniform table would hold an entry of another length), or it lies
	// beyond the 16-bit reach of the entry's data offset. These are
	// refusals in the checked build too, which cannot see this layer's
	// calls. The state and the length share one byte, so one compare
	// tests both.
	bool prepare(hook_type &h) const noexcept
	{
		stop_if_hook_destroyed();
		constexpr unsigned char free_of_length =
			detail::state_and_length(
				detail::state_free,
				static_cast<unsigned>(key_words));
		if (!valid() ||
		    detail::state_byte(&h.entry).load(
			    std::memory_order_relaxed) != free_of_length)
			return false;
		const std::ptrdiff_t distance = -hook_offset();
		if (distance < INT16_MIN || distance > INT16_MAX)
			return false;
		h.entry.data_offset = static_cast<std::int16_t>(distance);
		return true;
	}

	// The hook check's stop (see RIREVOZOVE_CHECK_HOOKS), first in every
	// call that may reach a record through the table; nothing without it.
	static void stop_if_hook_destroyed() noexcept
	{
#if RIREVOZOVE_CHECK_HOOKS
		hook_check::stop_if_any_destroyed();
#endif
	}

	// The handle as detail::dispatch() asks for it.
	struct dispatch_handle {
		const table *self;

		std::uint8_t shape() const noexcept { return self->shape_; }
		std::uint64_t seed() const noexcept { return self->seed_; }
		const detail::table_view &view() const noexcept
		{
			return self->view_;
		}
	};

	// Runs action(keys, view, hash) with this table's hash and key length.
	template <typename Action>
	decltype(auto) run(Action action) const noexcept
	{
		stop_if_hook_destroyed();
		return detail::dispatch<words>(dispatch_handle{this}, action);
	}

	zelvarke_entry *find_entry(const std::uint32_t *key) const noexcept
	{
		return run([key](auto policy, const detail::table_view &view,
				 const auto &hash) {
			return detail::find<decltype(policy)>(view, hash, key,
							      nullptr);
		});
	}

	detail::table_view view_ = detail::empty_view(words);
	std::uint64_t seed_ = 0;
	std::uint8_t shape_ = 0;
};

} // namespace hooks_checked or hooks_unchecked
RIREVOZOVE_END

#endif /* RIREVOZOVE_HPP */
