// Batched lookup. A single lookup waits on two dependent cache misses, the
// bucket head and then the entry it points at. Working through a group of
// keys stage by stage - every bucket index, then every head, then every
// comparison - issues the misses of the whole group before waiting on any.
#include <algorithm>
#include <cstddef>

#include "internal.hpp"

using namespace rirevozove;

namespace {

constexpr int group_size = 16;

template <typename Keys>
int find_batch(zelvarke_table *table, const std::uint32_t *keys, int count,
	       zelvarke_entry **out)
{
	const auto stride = static_cast<std::size_t>(std::max(table->key_words, 0));
	zelvarke_entry **buckets = buckets_of(table);
	int found = 0;
	for (int first = 0; first < count; first += group_size) {
		const int n = std::min(group_size, count - first);
		const std::uint32_t *key = keys + static_cast<std::size_t>(first) * stride;
		zelvarke_entry **heads[group_size];
		zelvarke_entry *entries[group_size];

		for (int i = 0; i < n; ++i) {
			heads[i] = &buckets[Keys::index(table, key + i * stride)];
			__builtin_prefetch(heads[i]);
		}
		for (int i = 0; i < n; ++i) {
			entries[i] = *heads[i];
			if (entries[i])
				__builtin_prefetch(entries[i]);
		}
		for (int i = 0; i < n; ++i) {
			zelvarke_entry *e = find_in_chain<Keys>(entries[i], key + i * stride);
			out[first + i] = e;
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
