// What the parts of rirevozove-stat hand to each other: the keys read, the
// spread of one table, and what the exclusive-or of the keys can reach.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rirevozove.h"

namespace stat_tool {

// Tables live until the process exits, so a run may only hold so many
// bucket heads in all (2 GiB of them on a 64-bit machine, 1 GiB on a
// 32-bit one).
inline constexpr std::uint64_t max_total_buckets = 1ull << 28;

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

// How a table hashes: the library's exclusive-or, or keyed with a seed.
struct hash_choice {
	bool keyed = false;
	std::uint64_t seed = 0;
};

// Buckets whose chain has one length.
struct chain_count {
	std::size_t length = 0;
	std::size_t buckets = 0;
	bool operator==(const chain_count &) const = default;
};

// How one table spreads the keys.
struct spread {
	std::size_t empty = 0;           // buckets with no entry
	std::size_t longest = 0;         // longest chain: the longest walk, hit or miss
	double mean_hit_walk = 0;        // entries compared to find a linked key
	double mean_miss_walk = 0;       // entries compared for an absent key
	std::vector<chain_count> chains; // each length that occurs, shortest first
	std::uint64_t link_compares = 0; // compares that linking the keys costs
	// The four figures above are the library's own, from zelvarke_get_stats()
	// on the table with the keys linked; false: counted per bucket index,
	// as linking would cost more than link_budget() allows (or measure()
	// was told not to link).
	bool linked = false;
};

// One bucket count, measured with the exclusive-or and, when asked, keyed.
struct measurement {
	int buckets = 0;
	std::uint64_t table_bytes = 0; // the table's header and bucket heads
	spread xor_spread;
	spread keyed_spread; // only when keyed tables are measured
};

// What the exclusive-or of each key's words can tell apart: the number of
// distinct values it takes, the mean hit walk if each value had a bucket of
// its own, which no bucket count can beat, and the keys of the commonest
// value, which share a chain at every bucket count.
struct xor_reach {
	std::size_t distinct = 0;
	double best_hit_walk = 0;
	std::size_t largest_share = 0;
	// Far fewer values than keys: at least four keys share a value on
	// average, and no bucket count helps.
	bool collapsed = false;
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

// The blanks that part the words of a key. Inline: the reader asks it of
// every byte of the input.
inline bool is_space(char c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// A whole token as a number no larger than max: decimal, or hexadecimal
// after 0x. False for anything else, with value unchanged.
bool parse_number(std::string_view token, std::uint64_t max, std::uint64_t &value);

// A seed as the library takes it, a 64-bit number in decimal or 0x-hex,
// with blanks (a newline) around it allowed and nothing else.
bool parse_seed(std::string_view text, std::uint64_t &seed);

// Reads a seed from the file at path, or from standard input when path is
// "-". False, with a message that shows nothing of what the file holds,
// when it cannot be read or holds no seed. A seed read from a file whose
// mode lets its group or others read it is still taken, with a warning
// that says so; standard input gets none.
bool read_seed_file(const std::string &path, std::uint64_t &seed, std::string &error,
		    std::string &warning);

// A piece of untrusted text fit to echo in a message: at most a few dozen
// bytes of it, with every byte that is not printable ASCII (and the
// backslash) written as a \xHH escape, and the full length when cut.
std::string excerpt(std::string_view text);

// Sorts the keys and drops every key equal to an earlier one, as a table
// refuses it. Returns the number dropped.
std::size_t remove_duplicates(key_set &keys);

// The exclusive-or's reach over distinct keys, in O(n log n).
xor_reach measure_xor_reach(const key_set &keys);

inline constexpr std::uint64_t link_compares_per_key = 8;

// Compares that linking key_count keys into one table may cost for its
// figures to come from the library: link_compares_per_key a key, so that
// measuring stays linear in the keys. Linking the L-th entry of a chain
// compares the L - 1 before it, so a chain of L costs L (L - 1) / 2: that
// allows a load of about 16 for keys that spread as random keys do, or 17
// keys in one chain.
std::uint64_t link_budget(std::size_t key_count);

// Whether measure() may link the keys into the table.
enum class linking {
	within_budget, // when it costs at most link_budget() compares
	never,         // count only, whatever it would cost
};

// The spread of the distinct keys (as remove_duplicates() leaves them) over
// a real table of the library of the given bucket count and hash. First the
// keys of each bucket index that zelvarke_keys_to_index() gives are counted,
// which yields the chain-length histogram and what linking would cost. Then,
// when that is within the budget, the keys are linked into the table as
// records of the tool's, laid out bucket by bucket, the empty buckets,
// longest chain and mean walks are taken from zelvarke_get_stats(), and the
// keys are removed again. Beyond the budget (keys that pile into few
// chains) those figures come from the count, equal to what linking would
// give, in O(keys + buckets). The table, empty, is left registered, as
// tables live until the process exits, but its bucket heads' pages are
// handed back to the kernel. Returns false when the table cannot be made.
bool measure(const key_set &keys, int buckets, const hash_choice &hash, spread &result,
	     linking link = linking::within_budget);

// Bytes of a table's header and bucket heads.
std::uint64_t table_bytes(int buckets);

bool is_prime(std::uint64_t n);

// The bucket counts --suggest tries for key_count keys: the powers of two
// and the primes around it, ascending.
std::vector<std::uint64_t> suggested_bucket_counts(std::size_t key_count);

// The mean hit walk of key_count random keys over a table of the given
// bucket count: 1 + (key_count - 1) / (2 buckets).
double random_hit_walk(std::size_t key_count, int buckets);

// Why a bucket count is suggested.
enum class suggestion_reason {
	none,              // no count helps: the exclusive-or collapses
	bucket_per_key,    // the fewest with a bucket per key, spread as random keys
	spread_needs_more, // fewer buckets with a bucket per key spread worse
	shortest_walk,     // none with a bucket per key spreads as random keys
	most_buckets,      // none measured has a bucket per key (the run's cap)
};

struct suggestion {
	int buckets = 0; // 0: none
	suggestion_reason reason = suggestion_reason::none;
	int poorer = 0;   // spread_needs_more: the fewest with a bucket per key
	int shortest = 0; // the count of the shortest hit walk measured
};

// The count to suggest among the measured ones for key_count keys, by the
// keyed spread or the exclusive-or one. The aim is one bucket per key: the
// fewest buckets, at least one per key, at which the mean hit walk is at
// most 10 % above random keys'; failing that, the fewest buckets, at least
// one per key, whose walk is within 10 % of the shortest among them;
// failing that, the most buckets measured. measured is in ascending order
// of buckets.
suggestion pick_suggestion(const std::vector<measurement> &measured, std::size_t key_count,
			   bool keyed);

// Everything a report shows.
struct report {
	std::size_t keys = 0;
	int key_words = 0;
	std::size_t duplicates = 0;
	xor_reach reach;
	hash_choice hash;
	bool seed_given = false; // the user's seed, never printed
	bool show_seed = false;  // print the seed the tool drew
	std::vector<measurement> measured;
	bool suggest = false;
	suggestion xor_suggestion;
	suggestion keyed_suggestion; // none when keyed tables are not measured
};

void print_text(const report &r);
void print_json(const report &r);

} // namespace stat_tool
