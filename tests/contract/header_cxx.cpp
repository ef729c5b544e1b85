// The public header as a C++ caller sees it, compiled as C++17 and C++20
// with every warning an error.
#include "rirevozove.h"
#include "rirevozove/inline.h" // C's inline lookups, which C++ may call too
#if __cplusplus >= 202002L
#include "rirevozove.hpp" // the typed layer needs C++20
#endif

#include <cstddef>
#include <cstdint>

struct flow {
	int id;
	zelvarke_entry entry;
	std::uint32_t key[4];
};

static_assert(offsetof(flow, key) == offsetof(flow, entry) + sizeof(zelvarke_entry),
	      "the key lies directly behind the entry");

std::uint32_t header_cxx_first_key_word(flow *f);
std::uint32_t header_cxx_first_key_word(flow *f)
{
	return ZELVARKE_ENTRY_KEY(&f->entry)[0];
}

zelvarke_entry *header_cxx_first_head(zelvarke_table *t);
zelvarke_entry *header_cxx_first_head(zelvarke_table *t)
{
	return ZELVARKE_TABLE_BUCKETS(t)[0];
}

flow *header_cxx_record(zelvarke_entry *e);
flow *header_cxx_record(zelvarke_entry *e)
{
	return static_cast<flow *>(ZELVARKE_ENTRY_DATA(e));
}

int header_cxx_count_after_removing(zelvarke_table *t);
int header_cxx_count_after_removing(zelvarke_table *t)
{
	zelvarke_entry *e, *next;
	int context, seen = 0;
	ZELVARKE_FOR_EACH_SAFE(t, e, next, context) {
		zelvarke_remove_entry(t, e);
		++seen;
	}
	return seen;
}

zelvarke_entry *header_cxx_inline_find(zelvarke_table *t, const std::uint32_t *key);
zelvarke_entry *header_cxx_inline_find(zelvarke_table *t, const std::uint32_t *key)
{
	zelvarke_lookup lookup;
	zelvarke_init_lookup(&lookup, t, 4);
	int context = 0;
	return zelvarke_lookup_contains(&lookup, key, 4)
		       ? zelvarke_lookup_find(&lookup, key, 4)
		       : zelvarke_lookup_find_context(&lookup, key, 4, &context);
}
