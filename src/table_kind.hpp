// A table's kind: one byte, made by kind_of() when the table is created,
// that names its hash, the class of its key length and whether the table
// is uniform (kind_uniform: created to refuse every entry of another key
// length), so that a call tests that byte alone to reach the code of the
// common tables (one and four words, exclusive-or), which is inlined (see
// kind_dispatch.hpp). The byte never changes after creation: readers and
// the writer read it alike, with no ordering. Nothing here is exported,
// and the C++ layer reads none of it (it asks zelvarke_table_flags()).
#pragma once

#include <cstdint>

namespace rirevozove {

// The key length's class in the low bits (the lengths with a policy of
// their own, the common ones first, then any other length), the hash above
// it, then whether the table is uniform.
inline constexpr std::uint8_t kind_length_mask = 7;
inline constexpr std::uint8_t kind_any_length = 4;
inline constexpr std::uint8_t kind_keyed = 8;
inline constexpr std::uint8_t kind_uniform = 16;

// The lengths with a policy of their own, by class.
inline constexpr int class_words[kind_any_length] = {1, 4, 2, 3};

/**
 * kind_of() - the kind of a table that hashes as @keyed says, @key_words
 * long, uniform or not
 */
constexpr std::uint8_t kind_of(bool keyed, int key_words, bool uniform = false) noexcept
{
	std::uint8_t length = kind_any_length;
	for (std::uint8_t c = 0; c < kind_any_length; ++c)
		if (class_words[c] == key_words)
			length = c;
	return static_cast<std::uint8_t>(length | (keyed ? kind_keyed : 0) |
					 (uniform ? kind_uniform : 0));
}

inline constexpr std::uint8_t xor_1_kind = kind_of(false, 1);
inline constexpr std::uint8_t xor_4_kind = kind_of(false, 4);
inline constexpr std::uint8_t uniform_xor_1_kind = kind_of(false, 1, true);
inline constexpr std::uint8_t uniform_xor_4_kind = kind_of(false, 4, true);

} // namespace rirevozove
