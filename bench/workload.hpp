// The key sets and query streams that every contender is measured on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <absl/container/flat_hash_set.h>

namespace bench {

enum class key_set { random, structured };

inline std::string key_set_name(int words, key_set kind)
{
	std::string w = std::to_string(words) + "w";
	if (kind == key_set::random)
		return w + "-random";
	return words == 1 ? w + "-sequential" : w + "-flows";
}

// N distinct keys of W words, plus as many keys that are not among them.
struct workload {
	std::size_t n;
	int words;
	key_set kind;
	std::vector<std::uint32_t> keys;   // n keys, W words each
	std::vector<std::uint32_t> misses; // n absent keys
	std::vector<std::uint32_t> hits;   // the n keys in random order
	std::vector<std::uint32_t> chase;  // chase[i]: the key to look up after key i
	std::vector<std::uint32_t> spares; // absent keys for insert/remove churn

	std::string name() const { return key_set_name(words, kind); }

	const std::uint32_t *key(std::size_t i) const { return &keys[i * words]; }
};

// A structured key: consecutive IPv4 addresses for one word, IPv4 flow
// tuples (source, destination, ports, protocol) for four: clients of a /16
// talking to a handful of servers, the way a flow table sees them.
inline void structured_key(std::uint64_t i, int words, std::uint32_t *out)
{
	if (words == 1) {
		out[0] = 0x0A000000u + static_cast<std::uint32_t>(i);
		return;
	}
	std::uint32_t client = static_cast<std::uint32_t>(i / 8);
	out[0] = 0x0A000000u | (client & 0xFFFFFu) << 2;          // 10.x.y.z
	out[1] = 0xC0A80100u | static_cast<std::uint32_t>(i % 8); // 192.168.1.n
	out[2] = (1024u + (client * 7919u) % 60000u) << 16 | 443u;
	out[3] = 6;
	for (int w = 4; w < words; ++w)
		out[w] = 0;
}

// A 64-bit fingerprint of a key: equal keys have equal fingerprints, so a
// key whose fingerprint is new is a new key. (A rare collision only makes
// the generator draw another key.) One word is its own fingerprint.
inline std::uint64_t fingerprint(const std::vector<std::uint32_t> &k)
{
	if (k.size() == 1)
		return k[0];
	std::uint64_t h = 0x9E3779B97F4A7C15ull;
	for (std::uint32_t w : k)
		h = (h ^ w) * 0xFF51AFD7ED558CCDull;
	return h ^ (h >> 29);
}

inline workload make_workload(std::size_t n, int words, key_set kind)
{
	workload w{n, words, kind, {}, {}, {}, {}, {}};
	std::mt19937_64 random(n * 131 + static_cast<std::size_t>(words) * 7 +
			       static_cast<std::size_t>(kind));
	absl::flat_hash_set<std::uint64_t> seen;
	seen.reserve(3 * n);
	std::vector<std::uint32_t> k(static_cast<std::size_t>(words));

	auto add_fresh = [&](std::vector<std::uint32_t> &to) {
		do {
			for (auto &word : k)
				word = static_cast<std::uint32_t>(random());
		} while (!seen.insert(fingerprint(k)).second);
		to.insert(to.end(), k.begin(), k.end());
	};

	for (std::size_t i = 0; i < n; ++i) {
		if (kind == key_set::random) {
			add_fresh(w.keys);
		} else {
			structured_key(i, words, k.data());
			seen.insert(fingerprint(k));
			w.keys.insert(w.keys.end(), k.begin(), k.end());
		}
	}
	for (std::size_t i = 0; i < n; ++i)
		add_fresh(w.misses);
	std::size_t spare_count = std::min<std::size_t>(n, 4096);
	for (std::size_t i = 0; i < spare_count; ++i)
		add_fresh(w.spares);

	std::vector<std::uint32_t> order(n);
	for (std::size_t i = 0; i < n; ++i)
		order[i] = static_cast<std::uint32_t>(i);
	std::shuffle(order.begin(), order.end(), random);
	for (std::uint32_t i : order)
		w.hits.insert(w.hits.end(), w.key(i), w.key(i) + words);
	// One cycle through all keys in random order, for dependent lookups.
	w.chase.resize(n);
	for (std::size_t i = 0; i < n; ++i)
		w.chase[order[i]] = order[(i + 1) % n];
	// Misses are looked up in random order too.
	return w;
}

} // namespace bench
