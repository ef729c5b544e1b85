/* SPDX-License-Identifier: MIT */
/*
 * rirevozove.hpp - a typed C++20 face for the intrusive hash tables
 *
 * A thin layer over rirevozove.h: every call goes straight to the C
 * function that does the job, nothing is allocated, nothing is thrown, and
 * the table object is only a handle to the C table (copying it copies the
 * handle). The key length is part of the hook's type, so a key of the wrong
 * length does not compile.
 *
 *	struct connection {
 *		int id;
 *		rirevozove::hook<4> by_flow;	// entry and 4 key words
 *	};
 *	rirevozove::table<connection, &connection::by_flow> flows(1021);
 *
 *	connection c{7, {}};
 *	c.by_flow.key = {0x0a000001, 0x0a000002, 6, 80};
 *	flows.insert(c);
 *	connection *found = flows.find(std::array<uint32_t, 4>{...});
 *	for (connection &each : flows)
 *		if (each.id < 0)
 *			flows.erase(each);	// erasing the current one is allowed
 *
 * The rules of the C interface hold: a record stays in place and keeps its
 * key while linked, it is linked into one table per hook at a time, and its
 * hook lies within 32 KiB of the record's start.
 */
#if !defined(RIREVOZOVE_HPP) && (!defined(__cplusplus) || __cplusplus < 202002L)
#error "rirevozove.hpp needs C++20 (-std=c++20, or CMake's rirevozove::cxx); C and older C++ include rirevozove.h"
/* The rest would only add an error for every use of C++20: skip it. */
#define RIREVOZOVE_HPP
#endif
#ifndef RIREVOZOVE_HPP
#define RIREVOZOVE_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <type_traits>

#include "rirevozove.h"

namespace rirevozove {

/**
 * struct hook - what a record embeds to be kept in a table
 * @entry: the C entry header
 * @key:   the record's key, directly behind the header as the C tables
 *         expect it
 *
 * A record may embed several hooks to be kept in several tables at once.
 */
template <std::size_t KeyWords> struct hook {
	static_assert(KeyWords >= 1 && KeyWords <= ZELVARKE_MAX_KEY_WORDS,
		      "a key has 1 to 15 words");
	static constexpr std::size_t key_words = KeyWords;

	zelvarke_entry entry{};
	std::array<std::uint32_t, KeyWords> key{};

	/* Free, as zelvarke_init_entry() leaves it; insert() points it at
	 * its record. */
	hook() noexcept
	{
		entry.state = ZELVARKE_STATE_FREE;
		entry.key_words = KeyWords;
	}

	/** linked() - whether the hook is linked into a table now */
	bool linked() const noexcept
	{
		return zelvarke_entry_in_table(nullptr, const_cast<zelvarke_entry *>(&entry));
	}
};

/**
 * class table - a C table whose entries are the hooks at Member of Record
 *
 * Record is the caller's record type and Member a pointer to one of its
 * hook<N> members; N is the table's key length.
 */
template <typename Record, auto Member> class table {
	using hook_type = std::remove_reference_t<decltype(std::declval<Record &>().*Member)>;

public:
	static constexpr std::size_t key_words = hook_type::key_words;
	using key_type = std::span<const std::uint32_t, key_words>;

	static_assert(offsetof(hook_type, key) == sizeof(zelvarke_entry),
		      "the key must follow the entry header directly");
	static_assert(sizeof(std::array<std::uint32_t, key_words>) ==
			      key_words * sizeof(std::uint32_t),
		      "keys of a batch must lie one after another");

	/**
	 * table() - create a table of @bucket_count buckets
	 *
	 * Tables live for the whole process. When the C call refuses (fewer
	 * than one bucket, no memory), the handle is empty: see valid().
	 */
	explicit table(int bucket_count, const char *name = "unknown",
		       int user_value = 0) noexcept
		: table_(zelvarke_init_table_extended(bucket_count,
						      static_cast<int>(key_words), name,
						      user_value))
	{
	}

	/** table() - a handle to an existing C table of this key length */
	explicit table(zelvarke_table *existing) noexcept : table_(existing) {}

	bool valid() const noexcept { return table_ != nullptr; }
	zelvarke_table *c_table() const noexcept { return table_; }

	/**
	 * insert() - link @record into the table
	 *
	 * Points the hook at @record and links it. Return: true when linked;
	 * false when the record's key is already in the table or its hook is
	 * linked already, here or in another table (the C call would not see
	 * the latter). Nothing changes on false.
	 */
	bool insert(Record &record) noexcept
	{
		hook_type &h = record.*Member;
		if (h.linked())
			return false;
		zelvarke_set_offset(&h.entry, &record);
		return zelvarke_insert(table_, &h.entry) == 1;
	}

	/** find() - the record with @key, or nullptr */
	Record *find(key_type key) const noexcept
	{
		return record_of(zelvarke_find(table_, key.data()));
	}

	/** contains() - whether a record with @key is in the table */
	bool contains(key_type key) const noexcept
	{
		return zelvarke_find(table_, key.data()) != nullptr;
	}

	/**
	 * find_batch() - look up @keys, storing each one's record or nullptr
	 *
	 * @out must have as many slots as @keys has keys. Overlaps the memory
	 * accesses of many lookups; the answers are those of find().
	 * Return: the number of keys found.
	 */
	int find_batch(std::span<const std::array<std::uint32_t, key_words>> keys,
		       std::span<Record *> out) const noexcept
	{
		constexpr std::size_t chunk = 64;
		zelvarke_entry *entries[chunk];
		int found = 0;
		const std::size_t count = keys.size() < out.size() ? keys.size() : out.size();
		for (std::size_t first = 0; first < count; first += chunk) {
			const std::size_t n = count - first < chunk ? count - first : chunk;
			found += zelvarke_find_batch(table_, keys[first].data(),
						     static_cast<int>(n), entries);
			for (std::size_t i = 0; i < n; ++i)
				out[first + i] = record_of(entries[i]);
		}
		return found;
	}

	/** erase() - unlink the record with @key; true when there was one */
	bool erase(key_type key) noexcept
	{
		return zelvarke_remove_by_key(table_, key.data()) == 1;
	}

	/** erase() - unlink @record itself; true when it was in the table */
	bool erase(Record &record) noexcept
	{
		return zelvarke_remove_entry(table_, &(record.*Member).entry) == 1;
	}

	/** size() - the number of linked records */
	std::size_t size() const noexcept
	{
		return table_ ? static_cast<std::size_t>(table_->entry_count) : 0;
	}

	bool empty() const noexcept { return size() == 0; }

	/** check() - the C consistency walk over this table */
	bool check() const noexcept { return zelvarke_check_table(table_) == 1; }

	/**
	 * class iterator - visits every record, bucket by bucket
	 *
	 * The current record may be erased: the iterator steps on through the
	 * link that the erased entry keeps.
	 */
	class iterator {
	public:
		using value_type = Record;
		using difference_type = std::ptrdiff_t;
		using reference = Record &;
		using pointer = Record *;
		using iterator_category = std::forward_iterator_tag;

		iterator() = default;
		Record &operator*() const noexcept { return *record_of(entry_); }
		Record *operator->() const noexcept { return record_of(entry_); }
		iterator &operator++() noexcept
		{
			entry_ = zelvarke_get_another_entry(table_, entry_, &context_);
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
			return entry_ == other.entry_;
		}
		bool operator==(std::default_sentinel_t) const noexcept
		{
			return entry_ == nullptr;
		}

	private:
		friend class table;
		explicit iterator(zelvarke_table *t) noexcept
			: table_(t), entry_(zelvarke_get_another_entry(t, nullptr, &context_))
		{
		}
		zelvarke_table *table_ = nullptr;
		int context_ = 0;
		zelvarke_entry *entry_ = nullptr;
	};

	iterator begin() const noexcept { return iterator(table_); }
	std::default_sentinel_t end() const noexcept { return {}; }

private:
	static Record *record_of(zelvarke_entry *entry) noexcept
	{
		return static_cast<Record *>(zelvarke_get_data(entry));
	}

	zelvarke_table *table_;
};

} // namespace rirevozove

#endif /* RIREVOZOVE_HPP */
