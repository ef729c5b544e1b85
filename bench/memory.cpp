// What each table costs beyond the records themselves, for one record and
// one bucket, on the machine it is compiled for. Built natively and with the
// 32-bit ARM cross compiler, so that both word sizes can be shown side by
// side. Nothing here is timed.
//
// A record's overhead is what the table needs inside or beside each record
// (a hook, a handle, a node around a copy of the key and payload); a
// bucket's is what each slot of the bucket array costs. Heap block headers
// of node-based tables come on top and are left out.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include <boost/intrusive/unordered_set.hpp>
#include <uthash.h>

#include "rirevozove.h"

namespace {

using key = std::array<std::uint32_t, 4>;
using payload = std::uint32_t;

// Remembers the size of the largest single-object allocation, which for a
// node-based map is its node.
std::size_t node_size = 0;

template <typename T> struct sizing_allocator {
	using value_type = T;
	sizing_allocator() = default;
	template <typename U> sizing_allocator(const sizing_allocator<U> &) {}
	T *allocate(std::size_t n)
	{
		if (n == 1 && sizeof(T) > node_size)
			node_size = sizeof(T);
		return std::allocator<T>().allocate(n);
	}
	void deallocate(T *p, std::size_t n) { std::allocator<T>().deallocate(p, n); }
	template <typename U> bool operator==(const sizing_allocator<U> &) const { return true; }
};

struct key_hash {
	std::size_t operator()(const key &k) const noexcept { return k[0] ^ k[1] ^ k[2] ^ k[3]; }
};

std::size_t std_map_node_overhead()
{
	using value = std::pair<const key, payload>;
	std::unordered_map<key, payload, key_hash, std::equal_to<key>, sizing_allocator<value>> map;
	map.emplace(key{1, 2, 3, 4}, 5u);
	return node_size - sizeof(value);
}

struct boost_record {
	key k;
	payload p;
	boost::intrusive::unordered_set_member_hook<> hook;
};
using boost_set = boost::intrusive::unordered_set<
	boost_record,
	boost::intrusive::member_hook<boost_record, boost::intrusive::unordered_set_member_hook<>,
				      &boost_record::hook>>;

void row(const char *name, std::size_t per_record, std::size_t per_bucket, const char *note)
{
	std::printf("| %s | %zu | %zu | %s |\n", name, per_record, per_bucket, note);
}

} // namespace

int main()
{
	using hook = boost::intrusive::unordered_set_member_hook<>;
	using bucket = boost_set::bucket_type;

	std::printf("%zu-bit: per-table header %zu bytes\n\n", 8 * sizeof(void *),
		    sizeof(zelvarke_table));
	std::printf("| table | bytes per record | bytes per bucket | note |\n");
	std::printf("|---|---:|---:|---|\n");
	row("rirevozove", sizeof(zelvarke_entry), sizeof(zelvarke_entry *),
	    "entry header in the record; the key is the record's own");
	row("inline limit", sizeof(zelvarke_entry), sizeof(zelvarke_entry *), "the same layout");
	row("uthash", sizeof(UT_hash_handle), sizeof(UT_hash_bucket),
	    "handle in the record; buckets grow to keep chains short");
	row("boost.intrusive", sizeof(hook), sizeof(bucket),
	    "member hook in the record; buckets given by the caller");
	row("std::unordered_map", std_map_node_overhead(), sizeof(void *),
	    "node around a copy of key and payload, one heap block each");
	row("absl::flat_hash_map", 0, sizeof(std::pair<const key, payload>) + 1,
	    "key and payload copied into the slot, plus one control byte; "
	    "at most 7/8 of the slots are used");
	return 0;
}
