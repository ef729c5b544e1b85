// Batched lookup. A single lookup waits on two dependent cache misses, the
// bucket head and then the entry it points at. Here the keys pass through
// three stages a fixed distance apart - prefetch the bucket head, read it
// and prefetch its first entry, compare - so that the misses of later keys
// are under way while earlier keys are compared.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "internal.hpp"

using namespace rirevozove;

namespace {

// How many keys ahead each stage runs: the bucket head of key i + 2d is
// fetched while the first entry of key i + d is fetched and key i is
// compared, so that about 2d misses are in flight at any time.
constexpr std::int64_t distance = 8;
constexpr std::int64_t ring = 32; // slots for the keys between the stages
static_assert(ring > 2 * distance);

template <typename Keys>
int find_batch(zelvarke_table *table, const std::uint32_t *keys, int count,
	       zelvarke_entry **out)
{
	const auto stride = static_cast<std::size_t>(std::max(table->key_words, 0));
	zelvarke_entry **buckets = buckets_of(table);
	zelvarke_entry **head[ring];
	zelvarke_entry *first[ring];
	int found = 0;
	auto key = [&](std::int64_t i) { return keys + static_cast<std::size_t>(i) * stride; };

	// Indices are 64-bit so that count + 2 * distance cannot overflow.
	for (std::int64_t i = 0; i < count + 2 * distance; ++i) {
		if (i < count) {
			head[i % ring] = &buckets[Keys::index(table, key(i))];
			__builtin_prefetch(head[i % ring]);
		}
		const std::int64_t j = i - distance;
		if (j >= 0 && j < count) {
			first[j % ring] = *head[j % ring];
			if (first[j % ring])
				__builtin_prefetch(first[j % ring]);
		}
		const std::int64_t k = i - 2 * distance;
		if (k >= 0) {
			zelvarke_entry *e = find_in_chain<Keys>(first[k % ring], key(k));
			out[k] = e;
			found += e != nullptr;
		}
	}
	return found;
}

} // namespace

extern "C" {

int zelvarke_find_batch(zelvarke_table *table, const std::uint32_t *keys,
			int count, zelvarke_entry **out)
{
	if (!table || !keys || !out || count < 1)
		return 0;
	return with_key_length(table, [&](auto match) {
		return find_batch<decltype(match)>(table, keys, count, out);
	});
}

} // extern "C"
