// The records the intrusive tables are measured on, in two shapes.
//
// bare: the payload word the benchmarks read, the table's hook and the key,
// nothing else - the smallest record each table allows.
//
// fat: what a real record looks like - 64 bytes of other data in front (two
// hooks of other tables and some payload), then the payload word, the hook
// and the key; 128 bytes, on a cache line of its own. A lookup touches one
// of its two lines, as with a record whose hot fields are kept together,
// but the records spread over four to five times the memory of bare ones,
// so caches and the TLB cover fewer of them.
//
// split: a fat record whose hook ends its first line, so that the key
// begins the second: a lookup touches both lines, which a batch that
// fetches only an entry's header leaves to the comparison to fetch.
//
// Every contender of a shape gets the same layout around its own hook.
#pragma once

#include <cstddef>
#include <cstdint>

#include <boost/intrusive/unordered_set.hpp>

#include "rirevozove.hpp"

namespace bench {

enum class shape { bare, fat, split };

inline const char *shape_name(shape s)
{
	return s == shape::bare ? "bare" : s == shape::fat ? "fat" : "split";
}

// A hook of some other list or table the record also belongs to; the
// benchmarks never touch it.
struct other_hook {
	void *links[2];
};

// The record data in front of the hot fields of a fat record.
struct cold_part {
	other_hook by_owner;
	other_hook by_age;
	std::byte payload[64 - 2 * sizeof(other_hook)];
};
static_assert(sizeof(cold_part) == 64);

// This library's record: its hook is the entry header with the key
// directly behind it. The C calls, the C++ layer, the inline limit and the
// plain-call bound all use this one type, and share one set of records.
template <int W, shape S> struct library_record;

template <int W> struct library_record<W, shape::bare> {
	std::uint32_t next; // the payload word: the key to look up after this one
	rirevozove::hook<W> hook;
};

template <int W> struct alignas(64) library_record<W, shape::fat> {
	cold_part cold;
	std::uint32_t next;
	rirevozove::hook<W> hook;
};

template <int W> struct alignas(64) library_record<W, shape::split> {
	std::byte cold[64 - sizeof(std::uint32_t) - sizeof(zelvarke_entry)];
	std::uint32_t next;
	rirevozove::hook<W> hook;
};

// Boost.Intrusive's hook: one pointer, in its member-hook form.
using boost_hook = boost::intrusive::unordered_set_member_hook<>;

// A peer's record in the same shapes: the payload word and the key, then
// the peer's own hook (Boost.Intrusive's member hook, cds_lfht's node).
template <int W, shape S, typename Hook> struct hooked_record;

template <int W, typename Hook> struct hooked_record<W, shape::bare, Hook> {
	std::uint32_t next;
	std::uint32_t key[W];
	Hook hook;
};

template <int W, typename Hook> struct alignas(64) hooked_record<W, shape::fat, Hook> {
	cold_part cold;
	std::uint32_t next;
	std::uint32_t key[W];
	Hook hook;
};

// The peer's hook ends the first line and the key begins the second, as
// in this library's split record.
template <int W, typename Hook> struct alignas(64) hooked_record<W, shape::split, Hook> {
	std::byte cold[64 - sizeof(std::uint32_t) - sizeof(Hook)];
	std::uint32_t next;
	Hook hook;
	std::uint32_t key[W];
};

template <int W, shape S> using boost_record = hooked_record<W, S, boost_hook>;

static_assert(sizeof(library_record<4, shape::fat>) == 128);
static_assert(sizeof(library_record<1, shape::fat>) == 128);
static_assert(sizeof(boost_record<4, shape::fat>) == 128);
static_assert(sizeof(boost_record<1, shape::fat>) == 128);
// The split records' key begins their second line.
template <typename Record> constexpr std::size_t hook_at = offsetof(Record, hook);
static_assert(hook_at<library_record<1, shape::split>> + sizeof(zelvarke_entry) == 64);
static_assert(hook_at<library_record<4, shape::split>> + sizeof(zelvarke_entry) == 64);
template <typename Record> constexpr std::size_t key_at = offsetof(Record, key);
static_assert(key_at<boost_record<1, shape::split>> == 64);
static_assert(key_at<boost_record<4, shape::split>> == 64);

} // namespace bench
