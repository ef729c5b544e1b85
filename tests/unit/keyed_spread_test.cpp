// The key sets that defeat the exclusive-or spread over keyed tables as
// random keys spread over any table: the longest chain and the mean walk of
// a hit stay close to those of random keys, at power-of-two and prime
// bucket counts and for any seed, including 0 and all ones.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "adversarial_keys.hpp"
#include "rirevozove.h"

namespace {

struct chains {
	std::size_t longest = 0;
	double mean_hit_walk = 0;
};

// The chains the table would build from the set, from each key's bucket
// as the library gives it (the keys are distinct, so each one is linked
// into the chain of its index: the keyed tests show insertion follows it).
// Inserting the exclusive-or's chains of 50 000 keys would take minutes.
chains measure(zelvarke_table *table, const adversarial::key_set &set)
{
	std::vector<std::size_t> length(static_cast<std::size_t>(table->bucket_count));
	for (std::size_t i = 0; i < set.count(); ++i)
		++length[static_cast<std::size_t>(zelvarke_keys_to_index(table, set.key(i)))];
	chains c;
	double steps = 0;
	for (std::size_t l : length) {
		c.longest = std::max(c.longest, l);
		steps += static_cast<double>(l * (l + 1)) / 2;
	}
	c.mean_hit_walk = steps / static_cast<double>(set.count());
	return c;
}

} // namespace

TEST(KeyedSpread, AdversarialSetsSpreadLikeRandomKeys)
{
	for (const adversarial::key_set &set : adversarial::all_sets()) {
		const adversarial::key_set random =
			adversarial::random_keys(set.count(), set.key_words);
		for (int buckets : {4096, 4093, 65536, 65521}) {
			const chains baseline =
				measure(zelvarke_init_table(buckets, set.key_words), random);
			// The fixture shows the fault it guards against.
			const chains by_xor =
				measure(zelvarke_init_table(buckets, set.key_words), set);
			EXPECT_GT(by_xor.mean_hit_walk, 1.5 * baseline.mean_hit_walk)
				<< set.name << ", " << buckets << " buckets";

			for (std::uint64_t seed : {std::uint64_t{0}, ~std::uint64_t{0},
						   std::uint64_t{0x5be0cd19137e2179}}) {
				const chains keyed =
					measure(zelvarke_init_table_keyed(buckets, set.key_words,
									  nullptr, 0, seed),
						set);
				SCOPED_TRACE(testing::Message()
					     << set.name << ", " << buckets << " buckets, seed "
					     << seed << ": longest " << keyed.longest << " (random "
					     << baseline.longest << "), hit walk "
					     << keyed.mean_hit_walk << " (random "
					     << baseline.mean_hit_walk << ")");
				EXPECT_LE(keyed.longest,
					  baseline.longest + baseline.longest / 4 + 2);
				EXPECT_LT(keyed.mean_hit_walk, baseline.mean_hit_walk * 1.03);
			}
		}
	}
}
