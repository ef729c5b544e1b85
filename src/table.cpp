// The exported calls that create tables and tell how a table hashes.
#include "checked.hpp"
#include "kind_dispatch.hpp"
#include "table_block.hpp"

using rirevozove::block_of;
using rirevozove::checked::require_table_key_length;
using rirevozove::create_table;

extern "C" {

// The string argument is unnamed and ignored. The result is null when bucket_count is below 1, the
// key is too long or no block can be had.
zelvarke_table *zelvarke_init_table_extended(int bucket_count, int key_words, const char *,
					     int user_value)
{
	require_table_key_length("zelvarke_init_table_extended", key_words);
	return create_table(bucket_count, key_words, user_value, {false, 0}, false);
}

zelvarke_table *zelvarke_init_table_keyed(int bucket_count, int key_words, const char *,
					  int user_value, std::uint64_t seed)
{
	require_table_key_length("zelvarke_init_table_keyed", key_words);
	// The keyed flag travels beside the seed, so a seed of 0 still makes a keyed table.
	return create_table(bucket_count, key_words, user_value, {true, seed}, false);
}

zelvarke_table *zelvarke_init_table(int bucket_count, int key_words)
{
	// Checked here first so that the check is given this call's name; the extended call repeats it
	// under its own.
	require_table_key_length("zelvarke_init_table", key_words);
	return zelvarke_init_table_extended(bucket_count, key_words, "unknown", 0);
}

zelvarke_table *zelvarke_create_table(int bucket_count, int key_words, const char *, int user_value,
				      unsigned flags, std::uint64_t seed)
{
	require_table_key_length("zelvarke_create_table", key_words);
	constexpr unsigned known = ZELVARKE_TABLE_KEYED | ZELVARKE_TABLE_UNIFORM;
	const bool keyed = (flags & ZELVARKE_TABLE_KEYED) != 0;
	const bool uniform = (flags & ZELVARKE_TABLE_UNIFORM) != 0;
	// No entry has a length below 0, so a uniform table of one could
	// hold nothing.
	if ((flags & ~known) != 0 || (uniform && key_words < 0))
		return nullptr;
	// An unkeyed table drops the caller's seed and stores 0.
	return create_table(bucket_count, key_words, user_value, {keyed, keyed ? seed : 0},
			    uniform);
}

unsigned zelvarke_table_flags(const zelvarke_table *table)
{
	if (!table)
		return 0;
	// Steps back from the header to its block, so the table must come from create_table(). A keyed
	// four-word table has kind 1 | 8 = 9, which yields ZELVARKE_TABLE_KEYED alone.
	const rirevozove::table_block *block = block_of(table);
	return (block->keyed() ? ZELVARKE_TABLE_KEYED : 0u) |
	       (block->uniform() ? ZELVARKE_TABLE_UNIFORM : 0u);
}

// Writes *seed only when it returns 1.
int zelvarke_table_seed(zelvarke_table *table, std::uint64_t *seed)
{
	if (!table || !seed || !block_of(table)->keyed())
		return 0;
	*seed = block_of(table)->seed;
	return 1;
}

int zelvarke_keys_to_index(zelvarke_table *table, const std::uint32_t *key)
{
	// This 0 is also the first bucket's index.
	if (!table || !key)
		return 0;
	return static_cast<int>(rirevozove::bucket_index(table, key));
}

} // extern "C"
