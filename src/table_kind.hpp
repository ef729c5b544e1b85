// A table's path: one byte, made by path_of() when the table is created,
// that names its hash and the class of its key length, so that a call tests
// that byte alone to reach the code of the common tables (one and four
// words, exclusive-or), which is inlined (see kind_dispatch.hpp). The
// writer's path also says whether every entry linked into the table has the
// table's key length (path_uniform): its walks then compare keys without
// checking each entry's length. Nothing here is exported, and the C++
// layer reads none of it.
#pragma once

#include <cstdint>

namespace rirevozove {

// The key length's class in the low bits (the lengths with a policy of
// their own, the common ones first, then any other length), the hash above
// it, and for the writer whether all entries have the table's length.
inline constexpr std::uint8_t path_length_mask = 7;
inline constexpr std::uint8_t path_any_length = 4;
inline constexpr std::uint8_t path_keyed = 8;
inline constexpr std::uint8_t path_uniform = 16;

// The lengths with a policy of their own, by class.
inline constexpr int class_words[path_any_length] = {1, 4, 2, 3};

/** path_of() - the path of a table that hashes as @keyed says, @key_words long */
constexpr std::uint8_t path_of(bool keyed, int key_words) noexcept
{
	std::uint8_t length = path_any_length;
	for (std::uint8_t c = 0; c < path_any_length; ++c)
		if (class_words[c] == key_words)
			length = c;
	return static_cast<std::uint8_t>(length | (keyed ? path_keyed : 0));
}

/**
 * empty_write_path() - the writer's path of a table that holds no entry
 *
 * With no entry, every entry has the table's length; a table of any other
 * length has no uniform policy, so it keeps its path.
 */
constexpr std::uint8_t empty_write_path(std::uint8_t path) noexcept
{
	if ((path & path_length_mask) == path_any_length)
		return path;
	return static_cast<std::uint8_t>(path | path_uniform);
}

inline constexpr std::uint8_t xor_1_path = path_of(false, 1);
inline constexpr std::uint8_t xor_4_path = path_of(false, 4);

} // namespace rirevozove
