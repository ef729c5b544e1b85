/* SPDX-License-Identifier: MIT */
/* Compiled into callers: part of the ABI, see docs/abi.md. */
/*
 * rirevozove/detail/entry.hpp - an entry's fields and the links between
 * entries, read and written the way one writer and many readers share them
 *
 * Links are loaded and stored as atomics, so that lookups and walks may run
 * beside one thread that inserts and removes: see read_link() and
 * publish_link(). The state and key length nibbles share one byte, read
 * and written whole.
 */
#ifndef RIREVOZOVE_DETAIL_ENTRY_HPP
#define RIREVOZOVE_DETAIL_ENTRY_HPP

#if !defined(__cplusplus) || __cplusplus < 202002L
#error "rirevozove/detail/entry.hpp needs C++20"
#endif

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

#include <rirevozove.h>

#include "abi.hpp"

RIREVOZOVE_DETAIL_BEGIN

inline constexpr unsigned state_free = ZELVARKE_STATE_FREE;
inline constexpr unsigned state_linked = ZELVARKE_STATE_LINKED;
inline constexpr int max_key_words = ZELVARKE_MAX_KEY_WORDS;

/* The entry header is one 32-bit word of offset, tag, state and key length,
 * then the chain link; the key follows the header. */
static_assert(offsetof(zelvarke_entry, data_offset) == 0);
static_assert(offsetof(zelvarke_entry, tag) == 2);
static_assert(offsetof(zelvarke_entry, next) == sizeof(void *));
static_assert(sizeof(zelvarke_entry) == 2 * sizeof(void *));
static_assert(alignof(zelvarke_entry) % alignof(std::uint32_t) == 0);
#if defined(__arm__)
static_assert(sizeof(zelvarke_entry) == 8);
#elif defined(__x86_64__)
static_assert(sizeof(zelvarke_entry) == 16);
#endif
static_assert(std::endian::native == std::endian::little,
	      "the state and key length nibbles are read as one byte");

/*
 * Readers load links with address-dependency ordering, as RCU lists do:
 * everything a lookup reads of an entry (its key, key length, next link and
 * data offset) is reached through the pointer just loaded, and both 32-bit
 * ARM and x86-64 order such dependent loads after the load of the pointer.
 * So a plain (relaxed) load suffices and costs no barrier. The C++ model
 * has no usable name for this (consume is promoted to acquire, which costs
 * a barrier per link on ARM), and ThreadSanitizer cannot see dependencies:
 * under it the loads are acquire, which orders the same reads.
 */
#if defined(__SANITIZE_THREAD__)
inline constexpr bool under_thread_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool under_thread_sanitizer = true;
#else
inline constexpr bool under_thread_sanitizer = false;
#endif
#else
inline constexpr bool under_thread_sanitizer = false;
#endif
#if defined(RIREVOZOVE_MODEL_CHECKING)
/*
 * The model checker cannot see dependencies either: it takes them as acquire.
 */
inline constexpr bool under_model_checker = true;
#else
inline constexpr bool under_model_checker = false;
#endif
inline constexpr std::memory_order reader_order =
	under_thread_sanitizer || under_model_checker
		? std::memory_order_acquire
		: std::memory_order_relaxed;

/*
 * shared_word<T> - a word that readers share with the writer, as an atomic
 *
 * Every load and store of a link, a state byte or the count goes through
 * it. The model checker's build (tests/model/) declares a shared_word of
 * its own before this header, one that maps each word onto the checker's
 * atomics; every other build takes std::atomic_ref itself.
 */
#if defined(RIREVOZOVE_MODEL_CHECKING)
#if !defined(RIREVOZOVE_MODEL_SHARED_WORD)
#error "the model checking build declares shared_word before the detail headers"
#endif
#else
template <typename T> using shared_word = std::atomic_ref<T>;
#endif

/**
 * read_link() - load a bucket head or an entry's next link
 * @link: the link
 *
 * Return: the entry it points at, or null.
 */
inline zelvarke_entry *read_link(zelvarke_entry *const &link) noexcept
{
	return shared_word<zelvarke_entry *>(
		       const_cast<zelvarke_entry *&>(link))
		.load(reader_order);
}

/**
 * publish_link() - store a bucket head or an entry's next link
 * @link:  the link
 * @value: the entry it is to point at, or null
 *
 * A release store: an entry whose header and key were written before it is
 * linked is seen whole by every reader that reaches it through @link.
 */
inline void publish_link(zelvarke_entry *&link, zelvarke_entry *value) noexcept
{
	shared_word<zelvarke_entry *>(link).store(value,
						  std::memory_order_release);
}

/**
 * set_own_link() - store the next link of an entry no reader can reach yet
 *
 * Relaxed: the release store that later makes the entry reachable
 * publishes this link with everything written before it.
 */
inline void set_own_link(zelvarke_entry *entry, zelvarke_entry *value) noexcept
{
	shared_word<zelvarke_entry *>(entry->next)
		.store(value, std::memory_order_relaxed);
}

/* The byte that holds the state (low nibble) and key length (high nibble). */
inline shared_word<unsigned char> state_byte(
	const zelvarke_entry *entry) noexcept
{
	auto *bytes = reinterpret_cast<unsigned char *>(
		const_cast<zelvarke_entry *>(entry));
	return shared_word<unsigned char>(
		bytes[offsetof(zelvarke_entry, tag) + 1]);
}

/** key_words_of() - the length of an entry's own key, 0 to 15 */
inline unsigned key_words_of(const zelvarke_entry *entry) noexcept
{
	return state_byte(entry).load(std::memory_order_relaxed) >> 4;
}

/** state_of() - an entry's state nibble */
inline unsigned state_of(const zelvarke_entry *entry) noexcept
{
	return state_byte(entry).load(std::memory_order_relaxed) & 0xFu;
}

/** set_state() - write an entry's state nibble, keeping its key length */
inline void set_state(zelvarke_entry *entry, unsigned state) noexcept
{
	auto byte = state_byte(entry);
	unsigned char old = byte.load(std::memory_order_relaxed);
	byte.store(static_cast<unsigned char>((old & 0xF0u) | (state & 0xFu)),
		   std::memory_order_relaxed);
}

/** state_and_length() - the byte of @state with a key length of @key_words */
constexpr unsigned char state_and_length(unsigned state,
					 unsigned key_words) noexcept
{
	return static_cast<unsigned char>((key_words & 0xFu) << 4 |
					  (state & 0xFu));
}

/**
 * set_state_of_length() - write the state of an entry whose key length is known
 *
 * One store of the whole byte, where set_state() reads it first: for an
 * entry whose key length is @key_words already, the two write the same.
 */
inline void set_state_of_length(zelvarke_entry *entry, unsigned state,
				unsigned key_words) noexcept
{
	state_byte(entry).store(state_and_length(state, key_words),
				std::memory_order_relaxed);
}

/** key_of() - the key words that the caller placed behind an entry */
inline const std::uint32_t *key_of(const zelvarke_entry *entry) noexcept
{
	return reinterpret_cast<const std::uint32_t *>(entry + 1);
}

RIREVOZOVE_DETAIL_END

#endif /* RIREVOZOVE_DETAIL_ENTRY_HPP */
