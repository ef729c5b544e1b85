// The exported calls that create tables and tell how a table hashes.
#include "checked.hpp"
#include "kind_dispatch.hpp"
#include "table_block.hpp"

using rirevozove::block_of;
using rirevozove::checked::require_table_key_length;
using rirevozove::create_table;

extern "C" {

zelvarke_table *zelvarke_init_table_extended(int bucket_count, int key_words,
					     const char *, int user_value)
{
	require_table_key_length("zelvarke_init_table_extended", key_words);
	return create_table(bucket_count, key_words, user_value, {false, 0});
}

zelvarke_table *zelvarke_init_table_keyed(int bucket_count, int key_words, const char *,
					  int user_value, std::uint64_t seed)
{
	require_table_key_length("zelvarke_init_table_keyed", key_words);
	return create_table(bucket_count, key_words, user_value, {true, seed});
}

zelvarke_table *zelvarke_init_table(int bucket_count, int key_words)
{
	require_table_key_length("zelvarke_init_table", key_words);
	return zelvarke_init_table_extended(bucket_count, key_words, "unknown", 0);
}

int zelvarke_table_seed(zelvarke_table *table, std::uint64_t *seed)
{
	if (!table || !seed || !block_of(table)->keyed())
		return 0;
	*seed = block_of(table)->seed;
	return 1;
}

int zelvarke_keys_to_index(zelvarke_table *table, const std::uint32_t *key)
{
	if (!table || !key)
		return 0;
	return static_cast<int>(rirevozove::bucket_index(table, key));
}

} // extern "C"
