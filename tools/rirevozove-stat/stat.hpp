// What the parts of rirevozove-stat hand to each other: the keys read, the
// spread of one table, and the options asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rirevozove.h"

namespace stat_tool {

// Keys of one length, stored one after another.
struct key_set {
	int key_words = 0;
	std::vector<std::uint32_t> words;

	std::size_t count() const
	{
		return key_words ? words.size() / static_cast<std::size_t>(key_words) : 0;
	}
	const std::uint32_t *key(std::size_t i) const
	{
		return &words[i * static_cast<std::size_t>(key_words)];
	}
};

// How one bucket count spreads the keys.
struct spread {
	int buckets = 0;
	std::size_t linked = 0;       // keys in the table
	std::size_t duplicates = 0;   // keys refused as equal to one linked before
	std::size_t empty = 0;        // buckets with no entry
	std::size_t longest = 0;      // longest chain
	double mean_hit_walk = 0;     // entries compared to find a linked key
	double mean_miss_walk = 0;    // entries compared for an absent key
	std::vector<std::size_t> chains; // chains[l]: buckets whose chain is l long
};

// A failure the user can mend: a message, the line it is about (0 for
// none) and exit status 2.
struct input_error {
	std::size_t line = 0;
	std::string message;
};

// Reads keys from a file, or from standard input when path is "-". Returns
// false and fills error on the first bad line. progress is called now and
// then with the number of keys read so far.
bool read_keys(const std::string &path, key_set &keys, input_error &error,
	       void (*progress)(std::size_t keys_read));

// The keys as records a table can link: an entry header with its key words
// right behind it, laid out in one block at the size a key of this length
// needs. Built once and linked into one table after another.
class record_block {
public:
	explicit record_block(const key_set &keys);
	bool valid() const { return storage_ != nullptr; }
	std::size_t count() const { return count_; }
	zelvarke_entry *entry(std::size_t i);

private:
	std::size_t stride_;
	std::size_t count_;
	std::unique_ptr<unsigned char[]> storage_;
};

// Builds the table of the given bucket count with the library, links every
// record, measures its chains and unlinks them again. Returns false when
// the table cannot be made.
bool measure(record_block &records, int key_words, int buckets, spread &result);

// The bucket counts --suggest tries for key_count keys: the powers of two
// and the primes around it.
std::vector<int> suggested_bucket_counts(std::size_t key_count);

// The count to suggest among measured ones: the fewest buckets whose mean
// hit walk is within 5 % of the best.
int pick_suggestion(const std::vector<spread> &spreads);

void print_text(const key_set &keys, const std::vector<spread> &spreads, int suggestion);
void print_json(const key_set &keys, const std::vector<spread> &spreads, int suggestion);

} // namespace stat_tool
