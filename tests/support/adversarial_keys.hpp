// Key sets that defeat the exclusive-or hash, as real users and attackers
// produce them, and random keys of the same shape to compare with. Each set
// is about 50 000 two-word keys, laid out one key after another.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace adversarial {

struct key_set {
	std::string name;
	int key_words;
	std::vector<std::uint32_t> words;

	std::size_t count() const { return words.size() / static_cast<std::size_t>(key_words); }
	const std::uint32_t *key(std::size_t i) const
	{
		return &words[i * static_cast<std::size_t>(key_words)];
	}
};

// (i, i): the words cancel, and every key hashes to 0.
inline key_set equal_pairs(std::uint32_t count = 50000)
{
	key_set set{"equal-pairs", 2, {}};
	for (std::uint32_t i = 0; i < count; ++i)
		set.words.insert(set.words.end(), {i, i});
	return set;
}

// (x, y) over a 224 x 224 grid: every exclusive-or is below 256, so at most
// 256 buckets are ever used.
inline key_set grid(std::uint32_t side = 224)
{
	key_set set{"grid", 2, {}};
	for (std::uint32_t x = 0; x < side; ++x)
		for (std::uint32_t y = 0; y < side; ++y)
			set.words.insert(set.words.end(), {x, y});
	return set;
}

// (inode, block) of 50 files of 1024 blocks each, with inode numbers given
// out one after another as a file system does (1000 to 1049): inode ^ block
// stays below 2048, and 24 or 26 keys share each hash whatever the bucket
// count, 13 compared per hit.
inline key_set inode_blocks(std::uint32_t files = 50, std::uint32_t blocks = 1024)
{
	key_set set{"inode-blocks", 2, {}};
	const std::uint32_t first_inode = 1000;
	for (std::uint32_t f = 0; f < files; ++f)
		for (std::uint32_t b = 0; b < blocks; ++b)
			set.words.insert(set.words.end(), {first_inode + f, b});
	return set;
}

// count keys of key_words uniformly random words (distinct with
// overwhelming probability), from a fixed generator seed.
inline key_set random_keys(std::size_t count, int key_words, std::uint32_t generator_seed = 1)
{
	key_set set{"random", key_words, {}};
	std::mt19937 random(generator_seed);
	set.words.resize(count * static_cast<std::size_t>(key_words));
	for (std::uint32_t &w : set.words)
		w = static_cast<std::uint32_t>(random());
	return set;
}

inline std::vector<key_set> all_sets()
{
	return {equal_pairs(), grid(), inode_blocks()};
}

} // namespace adversarial
