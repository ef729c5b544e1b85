// A table's kind: one byte, made by kind_of() when the table is created,
// that names its hash and the class of its key length, so that a call tests
// that byte alone to reach the code of the common tables (one and four
// words, exclusive-or), which is inlined (see kind_dispatch.hpp). The
// writer's kind also says whether every entry linked into the table has the
// table's key length (kind_uniform_lengths): its walks then compare keys
// without checking each entry's length. Nothing here is exported, and the
// C++ layer reads none of it.
#pragma once

#include <cstdint>

namespace rirevozove {

// The key length's class in the low bits (the lengths with a policy of
// their own, the common ones first, then any other length), the hash above
// it, and for the writer whether all entries have the table's length.
inline constexpr std::uint8_t kind_length_mask = 7;
inline constexpr std::uint8_t kind_any_length = 4;
inline constexpr std::uint8_t kind_keyed = 8;
inline constexpr std::uint8_t kind_uniform_lengths = 16;

// The lengths with a policy of their own, by class.
inline constexpr int class_words[kind_any_length] = {1, 4, 2, 3};

/** kind_of() - the kind of a table that hashes as @keyed says, @key_words long */
constexpr std::uint8_t kind_of(bool keyed, int key_words) noexcept
{
	std::uint8_t length = kind_any_length;
	for (std::uint8_t c = 0; c < kind_any_length; ++c)
		if (class_words[c] == key_words)
			length = c;
	return static_cast<std::uint8_t>(length | (keyed ? kind_keyed : 0));
}

/**
 * writer_kind_when_empty() - the writer's kind of a table that holds no entry
 *
 * With no entry, every entry has the table's length; a table of any other
 * length has no trusted-length policy, so it keeps its kind.
 */
constexpr std::uint8_t writer_kind_when_empty(std::uint8_t kind) noexcept
{
	if ((kind & kind_length_mask) == kind_any_length)
		return kind;
	return static_cast<std::uint8_t>(kind | kind_uniform_lengths);
}

inline constexpr std::uint8_t xor_1_kind = kind_of(false, 1);
inline constexpr std::uint8_t xor_4_kind = kind_of(false, 4);

} // namespace rirevozove
